#include "net/iface/access_numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "host/immortal.h"
#include "net/iface/index_table.h"
#include "os/global_section.h"
#include "os/memory/pool_ptr.h"

namespace yrn {
namespace {

constexpr uint32_t kMemNumberMap = 0x500150;
constexpr size_t kTemplates = 1024;
constexpr size_t kFirstMapSize = 128;

// 1 for each number in use.
using NumberMap = std::vector<uint8_t, PoolAllocator<uint8_t, kMemNumberMap>>;

Immortal<std::array<NumberMap, kTemplates>> g_maps;

std::optional<uint32_t> whole_number(std::string_view text) {
  uint32_t number = 0;
  const std::from_chars_result parsed = std::from_chars(text.begin(), text.end(), number);
  if (parsed.ec != std::errc{} || parsed.ptr != text.end()) return std::nullopt;
  return number;
}

}  // namespace

uint32_t IF_InitVaNumMap(uint32_t template_number) {
  if (template_number >= kTemplates) return kIfIndexMismatch;
  const GlobalSection section;
  NumberMap& map = (*g_maps)[template_number];
  return !map.empty() || try_resize(map, kFirstMapSize) ? 0 : kIfIndexNoMemory;
}

uint32_t IF_AllocVaNum(uint32_t template_number, uint32_t& number) {
  const GlobalSection section;
  if (const uint32_t failure = IF_InitVaNumMap(template_number)) return failure;
  NumberMap& map = (*g_maps)[template_number];
  const auto lowest = static_cast<uint32_t>(std::ranges::find(map, 0) - map.begin());
  if (lowest == map.size() && !try_resize(map, 2 * map.size())) return kIfIndexNoMemory;
  map[lowest] = 1;
  number = lowest;
  return 0;
}

uint32_t IF_FreeVaNumMap(uint32_t template_number) {
  if (template_number >= kTemplates) return kIfIndexMismatch;
  const GlobalSection section;
  NumberMap().swap((*g_maps)[template_number]);
  return 0;
}

bool free_access_number(AccessNumber access) {
  if (access.template_number >= kTemplates) return false;
  const GlobalSection section;
  NumberMap& map = (*g_maps)[access.template_number];
  if (access.number >= map.size()) return false;
  map[access.number] = 0;
  return true;
}

std::optional<AccessNumber> access_number_in(std::string_view name) {
  const size_t first_digit = name.find_first_of("0123456789");
  const size_t colon = name.find(':', first_digit);
  if (colon == std::string_view::npos) return std::nullopt;
  const auto template_number = whole_number(name.substr(first_digit, colon - first_digit));
  const auto number = whole_number(name.substr(colon + 1));
  if (!template_number || !number) return std::nullopt;
  return AccessNumber{*template_number, *number};
}

}  // namespace yrn
