// A temporary host file that is to take the place of an open one. A failed host call is logged and
// gives kFsmHostFailed.

#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "files/tables/file_ops.h"

namespace yrn {

// Removes the temporary file unless it has taken that place.
class Successor {
 public:
  Successor() = default;
  Successor(const Successor&) = delete;
  Successor& operator=(const Successor&) = delete;
  ~Successor();

  // Makes an empty file beside `old`, which is open at `old_path`, and opens it as a descriptor.
  int32_t create(const HostFile& old, const char* old_path, std::string_view prefix,
                 HostFile& file);
  // Gives it the old file's owner and rights, and waits until it is on the disk.
  int32_t complete(const HostFile& file) const;
  // Refuses if the old file has been changed, moved or replaced since its successor was made.
  int32_t take_over();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string old_path_;
  struct stat old_status_ {};
};

}  // namespace yrn
