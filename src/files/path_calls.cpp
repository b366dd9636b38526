// The path and listing calls.

#include <utility>

#include "files/calls.h"
#include "files/directories.h"
#include "files/last_error.h"
#include "files/log.h"
#include "files/plain_names.h"
#include "files/watchlog/records.h"
#include "host/native_path.h"

namespace yrn {

int32_t yrn_mkdir(const char* path) {
  return may_proceed(path) ? zero_or_minus_one(FSM_CreateDir(FSM_GetLibcPathOps(), path)) : -1;
}

int32_t yrn_mkdirs(const char* path) {
  return may_proceed(path) ? zero_or_minus_one(FSM_CreateDirEx(FSM_GetLibcPathOps(), path)) : -1;
}

int32_t yrn_rename(const char* old_path, const char* new_path) {
  if (!may_proceed(old_path, new_path)) return -1;
  if (!succeeded(FSM_Rename(FSM_GetLibcPathOps(), old_path, new_path))) return -1;
  FsmStat status;
  if (yrn_stat(new_path, &status) == 0 && !host::native::is_directory_mode(status.mode)) {
    WatchLog_Api_WriteLog(WatchOperation::kRenamed, new_path, status.size);
  }
  return 0;
}

int32_t yrn_remove(const char* path) {
  return may_proceed(path) ? zero_or_minus_one(FSM_Remove(FSM_GetLibcPathOps(), path)) : -1;
}

int32_t yrn_rmdir(const char* path) {
  if (may_proceed(path)) {
    return zero_or_minus_one(FSM_RemoveDir(FSM_GetLibcPathOps(), FSM_GetDirOps(), path));
  }
  if (path == nullptr) DIAG_ERR("FSM_RemoveDir => input");
  return -1;
}

int32_t yrn_access(const char* path, uint32_t mode) {
  return may_proceed(path) ? zero_or_minus_one(FSM_Access(FSM_GetLibcPathOps(), path, mode)) : -1;
}

int32_t yrn_stat(const char* path, FsmStat* status) {
  if (!layer_ready() || path == nullptr || status == nullptr) return -1;
  if (!succeeded(FSM_Stat(FSM_GetLibcPathOps(), path, *status))) return -1;
  status->size = static_cast<uint32_t>(yrn_getfilesize(path));
  return 0;
}

FsmDirHandle* yrn_opendir(const char* path) {
  FsmDirPtr directory;
  if (may_proceed(path)) succeeded(FSM_OpenDir(FSM_GetDirOps(), path, directory));
  return directory.release();
}

const FsmDirEntry* yrn_readdir(FsmDirHandle* directory) {
  // One for each thread, or the WLOG task's listing would write into the application's.
  thread_local FsmDirEntry entry;
  if (!may_proceed(directory)) return nullptr;
  return succeeded(FSM_ReadDir(FSM_GetDirOps(), *directory, entry)) ? &entry : nullptr;
}

int32_t yrn_closedir(FsmDirHandle* directory) {
  FsmDirPtr owned(directory);
  if (!may_proceed(directory)) return -1;
  return zero_or_minus_one(FSM_CloseDir(FSM_GetDirOps(), std::move(owned)));
}

}  // namespace yrn
