// Removes files and trees by their host paths, and tells the watch log of each file.

#pragma once

#include <cstdint>

#include "files/tables/dir_ops.h"
#include "files/tables/path_ops.h"

namespace yrn {

// The record holds the plain name and the stored size. It is written first, so also for a removal
// that then fails.
int32_t FSM_Tool_PathRemove(const FsmPathOps& ops, const char* host_path);

// Removes a file, or a folder with all in it. Links are removed, not followed. Stops at the first
// failure, and with kFsmTooManyFolders at the 51st folder that has to be emptied.
int32_t FSM_Tool_RemoveDir(const FsmPathOps& path_ops, const FsmDirOps& dir_ops,
                           const char* host_path);

}  // namespace yrn
