// Replay requests for the configuration-file task, posted from any task.

#include "console/config_file/sections.h"
#include "os/kernel/queues.h"
#include "os/task.h"

namespace yrn {
namespace {

// While the task's queue is full, the poster tries again after this pause.
constexpr uint32_t kFullQueuePauseMs = 10;

struct ReplayPost {
  uintptr_t kind;
  CfmPostRecord* record;
  uintptr_t unused_1;
  uintptr_t unused_2;
};
static_assert(QueueRecord<ReplayPost>);

}  // namespace

uint32_t CFM_PostMsg(uint32_t kind, CfmPostRecord* record) {
  const ReplayPost post{kind, record, 0, 0};
  for (;;) {
    // Looked up each time: the task may end and take its queue along.
    uint32_t queue = 0;
    if (VOS_Que_GetID(kCfmQueueName, queue) != 0) return 1;
    const uint32_t result = VOS_Que_Write(queue, post, kVosNoWait);
    if (result == 0) return 0;
    if (result != kQueFull) return 1;
    VOS_T_Delay(kFullQueuePauseMs);
  }
}

}  // namespace yrn
