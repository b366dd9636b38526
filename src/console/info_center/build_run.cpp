// The information center's lines of the current configuration: what differs from the defaults,
// in lines that replay to the same settings. Runs in the task that builds the configuration.

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/format.h"
#include "base/numbers.h"
#include "base/strings.h"
#include "console/info_center/info_center.h"
#include "console/interface/info_center_interfaces.h"
#include "log/channels.h"
#include "log/info_buffers.h"
#include "log/info_line.h"
#include "log/info_outputs.h"
#include "log/info_task.h"
#include "log/log_hosts.h"
#include "log/terminal_records.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr std::array<const char*, kInfoKinds> kKindWords = {"log", "trap", "debug"};

// " log state on level warnings", or the parts that differ.
std::string kind_parts(const char* word, const IcKindMask& mask, const IcKindMask& defaults) {
  const bool state = mask.state != defaults.state;
  const bool level = mask.level != defaults.level;
  std::string text;
  if (!state && !level) return text;
  text = format_text(" %s", word);
  if (state) text += mask.state == kIcStateOn ? " state on" : " state off";
  if (level) text += format_text(" level %s", IC_GetLevelName(mask.level));
  return text;
}

// Gives the line of a buffer: its size and channel before the undo of a disabled one, as the
// size command does not enable.
std::string buffer_lines(const char* name, const IcBufferState& state, uint32_t default_channel) {
  std::string text;
  const bool sized = state.actual_size != kIcBufferSize;
  const bool moved = state.channel != default_channel;
  if (sized && moved) {
    text = format_text("\r\n info-center %s channel %u size %u", name, state.channel,
                       state.actual_size);
  } else if (sized) {
    text = format_text("\r\n info-center %s size %u", name, state.actual_size);
  } else if (moved) {
    text = format_text("\r\n info-center %s channel %u", name, state.channel);
  }
  if (!state.enabled) text += format_text("\r\n undo info-center %s", name);
  return text;
}

}  // namespace

const char* timestamp_form_name(TimestampForm form) {
  switch (form) {
    case TimestampForm::kNone:
      return "none";
    case TimestampForm::kDate:
      return "date";
    case TimestampForm::kBoot:
      break;
  }
  return "boot";
}

// A replay starts from the default names and renames one channel per line, and a line is refused
// while another channel has the name (in any case) and ignored when it is the channel's own name
// in another case. So the lines come in an order in which each name is free when its line runs,
// and a channel that stands in a cycle of names (a swap), or that only changes the case of its
// name, first takes a spare name that no channel has or will have.
uint32_t IC_ChannelNameBuildRun(std::string& text) {
  std::array<std::string, kIcChannels> wanted;
  std::array<std::string, kIcChannels> replayed;
  for (uint32_t channel = 0; channel < kIcChannels; ++channel) {
    wanted[channel] = IC_ChannelNoToName(channel);
    replayed[channel] = IC_DefaultChannelName(channel);
  }
  // A table whose names are not all distinct (one never filled) has nothing that a replay makes.
  for (uint32_t channel = 0; channel < kIcChannels; ++channel) {
    if (wanted[channel].empty()) return 0;
    for (uint32_t other = channel + 1; other < kIcChannels; ++other) {
      if (compare_case_blind(wanted[channel], wanted[other]) == 0) return 0;
    }
  }
  const auto held = [&](std::string_view name, uint32_t except) {
    for (uint32_t other = 0; other < kIcChannels; ++other) {
      if (other != except && compare_case_blind(replayed[other], name) == 0) return true;
    }
    return false;
  };
  const auto rename = [&](uint32_t channel, const std::string& name) {
    text += format_text("\r\n info-center channel %u name %s ", channel, name.c_str());
    replayed[channel] = name;
  };
  uint32_t spare = 0;
  for (;;) {
    bool renamed = false;
    std::optional<uint32_t> stuck;
    for (uint32_t channel = 0; channel < kIcChannels; ++channel) {
      if (replayed[channel] == wanted[channel]) continue;
      if (held(wanted[channel], channel) ||
          compare_case_blind(replayed[channel], wanted[channel]) == 0) {
        if (!stuck) stuck = channel;
        continue;
      }
      rename(channel, wanted[channel]);
      renamed = true;
    }
    if (!stuck) return 0;
    if (renamed) continue;
    std::string name;
    do {
      name = format_text("spare%u", spare++);
    } while (held(name, kIcChannels) || std::ranges::any_of(wanted, [&](const std::string& other) {
               return compare_case_blind(other, name) == 0;
             }));
    rename(*stuck, name);
  }
}

