#include "log/terminal_records.h"

#include <atomic>
#include <mutex>
#include <new>

#include "base/singly_linked_list.h"
#include "host/immortal.h"
#include "log/channels.h"
#include "log/list_walk.h"
#include "os/error.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

struct TermNode : UTL_SLL_NODE_S {
  IcTermRecord record;
};

struct Terminals {
  std::mutex mutex;
  UTL_SLL_HEAD_S list;  // in the order of their arrival
};
constinit Immortal<Terminals> g_terminals;

std::atomic<uint32_t> g_console_channel{0};
std::atomic<uint32_t> g_monitor_channel{1};

// The caller holds the mutex.
TermNode* find_terminal(uint32_t terminal) {
  auto has_index = [](uint32_t key, const UTL_SLL_NODE_S& node) {
    return static_cast<const TermNode&>(node).record.terminal == key ? 0 : 1;
  };
  return static_cast<TermNode*>(UTL_SllFind(g_terminals->list, terminal, has_index));
}

void reset_switches(IcTermRecord& record) {
  record.monitor = record.kind == kIcConsoleTerminal ? 1 : 0;
  record.debugging = 0;
  record.trapping = 1;
  record.logging = 1;
  record.hidden = 0;
}

void remove(TermNode& node) {
  announce_removal(kWaitListTerminals, node);
  UTL_SllRemove(g_terminals->list, node);
  delete &node;
}

uintptr_t IC_TermNext(uintptr_t aux, uintptr_t& next_aux) {
  return next_on_list(g_terminals->list, aux, next_aux);
}

}  // namespace

uint32_t IC_TermListInit() {
  const std::lock_guard lock(g_terminals->mutex);
  while (UTL_SLL_NODE_S* node = first_on_list(g_terminals->list)) {
    remove(static_cast<TermNode&>(*node));
  }
  return VOS_OK;
}

uint32_t set_terminal_switch(uint32_t terminal, uint16_t IcTermRecord::*field, uint16_t value) {
  const std::lock_guard lock(g_terminals->mutex);
  TermNode* node = find_terminal(terminal);
  if (node == nullptr) return kIcTerminalUnknown;
  node->record.*field = value;
  return VOS_OK;
}

uint32_t IC_SetTerminalInfo(const IcTermInfoReq& request) {
  const std::lock_guard lock(g_terminals->mutex);
  TermNode* node = find_terminal(request.terminal);
  switch (static_cast<IcTermOperation>(request.operation)) {
    case IcTermOperation::kAdd: {
      if (node) return kIcTerminalKnown;
      node = new (std::nothrow) TermNode;
      if (!node) return VOS_ERR;
      IcTermRecord& record = node->record;
      record = {.terminal = request.terminal,
                .kind = request.kind,
                .output_on = request.output_on,
                .language = request.language};
      reset_switches(record);
      UTL_SllInsertAfter(g_terminals->list, g_terminals->list.last, *node);
      return VOS_OK;
    }
    case IcTermOperation::kDelete:
      if (!node) return kIcTerminalUnknown;
      remove(*node);
      return VOS_OK;
    case IcTermOperation::kModify: {
      if (!node) return kIcTerminalUnknown;
      IcTermRecord& record = node->record;
      if ((request.changes & kIcTermOutput) != 0) record.output_on = request.output_on;
      if ((request.changes & kIcTermKind) != 0) {
        record.kind = request.kind;
        reset_switches(record);
      }
      if ((request.changes & kIcTermLanguage) != 0) record.language = request.language;
      return VOS_OK;
    }
  }
  return VOS_OK;
}

std::optional<IcTermRecord> IC_GetTerminal(uint32_t terminal) {
  const std::lock_guard lock(g_terminals->mutex);
  const TermNode* node = find_terminal(terminal);
  return node ? std::optional(node->record) : std::nullopt;
}

std::vector<IcTermRecord> terminal_records() {
  std::vector<IcTermRecord> records;
  const std::lock_guard lock(g_terminals->mutex);
  UTL_SllWalk(g_terminals->list, [&records](const UTL_SLL_NODE_S& node) {
    records.push_back(static_cast<const TermNode&>(node).record);
  });
  return records;
}

bool walk_terminals(const TerminalVisit& visit) {
  std::unique_lock lock(g_terminals->mutex);
  return walk_list(
      kWaitListTerminals, IC_TermNext, g_terminals->list, lock,
      [](const UTL_SLL_NODE_S& node) { return static_cast<const TermNode&>(node).record; }, visit);
}

uint32_t console_channel() { return g_console_channel; }
uint32_t monitor_channel() { return g_monitor_channel; }

void set_console_channel(uint32_t channel) {
  if (VOS_Assert_X(channel < kIcChannels)) g_console_channel = channel;
}

void set_monitor_channel(uint32_t channel) {
  if (VOS_Assert_X(channel < kIcChannels)) g_monitor_channel = channel;
}

}  // namespace yrn
