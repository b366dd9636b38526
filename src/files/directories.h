// Operations on plain paths: each finds the host path and hands it to a table.

#pragma once

#include <cstdint>

#include "files/tables/dir_ops.h"
#include "files/tables/path_ops.h"

namespace yrn {

int32_t FSM_CreateDir(const FsmPathOps& ops, const char* path);
// Makes every missing level.
int32_t FSM_CreateDirEx(const FsmPathOps& ops, const char* path);
int32_t FSM_Rename(const FsmPathOps& ops, const char* old_path, const char* new_path);
int32_t FSM_Remove(const FsmPathOps& ops, const char* path);
// With everything in it.
int32_t FSM_RemoveDir(const FsmPathOps& ops, const FsmDirOps& dir_ops, const char* path);
int32_t FSM_Access(const FsmPathOps& ops, const char* path, uint32_t mode);
// The size is the host file's.
int32_t FSM_Stat(const FsmPathOps& ops, const char* path, FsmStat& status);

int32_t FSM_OpenDir(const FsmDirOps& ops, const char* path, FsmDirPtr& directory);
int32_t FSM_CloseDir(const FsmDirOps& ops, FsmDirPtr directory);

}  // namespace yrn