uint32_t IC_MaskBuildRun(std::string& text) {
  for (uint32_t channel = 0; channel < kIcChannels; ++channel) {
    bool has_default = false;
    for (const IcMask& mask : channel_masks(channel)) {
      const bool is_default = mask.module_id == kIcDefaultMaskId;
      has_default = has_default || is_default;
      const IcMask defaults =
          is_default ? IC_ChannelDefaultMask(channel) : IC_ModuleDefaultMask(mask.module_id);
      std::string parts;
      for (size_t kind = 0; kind < kInfoKinds; ++kind) {
        parts += kind_parts(kKindWords[kind], mask.kinds[kind], defaults.kinds[kind]);
      }
      // A module's own mask is written even when it equals what a new one takes, or the replay
      // would leave the module to the channel's default.
      if (is_default && parts.empty()) continue;
      std::string module = "default";
      // A line for a module without name would replay as something else, or not at all.
      if (!is_default && IC_ModuleIdToName(mask.module_id, module) != 0) continue;
      text += format_text("\r\n info-center source %s channel %u", module.c_str(), channel);
      text += parts;
    }
    if (!has_default)
      text += format_text("\r\n undo info-center source default channel %u", channel);
  }
  return 0;
}

uint32_t IC_LogHostBuildRun(std::string& text) {
  text += IC_LogHostSourceText();
  switch (log_host_type()) {
    case LogHostType::kLinux:
      text += "\r\n info-center loghost type linux";
      break;
    case LogHostType::kUnix:
      text += "\r\n info-center loghost type unix";
      break;
    case LogHostType::kOther:
      text += "\r\n info-center loghost type other";
      break;
    case LogHostType::kWindows:
      break;
  }
  // Last record first: a replay fills the table from its end, so the hosts keep their places and
  // the text its order.
  const std::array<IcLogHost, kIcLogHosts> hosts = log_hosts();
  for (auto host_at = hosts.rbegin(); host_at != hosts.rend(); ++host_at) {
    const IcLogHost& host = *host_at;
    if (!host.in_use) continue;
    text += "\r\n info-center loghost ";
    text += VOS_IpAddrToStr(host.address);
    if (host.channel != kLogHostChannel) text += format_text(" channel %u", host.channel);
    if (host.language == kIcChinese) text += " language chinese";
    if (host.facility != kLogHostFacility) {
      text += format_text(" facility local%u", (host.facility - 128) / 8);
    }
  }
  return 0;
}

uint32_t IC_LogBufBuildRun(std::string& text) {
  text += buffer_lines("logbuffer", log_buffer_state(), kLogBufferChannel);
  return 0;
}

uint32_t IC_TrapBufBuildRun(std::string& text) {
  text += buffer_lines("trapbuffer", trap_buffer_state(), kTrapBufferChannel);
  return 0;
}

uint32_t IC_InfoCenterBuildRun(std::string& text) {
  if (!info_center_enabled()) text += "\r\n undo info-center enable";
  if (console_channel() != 0)
    text += format_text("\r\n info-center console channel %u", console_channel());
  if (monitor_channel() != 1)
    text += format_text("\r\n info-center monitor channel %u", monitor_channel());
  const struct {
    InfoKind kind;
    TimestampForm fallback;
    const char* word;
  } stamps[] = {{InfoKind::kDebug, TimestampForm::kBoot, "debugging"},
                {InfoKind::kLog, TimestampForm::kDate, "log"},
                {InfoKind::kTrap, TimestampForm::kDate, "trap"}};
  for (const auto& stamp : stamps) {
    const TimestampForm form = timestamp_form(stamp.kind);
    if (form != stamp.fallback) {
      text +=
          format_text("\r\n info-center timestamp %s %s", stamp.word, timestamp_form_name(form));
    }
  }
  return 0;
}

uint32_t IC_OutBuildRun(std::string& text) {
  for (const IcOutput& output : registered_outputs()) {
    if (output.channel != output.default_channel) {
      text += format_text("\r\n info-center %s channel %u", output.name.c_str(), output.channel);
    }
  }
  return 0;
}

uint32_t IC_BuildRun(uint32_t /*context*/, std::string& text) {
  using Contributor = uint32_t (*)(std::string&);
  for (const Contributor contributor :
       {IC_ChannelNameBuildRun, IC_MaskBuildRun, IC_LogHostBuildRun, IC_LogBufBuildRun,
        IC_TrapBufBuildRun, IC_InfoCenterBuildRun, IC_OutBuildRun}) {
    if (!VOS_Assert_X(contributor(text) == 0)) return 1;
  }
  return 0;
}

uint32_t IC_BuildRun(std::string_view /*section*/, char*& text) {
  text = nullptr;
  std::string lines;
  if (IC_BuildRun(0, lines) != 0) return 1;
  if (lines.empty()) return 0;
  auto* copy = static_cast<char*>(VOS_Malloc_X(kIcMemBuildRun, lines.size() + 1));
  if (copy == nullptr) return 1;
  std::memcpy(copy, lines.c_str(), lines.size() + 1);
  text = copy;
  return 0;
}

}  // namespace yrn
