// View instances: their creation with the configuration section of the same name, and their
// deletion, which leaves an instance that terminals stand in to the last of them to free. Runs in
// the start-up task and in the tasks that create and delete interfaces.

#include <algorithm>
#include <cstring>

#include "console/cli/command_line.h"
#include "console/cli/text.h"
#include "console/cli/views.h"
#include "console/config_file/sections.h"
#include "net/iface/index_table.h"
#include "os/global_section.h"
#include "os/host_services.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

// The section of a temporary interface, whose board is absent, stays stored: the commands that
// the replay keeps for it are its configuration until the board arrives.
void set_section_state(std::string_view name, uint32_t ifindex) {
  if (ifindex == kCliNone) return CFM_SetSectionState(name, kSectionLive);
  const GlobalSection section;
  if (IF_IsTempIf(ifindex)) return;
  if (IF_GetSlotByIfIndex(ifindex) == VOS_GetMainSlot()) {
    CFM_SetSectionState(name, kSectionLive);
  }
}

void free_instance(CmdMode* mode) {
  CLI_VectorForEach<UserAccessInfor>(*mode->access,
                                     [](UserAccessInfor* record) { VOS_Free_X(record); });
  CLI_VectorFree(mode->access);
  VOS_Free_X(mode);
}

// A new instance with every command switched on, in the view type's table; null without memory.
CmdMode* add_instance(CmdTemplet& view_type, std::string_view name, uint32_t ifindex) {
  auto* mode = static_cast<CmdMode*>(VOS_Malloc_X(kCliMemViewInstance, sizeof(CmdMode)));
  CliVector* access = CLI_VectorInit(1);
  if (mode == nullptr || access == nullptr) {
    VOS_Free_X(mode);
    CLI_VectorFree(access);
    return nullptr;
  }
  *mode = CmdMode{.view_type = view_type.index,
                  .ifindex = ifindex,
                  .access = access,
                  .terminals = 0,
                  .parent_retry = 1};
  std::memcpy(mode->name, name.data(), name.size());
  mode->name[name.size()] = '\0';
  std::memset(mode->enable_map, 0xFF, sizeof mode->enable_map);
  if (CLI_VectorSet(*view_type.modes, mode) == kCliNoSlot) {
    free_instance(mode);
    return nullptr;
  }
  return mode;
}

// Frees the instance of that name with its records and its namesake in "cli_8f"; false when the
// view type has no such instance.
bool remove_instance(CmdTemplet& view_type, const char* target) {
  const MutexLock lock(command_line().mutex);
  if (CLI_VectorCount(*view_type.modes) == 0) return false;
  size_t slot = 0;
  CmdMode* mode = nullptr;
  for (; slot < view_type.modes->used; ++slot) {
    auto* candidate = static_cast<CmdMode*>(view_type.modes->slots[slot]);
    if (candidate != nullptr && CLI_EqualIgnoringCase(candidate->name, target)) {
      mode = candidate;
      break;
    }
  }
  if (mode == nullptr) return false;

  CLI_VectorForEach<UserAccessInfor>(
      *mode->access, [&](const UserAccessInfor* record) { CLI_RelinkAccessInfo(target, *record); });
  CLI_VectorUnset(*view_type.modes, slot);
  // A terminal that stands in it may be in the middle of a line that reads it: the instance stays
  // with its records until each such terminal has left it in its own task.
  if (mode->terminals == 0) {
    free_instance(mode);
  } else {
    mode->deleted = 1;
  }

  if (CmdTemplet* every = CLI_FindCmdTemplet(kEveryViewType)) {
    for (size_t i = 0; i < every->modes->used; ++i) {
      auto* namesake = static_cast<CmdMode*>(every->modes->slots[i]);
      if (namesake != nullptr && CLI_EqualIgnoringCase(namesake->name, target)) {
        CLI_VectorUnset(*every->modes, i);
        free_instance(namesake);
        break;
      }
    }
  }
  return true;
}

}  // namespace

