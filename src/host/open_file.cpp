#include "host/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace yrn::host {
namespace {

bool is_not_directory(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return false;
  if (!S_ISDIR(status.st_mode)) return true;
  errno = EISDIR;
  return false;
}

}  // namespace

int open_file(const char* path, int flags, uint32_t permissions) {
  const int descriptor = TEMP_FAILURE_RETRY(::open(path, flags | O_CLOEXEC, permissions));
  if (descriptor < 0 || is_not_directory(descriptor)) return descriptor;
  const int error = errno;
  ::close(descriptor);
  errno = error;
  return -1;
}

bool close_file(int descriptor) { return ::close(descriptor) == 0; }

int file_descriptor_of(std::FILE* stream) {
  const int descriptor = ::fileno(stream);
  return is_not_directory(descriptor) ? descriptor : -1;
}

bool stop_appending(int descriptor, int flags) {
  return ::fcntl(descriptor, F_SETFL, flags & ~O_APPEND) == 0;
}

int64_t seek_file(int descriptor, int64_t offset, int origin) {
  return ::lseek(descriptor, offset, origin);
}

int64_t open_file_size(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 ? status.st_size : -1;
}

bool resize_file(int descriptor, int64_t size) {
  return TEMP_FAILURE_RETRY(::ftruncate(descriptor, size)) == 0;
}

bool write_all(int descriptor, std::span<const uint8_t> data) {
  while (!data.empty()) {
    const ssize_t count = TEMP_FAILURE_RETRY(::write(descriptor, data.data(), data.size()));
    if (count <= 0) return false;
    data = data.subspan(static_cast<size_t>(count));
  }
  return true;
}

std::optional<size_t> read_all(int descriptor, std::span<uint8_t> buffer) {
  std::span<uint8_t> rest = buffer;
  while (!rest.empty()) {
    const ssize_t count = TEMP_FAILURE_RETRY(::read(descriptor, rest.data(), rest.size()));
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    rest = rest.subspan(static_cast<size_t>(count));
  }
  return buffer.size() - rest.size();
}

// O_CREAT alone also opens a file that exists.
bool starts_afresh(int flags) {
  constexpr int kNewFile = O_CREAT | O_EXCL;
  return (flags & O_TRUNC) != 0 || (flags & kNewFile) == kNewFile;
}

bool appends(int flags) { return (flags & O_APPEND) != 0; }

int with_reading(int flags) {
  return (flags & O_ACCMODE) == O_WRONLY ? (flags & ~O_ACCMODE) | O_RDWR : flags;
}

int for_reopening(int flags) { return flags & ~(O_CREAT | O_EXCL | O_TRUNC | O_APPEND); }

}  // namespace yrn::host
