#include "files/removal.h"

#include <string>
#include <string_view>
#include <utility>

#include "files/log.h"
#include "files/plain_names.h"
#include "files/results.h"
#include "files/watchlog/records.h"
#include "host/native_path.h"

namespace yrn {
namespace {

constexpr uint32_t kMaxFolders = 50;

class TreeRemoval {
 public:
  TreeRemoval(const FsmPathOps& path_ops, const FsmDirOps& dir_ops)
      : path_ops_(path_ops), dir_ops_(dir_ops) {}

  int32_t remove_tree(const char* path) {
    if (FSM_Tool_PathRemove(path_ops_, path) == kFsmOk) return kFsmOk;
    if (folders_entered_ == 0) {
      FSM_DEBUG("FSM_Tool_RemoveDir => start recursive remove directory<%s>", path);
    }
    if (++folders_entered_ > kMaxFolders) {
      DIAG_ERR("FSM_Tool_RemoveDir => [ERROR]: too many recursive call");
      return kFsmTooManyFolders;
    }
    FsmDirPtr folder;
    if (const int32_t failure = FSM_Tool_CreateDirHandle(dir_ops_, path, folder)) {
      DIAG_ERR("FSM_Tool_RemoveDir => [ERROR]: FSM_Tool_CreateDirHandle[%d]", failure);
      return failure;
    }
    const int32_t result = remove_entries(path, *folder);
    FSM_Tool_DestroyDirHandle(dir_ops_, std::move(folder));
    return result == kFsmOk ? remove_one("folder", path) : result;
  }

 private:
  int32_t remove_entries(const std::string& path, FsmDirHandle& folder) {
    FsmDirEntry entry;
    int32_t result = kFsmOk;
    while ((result = dir_ops_.read(folder, entry)) == kFsmOk) {
      const std::string_view name = entry.name.data();
      if (name == "." || name == "..") continue;
      const std::string full_name = path + '/' + entry.name.data();
      result = entry.type == FsmEntryType::kFolder ? remove_tree(full_name.c_str())
                                                   : remove_one("file", full_name.c_str());
      if (result != kFsmOk) return result;
    }
    if (result == kFsmEnd) return kFsmOk;
    DIAG_ERR("FSM_Tool_RemoveDir => [ERROR]: error end");
    return result;
  }

  int32_t remove_one(const char* kind, const char* path) const {
    if (const int32_t failure = FSM_Tool_PathRemove(path_ops_, path)) {
      DIAG_ERR("FSM_Tool_RemoveDir => [ERROR]: remove %s<%s> failed", kind, path);
      return failure;
    }
    FSM_DEBUG("FSM_Tool_RemoveDir => [OK]: remove %s<%s>", kind, path);
    return kFsmOk;
  }

  const FsmPathOps& path_ops_;
  const FsmDirOps& dir_ops_;
  uint32_t folders_entered_ = 0;
};

}  // namespace

int32_t FSM_Tool_PathRemove(const FsmPathOps& ops, const char* host_path) {
  FsmStat status;
  if (FSM_Tool_LibcStat(host_path, status) == 0 && !host::native::is_directory_mode(status.mode)) {
    std::string name;
    if (FSM_Tool_GetPlainPath(host_path, name) != kFsmOk) name = host_path;
    WatchLog_Api_WriteLog(WatchOperation::kDeleted, name.c_str(), status.size);
  }
  return ops.remove(host_path);
}

int32_t FSM_Tool_RemoveDir(const FsmPathOps& path_ops, const FsmDirOps& dir_ops,
                           const char* host_path) {
  return TreeRemoval(path_ops, dir_ops).remove_tree(host_path);
}

}  // namespace yrn
