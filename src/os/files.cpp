#include "os/files.h"

#include <cerrno>
#include <string>

#include "os/error.h"

namespace yrn {
namespace {

constexpr uint32_t kFileModule = 0x20001A00;
constexpr size_t kMaxDirectoryPath = 255;
constexpr size_t kCopyChunk = 1024;
constexpr std::string_view kSeparators = "/\\";

// Reports a failure without making it the last error.
uint32_t report(uint32_t error, Severity severity) {
  VOS_ReportError(kFileModule, static_cast<uint16_t>(severity) | (error & 0xFF));
  return error;
}

uint32_t bad_argument() { return report(kFileBadArgument, Severity::kRefusal); }

uint32_t apply_to_path(bool (*call)(std::string_view), const char* path, uint32_t error,
                       Severity severity) {
  if (!path) return bad_argument();
  return call(path) ? VOS_OK : report(error, severity);
}

bool close_stream(FileHandle& file) { return std::fclose(file.release()) == 0; }

// The stream buffers, so without the flush a full disk would show only at the close.
bool write_through(FileHandle& file, ByteView data) {
  return data.empty() || (std::fwrite(data.data(), 1, data.size(), file.get()) == data.size() &&
                          std::fflush(file.get()) == 0);
}

bool read_some(FileHandle& file, MutableBytes buffer, uint32_t& count) {
  std::clearerr(file.get());
  count = buffer.empty() ? 0 : std::fread(buffer.data(), 1, buffer.size(), file.get());
  return std::ferror(file.get()) == 0;
}

}  // namespace

uint32_t VOS_FileAccess(const char* path) {
  if (!path) return bad_argument();
  return host::path_exists(path) ? VOS_OK : VOS_ERR;
}

uint32_t VOS_MakeDir(const char* path) {
  return apply_to_path(host::make_directory, path, kFileMakeDirFailed, Severity::kFailure);
}

uint32_t VOS_CreateDirPath(const char* path) {
  if (!path) return bad_argument();
  const std::string_view whole = path;
  if (whole.size() > kMaxDirectoryPath) return VOS_ERR;
  for (size_t end = 0; end < whole.size();) {
    end = whole.find_first_of(kSeparators, end + 1);
    const std::string directory(whole.substr(0, end));
    if (!host::path_exists(directory)) VOS_MakeDir(directory.c_str());
  }
  return host::is_directory(whole) ? VOS_OK : VOS_ERR;
}

DirectoryState ensure_directory(const char* path) {
  if (path && host::is_directory(path)) return DirectoryState::kExisted;
  return VOS_CreateDirPath(path) == VOS_OK ? DirectoryState::kCreated : DirectoryState::kUnusable;
}

uint32_t VOS_ChangeDir(const char* path) {
  return apply_to_path(host::change_directory, path, kFileChangeDirFailed, Severity::kFailure);
}

uint32_t VOS_RemoveDir(const char* path) {
  return apply_to_path(host::remove_directory, path, kFileRemoveDirFailed, Severity::kMisuse);
}

uint32_t VOS_CreateFile(const char* name, FileReaders readers) {
  if (!name) return bad_argument();
  return host::create_file(name, readers) ? VOS_OK : report(kFileCreateFailed, Severity::kFailure);
}

uint32_t VOS_DeleteFile(const char* name) {
  return apply_to_path(host::remove_file, name, kFileDeleteFailed, Severity::kMisuse);
}

uint32_t VOS_RenameFile(const char* old_name, const char* new_name) {
  if (!old_name || !new_name) return bad_argument();
  if (!host::rename_file(old_name, new_name)) return report(kFileRenameFailed, Severity::kMisuse);
  return VOS_OK;
}

uint32_t VOS_CopyFile(const char* source, const char* destination) {
  if (!source || !destination) return bad_argument();
  FileHandle from = host::open_for_reading(source);
  FileHandle to;
  if (from && !host::is_same_file(source, destination)) {
    to = host::create_file(destination, FileReaders::kAnyone);
  }
  if (!to) return report(kFileCopyOpenFailed, Severity::kFailure);

  std::array<uint8_t, kCopyChunk> chunk;
  uint32_t count = 0;
  do {
    if (!read_some(from, chunk, count)) return report(kFileCopyReadFailed, Severity::kMisuse);
    if (!write_through(to, {chunk.data(), count})) {
      return report(kFileCopyWriteFailed, Severity::kMisuse);
    }
  } while (count > 0);
  if (close_stream(from) && close_stream(to)) return VOS_OK;
  return report(kFileCopyCloseFailed, Severity::kMisuse);
}

uint32_t VOS_GetFileSize(const char* name, uint32_t& size) {
  const std::optional<uint64_t> whole = name ? host::file_size(name) : std::nullopt;
  if (!whole) return VOS_ERR;
  size = static_cast<uint32_t>(*whole);
  return VOS_OK;
}

uint32_t VOS_OpenFile(const char* name, FileHandle& file) {
  if (!name) return bad_argument();
  file = host::open_for_update(name);
  if (!file && !host::is_directory(name)) file = host::open_for_reading(name);
  return file ? VOS_OK : report(kFileOpenFailed, Severity::kFailure);
}

uint32_t open_file_for_reading(const char* name, FileHandle& file) {
  if (!name) return bad_argument();
  if (!host::is_directory(name)) file = host::open_for_reading(name);
  return file ? VOS_OK : report(kFileOpenFailed, Severity::kFailure);
}

uint32_t VOS_ReadFile(FileHandle& file, MutableBytes buffer, uint32_t& count) {
  if (!file) return bad_argument();
  return read_some(file, buffer, count) ? VOS_OK : report(kFileReadFailed, Severity::kMisuse);
}

uint32_t VOS_WriteFile(FileHandle& file, ByteView data) {
  if (!file) return bad_argument();
  return write_through(file, data) ? VOS_OK : report(kFileWriteFailed, Severity::kMisuse);
}

uint32_t VOS_SeekFile(FileHandle& file, SeekOrigin origin, int32_t offset, uint32_t& old_position) {
  constexpr std::array kWhence = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (!file || origin > SeekOrigin::kEnd) return bad_argument();
  old_position = 0;
  if (VOS_TellFile(file, old_position) != VOS_OK) return report(kFileTellFailed, Severity::kMisuse);
  if (std::fseek(file.get(), offset, kWhence[static_cast<size_t>(origin)]) != 0) {
    return report(kFileSeekFailed, Severity::kMisuse);
  }
  return VOS_OK;
}

uint32_t VOS_TellFile(FileHandle& file, uint32_t& position) {
  const long offset = file ? std::ftell(file.get()) : -1;
  if (offset < 0) return VOS_ERR;
  position = static_cast<uint32_t>(offset);
  return VOS_OK;
}

uint32_t VOS_CloseFile(FileHandle& file) {
  if (!file) return bad_argument();
  return close_stream(file) ? VOS_OK : report(kFileCloseFailed, Severity::kMisuse);
}

int32_t VOS_Win32ErrToErrno() {
  constexpr std::array kKnown = {ENOENT, ESRCH,  EIO,    ENOEXEC, EBADF,  ECHILD, ENOMEM,
                                 EACCES, EFAULT, EEXIST, EINVAL,  ENOSPC, EMLINK, EPIPE};
  return std::ranges::count(kKnown, errno) != 0 ? errno : kUnknownFileErrno;
}

int32_t VOS_GetFileErrno() { return VOS_Win32ErrToErrno(); }

uint32_t VOS_FsCheckPtr(const void* pointer) { return pointer ? VOS_OK : bad_argument(); }

}  // namespace yrn
