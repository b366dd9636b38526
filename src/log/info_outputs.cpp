/*
 * Keeps a registry of named output functions and sends each item to those whose channel permits
 * it. Names are compared without regard to case, and one mutex guards the list. Lookups and
 * listings hand out copies, so callers hold no pointer into the list. Sending walks the list
 * through a wait list, which is why both ways of removing an output announce the node before
 * deleting it.
 */
#include "log/info_outputs.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <new>

#include "base/singly_linked_list.h"
#include "base/strings.h"
#include "host/immortal.h"
#include "log/channels.h"
#include "log/info_line.h"
#include "log/list_walk.h"
#include "os/error.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

constexpr size_t kMaxOutputName = 20;
constexpr size_t kMaxOutputDescription = 30;

// Names that registration refuses in any mix of case.
constexpr std::array<std::string_view, 6> kReservedNames = {"console",   "monitor", "snmp",
                                                            "logbuffer", "loghost", "trapbuffer"};

struct OutputNode : UTL_SLL_NODE_S {
  explicit OutputNode(IcOutput value) : output(std::move(value)) {}
  IcOutput output;
};

struct Outputs {
  std::mutex mutex;
  UTL_SLL_HEAD_S list;  // in the order of registration
};
constinit Immortal<Outputs> g_outputs;

// The caller holds the mutex, and the node may be used only while it stays held. The comparison
// gives 0 for a match.
OutputNode* find_exact(std::string_view name) {
  auto same_name = [](std::string_view key, const UTL_SLL_NODE_S& node) {
    return compare_case_blind(static_cast<const OutputNode&>(node).output.name, key);
  };
  return static_cast<OutputNode*>(UTL_SllFind(g_outputs->list, name, same_name));
}

// Called by the walk with the mutex held, so it must not lock again.
uintptr_t IC_OutputNext(uintptr_t aux, uintptr_t& next_aux) {
  return next_on_list(g_outputs->list, aux, next_aux);
}

}  // namespace

// Also empties a registry already in use; walks under way are told of each node.
uint32_t IC_OutInit() {
  const std::lock_guard lock(g_outputs->mutex);
  UTL_SllFreeAll(g_outputs->list, [](UTL_SLL_NODE_S& node) {
    announce_removal(kWaitListOutputs, node);
    delete &static_cast<OutputNode&>(node);
  });
  return VOS_OK;
}

// The arguments are checked before the lock is taken. A name of 20 characters passes and one of 21
// does not; the description may be empty but not null.
uint32_t IC_RegOutput(const char* name, const char* description, OutputLanguage language,
                      uint32_t channel, OutputFunction output) {
  if (!VOS_Assert_X(channel < kIcChannels)) return VOS_ERR;
  if (!name || !description || !language || !output) return VOS_ERR;
  const std::string_view name_text = name;
  if (name_text.empty() || name_text.size() > kMaxOutputName ||
      std::string_view(description).size() > kMaxOutputDescription) {
    return VOS_ERR;
  }
  if (!VOS_Assert_X(IC_IsReservedOutputName(name_text) == 0)) return VOS_ERR;
  const std::lock_guard lock(g_outputs->mutex);
  // Checked under the same lock as the insertion, so two tasks cannot both register one name.
  // "Syslog" and "SYSLOG" count as the same.
  if (find_exact(name_text)) return VOS_ERR;
  auto* node = new (std::nothrow)
      OutputNode({std::string(name_text), description, channel, channel, language, output});
  if (!node) return VOS_ERR;
  UTL_SllInsertAfter(g_outputs->list, g_outputs->list.last, *node);
  return VOS_OK;
}

uint32_t IC_UnregOutput(const char* name) {
  if (!name) return VOS_ERR;
  const std::lock_guard lock(g_outputs->mutex);
  OutputNode* node = find_exact(name);
  if (!node) return VOS_ERR;
  // Must come before the unlinking, so that a walk resting on this node can step past it.
  announce_removal(kWaitListOutputs, *node);
  UTL_SllRemove(g_outputs->list, *node);
  delete node;
  return VOS_OK;
}

