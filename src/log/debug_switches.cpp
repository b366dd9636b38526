#include "log/debug_switches.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "base/strings.h"
#include "host/immortal.h"
#include "os/error.h"
#include "os/kernel/timers.h"

namespace yrn {
namespace {

constexpr size_t kMaxModuleName = 8;
constexpr uint32_t kMaxTimeoutMinutes = 1440;
constexpr uint32_t kMsPerMinute = 60'000;

struct Registry {
  std::mutex mutex;
  std::vector<IcDebugSwitch> switches;
};
constinit Immortal<Registry> g_registry;

// The time-out of "debugging all". Each round has its number, so that an expiry that was posted
// before its round ended switches nothing off.
constinit Immortal<SockTimer> g_timeout;
std::atomic<uintptr_t> g_round{0};

uint32_t register_switch(uint32_t module_id, const char* module_name,
                         const IF_SELECT_TYPE_S* selection, DebugSwitchFunction all_on,
                         DebugSwitchFunction all_off, DebugDisplayFunction display, uint32_t kind) {
  if (!module_name || !all_on || !all_off || !display) return VOS_ERR;
  IcDebugSwitch record{.module_id = module_id,
                       .if_flag = selection ? 1U : 0U,
                       .all_on = all_on,
                       .all_off = all_off,
                       .display = display,
                       .kind = kind};
  const std::string_view name = module_name;
  std::copy_n(name.begin(), std::min(name.size(), kMaxModuleName), record.module_name.begin());
  if (kind == 0) VOS_StrToUpper(record.module_name.data());
  if (selection) record.selection = *selection;

  const std::lock_guard lock(g_registry->mutex);
  auto& switches = g_registry->switches;
  const auto found = std::ranges::find(switches, module_id, &IcDebugSwitch::module_id);
  if (found != switches.end()) {
    *found = record;
  } else {
    switches.push_back(record);
  }
  return VOS_OK;
}

void time_out(uintptr_t round) {
  if (round == g_round) IC_UndoDebuggingAll();
}

}  // namespace

uint32_t IC_DebugInit() {
  g_round++;
  g_timeout->stop();
  const std::lock_guard lock(g_registry->mutex);
  g_registry->switches.clear();
  return VOS_OK;
}

uint32_t IC_RegDebugSwitch(uint32_t module_id, const char* module_name,
                           const IF_SELECT_TYPE_S* selection, DebugSwitchFunction all_on,
                           DebugSwitchFunction all_off, DebugDisplayFunction display) {
  return register_switch(module_id, module_name, selection, all_on, all_off, display, 0);
}

uint32_t IC_RegDebugSwitchRaw(uint32_t module_id, const char* module_name,
                              const IF_SELECT_TYPE_S* selection, DebugSwitchFunction all_on,
                              DebugSwitchFunction all_off, DebugDisplayFunction display) {
  return register_switch(module_id, module_name, selection, all_on, all_off, display, 1);
}

void IC_DebugAllOn() {
  for (const IcDebugSwitch& record : debug_switches()) record.all_on();
}

void IC_DebugAllOff() {
  for (const IcDebugSwitch& record : debug_switches()) record.all_off();
}

uint32_t IC_DebuggingAll(uint32_t minutes) {
  minutes = std::clamp<uint32_t>(minutes, 1, kMaxTimeoutMinutes);
  const uintptr_t round = ++g_round;
  if (!g_timeout->start(minutes * kMsPerMinute, kTimerOnce, time_out, round)) return VOS_ERR;
  IC_DebugAllOn();
  return VOS_OK;
}

uint32_t IC_UndoDebuggingAll() {
  g_round++;
  g_timeout->stop();
  IC_DebugAllOff();
  return VOS_OK;
}

bool debugging_all_pending() { return g_timeout->started(); }

uint32_t IC_DebugModuleNameToId(std::string_view name) {
  if (name.empty()) return 0;
  const std::lock_guard lock(g_registry->mutex);
  const auto& switches = g_registry->switches;
  for (const IcDebugSwitch& record : switches) {
    if (compare_case_blind(record.module_name.data(), name) == 0) return record.module_id;
  }
  for (const IcDebugSwitch& record : switches) {
    if (starts_case_blind(record.module_name.data(), name)) return record.module_id;
  }
  return 0;
}

std::vector<IcDebugSwitch> debug_switches() {
  const std::lock_guard lock(g_registry->mutex);
  return g_registry->switches;
}

}  // namespace yrn
