// The configuration-file module's initialisation, run once by the console's starter before the
// configuration-file task starts.

#include <string>
#include <vector>

#include "console/cli/command_line.h"
#include "console/cli/views.h"
#include "console/config_file/sections.h"
#include "console/config_file/task.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

void register_section_types() {
  for (const CfmSectionTypeRow& row : kCfmSectionTypes) {
    VOS_Assert_X(CFM_RegSectionType(row.name, row.view_name) == 0);
  }
}

bool has_section(const std::string& name) {
  const GlobalSection hold;
  return CFM_FindSection(name) != nullptr;
}

}  // namespace

uint32_t CFM_Init() {
  CFM_InitSectionTypes();
  register_section_types();
  VOS_Assert_X(CFM_CreateSection(kPostSystem) == 0);
  CFM_SetSectionState(kPostSystem, kSectionLive);
  CFM_ClearRecoverChecks();
  CFM_SetCfgState(kCfgStateReady);
  CFM_SetCfgRun(kCfgNoOwner, kCfgNoOwner);
  return 0;
}

void cfm_create_base_sections() {
  std::vector<std::string> names;
  {
    const MutexLock lock(command_line().mutex);
    const CliVector* view_types = command_line().view_types;
    const size_t count = view_types == nullptr ? 0 : view_types->used;
    for (size_t index = 0; index < count; ++index) {
      const CmdTemplet* view_type = CLI_VectorSlot<CmdTemplet>(*view_types, index);
      if (view_type == nullptr || view_type->kind == kViewTop) continue;
      for (size_t slot = 0; slot < view_type->modes->used; ++slot) {
        if (const CmdMode* mode = CLI_VectorSlot<CmdMode>(*view_type->modes, slot)) {
          names.emplace_back(mode->name);
        }
      }
    }
  }
  // The sections take the global section, which is never taken inside the command line's lock.
  for (const std::string& name : names) {
    uint32_t type = 0;
    if (has_section(name) || CFM_FindSectionType(name, type) != 0) continue;
    if (VOS_Assert_X(CFM_CreateSection(name) == 0)) CFM_SetSectionState(name, kSectionLive);
  }
}

}  // namespace yrn
