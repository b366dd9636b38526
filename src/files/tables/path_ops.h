// The table through which the layer reaches host paths. A failed host call is logged and gives
// kFsmHostFailed.

#pragma once

#include <cstdint>

namespace yrn {

struct FsmStat {
  uint16_t mode = 0;  // the host's bits: test them with S_ISDIR and its kin
  uint32_t change_time = 0;
  uint32_t modification_time = 0;
  uint32_t access_time = 0;
  uint32_t size = 0;
};

struct FsmPathOps {
  // One level. A name that is already taken counts as success.
  int32_t (*create_dir)(const char* path);
  // Never replaces what is at the new path.
  int32_t (*rename)(const char* old_path, const char* new_path);
  // A file, a link or an empty directory.
  int32_t (*remove)(const char* path);
  // 0 exists, 2 writable, 4 readable, 6 both.
  int32_t (*access)(const char* path, uint32_t mode);
  int32_t (*stat)(const char* path, FsmStat& status);
};

const FsmPathOps& FSM_GetLibcPathOps();

// The host's status of a path, past the table and without a log line: 0, or -1 with errno set.
int32_t FSM_Tool_LibcStat(const char* path, FsmStat& status);

}  // namespace yrn