// Takes full names only, unlike IC_FindOutput(), which also accepts a beginning.
uint32_t set_output_channel(std::string_view name, uint32_t channel) {
  if (channel >= kIcChannels) return VOS_ERR;
  const std::lock_guard lock(g_outputs->mutex);
  OutputNode* node = find_exact(name);
  if (!node) return VOS_ERR;
  node->output.channel = channel;
  return VOS_OK;
}

std::optional<IcOutput> IC_FindOutput(std::string_view name) {
  const std::lock_guard lock(g_outputs->mutex);
  // An exact match goes first, or a name that begins another could be hidden. With "host2"
  // registered before "host", "host" finds itself, while "ho" finds "host2", the earlier of the
  // two.
  if (const OutputNode* node = find_exact(name)) return node->output;
  auto begun_by = [](std::string_view key, const UTL_SLL_NODE_S& node) {
    return starts_case_blind(static_cast<const OutputNode&>(node).output.name, key) ? 0 : 1;
  };
  const auto* node = static_cast<OutputNode*>(UTL_SllFind(g_outputs->list, name, begun_by));
  return node ? std::optional(node->output) : std::nullopt;
}

uint32_t IC_IsReservedOutputName(std::string_view name) {
  return std::ranges::any_of(
             kReservedNames,
             [name](std::string_view reserved) { return compare_case_blind(reserved, name) == 0; })
             ? 1
             : 0;
}

// The copies are a snapshot; outputs may come and go once it returns.
std::vector<IcOutput> registered_outputs() {
  std::vector<IcOutput> outputs;
  const std::lock_guard lock(g_outputs->mutex);
  UTL_SllWalk(g_outputs->list, [&outputs](const UTL_SLL_NODE_S& node) {
    outputs.push_back(static_cast<const OutputNode&>(node).output);
  });
  return outputs;
}

void IC_OutputInfo(uint32_t info_id, const char* module_name, uint32_t slot, uint8_t level,
                   const char* mnemonic, const char* chinese_text, const char* english_text) {
  const std::optional<size_t> kind = info_kind_index(info_id);
  if (!kind || !module_name || !mnemonic || !chinese_text || !english_text) return;
  // info_kind_index() counts from 0 and InfoKind from 1. The stamp and the form are taken once, so
  // the outputs agree on the time. The line only views the caller's texts, which must last until
  // the walk ends.
  InfoLine line{.kind = static_cast<InfoKind>(*kind + 1),
                .stamp = InfoStamp::now(),
                .module_name = module_name,
                .level = level,
                .mnemonic = mnemonic,
                .slot = slot};
  const TimestampForm form = timestamp_form(line.kind);

  std::unique_lock lock(g_outputs->mutex);
  // The walk gets the lock itself, so that it can release it around a visit, and the visitor works
  // on a copy of the output.
  walk_list(
      kWaitListOutputs, IC_OutputNext, g_outputs->list, lock,
      [](const UTL_SLL_NODE_S& node) { return static_cast<const OutputNode&>(node).output; },
      [&](const IcOutput& output) {
        // True means go on, so an output whose channel refuses the item does not stop the others.
        if (IC_IsChannelPermitted(info_id, level, output.channel) == 0) return true;
        const auto language = static_cast<uint8_t>(output.language());
        // The language is asked of the output for each item. One that is neither Chinese nor
        // English gets an empty text.
        line.text = language == kIcChinese   ? chinese_text
                    : language == kIcEnglish ? english_text
                                             : "";
        // The formatted string lasts only for this call, so an output that keeps the text must
        // copy it.
        output.output(format_info_line(line, form, language).c_str());
        return true;
      });
}

}  // namespace yrn
