#include "host/listing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace yrn::host {

Listing open_listing(const char* path) { return Listing(::opendir(path)); }

std::optional<ListedEntry> next_entry(const Listing& listing) {
  errno = 0;
  const dirent* found = ::readdir(listing.get());  // NOLINT(concurrency-mt-unsafe): safe per stream
  if (found == nullptr) return std::nullopt;
  struct stat status {};
  const bool known =
      ::fstatat(::dirfd(listing.get()), found->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0;
  return ListedEntry{found->d_name, known && S_ISDIR(status.st_mode)};
}

bool close_listing(Listing listing) { return !listing || ::closedir(listing.release()) == 0; }

}  // namespace yrn::host
