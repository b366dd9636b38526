#include "files/directories.h"

#include <string>
#include <utility>

#include "files/log.h"
#include "files/removal.h"
#include "files/results.h"
#include "files/secure_folders.h"
#include "host/native_path.h"

namespace yrn {
namespace {

int32_t map_path(const char* operation, const char* path, FsmHostPath& host) {
  if (const int32_t error = FSM_Tool_TreatFolderEnc(path, host)) return error;
  FSM_DEBUG("%s => FSM_Tool_TreatFolderEnc[OK]: type<%d>, path<%s>", operation,
            static_cast<int32_t>(host.type), host.path.c_str());
  return kFsmOk;
}

int32_t create_if_missing(const FsmPathOps& ops, const std::string& host_path) {
  if (ops.access(host_path.c_str(), host::native::kExists) == kFsmOk) return kFsmOk;
  FSM_DEBUG("FSM_CreateDirEx => subpath unexist: subpath<%s>", host_path.c_str());
  return ops.create_dir(host_path.c_str());
}

}  // namespace

int32_t FSM_CreateDir(const FsmPathOps& ops, const char* path) {
  FsmHostPath host;
  if (const int32_t error = map_path("FSM_CreateDir", path, host)) return error;
  return ops.create_dir(host.path.c_str());
}

int32_t FSM_CreateDirEx(const FsmPathOps& ops, const char* path) {
  FsmHostPath host;
  if (const int32_t error = FSM_Tool_TreatFolderEnc(path, host)) return error;
  const std::string& full = host.path;
  FSM_NOTICE("FSM_CreateDirEx => prepare create: fullpath<%s>", full.c_str());
  for (size_t cut = full.find('/', 1); cut != std::string::npos; cut = full.find('/', cut + 1)) {
    if (const int32_t error = create_if_missing(ops, full.substr(0, cut))) return error;
  }
  return create_if_missing(ops, full);
}

int32_t FSM_Rename(const FsmPathOps& ops, const char* old_path, const char* new_path) {
  FsmHostPath from;
  FsmHostPath to;
  if (const int32_t error = map_path("FSM_Rename", old_path, from)) return error;
  if (const int32_t error = map_path("FSM_Rename", new_path, to)) return error;
  return ops.rename(from.path.c_str(), to.path.c_str());
}

int32_t FSM_Remove(const FsmPathOps& ops, const char* path) {
  FsmHostPath host;
  if (const int32_t error = map_path("FSM_Remove", path, host)) return error;
  return FSM_Tool_PathRemove(ops, host.path.c_str());
}

int32_t FSM_RemoveDir(const FsmPathOps& ops, const FsmDirOps& dir_ops, const char* path) {
  FSM_NOTICE("FSM_RemoveDir => [START] remove<%s>", path);
  FsmHostPath host;
  if (const int32_t error = FSM_Tool_TreatFolderEnc(path, host)) {
    DIAG_ERR("FSM_RemoveDir => [ERROR] FSM_Tool_TreatFolderEnc[%d]", error);
    return error;
  }
  if (const int32_t error = FSM_Tool_RemoveDir(ops, dir_ops, host.path.c_str())) {
    DIAG_ERR("FSM_RemoveDir => [ERROR] FSM_Tool_RemoveDir[%d]", error);
    return error;
  }
  FSM_NOTICE("FSM_RemoveDir => [END] remove<%s>", path);
  return kFsmOk;
}

int32_t FSM_Access(const FsmPathOps& ops, const char* path, uint32_t mode) {
  FsmHostPath host;
  if (const int32_t error = map_path("FSM_Access", path, host)) return error;
  return ops.access(host.path.c_str(), mode);
}

int32_t FSM_Stat(const FsmPathOps& ops, const char* path, FsmStat& status) {
  FsmHostPath host;
  if (const int32_t error = FSM_Tool_TreatFolderEnc(path, host)) return error;
  return ops.stat(host.path.c_str(), status);
}

int32_t FSM_OpenDir(const FsmDirOps& ops, const char* path, FsmDirPtr& directory) {
  if (*path == '\0') return kFsmBadLength;
  FsmHostPath host;
  FsmDirContext context;
  if (const int32_t error = map_path("FSM_OpenDir", path, host)) return error;
  if (const int32_t error = holds_enciphered_names(path, context.names_enciphered)) return error;
  if (const int32_t error = FSM_Tool_CreateDirHandle(ops, host.path.c_str(), directory))
    return error;
  directory->context = context;
  return kFsmOk;
}

int32_t FSM_CloseDir(const FsmDirOps& ops, FsmDirPtr directory) {
  return FSM_Tool_DestroyDirHandle(ops, std::move(directory));
}

}  // namespace yrn
