// The file table over the C library's streams. They are unbuffered: the layer seeks before every
// access, which would empty a buffer anyway, and a write must fail while it can still be undone.

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "files/results.h"
#include "files/tables/descriptors.h"
#include "files/tables/file_ops.h"
#include "files/tables/host_failure.h"
#include "host/open_file.h"

namespace yrn {
namespace {

bool has(const FsmOpenMode& mode, char letter) {
  return mode.text.find(letter) != std::string::npos;
}

// fopen reads only the first few letters of a mode, so it gets just those that matter.
std::string host_mode(const FsmOpenMode& mode) {
  std::string text = mode.text.substr(0, 1) + 'e';
  for (const char letter : {'+', 'x'}) {
    if (has(mode, letter)) text += letter;
  }
  return text;
}

int32_t libcCloseFile(HostFile& file) {
  std::FILE* stream = std::exchange(file, {}).stream;
  return stream == nullptr || std::fclose(stream) == 0 ? kFsmOk : kFsmCloseFailed;
}

bool open_stream(const char* path, const FsmOpenMode& mode, HostFile& file) {
  file.stream = std::fopen(path, host_mode(mode).c_str());
  if (file.stream == nullptr) return false;
  file.descriptor = host::file_descriptor_of(file.stream);
  if (file.descriptor >= 0 && std::setvbuf(file.stream, nullptr, _IONBF, 0) == 0) {
    return true;
  }
  const int error = errno;
  libcCloseFile(file);
  errno = error;
  return false;
}

int32_t libcOpenFile(const char* path, const FsmOpenMode& mode, HostFile& file) {
  if (open_stream(path, mode, file)) return kFsmOk;
  return HOST_FAILURE("libcOpenFile => fopen[%d]: path<%s>, mode<%s>", path, mode.text.c_str());
}

void libcTransMode(FsmOpenMode& mode) {
  if (!has(mode, 'b')) mode.text += 'b';
  if (has(mode, 'w') && !has(mode, '+')) mode.text += '+';
}

int32_t libcTransAppendMode(const char* path, const FsmOpenMode& mode, HostFile& file) {
  libcCloseFile(file);
  if (open_stream(path, {.text = "rb+"}, file)) return kFsmOk;
  return HOST_FAILURE("libcTransAppendMode => fopen[%d]: path<%s>, mode<%s>", path,
                      mode.text.c_str());
}

int32_t libcTellFile(HostFile& file, uint32_t& position) {
  if (narrow_offset(std::ftell(file.stream), position)) return kFsmOk;
  return HOST_FAILURE("libcTellFile => ftell[%d]");
}

int32_t libcSeekFile(HostFile& file, int32_t origin, int32_t offset) {
  if (!is_seek_origin(origin)) return kFsmBadLength;
  if (std::fseek(file.stream, offset, origin) == 0) return kFsmOk;
  return HOST_FAILURE("libcSeekFile => fseek[%d]");
}

int32_t libcWriteFile(HostFile& file, ByteView data) {
  if (data.empty()) return kFsmOk;
  const size_t count = std::fwrite(data.data(), 1, data.size(), file.stream);
  if (count == data.size() && std::fflush(file.stream) == 0) return kFsmOk;
  return HOST_FAILURE("libcWriteFile => fwrite[%d]");
}

int32_t libcReadFile(HostFile& file, MutableBytes buffer, uint32_t& count) {
  std::clearerr(file.stream);  // of an earlier call
  const size_t got = buffer.empty() ? 0 : std::fread(buffer.data(), 1, buffer.size(), file.stream);
  if (std::ferror(file.stream) != 0) return HOST_FAILURE("libcReadFile => fread[%d]");
  count = static_cast<uint32_t>(got);
  return std::feof(file.stream) != 0 ? kFsmEnd : kFsmOk;
}

void* libcGetHandle(HostFile& file) { return file.stream; }

// Only the first letter says what the host does to the file.
bool libcIsCreateMode(const FsmOpenMode& mode) {
  const bool creates = mode.text.starts_with('w');
  FSM_DEBUG("libcIsCreateMode => pbIsCreateMode[%d]", creates ? 1 : 0);
  return creates;
}

bool libcIsAppendMode(const FsmOpenMode& mode) { return mode.text.starts_with('a'); }

FsmOpenMode libcReopenMode(const FsmOpenMode& mode) {
  const bool read_only = mode.text.starts_with('r') && !has(mode, '+');
  return {.text = read_only ? "rb" : "rb+"};
}

}  // namespace

const FsmFileOps& FSM_GetLibcFileOps() {
  static constexpr FsmFileOps kOps{
      .open = libcOpenFile,
      .close = libcCloseFile,
      .trans_mode = libcTransMode,
      .trans_append = libcTransAppendMode,
      .tell = libcTellFile,
      .seek = libcSeekFile,
      .write = libcWriteFile,
      .read = libcReadFile,
      .get_handle = libcGetHandle,
      .get_size = libcGetFileSize,
      .change_size = libcChangeSize,
      .is_create_mode = libcIsCreateMode,
      .is_append_mode = libcIsAppendMode,
      .reopen_mode = libcReopenMode,
  };
  return kOps;
}

}  // namespace yrn
