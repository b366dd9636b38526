#include "host/native_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace yrn::host::native {
namespace {

constexpr mode_t kDirectoryMode = 0777;

static_assert(kExists == F_OK);

}  // namespace

std::optional<PathStatus> status_of(const char* path) {
  struct stat status {};
  if (::stat(path, &status) != 0) return std::nullopt;
  return PathStatus{.mode = status.st_mode,
                    .size = status.st_size,
                    .change_time = status.st_ctime,
                    .modification_time = status.st_mtime,
                    .access_time = status.st_atime};
}

bool is_directory_mode(uint32_t mode) { return S_ISDIR(mode); }

bool is_same_file(const char* a, const char* b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool is_accessible(const char* path, uint32_t mode) {
  return ::access(path, static_cast<int>(mode)) == 0;
}

bool make_directory(const char* path) { return ::mkdir(path, kDirectoryMode) == 0; }

bool remove(const char* path) { return std::remove(path) == 0; }

bool rename(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  // Some file systems cannot refuse by themselves.
  const bool unsupported = errno == EINVAL || errno == ENOSYS;
  return unsupported && !is_accessible(to, kExists) && std::rename(from, to) == 0;
}

}  // namespace yrn::host::native
