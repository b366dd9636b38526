// Command views. A view type (CmdTemplet) owns the command tree of every command installed for
// it; a view instance (CmdMode) is one concrete view in which terminals stand. CLI_CmdInit builds
// every view type and the base instances in the start-up task; afterwards only the interface code
// creates and deletes instances, in the task that creates and deletes interfaces.

#pragma once

#include <cstdint>
#include <string_view>

#include "console/cli/elements.h"
#include "console/cli/vector.h"

namespace yrn {

inline constexpr uint32_t kCliMemViewType = 0x01500247;
inline constexpr uint32_t kCliMemViewInstance = 0x01500248;
inline constexpr uint32_t kCliMemAccessInfo = 0x01500265;

inline constexpr size_t kViewTypeNameMax = 20;
inline constexpr size_t kViewNameMax = 80;
inline constexpr size_t kViewEnableMapBytes = 512;

inline constexpr uint32_t kMatchCacheSlots = 100;
inline constexpr uint32_t kDisableCacheSlots = 200;
inline constexpr uint32_t kBadCacheSlots = 100;

inline constexpr std::string_view kEveryViewType = "cli_8f";

enum CmdViewKind : uint32_t {
  kViewTop = 0,
  kViewSystem = 1,
  kViewInterface = 2,
  kViewProtocol = 3,
  kViewController = 4,
  kViewOther = 5,
};

// Writes the prompt of its view type into the buffer; non-zero suppresses the prompt.
using CmdPromptCallback = uint32_t (*)(char* prompt);

// A ring of the matcher's caches: a vector used as a fixed ring and its next slot.
struct CmdCacheRing {
  CliVector* entries;
  uint32_t next;
};

struct CmdTemplet {
  uint32_t index;
  char name[kViewTypeNameMax + 4];
  uint32_t kind;
  CmdPromptCallback prompt;
  CliVector* nodes;    // of CmdElement, by node index
  CliVector* records;  // of CmdRecord
  CliVector* modes;    // of CmdMode
  uint32_t root;
  uint32_t parent;  // kCliNone for a top-level type
  uint32_t depth;
  CmdCacheRing match_cache;
  CmdCacheRing disable_cache;
  CmdCacheRing bad_cache;
};

struct UserAccessInfor {
  uint32_t terminal;
  char previous_view[kViewNameMax + 1];
  char prompt_name[kViewNameMax + 1];
  uint32_t prompt_name_mode;
};

struct CmdMode {
  char name[kViewNameMax + 1];
  uint8_t enable_map[kViewEnableMapBytes];
  uint32_t view_type;
  uint32_t ifindex;   // kCliNone when no interface owns the view
  CliVector* access;  // of UserAccessInfor
  uint32_t terminals;
  uint32_t parent_retry;
  // 1 once the instance is deleted while terminals stand in it. It is then out of its view
  // type's table; each terminal leaves it in its own task, and the last one out frees it.
  uint32_t deleted;
};

// 0, or kCliRefused when a table, a view type or a base instance could not be made.
uint32_t CLI_CmdInit();
// Its first stage: the view-type, word-descriptor and command-privilege tables and the notices.
uint32_t CLI_CreateTables();

uint32_t CLI_CreateCmdTemplet(std::string_view name, CmdPromptCallback prompt, uint32_t kind);
uint32_t CLI_SetCmdTempletParent(std::string_view name, std::string_view parent);
// Also creates the instance's configuration section, for a view type of a non-zero kind.
uint32_t CLI_CreateCmdMode(std::string_view view_type, std::string_view name, uint32_t ifindex);
uint32_t CLI_DeleteCmdMode(std::string_view view_type, std::string_view name);
// Counts a terminal out of the instance, and frees a deleted one that its last terminal leaves.
// Under the command line's lock.
void CLI_CountOutOfMode(CmdMode& mode);
// The instance of "cli_8f" that carries the commands of every view into the named one, found and
// made on demand under the whole trimmed name. Null without "cli_8f", for an empty name, or without
// memory.
CmdMode* CLI_GetGlobalCmdMode(std::string_view name);
// The terminal's record in the named instance, or null.
UserAccessInfor* CLI_GetUserAccessInfor(std::string_view name, uint32_t terminal);
// Hands the previous view of a record of a deleted instance to the records of the same terminal
// that named the deleted instance as theirs. The interface layer knows the same operation as
// CLI_RelinkUserAccessInfor; it is this one.
uint32_t CLI_RelinkAccessInfo(std::string_view deleted, const UserAccessInfor& record);

using CliRecoverHook = uint32_t (*)();
uint32_t CLI_RegRecoverHook(CliRecoverHook hook);
// 1 when every registered hook answered 0, 0 at the first that did not.
uint32_t CLI_RunRecoverHooks();
void CLI_ClearRecoverHooks();

// Look-ups: view type names compare exactly, instance names without regard to case.
CmdTemplet* CLI_FindCmdTemplet(std::string_view name);
CmdTemplet* CLI_GetCmdTemplet(uint32_t index);
CmdMode* CLI_FindCmdModeInTemplet(const CmdTemplet& view_type, std::string_view name);
// The node of a view type's table, or null.
CmdElement* CLI_GetCmdNode(const CmdTemplet& view_type, uint32_t index);
// In every view type but "cli_8f".
CmdMode* CLI_FindCmdMode(std::string_view name);

}  // namespace yrn
