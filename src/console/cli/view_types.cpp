// View types, their look-ups and the recovery hooks. View types are made in the start-up task and
// never removed.

#include <array>
#include <cstring>

#include "console/cli/command_caches.h"
#include "console/cli/command_line.h"
#include "console/cli/text.h"
#include "console/cli/views.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr size_t kRecoverHookSlots = 5;
constinit std::array<CliRecoverHook, kRecoverHookSlots> recover_hooks{};

void free_view_type(CmdTemplet* view_type) {
  CLI_EmptyCmdCaches(*view_type);
  if (view_type->nodes != nullptr) {
    CLI_VectorForEach<CmdElement>(*view_type->nodes, CLI_FreeCmdNode);
  }
  for (CliVector* table :
       {view_type->nodes, view_type->records, view_type->modes, view_type->match_cache.entries,
        view_type->disable_cache.entries, view_type->bad_cache.entries}) {
    CLI_VectorFree(table);
  }
  VOS_Free_X(view_type);
}

}  // namespace

CommandLine& command_line() {
  static CommandLine state;
  return state;
}

CmdTemplet* CLI_GetCmdTemplet(uint32_t index) {
  const CliVector* table = command_line().view_types;
  return table == nullptr ? nullptr : CLI_VectorSlot<CmdTemplet>(*table, index);
}

uint32_t CLI_CreateTables() {
  CommandLine& state = command_line();
  if (state.view_types != nullptr) return kCliOk;
  CliVector** const tables[] = {&state.view_types, &state.word_descs, &state.privileges,
                                &state.notices};
  for (CliVector** table : tables) *table = CLI_VectorInit(1);
  bool made = true;
  for (CliVector** table : tables) made = made && *table != nullptr;
  if (made) return kCliOk;
  for (CliVector** table : tables) {
    CLI_VectorFree(*table);
    *table = nullptr;
  }
  return kCliRefused;
}

CmdElement* CLI_GetCmdNode(const CmdTemplet& view_type, uint32_t index) {
  return CLI_VectorSlot<CmdElement>(*view_type.nodes, index);
}

CmdTemplet* CLI_FindCmdTemplet(std::string_view name) {
  const CliVector* table = command_line().view_types;
  if (table == nullptr) return nullptr;
  for (size_t i = 0; i < table->used; ++i) {
    auto* view_type = static_cast<CmdTemplet*>(table->slots[i]);
    if (view_type != nullptr && name == view_type->name) return view_type;
  }
  return nullptr;
}

CmdMode* CLI_FindCmdModeInTemplet(const CmdTemplet& view_type, std::string_view name) {
  for (size_t i = 0; i < view_type.modes->used; ++i) {
    auto* mode = static_cast<CmdMode*>(view_type.modes->slots[i]);
    if (mode != nullptr && CLI_EqualIgnoringCase(mode->name, name)) return mode;
  }
  return nullptr;
}

CmdMode* CLI_FindCmdMode(std::string_view name) {
  const CliVector* table = command_line().view_types;
  if (table == nullptr || name.size() > kViewNameMax) return nullptr;
  name = CLI_TrimmedView(name);
  if (name.empty()) return nullptr;
  for (size_t i = 0; i < table->used; ++i) {
    auto* view_type = static_cast<CmdTemplet*>(table->slots[i]);
    if (view_type == nullptr || kEveryViewType == view_type->name) continue;
    if (CmdMode* mode = CLI_FindCmdModeInTemplet(*view_type, name)) return mode;
  }
  return nullptr;
}

uint32_t CLI_CreateCmdTemplet(std::string_view name, CmdPromptCallback prompt, uint32_t kind) {
  CliVector* table = command_line().view_types;
  if (table == nullptr || name.empty() || name.size() > kViewTypeNameMax ||
      CLI_FindCmdTemplet(name) != nullptr || kind > kViewOther) {
    return kCliRefused;
  }
  const CmdTemplet* parent = nullptr;
  if (kind == kViewSystem) parent = CLI_FindCmdTemplet("shell");
  if (kind > kViewSystem) parent = CLI_FindCmdTemplet("system");
  if (kind != kViewTop && parent == nullptr) return kCliRefused;

  auto* view_type = static_cast<CmdTemplet*>(VOS_Malloc_X(kCliMemViewType, sizeof(CmdTemplet)));
  if (view_type == nullptr) return kCliRefused;
  *view_type = CmdTemplet{.kind = kind,
                          .prompt = prompt,
                          .parent = parent == nullptr ? kCliNone : parent->index,
                          .depth = parent == nullptr ? 0 : parent->depth + 1};
  std::memcpy(view_type->name, name.data(), name.size());
  view_type->name[name.size()] = '\0';
  view_type->nodes = CLI_VectorInit(1);
  view_type->records = CLI_VectorInit(1);
  view_type->modes = CLI_VectorInit(1);
  view_type->match_cache.entries = CLI_VectorInit(kMatchCacheSlots);
  view_type->disable_cache.entries = CLI_VectorInit(kDisableCacheSlots);
  view_type->bad_cache.entries = CLI_VectorInit(kBadCacheSlots);
  CmdElement* root = CLI_MakeBranchNode(0, 1);
  const bool made = view_type->nodes != nullptr && view_type->records != nullptr &&
                    view_type->modes != nullptr && view_type->match_cache.entries != nullptr &&
                    view_type->disable_cache.entries != nullptr &&
                    view_type->bad_cache.entries != nullptr && root != nullptr;
  const uint32_t root_slot = made ? CLI_VectorSet(*view_type->nodes, root) : kCliNoSlot;
  if (root_slot == kCliNoSlot) {
    CLI_FreeCmdNode(root);
    free_view_type(view_type);
    return kCliRefused;
  }
  root->index = root_slot;
  view_type->root = root_slot;
  const uint32_t index = CLI_VectorSetIndex(*table, table->used, view_type);
  if (index == kCliNoSlot) {
    free_view_type(view_type);
    return kCliRefused;
  }
  view_type->index = index;
  return kCliOk;
}

uint32_t CLI_SetCmdTempletParent(std::string_view name, std::string_view parent_name) {
  CmdTemplet* view_type = CLI_FindCmdTemplet(name);
  const CmdTemplet* parent = CLI_FindCmdTemplet(parent_name);
  if (view_type == nullptr || parent == nullptr) return kCliRefused;
  view_type->parent = parent->index;
  view_type->depth = parent->depth + 1;
  return kCliOk;
}

uint32_t CLI_RegRecoverHook(CliRecoverHook hook) {
  for (CliRecoverHook& slot : recover_hooks) {
    if (slot == nullptr) {
      slot = hook;
      return kCliOk;
    }
  }
  VOS_Assert_X(false);
  return kCliRefused;
}

uint32_t CLI_RunRecoverHooks() {
  for (const CliRecoverHook hook : recover_hooks) {
    if (hook != nullptr && hook() != 0) return 0;
  }
  return 1;
}

void CLI_ClearRecoverHooks() { recover_hooks.fill(nullptr); }

}  // namespace yrn
