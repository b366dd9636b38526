#include "files/tables/path_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "files/results.h"
#include "files/tables/host_failure.h"
#include "host/file.h"

namespace yrn {
namespace {

constexpr mode_t kDirectoryMode = 0777;

int32_t libcCreateDir(const char* path) {
  if (::mkdir(path, kDirectoryMode) == 0 || errno == EEXIST) return kFsmOk;
  return HOST_FAILURE("libcCreateDir => mkdir[%d]");
}

int32_t libcRename(const char* old_path, const char* new_path) {
  if (host::rename_native(old_path, new_path)) return kFsmOk;
  return HOST_FAILURE("libcRename => rename[%d]: old<%s>, new<%s>", old_path, new_path);
}

int32_t libcRemove(const char* path) {
  if (std::remove(path) == 0) return kFsmOk;
  return HOST_FAILURE("libcRemove => remove[%d]: path<%s>", path);
}

int32_t libcAccess(const char* path, uint32_t mode) {
  if (::access(path, static_cast<int>(mode)) == 0) return kFsmOk;
  return HOST_FAILURE("libcAccess => access[%d]: path<%s>, mode:<%u>", path, mode);
}

int32_t libcStat(const char* path, FsmStat& status) {
  if (FSM_Tool_LibcStat(path, status) == 0) return kFsmOk;
  return HOST_FAILURE("libcStat => stat[%d]: path<%s>", path);
}

}  // namespace

const FsmPathOps& FSM_GetLibcPathOps() {
  static constexpr FsmPathOps kOps{
      .create_dir = libcCreateDir,
      .rename = libcRename,
      .remove = libcRemove,
      .access = libcAccess,
      .stat = libcStat,
  };
  return kOps;
}

int32_t FSM_Tool_LibcStat(const char* path, FsmStat& status) {
  struct stat host {};
  if (::stat(path, &host) != 0) return -1;
  status = {
      .mode = static_cast<uint16_t>(host.st_mode),
      .change_time = static_cast<uint32_t>(host.st_ctime),
      .modification_time = static_cast<uint32_t>(host.st_mtime),
      .access_time = static_cast<uint32_t>(host.st_atime),
      .size = static_cast<uint32_t>(std::clamp<off_t>(host.st_size, 0, UINT32_MAX)),
  };
  return 0;
}

}  // namespace yrn
