// The configuration file's state words and its recovery checks. The words are written by the
// configuration-file task and the builder and read by any task.

#include <array>
#include <atomic>
#include <mutex>

#include "console/config_file/sections.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

struct ConfigState {
  std::atomic<uint32_t> state{kCfgStateNone};
  std::atomic<uint32_t> building{0};  // the builds that gather text now
  // Both 0, not kCfgNoOwner, until the configuration file starts: it then counts as busy.
  std::atomic<uint32_t> replay_owner{0};
  std::atomic<uint32_t> replay_module{0};
  std::atomic<uint32_t> recovery_ms{0};

  std::mutex checks_lock;
  std::array<CfmRecoverCheck, kRecoverCheckSlots> checks{};
};

constinit ConfigState g_config;

bool is_known_state(uint32_t state) {
  return state >= kCfgStateReady && state <= kCfgStateRecovered;
}

}  // namespace

uint32_t CFM_GetCfgState() {
  const uint32_t state = g_config.state.load();
  VOS_Assert_X(is_known_state(state));
  return state;
}

uint32_t CFM_IsRecoverFinished() {
  const uint32_t state = g_config.state.load();
  VOS_Assert_X(state == kCfgStateNone || is_known_state(state));
  return state == kCfgStateRecovered ? 1 : 0;
}

uint32_t CFM_IsRecovering() {
  const uint32_t state = g_config.state.load();
  return state == kCfgStateFirstPass || state == kCfgStateSecondPass ? 1 : 0;
}

uint32_t CFM_IsBuildingCfg() { return g_config.building.load() != 0 ? 1 : 0; }

uint32_t CFM_IsCfgRunOwner(uint32_t owner) {
  const uint32_t current = g_config.replay_owner.load();
  if (owner == kCfgNoOwner) return current != kCfgNoOwner ? 1 : 0;
  return current == owner ? 1 : 0;
}

uint32_t CFM_IsCfgRunModule(uint32_t module_id) {
  const uint32_t current = g_config.replay_module.load();
  if (module_id == kCfgNoOwner) return current != kCfgNoOwner ? 1 : 0;
  return current == module_id ? 1 : 0;
}

uint32_t CFM_GetCfgRunOwner() { return g_config.replay_owner.load(); }

uint32_t CFM_IsCfgBusy() {
  return CFM_IsRecovering() == 1 || CFM_IsCfgRunOwner(kCfgNoOwner) == 1 ? 1 : 0;
}

void CFM_SetCfgState(uint32_t state) { g_config.state.store(state); }
void CFM_BeginBuildingCfg() { g_config.building.fetch_add(1); }

void CFM_EndBuildingCfg() {
  uint32_t building = g_config.building.load();
  while (VOS_Assert_X(building != 0) &&
         !g_config.building.compare_exchange_weak(building, building - 1)) {
  }
}

void CFM_SetCfgRun(uint32_t owner, uint32_t module_id) {
  g_config.replay_module.store(module_id);
  g_config.replay_owner.store(owner);
}

void CFM_AddRecoverTime(uint32_t milliseconds) { g_config.recovery_ms.fetch_add(milliseconds); }
uint32_t CFM_GetRecoverTime() { return g_config.recovery_ms.load(); }

uint32_t CFM_RegRecoverCheck(CfmRecoverCheck check) {
  const std::lock_guard hold(g_config.checks_lock);
  for (CfmRecoverCheck& slot : g_config.checks) {
    if (slot == nullptr) {
      slot = check;
      return 0;
    }
  }
  VOS_Assert_X(false);
  return 1;
}

uint32_t CFM_RunRecoverChecks() {
  std::array<CfmRecoverCheck, kRecoverCheckSlots> checks{};
  {
    const std::lock_guard hold(g_config.checks_lock);
    checks = g_config.checks;
  }
  for (const CfmRecoverCheck check : checks) {
    if (check != nullptr && check() != 0) return 0;
  }
  return 1;
}

void CFM_ClearRecoverChecks() {
  const std::lock_guard hold(g_config.checks_lock);
  g_config.checks.fill(nullptr);
}

}  // namespace yrn
