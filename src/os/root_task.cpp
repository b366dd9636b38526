#include "os/root_task.h"

#include "os/config.h"
#include "os/environment.h"
#include "os/event.h"
#include "os/global_section.h"
#include "os/memory/setup.h"

namespace yrn {
namespace {

constexpr const char* kRootName = "ROOT";
constexpr uint32_t kRootPriority = 193;
constexpr uint32_t kLastPhase = 6;
constexpr uint32_t kPlatformRootPhase = 3;

void root_body() {
  const bool with_messages = vos_config().includes(VosModule::MESSAGE) && vos_hooks().root_entry;
  if (with_messages) {
    vos_hooks().root_entry();
  } else {
    VOS_RootTaskEntry();
  }
}

}  // namespace

void run_start_phases(void (*prepare_phase)(uint32_t phase)) {
  for (uint32_t phase = 0; phase <= kLastPhase; ++phase) {
    if (prepare_phase) prepare_phase(phase);
    if (phase == kPlatformRootPhase) platform_slots().root();
  }
  const GlobalSection section;
  vos_hooks().after_phases();
  VOS_AdjustMem();
}

void VOS_RootTaskEntry() { run_start_phases(nullptr); }

uint32_t create_root_task() {
  TaskId id = kNoTask;
  return VOS_CreateTask(kRootName, id, without_arguments<root_body>, kRootPriority);
}

void wake_root_task() {
  if (VOS_EventWrite(VOS_GetTaskID(kRootName), kEventRootWake) != VOS_OK) VOS_FatalExit();
}

}  // namespace yrn
