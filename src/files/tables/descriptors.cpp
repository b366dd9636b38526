// The file table over descriptors.

#include "files/tables/descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/results.h"
#include "files/tables/host_failure.h"

namespace yrn {
namespace {

int32_t posixCloseFile(HostFile& file) {
  const int descriptor = std::exchange(file.descriptor, -1);
  return descriptor < 0 || ::close(descriptor) == 0 ? kFsmOk : kFsmCloseFailed;
}

int32_t posixOpenFile(const char* path, const FsmOpenMode& mode, HostFile& file) {
  file.descriptor = TEMP_FAILURE_RETRY(::open(path, mode.flags | O_CLOEXEC, mode.permissions));
  if (file.descriptor >= 0 && is_not_directory(file.descriptor)) return kFsmOk;
  const int error = errno;
  posixCloseFile(file);
  DIAG_ERR("posixOpenFile => open[%d]: path<%s>, flags<%d>", error, path, mode.flags);
  return kFsmHostFailed;
}

void posixTransMode(FsmOpenMode& mode) {
  if ((mode.flags & O_ACCMODE) == O_WRONLY) mode.flags = (mode.flags & ~O_ACCMODE) | O_RDWR;
}

// A descriptor can leave append mode without being opened anew.
int32_t posixTransAppendMode(const char* path, const FsmOpenMode& mode, HostFile& file) {
  if (::fcntl(file.descriptor, F_SETFL, mode.flags & ~O_APPEND) == 0) return kFsmOk;
  return HOST_FAILURE("posixTransAppendMode => fcntl[%d]: path<%s>", path);
}

int32_t posixTellFile(HostFile& file, uint32_t& position) {
  if (narrow_offset(::lseek(file.descriptor, 0, SEEK_CUR), position)) return kFsmOk;
  return HOST_FAILURE("posixTellFile => lseek[%d]");
}

int32_t posixSeekFile(HostFile& file, int32_t origin, int32_t offset) {
  if (!is_seek_origin(origin)) return kFsmBadLength;
  if (::lseek(file.descriptor, offset, origin) >= 0) return kFsmOk;
  return HOST_FAILURE("posixSeekFile => lseek[%d]");
}

int32_t posixWriteFile(HostFile& file, ByteView data) {
  while (!data.empty()) {
    const ssize_t count = TEMP_FAILURE_RETRY(::write(file.descriptor, data.data(), data.size()));
    if (count <= 0) return HOST_FAILURE("posixWriteFile => write[%d]");
    data = data.subspan(static_cast<size_t>(count));
  }
  return kFsmOk;
}

int32_t posixReadFile(HostFile& file, MutableBytes buffer, uint32_t& count) {
  MutableBytes rest = buffer;
  while (!rest.empty()) {
    const ssize_t got = TEMP_FAILURE_RETRY(::read(file.descriptor, rest.data(), rest.size()));
    if (got < 0) return HOST_FAILURE("posixReadFile => read[%d]");
    if (got == 0) break;
    rest = rest.subspan(static_cast<size_t>(got));
  }
  count = static_cast<uint32_t>(buffer.size() - rest.size());
  return rest.empty() ? kFsmOk : kFsmEnd;
}

void* posixGetHandle(HostFile& file) { return &file.descriptor; }

// O_CREAT alone also opens a file that exists, whose content must outlive a failed open.
bool posixIsCreateMode(const FsmOpenMode& mode) {
  constexpr int32_t kNewFile = O_CREAT | O_EXCL;
  return (mode.flags & O_TRUNC) != 0 || (mode.flags & kNewFile) == kNewFile;
}

bool posixIsAppendMode(const FsmOpenMode& mode) { return (mode.flags & O_APPEND) != 0; }

FsmOpenMode posixReopenMode(const FsmOpenMode& mode) {
  return {.flags = mode.flags & ~(O_CREAT | O_EXCL | O_TRUNC | O_APPEND)};
}

}  // namespace

bool is_not_directory(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return false;
  if (!S_ISDIR(status.st_mode)) return true;
  errno = EISDIR;
  return false;
}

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
  struct stat status {};
  if (::fstat(file.descriptor, &status) == 0 && narrow_offset(status.st_size, size)) return kFsmOk;
  return HOST_FAILURE("libcGetFileSize => fstat[%d]");
}

int32_t libcChangeSize(HostFile& file, uint32_t size) {
  if (TEMP_FAILURE_RETRY(::ftruncate(file.descriptor, size)) == 0) return kFsmOk;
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
