// The file table over descriptors.

#include "files/tables/descriptors.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "files/results.h"
#include "files/tables/host_failure.h"
#include "host/open_file.h"

namespace yrn {
namespace {

int32_t posixCloseFile(HostFile& file) {
  const int descriptor = std::exchange(file.descriptor, -1);
  return descriptor < 0 || host::close_file(descriptor) ? kFsmOk : kFsmCloseFailed;
}

int32_t posixOpenFile(const char* path, const FsmOpenMode& mode, HostFile& file) {
  file.descriptor = host::open_file(path, mode.flags, mode.permissions);
  if (file.descriptor >= 0) return kFsmOk;
  return HOST_FAILURE("posixOpenFile => open[%d]: path<%s>, flags<%d>", path, mode.flags);
}

void posixTransMode(FsmOpenMode& mode) { mode.flags = host::with_reading(mode.flags); }

// A descriptor can leave append mode without being opened anew.
int32_t posixTransAppendMode(const char* path, const FsmOpenMode& mode, HostFile& file) {
  if (host::stop_appending(file.descriptor, mode.flags)) return kFsmOk;
  return HOST_FAILURE("posixTransAppendMode => fcntl[%d]: path<%s>", path);
}

int32_t posixTellFile(HostFile& file, uint32_t& position) {
  if (narrow_offset(host::seek_file(file.descriptor, 0, SEEK_CUR), position)) return kFsmOk;
  return HOST_FAILURE("posixTellFile => lseek[%d]");
}

int32_t posixSeekFile(HostFile& file, int32_t origin, int32_t offset) {
  if (!is_seek_origin(origin)) return kFsmBadLength;
  if (host::seek_file(file.descriptor, offset, origin) >= 0) return kFsmOk;
  return HOST_FAILURE("posixSeekFile => lseek[%d]");
}

int32_t posixWriteFile(HostFile& file, ByteView data) {
  return host::write_all(file.descriptor, data) ? kFsmOk
                                                : HOST_FAILURE("posixWriteFile => write[%d]");
}

int32_t posixReadFile(HostFile& file, MutableBytes buffer, uint32_t& count) {
  const std::optional<size_t> got = host::read_all(file.descriptor, buffer);
  if (!got) return HOST_FAILURE("posixReadFile => read[%d]");
  count = static_cast<uint32_t>(*got);
  return count == buffer.size() ? kFsmOk : kFsmEnd;
}

void* posixGetHandle(HostFile& file) { return &file.descriptor; }

bool posixIsCreateMode(const FsmOpenMode& mode) { return host::starts_afresh(mode.flags); }

bool posixIsAppendMode(const FsmOpenMode& mode) { return host::appends(mode.flags); }

FsmOpenMode posixReopenMode(const FsmOpenMode& mode) {
  return {.flags = host::for_reopening(mode.flags)};
}

}  // namespace

bool narrow_offset(int64_t offset, uint32_t& narrowed) {
  if (offset < 0) return false;
  if (offset > kFsmMaxHostSize) {
    errno = EOVERFLOW;
    return false;
  }
  narrowed = static_cast<uint32_t>(offset);
  return true;
}

bool is_seek_origin(int32_t origin) {
  return origin == SEEK_SET || origin == SEEK_CUR || origin == SEEK_END;
}

int32_t libcGetFileSize(HostFile& file, uint32_t& size) {
  if (narrow_offset(host::open_file_size(file.descriptor), size)) return kFsmOk;
  return HOST_FAILURE("libcGetFileSize => fstat[%d]");
}

int32_t libcChangeSize(HostFile& file, uint32_t size) {
  if (host::resize_file(file.descriptor, size)) return kFsmOk;
  return HOST_FAILURE("libcChangeSize => ftruncate[%d]: fd<%d>", file.descriptor);
}

const FsmFileOps& FSM_GetPosixFileOps() {
  static constexpr FsmFileOps kOps{
      .open = posixOpenFile,
      .close = posixCloseFile,
      .trans_mode = posixTransMode,
      .trans_append = posixTransAppendMode,
      .tell = posixTellFile,
      .seek = posixSeekFile,
      .write = posixWriteFile,
      .read = posixReadFile,
      .get_handle = posixGetHandle,
      .get_size = libcGetFileSize,
      .change_size = libcChangeSize,
      .is_create_mode = posixIsCreateMode,
      .is_append_mode = posixIsAppendMode,
      .reopen_mode = posixReopenMode,
  };
  return kOps;
}

}  // namespace yrn
