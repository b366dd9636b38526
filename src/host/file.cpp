#include "host/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "host/native_path.h"

namespace yrn::host {
namespace {

constexpr mode_t kAnyoneMayRead = 0666;
constexpr mode_t kOnlyOwnerMayRead = 0600;

std::string with_slashes(std::string_view path) {
  std::string text(path);
  std::ranges::replace(text, '\\', '/');
  return text;
}

Stream open_stream(std::string_view path, int flags, mode_t permissions = 0) {
  const int descriptor =
      TEMP_FAILURE_RETRY(::open(with_slashes(path).c_str(), flags | O_CLOEXEC, permissions));
  if (descriptor < 0) return nullptr;
  Stream stream(::fdopen(descriptor, (flags & O_ACCMODE) == O_RDONLY ? "rb" : "rb+"));
  if (!stream) ::close(descriptor);
  return stream;
}

std::optional<native::PathStatus> status_of(std::string_view path) {
  return native::status_of(with_slashes(path).c_str());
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
  return status && native::is_directory_mode(status->mode);
}

bool is_same_file(std::string_view a, std::string_view b) {
  return native::is_same_file(with_slashes(a).c_str(), with_slashes(b).c_str());
}

std::optional<uint64_t> file_size(std::string_view path) {
  const auto status = status_of(path);
  if (!status || native::is_directory_mode(status->mode)) return std::nullopt;
  return status->size;
}

bool make_directory(std::string_view path) {
  return native::make_directory(with_slashes(path).c_str());
}

bool change_directory(std::string_view path) { return ::chdir(with_slashes(path).c_str()) == 0; }

bool remove_directory(std::string_view path) { return ::rmdir(with_slashes(path).c_str()) == 0; }

bool remove_file(std::string_view path) { return ::unlink(with_slashes(path).c_str()) == 0; }

bool rename_file(std::string_view from, std::string_view to) {
  return native::rename(with_slashes(from).c_str(), with_slashes(to).c_str());
}

}  // namespace yrn::host
