// Linux files and directories. Paths may use '\' for '/', streams are closed on exec, and a call
// that fails leaves the reason in errno.

#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

namespace yrn {

// Who may read a new file, as far as the process's umask allows.
enum class FileReaders { kAnyone, kOwnerOnly };

namespace host {

struct StreamCloser {
  void operator()(std::FILE* stream) const { static_cast<void>(std::fclose(stream)); }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

// These give an empty stream on failure. The last one truncates a file that exists.
Stream open_for_reading(std::string_view path);
Stream open_for_update(std::string_view path);
Stream create_file(std::string_view path, FileReaders readers);

bool path_exists(std::string_view path);
bool is_directory(std::string_view path);
bool is_same_file(std::string_view a, std::string_view b);
// Nothing for a directory.
std::optional<uint64_t> file_size(std::string_view path);

bool make_directory(std::string_view path);
bool change_directory(std::string_view path);
bool remove_directory(std::string_view path);
bool remove_file(std::string_view path);
// Never replaces what is at `to`.
bool rename_file(std::string_view from, std::string_view to);

}  // namespace host
}  // namespace yrn
