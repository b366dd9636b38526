// The information center's ten output channels and their module masks, and the filter that every
// destination asks before it takes an item. Any thread may read or change them under the
// channel-table mutex, which is never held while an item is written out.

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "log/info_registry.h"

namespace yrn {

inline constexpr uint32_t kIcChannels = 10;
inline constexpr uint32_t kIcDefaultMaskId = 0xFFFF0000;  // the mask of modules without their own

inline constexpr uint16_t kIcStateOn = 0;
inline constexpr uint16_t kIcStateOff = 1;

inline constexpr uint32_t kIcBadKind = 0x1750003;
inline constexpr uint32_t kIcNoMemory = 0x1750004;
inline constexpr uint32_t kIcBadChannelName = 0x1750101;
inline constexpr uint32_t kIcUnknownModule = 0x1750102;

// What IC_SetChannelName refuses.
inline constexpr uint32_t kIcNameTaken = 1;
inline constexpr uint32_t kIcNameBadCharacter = 2;
inline constexpr uint32_t kIcNameBeginsWithDigit = 3;

struct IcKindMask {
  uint16_t state = kIcStateOn;
  uint8_t level = 0;  // the highest that passes, 1 to 8
  uint8_t reserved = 0;

  bool operator==(const IcKindMask&) const = default;
};

struct IcMask {
  uint32_t module_id = 0;
  std::array<IcKindMask, kInfoKinds> kinds{};  // log, trap, debug

  bool operator==(const IcMask&) const = default;
};

// Guards the channel table and the log-host table.
std::mutex& channel_table_mutex();

// Gives every channel its default name and default mask alone: 0, or 1 without memory.
int32_t IC_MaskInit();

// 1 when the channel lets the item through, else 0; 0 also for a channel of 10 or more.
uint32_t IC_IsChannelPermitted(uint32_t info_id, uint8_t level, uint32_t channel);

// The name in any case, or a prefix of exactly one name: 0, or kIcBadChannelName.
uint32_t IC_ChannelNameToNo(std::string_view name, uint32_t& number);
// Empty for a channel of 10 or more.
std::string IC_ChannelNoToName(uint32_t number);
std::string IC_DefaultChannelName(uint32_t number);

// 0 set, or unchanged for the channel's own name in another case; kIcNameTaken, or
// kIcNameBadCharacter also for a channel of 10 or more, an empty name or one of over 30 characters,
// or kIcNameBeginsWithDigit.
uint32_t IC_SetChannelName(uint32_t number, std::string_view name);
// Gives the channel its default name back: 0, kIcNameTaken when another channel has that name
// now, or kIcNameBadCharacter for a channel of 10 or more.
uint32_t IC_RestoreChannelName(uint32_t number);

// The values that a channel's masks start from and that the source command falls back to.
IcMask IC_ChannelDefaultMask(uint32_t channel);
// What a module's own mask takes for the kinds that are not given: log on 7, trap on 7, debug
// off 8.
IcMask IC_ModuleDefaultMask(uint32_t module_id);

// Replaces or adds the module's mask: 0, 1 for a channel of 10 or more, or kIcNoMemory.
uint32_t IC_SetChannelMask(uint32_t channel, const IcMask& mask);
// Changes one kind, 1 to 3, of the module's mask: 0, 1, kIcBadKind or kIcNoMemory.
uint32_t IC_SetChannelMaskKind(uint32_t channel, uint32_t module_id, uint32_t kind, uint16_t state,
                               uint8_t level);
// Removes the module's mask, the default one for kIcDefaultMaskId: 0, or 1 when there is none or
// the channel is 10 or more. A walk that stands on it moves on.
uint32_t IC_DelChannelMask(uint32_t channel, uint32_t module_id);

// A copy of the channel's masks in the order of their module ids; empty for 10 or more.
std::vector<IcMask> channel_masks(uint32_t channel);

// Calls visit on a copy of each of the channel's masks, with the mutex let go meanwhile: masks
// removed during a visit are skipped. Visit gives false to stop; the result is false when it did,
// or when the walk could not keep its place.
using MaskVisit = std::function<bool(const IcMask& mask)>;
bool walk_channel_masks(uint32_t channel, const MaskVisit& visit);

// Judges a word of a command line, which may end in '?', as a channel name: 0 when it names one
// channel or begins exactly one name, 1 when it is malformed or fits none, 2 when it begins
// several.
uint32_t IC_CheckChannelName(std::string_view word);

}  // namespace yrn