uint32_t CLI_RelinkAccessInfo(std::string_view deleted, const UserAccessInfor& record) {
  const CliVector* table = command_line().view_types;
  if (table == nullptr) return 0;
  for (size_t t = 0; t < table->used; ++t) {
    const auto* view_type = static_cast<const CmdTemplet*>(table->slots[t]);
    if (view_type == nullptr || kEveryViewType == view_type->name) continue;
    CLI_VectorForEach<CmdMode>(*view_type->modes, [&](CmdMode* mode) {
      CLI_VectorForEach<UserAccessInfor>(*mode->access, [&](UserAccessInfor* other) {
        if (other == &record || other->terminal != record.terminal ||
            !CLI_EqualIgnoringCase(other->previous_view, deleted)) {
          return;
        }
        std::memcpy(other->previous_view, record.previous_view, sizeof other->previous_view);
        std::memcpy(other->prompt_name, record.prompt_name, sizeof other->prompt_name);
        other->prompt_name_mode = record.prompt_name_mode;
      });
    });
  }
  return 0;
}

void CLI_CountOutOfMode(CmdMode& mode) {
  const MutexLock lock(command_line().mutex);
  if (VOS_Assert_X(mode.terminals > 0)) --mode.terminals;
  if (mode.deleted != 0 && mode.terminals == 0) free_instance(&mode);
}

CmdMode* CLI_GetGlobalCmdMode(std::string_view name) {
  CmdTemplet* every = CLI_FindCmdTemplet(kEveryViewType);
  if (every == nullptr) return nullptr;
  const MutexLock lock(command_line().mutex);
  // Found and made under the same form of the name, the whole trimmed one: a view whose name
  // has several words ("E1 0/0") gets one namesake of its own, as deletion expects.
  const std::string_view whole = CLI_TrimmedView(name).substr(0, kViewNameMax);
  if (whole.empty()) return nullptr;
  if (CmdMode* mode = CLI_FindCmdModeInTemplet(*every, whole)) return mode;
  return add_instance(*every, whole, kCliNone);
}

UserAccessInfor* CLI_GetUserAccessInfor(std::string_view name, uint32_t terminal) {
  const CmdMode* mode = CLI_FindCmdMode(name);
  if (mode == nullptr) return nullptr;
  for (size_t i = 0; i < mode->access->used; ++i) {
    auto* record = static_cast<UserAccessInfor*>(mode->access->slots[i]);
    if (record != nullptr && record->terminal == terminal) return record;
  }
  return nullptr;
}

uint32_t CLI_CreateCmdMode(std::string_view view_type_name, std::string_view name,
                           uint32_t ifindex) {
  if (view_type_name.empty() || view_type_name.size() > kViewTypeNameMax ||
      name.size() > kViewNameMax) {
    return kCliRefused;
  }
  const std::string_view clean = CLI_TrimmedView(name);
  CmdTemplet* view_type = CLI_FindCmdTemplet(view_type_name);
  if (clean.empty() || view_type == nullptr) return kCliRefused;

  char old_name[kViewNameMax + 1] = "";
  {
    const MutexLock lock(command_line().mutex);
    if (const CmdMode* existing = CLI_FindCmdModeInTemplet(*view_type, clean)) {
      if (existing->ifindex == ifindex) return kCliOk;
      std::memcpy(old_name, existing->name, sizeof old_name);
    }
  }
  if (old_name[0] != '\0' && !VOS_Assert_X(CLI_DeleteCmdMode(view_type_name, old_name) == kCliOk)) {
    return kCliRefused;
  }
  char made_name[kViewNameMax + 1];
  {
    const MutexLock lock(command_line().mutex);
    const CmdMode* mode = add_instance(*view_type, clean, ifindex);
    if (mode == nullptr) return kCliRefused;
    std::memcpy(made_name, mode->name, sizeof made_name);
  }

  // The sections take the global section, which is never taken inside the command line's lock.
  if (view_type->kind == kViewTop) return kCliOk;
  if (CFM_CreateSection(made_name) != 0) return kCliRefused;
  set_section_state(made_name, ifindex);
  return kCliOk;
}

uint32_t CLI_DeleteCmdMode(std::string_view view_type_name, std::string_view name) {
  char target[kViewNameMax + 1];
  const std::string_view clean = CLI_TrimmedView(name);
  CmdTemplet* view_type = CLI_FindCmdTemplet(view_type_name);
  if (view_type == nullptr || clean.empty() || clean.size() > kViewNameMax) return kCliRefused;
  std::memcpy(target, clean.data(), clean.size());
  target[clean.size()] = '\0';

  if (!remove_instance(*view_type, target)) return kCliRefused;
  CFM_DeleteSection(target);
  return kCliOk;
}

}  // namespace yrn
