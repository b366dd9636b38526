#include "os/environment.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "host/immortal.h"
#include "host/process.h"
#include "os/config.h"
#include "os/cpu_ticks.h"
#include "os/debug_log.h"
#include "os/dispatcher.h"
#include "os/global_section.h"
#include "os/memory/setup.h"
#include "os/modules/messages.h"
#include "os/modules/system_queues.h"
#include "os/root_task.h"
#include "os/system_time.h"
#include "os/task_table.h"
#include "os/task_threads.h"
#include "os/ticks.h"
#include "os/timer.h"
#include "os/wait.h"

namespace yrn {
namespace {

constexpr std::chrono::seconds kExitPatience{10};
constexpr int kFatalExitStatus = 0xEE;

struct Environment {
  PlatformSlots slots;
  std::atomic<bool> started{false};

  // The last two are written under the mutex, for those who wait, and may be read without it.
  std::mutex mutex;
  Condition changed;
  std::atomic<bool> exiting{false};
  std::atomic<StartupState> startup_state{StartupState::kStarting};
};
Immortal<Environment> environment;

template <typename Value>
void announce(std::atomic<Value>& word, Value value) {
  std::unique_lock lock(environment->mutex);
  word = value;
  environment->changed.unlock_and_notify_all(lock);
}

uint32_t init_block_memory() {
  const uint32_t result = VOS_BlkMemInit();
  set_memory_ready();
  return result;
}

uint32_t init_cpu_ticks() {
  set_cpu_tick_rate(0);
  VOS_CpuTickInit();
  return VOS_OK;
}

uint32_t init_kernel() { return environment->slots.init_kernel(); }

// The tables of tasks, semaphores, logical and VOS queues and modules are static and need no step.
constexpr uint32_t (*kInitList[])() = {
    MEM_MemoryInit, init_block_memory, TIMER_Init,     VOS_SysTimeInit,
    init_cpu_ticks, init_kernel,       init_sys_queue, MSG_MsgInfoInit,
};

uint32_t VOS_InitAll() {
  for (const auto step : kInitList) {
    if (const uint32_t error = step()) return error;
  }
  return VOS_OK;
}

uint32_t VOS_KernelStart() {
  set_started(false);
  if (const uint32_t error = VOS_InitAll()) return error;
  vos_hooks().start();

  // ROOT changes the started flag from phase to phase, so it must not run before this is done.
  const GlobalSection section;
  if (const uint32_t error = create_root_task()) return error;
  set_started(true);
  return VOS_OK;
}

StartupState wait_for_task_tree() {
  std::unique_lock lock(environment->mutex);
  wait_until(lock, environment->changed, kNoDeadline,
             [] { return ZANTO_GetEnvState() != StartupState::kStarting; });
  return ZANTO_GetEnvState();
}

}  // namespace

PlatformSlots& platform_slots() { return environment->slots; }

uint32_t VOS_EnvStartup() {
  VOS_ResetConfigItems();
  reset_idle_loop();
  VOS_DebugLog_X("begin to VOS ENV startup !");
  if (VOS_ConfigAll() != VOS_OK || VOS_KernelStart() != VOS_OK) {
    VOS_FatalExit();
    return VOS_ERR;
  }
  if (wait_for_task_tree() != StartupState::kReady) {
    VOS_DebugLog_X("\r\nVOS startup, failed:[0x%08x]!\r\n", VOS_GetErrorNo());
    return VOS_ERR;
  }
  VOS_DebugLog_X("VOS ENV startup successfully!");
  return VOS_OK;
}

uint32_t VOS_EnvExit() {
  VOS_DebugLog_X("begin to exit VOS env !");
  // The console's tasks wait for their work without regard to the exit flag.
  environment->slots.stop_console();
  collect_task_threads();
  announce(environment->exiting, true);
  environment->slots.notify_exit();

  if (!join_task_threads(MonotonicClock::now() + kExitPatience)) {
    VOS_DebugLog_X("VOS env exit exception, force to exit without free any common resource !");
    return VOS_ERR;
  }
  OSAL_TimerCleanup();
  environment->slots.free_common_resources();
  VOS_DebugLog_X("VOS ENV exit successfully!");
  return VOS_OK;
}

bool VOS_IsExiting() { return environment->exiting; }

bool sleep_unless_exiting(MonotonicClock::duration time) {
  const WaitStatus status(kTaskSleeping);
  std::unique_lock lock(environment->mutex);
  return !wait_until(lock, environment->changed, MonotonicClock::now() + time, VOS_IsExiting);
}

bool VOS_IsStarted() { return environment->started; }

void set_started(bool started) { environment->started = started; }

StartupState ZANTO_GetEnvState() { return environment->startup_state; }

void ZANTO_SetEnvState(StartupState state) {
  VOS_DebugLog_X("g_enZantoEnvState change from %d to %d!\r\n",
                 static_cast<int>(ZANTO_GetEnvState()), static_cast<int>(state));
  announce(environment->startup_state, state);
}

void VOS_FatalExit() {
  if (const auto hook = vos_hooks().fatal_exit.get()) return hook();
  VOS_DebugLog_X("Zanto Fatal Error! And process exit!!!!");
  end_process(kFatalExitStatus);
}

}  // namespace yrn
