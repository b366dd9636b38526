#include "host/successor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "host/owned.h"

namespace yrn::host {
namespace {

auto version_of(const struct stat& status) {
  return std::tuple(status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                    status.st_mtim.tv_nsec);
}

}  // namespace

Successor::~Successor() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

int Successor::create(int old_descriptor, const char* old_path, std::string_view prefix) {
  // Through any link, so that it is the content that is replaced.
  const Owned<char, std::free> resolved(::realpath(old_path, nullptr));
  if (!resolved || ::fstat(old_descriptor, &old_status_) != 0) return -1;
  old_path_ = resolved.get();

  std::string name = old_path_.substr(0, old_path_.rfind('/') + 1).append(prefix).append("XXXXXX");
  const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
  if (descriptor >= 0) path_ = std::move(name);
  return descriptor;
}

bool Successor::complete(int descriptor) const {
  // A process that may not give the file away keeps it, as an editor would.
  const bool owned = ::fchown(descriptor, old_status_.st_uid, old_status_.st_gid) == 0;
  return ::fchmod(descriptor, old_status_.st_mode & (owned ? ALLPERMS : ACCESSPERMS)) == 0 &&
         TEMP_FAILURE_RETRY(::fsync(descriptor)) == 0;
}

bool Successor::take_over() {
  struct stat now {};
  if (::stat(old_path_.c_str(), &now) != 0) return false;
  if (version_of(now) != version_of(old_status_)) {
    errno = ESTALE;
    return false;
  }
  if (std::rename(path_.c_str(), old_path_.c_str()) != 0) return false;
  path_.clear();
  return true;
}

}  // namespace yrn::host
