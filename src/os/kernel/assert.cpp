#include "os/kernel/assert.h"

#include <cstdint>

#include "os/task.h"

namespace yrn {
namespace {

// Whatever receives a report may itself assert.
constexpr uint32_t kMaxNesting = 3;
thread_local uint32_t nesting = 0;

}  // namespace

bool VOS_Assert_X(bool condition, CallSite where) {
  if (condition || nesting >= kMaxNesting) return condition;
  ++nesting;
  // Asking for the name of a thread that is no task would record an error.
  const char* task = VOS_GetCurrentTaskID() == kNoTask ? "" : VOS_GetCurrentTaskName();
  VOS_OutPrintf("Task:[%s], Assert at file: '%s', Line: %d\r\n", task, where.file, where.line);
  --nesting;
  return false;
}

}  // namespace yrn
