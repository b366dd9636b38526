#include "os/kernel/product.h"

#include "os/kernel/assert.h"
#include "os/kernel/ipc_nodes.h"
#include "os/kernel/time.h"
#include "os/kernel/timers.h"
#include "os/memory/allocate.h"
#include "os/name_registry.h"
#include "os/system_time.h"
#include "os/timer_wheel.h"

namespace yrn {
namespace {

void ZEP_ClearHooks() {
  memory_hooks.clear_block_hooks();
  ipc_broadcast_hooks.first_node.set(nullptr);
  ipc_broadcast_hooks.last_node.set(nullptr);
}

uint32_t VOS_PdtGetInitTime(VOS_SYS_TIME_S& moment) {
  moment = to_sys_time({2000, 4, 1}, {23, 55, 0});
  return 0;
}

}  // namespace

void install_product_hooks() {
  ZEP_ClearHooks();
  time_hooks().initial_time.set(VOS_PdtGetInitTime);
}

uint32_t init_router_kernel() {
  VOS_Tm_Init();
  if (const uint32_t error = VOS_Timer_Init()) return error;
  return TM_RelTimerInit();
}

uint32_t VOS_Start() {
  if (VOS_NameInit() != 0) return 1;
  if (IPC_Init() == 0) return 0;
  VOS_OutPrintf("\r\n IPC_Init error");
  return 1;
}

}  // namespace yrn
