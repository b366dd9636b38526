#include "host/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace yrn::host {
namespace {

constexpr mode_t kAnyoneMayRead = 0666;
constexpr mode_t kOnlyOwnerMayRead = 0600;
constexpr mode_t kDirectoryMode = 0777;

std::string native(std::string_view path) {
  std::string text(path);
  std::ranges::replace(text, '\\', '/');
  return text;
}

Stream open_stream(std::string_view path, int flags, mode_t permissions = 0) {
  const int descriptor =
      TEMP_FAILURE_RETRY(::open(native(path).c_str(), flags | O_CLOEXEC, permissions));
  if (descriptor < 0) return nullptr;
  Stream stream(::fdopen(descriptor, (flags & O_ACCMODE) == O_RDONLY ? "rb" : "rb+"));
  if (!stream) ::close(descriptor);
  return stream;
}

std::optional<struct stat> status_of(std::string_view path) {
  struct stat status {};
  if (::stat(native(path).c_str(), &status) != 0) return std::nullopt;
  return status;
}

}  // namespace

Stream open_for_reading(std::string_view path) { return open_stream(path, O_RDONLY); }

Stream open_for_update(std::string_view path) { return open_stream(path, O_RDWR); }

Stream create_file(std::string_view path, FileReaders readers) {
  return open_stream(path, O_RDWR | O_CREAT | O_TRUNC,
                     readers == FileReaders::kAnyone ? kAnyoneMayRead : kOnlyOwnerMayRead);
}

bool path_exists(std::string_view path) { return status_of(path).has_value(); }

bool is_directory(std::string_view path) {
  const auto status = status_of(path);
  return status && S_ISDIR(status->st_mode);
}

bool is_same_file(std::string_view a, std::string_view b) {
  const auto first = status_of(a);
  const auto second = status_of(b);
  return first && second && first->st_dev == second->st_dev && first->st_ino == second->st_ino;
}

std::optional<uint64_t> file_size(std::string_view path) {
  const auto status = status_of(path);
  if (!status || S_ISDIR(status->st_mode)) return std::nullopt;
  return status->st_size;
}

bool make_directory(std::string_view path) {
  return ::mkdir(native(path).c_str(), kDirectoryMode) == 0;
}

bool change_directory(std::string_view path) { return ::chdir(native(path).c_str()) == 0; }

bool remove_directory(std::string_view path) { return ::rmdir(native(path).c_str()) == 0; }

bool remove_file(std::string_view path) { return ::unlink(native(path).c_str()) == 0; }

bool rename_file(std::string_view from, std::string_view to) {
  return rename_native(native(from).c_str(), native(to).c_str());
}

bool rename_native(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  // Some file systems cannot refuse by themselves.
  const bool unsupported = errno == EINVAL || errno == ENOSYS;
  return unsupported && ::access(to, F_OK) != 0 && std::rename(from, to) == 0;
}

}  // namespace yrn::host
