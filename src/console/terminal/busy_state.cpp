#include "console/terminal/busy_state.h"

#include "console/config_file/sections.h"

namespace yrn {
namespace {

constexpr uint32_t kFullLoad = 100;
constexpr uint32_t kInterfaceLoad = kFullLoad;

}  // namespace

uint32_t IFC_GetBusyState() {
  if (CFM_IsCfgRunOwner(kCfgNoOwner) != 0 || IF_IsOverloaded() != 0) return kBusyRecovering;
  if (CFM_IsBuildingCfg() != 0) return kBusyBuildingCfg;
  return kBusyNone;
}

uint32_t IF_IsOverloaded() { return kInterfaceLoad > kFullLoad ? 1 : 0; }

}  // namespace yrn
