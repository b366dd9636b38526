#include "files/tables/path_ops.h"

#include <algorithm>
#include <cerrno>

#include "files/results.h"
#include "files/tables/host_failure.h"
#include "host/native_path.h"

namespace yrn {
namespace {

int32_t libcCreateDir(const char* path) {
  if (host::native::make_directory(path) || errno == EEXIST) return kFsmOk;
  return HOST_FAILURE("libcCreateDir => mkdir[%d]");
}

int32_t libcRename(const char* old_path, const char* new_path) {
  if (host::native::rename(old_path, new_path)) return kFsmOk;
  return HOST_FAILURE("libcRename => rename[%d]: old<%s>, new<%s>", old_path, new_path);
}

int32_t libcRemove(const char* path) {
  if (host::native::remove(path)) return kFsmOk;
  return HOST_FAILURE("libcRemove => remove[%d]: path<%s>", path);
}

int32_t libcAccess(const char* path, uint32_t mode) {
  if (host::native::is_accessible(path, mode)) return kFsmOk;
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
  const auto found = host::native::status_of(path);
  if (!found) return -1;
  status = {
      .mode = static_cast<uint16_t>(found->mode),
      .change_time = static_cast<uint32_t>(found->change_time),
      .modification_time = static_cast<uint32_t>(found->modification_time),
      .access_time = static_cast<uint32_t>(found->access_time),
      .size = static_cast<uint32_t>(std::clamp<int64_t>(found->size, 0, UINT32_MAX)),
  };
  return 0;
}

}  // namespace yrn
