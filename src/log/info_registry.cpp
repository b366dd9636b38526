/*
 * Keeps the modules in one list behind a mutex and hands out copies, so no caller holds a pointer
 * into a vector that a later registration may move. A module enters the list with its first table,
 * and later calls replace its tables kind by kind. Lookups by name go through Matches, which
 * gathers the candidates under the lock and leaves them to be judged without it. The mutex is not
 * recursive, so code that holds it must not call the functions here that lock.
 */
#include "log/info_registry.h"

#include <algorithm>
#include <mutex>

#include "base/gbk.h"
#include "base/strings.h"
#include "host/immortal.h"
#include "os/error.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

constexpr size_t kMaxModuleName = 8;

struct Registry {
  std::mutex mutex;
  std::vector<InfoModule> modules;  // in the order of registration

  // The caller holds the mutex, and the pointer is good until the list grows or is cleared.
  InfoModule* find(uint32_t module_id) {
    const auto found = std::ranges::find(modules, module_id, &InfoModule::id);
    return found == modules.end() ? nullptr : &*found;
  }
};
constinit Immortal<Registry> g_registry;

// Just the prefix is raised to capitals, so the other text must be in capitals already. "ss"
// begins "SSL"; "SSLX" does not, since the lengths 4 and 3 differ. An empty prefix begins every
// name.
bool is_prefix_of(std::string_view prefix, std::string_view capitals) {
  return std::ranges::equal(prefix, capitals.substr(0, prefix.size()), {}, VOS_CharToUpper);
}

// The modules that a word could mean.
struct Matches {
  explicit Matches(std::string_view word) {
    const std::lock_guard lock(g_registry->mutex);
    for (const InfoModule& module : g_registry->modules) {
      const std::string_view name = module.name.data();
      if (!is_prefix_of(word, name)) continue;
      by_prefix.push_back(module);
      // An exact match stands in both lists. With modules SSL and SSLVPN, "ssl" gives two by
      // prefix and one exact.
      if (name.size() == word.size()) exact.push_back(module);
    }
  }

  std::vector<InfoModule> by_prefix;
  std::vector<InfoModule> exact;
};

// The word without the '?' that asks for help; nothing unless it could be a module's name.
std::optional<std::string_view> bare_name(std::string_view word) {
  if (word.size() > kMaxModuleName) return std::nullopt;
  if (word.ends_with('?')) word.remove_suffix(1);
  // Holds for an empty word as well, so "?" becomes the empty prefix, which fits every module.
  const bool alphanumeric = std::ranges::all_of(
      word, [](char c) { return VOS_MiniIsUpper(VOS_CharToUpper(c)) || (c >= '0' && c <= '9'); });
  return alphanumeric ? std::optional(word) : std::nullopt;
}

uint32_t verdict(bool unambiguous) { return unambiguous ? VOS_OK : kInfoBadModuleName; }

}  // namespace

std::vector<InfoModule> info_modules() {
  const std::lock_guard lock(g_registry->mutex);
  return g_registry->modules;
}

void IC_ResetStatistics() {
  const std::lock_guard lock(g_registry->mutex);
  for (InfoModule& module : g_registry->modules) module.processed.fill(0);
}

void IC_InitModuleList() {
  const std::lock_guard lock(g_registry->mutex);
  g_registry->modules.clear();
}

uint32_t IC_RegInfoDesc(const char* module_name, std::span<const InfoDesc> table) {
  if (!module_name || table.empty()) return VOS_ERR;
  const uint32_t first_id = table.front().info_id;
  const std::optional<size_t> kind = info_kind_index(first_id);
  VOS_Assert_X(kind.has_value());

  const std::lock_guard lock(g_registry->mutex);
  InfoModule* module = g_registry->find(info_module_id(first_id));
  if (!module) {
    module = &g_registry->modules.emplace_back(InfoModule{.id = info_module_id(first_id)});
    // At most 8 characters go into the zeroed array of 9, so the last byte stays the terminator.
    VOS_StrToUpper(VOS_strncpy(module->name.data(), module_name, kMaxModuleName));
  }
  // With an unknown kind the module is still entered, but the table is not kept.
  if (kind) module->tables[*kind] = table;
  return VOS_OK;
}

std::optional<InfoModule> IC_FindModule(uint32_t module_id) {
  const std::lock_guard lock(g_registry->mutex);
  const InfoModule* module = g_registry->find(module_id);
  return module ? std::optional(*module) : std::nullopt;
}

void count_processed_info(uint32_t info_id) {
  const std::lock_guard lock(g_registry->mutex);
  InfoModule* module = g_registry->find(info_module_id(info_id));
  const std::optional<size_t> kind = info_kind_index(info_id);
  if (module && kind) ++module->processed[*kind];
}

uint32_t IC_ModuleNameToId(std::string_view name, uint32_t& module_id) {
  const Matches matches(name);
  if (matches.exact.empty() && matches.by_prefix.size() != 1) return kInfoBadModuleName;
  // A full name wins over longer names that it begins; if several modules share it, the first
  // registered is taken. On failure module_id keeps its value.
  module_id = (matches.exact.empty() ? matches.by_prefix : matches.exact).front().id;
  return VOS_OK;
}

uint32_t IC_ModuleIdToName(uint32_t module_id, std::string& name) {
  const std::optional<InfoModule> module = IC_FindModule(module_id);
  if (!module) return kInfoBadModuleName;
  name = module->name.data();
  return VOS_OK;
}

const char* IC_GetLevelName(uint32_t level) {
  static constexpr const char* kNames[] = {nullptr,        "emergencies",   "alert",
                                           "critical",     "error",         "warning",
                                           "notification", "informational", "debugging"};
  return level < std::size(kNames) ? kNames[level] : nullptr;
}

uint32_t IC_CheckModuleName(std::string_view word) {
  const std::optional<std::string_view> name = bare_name(word);
  if (!name) return VOS_ERR;
  const Matches matches(*name);
  if (!matches.exact.empty()) return verdict(matches.exact.size() == 1);
  if (matches.by_prefix.empty()) return kInfoNoSuchModule;
  // A short form must also differ from the keyword: with DEV as the sole match, "de" is ambiguous
  // because it begins "DEFAULT" too, while "dev" was accepted above as exact.
  return verdict(matches.by_prefix.size() == 1 && !is_prefix_of(*name, "DEFAULT"));
}

uint32_t IC_CheckDefaultKeyword(std::string_view word) {
  const std::optional<std::string_view> name = bare_name(word);
  if (!name) return VOS_ERR;
  const Matches matches(*name);
  // Judged by the modules' names alone: with SSL and SSLVPN registered, "ss" is ambiguous, while
  // "ssl" and "def" pass.
  return verdict(matches.exact.size() == 1 || matches.by_prefix.empty());
}

uint32_t IC_ModuleNameHelp(std::string_view word, std::vector<ModuleHelp>& help) {
  const uint32_t check = IC_CheckModuleName(word);
  // An ambiguous word goes on, as its candidates are what the help lists. "?" goes on even when no
  // module is registered, and then adds nothing.
  if (word != "?" && check != VOS_OK && check != kInfoBadModuleName) return VOS_ERR;
  for (const InfoModule& module : Matches(bare_name(word).value_or("")).by_prefix) {
    const std::string name = module.name.data();
    help.push_back({name, name + " module", to_gbk(name + "模块")});
  }
  return VOS_OK;
}

}  // namespace yrn
