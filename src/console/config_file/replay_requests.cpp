// Replay requests for the configuration-file task, posted from any task.

#include "console/config_file/sections.h"
#include "console/config_file/task.h"
#include "os/kernel/queues.h"
#include "os/task.h"

namespace yrn {
namespace {

// While the task's queue is full, the poster tries again after this pause.
constexpr uint32_t kFullQueuePauseMs = 10;

}  // namespace

uint32_t CFM_PostMsg(uint32_t kind, CfmPostRecord* record) {
  for (;;) {
    const uint32_t result = cfm_write_request(kind, record);
    if (result == 0) return 0;
    // Only the task itself empties its queue: in the task, a full queue would never drain.
    if (result != kQueFull || cfm_in_task()) return 1;
    VOS_T_Delay(kFullQueuePauseMs);
  }
}

}  // namespace yrn
