// Linux paths as they stand: a backslash is a letter like any other. A call that fails leaves the
// reason in errno.

#pragma once

#include <cstdint>
#include <optional>

namespace yrn::host::native {

struct PathStatus {
  uint32_t mode = 0;
  int64_t size = 0;
  // In seconds since 1970.
  int64_t change_time = 0;
  int64_t modification_time = 0;
  int64_t access_time = 0;
};

// Of what a link points to.
std::optional<PathStatus> status_of(const char* path);
bool is_directory_mode(uint32_t mode);
bool is_same_file(const char* a, const char* b);

// The mode is kExists, or the sum of 2 for writable and 4 for readable.
inline constexpr uint32_t kExists = 0;
bool is_accessible(const char* path, uint32_t mode);

bool make_directory(const char* path);
// A file, a link or an empty directory.
bool remove(const char* path);
// Never replaces what is at `to`.
bool rename(const char* from, const char* to);

}  // namespace yrn::host::native
