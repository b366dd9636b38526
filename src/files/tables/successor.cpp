#include "files/tables/successor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "files/results.h"
#include "files/tables/host_failure.h"
#include "host/owned.h"

namespace yrn {
namespace {

auto version_of(const struct stat& status) {
  return std::tuple(status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                    status.st_mtim.tv_nsec);
}

}  // namespace

Successor::~Successor() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

int32_t Successor::create(const HostFile& old, const char* old_path, std::string_view prefix,
                          HostFile& file) {
  // Through any link, so that it is the content that is replaced.
  const Owned<char, std::free> resolved(::realpath(old_path, nullptr));
  if (!resolved || ::fstat(old.descriptor, &old_status_) != 0) {
    return HOST_FAILURE("Successor => stat[%d]: path<%s>", old_path);
  }
  old_path_ = resolved.get();
  std::string name = old_path_.substr(0, old_path_.rfind('/') + 1).append(prefix).append("XXXXXX");
  file.descriptor = ::mkostemp(name.data(), O_CLOEXEC);
  if (file.descriptor < 0) return HOST_FAILURE("Successor => mkostemp[%d]: path<%s>", name.c_str());
  path_ = std::move(name);
  return kFsmOk;
}

int32_t Successor::complete(const HostFile& file) const {
  // A process that may not give the file away keeps it, as an editor would.
  const bool owned = ::fchown(file.descriptor, old_status_.st_uid, old_status_.st_gid) == 0;
  if (::fchmod(file.descriptor, old_status_.st_mode & (owned ? ALLPERMS : ACCESSPERMS)) != 0) {
    return HOST_FAILURE("Successor => fchmod[%d]: path<%s>", path_.c_str());
  }
  if (TEMP_FAILURE_RETRY(::fsync(file.descriptor)) == 0) return kFsmOk;
  return HOST_FAILURE("Successor => fsync[%d]: path<%s>", path_.c_str());
}

int32_t Successor::take_over() {
  struct stat now {};
  if (::stat(old_path_.c_str(), &now) != 0 || version_of(now) != version_of(old_status_)) {
    DIAG_ERR("Successor => changed meanwhile: path<%s>", old_path_.c_str());
    return kFsmHostFailed;
  }
  if (std::rename(path_.c_str(), old_path_.c_str()) != 0) {
    return HOST_FAILURE("Successor => rename[%d]: path<%s>", old_path_.c_str());
  }
  path_.clear();
  return kFsmOk;
}

}  // namespace yrn
