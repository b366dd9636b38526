#include "log/channels.h"

#include <algorithm>
#include <memory>
#include <new>

#include "base/format.h"
#include "base/singly_linked_list.h"
#include "base/strings.h"
#include "host/immortal.h"
#include "log/list_walk.h"
#include "os/error.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

constexpr size_t kMaxChannelName = 30;

struct MaskNode : UTL_SLL_NODE_S {
  MaskNode(uint32_t on_channel, const IcMask& value) : channel(on_channel), mask(value) {}
  uint32_t channel;  // for the walks' successor
  IcMask mask;
};

struct Channel {
  std::string name;
  UTL_SLL_HEAD_S masks;  // by module id, the default mask last
};

struct ChannelTable {
  std::mutex mutex;
  std::array<Channel, kIcChannels> channels;
};
Immortal<ChannelTable> g_table;

constexpr IcMask mask_of(uint16_t log_state, uint8_t log_level, uint16_t trap_state,
                         uint8_t trap_level, uint16_t debug_state, uint8_t debug_level) {
  return {kIcDefaultMaskId,
          {{{log_state, log_level}, {trap_state, trap_level}, {debug_state, debug_level}}}};
}

constexpr uint16_t kOn = kIcStateOn;
constexpr uint16_t kOff = kIcStateOff;

struct ChannelDefault {
  const char* name;  // null: "channel" and the number
  IcMask mask;
};
constexpr std::array<ChannelDefault, kIcChannels> kDefaults = {{
    {"console", mask_of(kOn, 5, kOn, 8, kOn, 8)},
    {"monitor", mask_of(kOn, 5, kOn, 8, kOn, 8)},
    {"loghost", mask_of(kOn, 7, kOn, 8, kOff, 8)},
    {"trapbuffer", mask_of(kOff, 7, kOn, 5, kOff, 8)},
    {"logbuffer", mask_of(kOn, 5, kOff, 8, kOff, 8)},
    {"snmpagent", mask_of(kOff, 8, kOn, 5, kOff, 8)},
    {nullptr, mask_of(kOn, 8, kOn, 8, kOff, 8)},
    {nullptr, mask_of(kOn, 8, kOn, 8, kOff, 8)},
    {nullptr, mask_of(kOn, 8, kOn, 8, kOff, 8)},
    {nullptr, mask_of(kOn, 8, kOn, 8, kOff, 8)},
}};

int32_t IC_CompareMaskModuleId(const uint32_t& key, const UTL_SLL_NODE_S& node) {
  const uint32_t id = static_cast<const MaskNode&>(node).mask.module_id;
  return key == id ? 0 : (key < id ? -1 : 1);
}

MaskNode* find_mask(Channel& channel, uint32_t module_id) {
  return static_cast<MaskNode*>(UTL_SllFind(channel.masks, module_id, IC_CompareMaskModuleId));
}

// Keeps the list in the order of module ids.
void insert_mask(Channel& channel, MaskNode& node) {
  UTL_SLL_NODE_S* before = nullptr;
  for (UTL_SLL_NODE_S* at = first_on_list(channel.masks); at != nullptr;
       at = at->next == &channel.masks.anchor ? nullptr : at->next) {
    if (IC_CompareMaskModuleId(node.mask.module_id, *at) < 0) break;
    before = at;
  }
  UTL_SllInsertAfter(channel.masks, before, node);
}

// The caller holds the table's mutex.
void free_masks(Channel& channel) {
  UTL_SllFreeAll(channel.masks, [](UTL_SLL_NODE_S& node) {
    announce_removal(kWaitListMasks, node);
    delete &static_cast<MaskNode&>(node);
  });
}

bool is_alphanumeric(std::string_view name) {
  return std::ranges::all_of(
      name, [](char c) { return VOS_MiniIsUpper(VOS_CharToUpper(c)) || (c >= '0' && c <= '9'); });
}

// The channels whose names equal the word, and those that it begins. The caller holds the mutex.
struct NameMatches {
  explicit NameMatches(std::string_view word) {
    for (uint32_t number = 0; number < kIcChannels; ++number) {
      const std::string& name = g_table->channels[number].name;
      if (!starts_case_blind(name, word)) continue;
      by_prefix.push_back(number);
      if (name.size() == word.size()) exact.push_back(number);
    }
  }
  std::vector<uint32_t> by_prefix;
  std::vector<uint32_t> exact;
};

uint32_t rename(uint32_t number, std::string_view name) {
  for (uint32_t other = 0; other < kIcChannels; ++other) {
    if (compare_case_blind(g_table->channels[other].name, name) != 0) continue;
    if (other != number) return kIcNameTaken;
    return VOS_OK;  // its own name, which keeps its case
  }
  g_table->channels[number].name = name;
  return VOS_OK;
}

uintptr_t IC_MaskNext(uintptr_t aux, uintptr_t& next_aux) {
  const uint32_t channel = reinterpret_cast<const MaskNode*>(aux)->channel;
  return next_on_list(g_table->channels[channel].masks, aux, next_aux);
}

}  // namespace

std::mutex& channel_table_mutex() { return g_table->mutex; }

int32_t IC_MaskInit() {
  const std::lock_guard lock(g_table->mutex);
  for (uint32_t number = 0; number < kIcChannels; ++number) {
    Channel& channel = g_table->channels[number];
    free_masks(channel);
    channel.name = IC_DefaultChannelName(number);
    auto* node = new (std::nothrow) MaskNode(number, kDefaults[number].mask);
    if (!node) {
      VOS_Assert_X(false);
      return 1;
    }
    insert_mask(channel, *node);
  }
  return 0;
}

