// A temporary Linux file that is to take the place of an open one. A call that fails leaves the
// reason in errno.

#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace yrn::host {

// Removes the temporary file unless it has taken that place.
class Successor {
 public:
  Successor() = default;
  Successor(const Successor&) = delete;
  Successor& operator=(const Successor&) = delete;
  ~Successor();

  // Makes an empty file beside the old one, which is open as `old_descriptor`. Gives the new file's
  // descriptor, which is the caller's to close, or -1.
  int create(int old_descriptor, const char* old_path, std::string_view prefix);

  // Gives it the old file's owner and rights, and waits until it is on the disk.
  bool complete(int descriptor) const;

  // Refuses with ESTALE if the old file has been changed or replaced since its successor was made.
  bool take_over();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string old_path_;
  struct stat old_status_ {};
};

}  // namespace yrn::host
