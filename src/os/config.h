// The configuration items of the OS layer: which modules are included, their settings and their
// hooks. The configuration list writes them before the first task exists; later they are only read.

#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "base/slot.h"
#include "os/task.h"

namespace yrn {

// Indexes of the module-included flags. The flags after INSPECT carry no module name.
// clang-format off
enum class VosModule : size_t {
  SEMA4, EVENT, QUEUE, MESSAGE, ABSTIMER, RELATIMER, RELATIMER_GRP, CYCLTIMER, BSM_ADP, ZEP_ADP,
  BLK_MEM, UTI_LIB, SYSLOG, SYSTRACE, BUF_Q, MBUF, CACHE, CALLSTACK, EXCEPTION, MMU,
  MEM_MON, INSTR_BP, DATA_BP, UNASM, MEM_DEBUG, AUTOFUNC, FUNCHOOK, FUNCTEST, MONITOR, SPY,
  WAIT_Q, FILE_SYS, SOCKET, HASH, LIST, NODE, IPC, MCC, CLI, TEST_TOOL,
  TFTP_LOAD, PATCH, THREADPOOL, SDL, POSIX, INSPECT,
};
// clang-format on
inline constexpr size_t kModuleFlagCount = 57;

struct VosConfig {
  std::bitset<kModuleFlagCount> modules;

  bool console_output = false;
  bool semaphore_priority_order = false;
  uint32_t queue_display_size = 0;

  // Ticks.
  uint32_t ticks_per_second = 0;
  uint32_t ms_per_tick = 0;
  uint32_t schedule_mode = 0;
  bool direct_events = false;  // ticks and messages write their event, not the idle loop
  bool message_function_lock = false;
  uint32_t timer_wheel_order = 0;

  // Messages.
  uint32_t cpu_id = 0;
  uint32_t typical_message_length = 0;
  uint32_t message_head_reserve = 0;  // a multiple of 4
  uint32_t message_overload_percent = 0;
  uint32_t message_units = 0;
  uint32_t system_queues = 0;
  uint32_t system_queue_nodes = 0;

  // The configuration list leaves these off.
  bool check_message_overload = false;
  uint32_t system_queue_overload_percent = 0;
  uint32_t message_recycle_window = 0;

  bool includes(VosModule module) const { return modules[static_cast<size_t>(module)]; }
  void include(VosModule module, bool included = true) {
    modules[static_cast<size_t>(module)] = included;
  }
};
VosConfig& vos_config();

struct VosHooks {
  Slot<void()> start;         // after the init list, before ROOT is created
  Slot<void()> root_entry;    // the body of ROOT while the message module is included
  Slot<void()> after_phases;  // in ROOT, after the last start phase
  Slot<void()> fatal_exit;    // in place of ending the process
  Slot<void(TaskId)> task_deleted;
  Slot<void(TaskId from, TaskId to)> task_switched;
  Slot<void()> idle;  // after each pass of the idle loop
};
VosHooks& vos_hooks();

// Empties the hooks. Gives 0.
uint32_t VOS_ResetConfigItems();

// The configuration list: sets up the memory layout and stores every setting. 0 or 1.
uint32_t VOS_ConfigAll();

}  // namespace yrn