uint32_t IC_IsChannelPermitted(uint32_t info_id, uint8_t level, uint32_t channel) {
  const std::optional<size_t> kind = info_kind_index(info_id);
  if (!VOS_Assert_X(channel < kIcChannels) || !kind) return 0;
  const std::lock_guard lock(g_table->mutex);
  Channel& table_channel = g_table->channels[channel];
  const MaskNode* node = find_mask(table_channel, info_module_id(info_id));
  if (!node) node = find_mask(table_channel, kIcDefaultMaskId);
  if (!node) return 0;
  const IcKindMask& mask = node->mask.kinds[*kind];
  return mask.state == kIcStateOn && level <= mask.level ? 1 : 0;
}

uint32_t IC_ChannelNameToNo(std::string_view name, uint32_t& number) {
  const std::lock_guard lock(g_table->mutex);
  const NameMatches matches(name);
  const std::vector<uint32_t>& found = matches.exact.empty() ? matches.by_prefix : matches.exact;
  if (found.size() != 1) return kIcBadChannelName;
  number = found.front();
  return VOS_OK;
}

std::string IC_ChannelNoToName(uint32_t number) {
  if (!VOS_Assert_X(number < kIcChannels)) return {};
  const std::lock_guard lock(g_table->mutex);
  return g_table->channels[number].name;
}

std::string IC_DefaultChannelName(uint32_t number) {
  if (number >= kIcChannels) return {};
  const char* name = kDefaults[number].name;
  return name ? std::string(name) : format_text("%s%u", "channel", number);
}

uint32_t IC_SetChannelName(uint32_t number, std::string_view name) {
  if (number >= kIcChannels || name.empty() || name.size() > kMaxChannelName) {
    return kIcNameBadCharacter;
  }
  if (name.front() >= '0' && name.front() <= '9') return kIcNameBeginsWithDigit;
  if (!is_alphanumeric(name)) return kIcNameBadCharacter;
  const std::lock_guard lock(g_table->mutex);
  return rename(number, name);
}

uint32_t IC_RestoreChannelName(uint32_t number) {
  if (number >= kIcChannels) return kIcNameBadCharacter;
  const std::lock_guard lock(g_table->mutex);
  return rename(number, IC_DefaultChannelName(number));
}

IcMask IC_ChannelDefaultMask(uint32_t channel) {
  return channel < kIcChannels ? kDefaults[channel].mask : IcMask{};
}

IcMask IC_ModuleDefaultMask(uint32_t module_id) {
  IcMask mask = mask_of(kOn, 7, kOn, 7, kOff, 8);
  mask.module_id = module_id;
  return mask;
}

uint32_t IC_SetChannelMask(uint32_t channel, const IcMask& mask) {
  if (!VOS_Assert_X(channel < kIcChannels)) return VOS_ERR;
  const std::lock_guard lock(g_table->mutex);
  Channel& table_channel = g_table->channels[channel];
  if (MaskNode* node = find_mask(table_channel, mask.module_id)) {
    node->mask = mask;
    return VOS_OK;
  }
  auto* node = new (std::nothrow) MaskNode(channel, mask);
  if (!node) return kIcNoMemory;
  insert_mask(table_channel, *node);
  return VOS_OK;
}

uint32_t IC_SetChannelMaskKind(uint32_t channel, uint32_t module_id, uint32_t kind, uint16_t state,
                               uint8_t level) {
  if (!VOS_Assert_X(channel < kIcChannels)) return VOS_ERR;
  if (kind == 0 || kind > kInfoKinds) return kIcBadKind;
  IcMask mask = IC_ModuleDefaultMask(module_id);
  {
    const std::lock_guard lock(g_table->mutex);
    if (const MaskNode* node = find_mask(g_table->channels[channel], module_id)) mask = node->mask;
  }
  mask.kinds[kind - 1] = {state, level};
  return IC_SetChannelMask(channel, mask);
}

uint32_t IC_DelChannelMask(uint32_t channel, uint32_t module_id) {
  if (!VOS_Assert_X(channel < kIcChannels)) return VOS_ERR;
  const std::lock_guard lock(g_table->mutex);
  Channel& table_channel = g_table->channels[channel];
  MaskNode* node = find_mask(table_channel, module_id);
  if (!node) return VOS_ERR;
  announce_removal(kWaitListMasks, *node);
  UTL_SllRemove(table_channel.masks, *node);
  delete node;
  return VOS_OK;
}

std::vector<IcMask> channel_masks(uint32_t channel) {
  std::vector<IcMask> masks;
  if (channel >= kIcChannels) return masks;
  const std::lock_guard lock(g_table->mutex);
  UTL_SllWalk(g_table->channels[channel].masks, [&masks](const UTL_SLL_NODE_S& node) {
    masks.push_back(static_cast<const MaskNode&>(node).mask);
  });
  return masks;
}

bool walk_channel_masks(uint32_t channel, const MaskVisit& visit) {
  if (channel >= kIcChannels) return false;
  std::unique_lock lock(g_table->mutex);
  return walk_list(
      kWaitListMasks, IC_MaskNext, g_table->channels[channel].masks, lock,
      [](const UTL_SLL_NODE_S& node) { return static_cast<const MaskNode&>(node).mask; }, visit);
}

uint32_t IC_CheckChannelName(std::string_view word) {
  if (word.ends_with('?')) word.remove_suffix(1);
  if (word.empty() || word.size() > kMaxChannelName || !is_alphanumeric(word)) return 1;
  const std::lock_guard lock(g_table->mutex);
  const NameMatches matches(word);
  if (!matches.exact.empty()) return matches.exact.size() == 1 ? 0 : 1;
  if (matches.by_prefix.empty()) return 1;
  return matches.by_prefix.size() == 1 ? 0 : 2;
}

}  // namespace yrn
