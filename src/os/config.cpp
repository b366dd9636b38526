#include "os/config.h"

#include <memory>

#include "os/environment.h"
#include "os/memory/setup.h"
#include "os/ticks.h"
#include "os/wait_queue.h"

namespace yrn {
namespace {

constinit VosConfig config;
constinit VosHooks hooks;

constexpr VosModule kIncludedModules[] = {
    VosModule::SEMA4,   VosModule::EVENT,     VosModule::QUEUE,
    VosModule::MESSAGE, VosModule::RELATIMER, VosModule::ZEP_ADP,
    VosModule::BLK_MEM, VosModule::UTI_LIB,   VosModule::SOCKET,
};
constexpr size_t kIncludedWithoutName[] = {46, 48, 50, 51, 52, 53, 54, 55};

}  // namespace

VosConfig& vos_config() { return config; }

VosHooks& vos_hooks() { return hooks; }

uint32_t VOS_ResetConfigItems() {
  std::construct_at(&hooks);
  std::construct_at(&tick_hooks);
  reset_memory_config();
  reset_wait_queue_operations();
  return VOS_OK;
}

uint32_t VOS_ConfigAll() {
  if (VOS_MemConfig() != VOS_OK) return VOS_ERR;

  config = {.console_output = true,
            .semaphore_priority_order = false,
            .queue_display_size = 768,
            .ticks_per_second = 1000,
            .ms_per_tick = 1,
            .schedule_mode = 3,
            .direct_events = true,
            .message_function_lock = true,
            .timer_wheel_order = 10,
            .cpu_id = kVosInvalid,
            .typical_message_length = 60,
            .message_head_reserve = 0,
            .message_overload_percent = 75,
            .message_units = 2000,
            .system_queues = 45,
            .system_queue_nodes = 5000};
  for (const VosModule module : kIncludedModules) config.include(module);
  for (const size_t index : kIncludedWithoutName) config.modules.set(index);

  platform_slots().configure();
  return VOS_OK;
}

}  // namespace yrn
