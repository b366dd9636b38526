// The modules that raise information items, each with its tables of descriptions. Any thread may
// register and look up. Records are never freed, and the tables stay their modules' own.

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace yrn {

// An information id is module << 16 | kind << 12 | the number of the row. Bit 15 is ignored.
enum class InfoKind : uint32_t { kLog = 1, kTrap = 2, kDebug = 3 };
inline constexpr size_t kInfoKinds = 3;

constexpr uint32_t info_module_id(uint32_t info_id) { return info_id & 0xFFFF0000; }
constexpr uint32_t info_kind_bits(uint32_t info_id) { return (info_id >> 12) & 7; }
constexpr uint32_t info_number(uint32_t info_id) { return info_id & 0xFFF; }

// The id's place in an array that has an entry for each kind; nothing for an unknown kind.
constexpr std::optional<size_t> info_kind_index(uint32_t info_id) {
  const uint32_t kind = info_kind_bits(info_id);
  if (kind == 0 || kind > kInfoKinds) return std::nullopt;
  return kind - 1;
}

struct InfoDesc {
  uint32_t info_id;
  uint32_t level;  // 1 to 8, see IC_GetLevelName; level 4 goes to the debug file
  const char* mnemonic;
  const char* english;
  const char* chinese;  // in UTF-8
};

struct InfoModule {
  uint32_t id = 0;
  std::array<char, 9> name{};  // in capitals, terminated
  std::array<std::span<const InfoDesc>, kInfoKinds> tables{};
  std::array<uint32_t, kInfoKinds> processed{};
};

inline constexpr uint32_t kInfoBadModuleName = 0x1750200;
inline constexpr uint32_t kInfoNoSuchModule = 3;

// Forgets every module.
void IC_InitModuleList();

// Registers a static table for the module and kind of its first row, in place of an earlier one.
// An item's number selects its row, so row i carries number i.
// The name, cut to 8 characters, counts at a module's first call. 0, or 1 for a null name or an
// empty table.
uint32_t IC_RegInfoDesc(const char* module_name, std::span<const InfoDesc> table);

// A copy of the module's record as it is now.
std::optional<InfoModule> IC_FindModule(uint32_t module_id);

// Counts one item of the id's module and kind as processed.
void count_processed_info(uint32_t info_id);
// Copies of every module's record, in the order of registration.
std::vector<InfoModule> info_modules();
// Sets every module's counts to 0.
void IC_ResetStatistics();

// A name may be shortened to a unique prefix, in any case. 0, or kInfoBadModuleName.
uint32_t IC_ModuleNameToId(std::string_view name, uint32_t& module_id);
uint32_t IC_ModuleIdToName(uint32_t module_id, std::string& name);

// "emergencies" for 1 to "debugging" for 8; null for any other level.
const char* IC_GetLevelName(uint32_t level);

// Judge a word of a command line, which may end in '?', as a module name and as the keyword
// "default": 0 when it is fine, 1 when malformed, kInfoBadModuleName when ambiguous. A module name
// that fits no module gives kInfoNoSuchModule.
uint32_t IC_CheckModuleName(std::string_view word);
uint32_t IC_CheckDefaultKeyword(std::string_view word);

struct ModuleHelp {
  std::string keyword;
  std::string english;
  std::string chinese;  // in GBK
};

// Adds a help line for each module that the word could mean, which for "?" is all of them: 0, or 1
// for a word that cannot be a module name.
uint32_t IC_ModuleNameHelp(std::string_view word, std::vector<ModuleHelp>& help);

}  // namespace yrn
