#include "os/kernel/ipc_nodes.h"

#include <array>
#include <optional>

#include "os/global_section.h"
#include "os/kernel/ipc_index_pool.h"
#include "os/kernel/queues.h"

namespace yrn {
namespace {

struct IPC_GROUP_S {
  bool in_use = false;
  bool has_own_node = false;  // the only member there can be
};

struct Report {
  IpcMode mode;
  uint32_t queue;
  IpcReportFunction function;
};

struct Nodes {
  std::array<IPC_GROUP_S, kIpcGroups> groups{};
  IPC_IMCB_S group_numbers;
  std::array<uint32_t, kIpcGroups> group_links{};
  std::optional<Report> report;
};

constinit Nodes nodes;

uint32_t check_member(uint32_t group, uint32_t node, CallSite where = CallSite::here()) {
  if (!ipc_started()) return ipc_error(kIpcNotStarted, where);
  if (group >= kIpcGroups) return ipc_error(kIpcBadGroupOrMember, where);
  if (node != kIpcOwnNode) return ipc_error(kIpcBadNode, where);
  if (!nodes.groups[group].in_use) return ipc_error(kIpcUnknownGroup, where);
  return 0;
}

}  // namespace

uint32_t init_ipc_nodes() {
  const GlobalSection section;
  nodes = {};
  return IPC_StartIndexMng(nodes.group_numbers, nodes.group_links);
}

uint32_t IPC_CreateGroup(uint32_t& group) {
  if (!ipc_started()) return ipc_error(kIpcNotStarted);
  const GlobalSection section;
  if (const uint32_t error = IPC_AllocIndex(nodes.group_numbers, group)) return error;
  nodes.groups[group] = {.in_use = true};
  return 0;
}

uint32_t IPC_DeleteGroup(uint32_t group) {
  const GlobalSection section;
  if (const uint32_t error = check_member(group, kIpcOwnNode)) return error;
  nodes.groups[group] = {};
  return IPC_FreeIndex(nodes.group_numbers, group);
}

uint32_t IPC_JoinGroup(uint32_t group, uint32_t node) {
  const GlobalSection section;
  if (const uint32_t error = check_member(group, node)) return error;
  return std::exchange(nodes.groups[group].has_own_node, true) ? ipc_error(kIpcAlreadyMember) : 0;
}

uint32_t IPC_LeaveGroup(uint32_t group, uint32_t node) {
  const GlobalSection section;
  if (const uint32_t error = check_member(group, node)) return error;
  const bool was_member = std::exchange(nodes.groups[group].has_own_node, false);
  return was_member ? 0 : ipc_error(kIpcBadGroupOrMember);
}

uint32_t check_ipc_group(uint32_t group, CallSite where) {
  const GlobalSection section;
  if (group >= kIpcGroups || !nodes.groups[group].in_use) return ipc_error(kIpcUnknownGroup, where);
  return nodes.groups[group].has_own_node ? 0 : ipc_error(kIpcEmptyGroup, where);
}

uint32_t IPC_RegReport(IpcMode mode, uint32_t queue, IpcReportFunction function) {
  if (!ipc_started()) return ipc_error(kIpcNotStarted);
  if (const uint32_t error = check_ipc_mode(mode, queue, function != nullptr)) return error;
  const GlobalSection section;
  nodes.report = {mode, queue, function};
  return 0;
}

uint32_t IPC_ConnectionStatusNotify(uint32_t node, uint32_t status, uintptr_t argument) {
  if (node != kIpcOwnNode) return ipc_error(kIpcBadNode);
  const std::optional<Report> report = [] {
    const GlobalSection section;
    return nodes.report;
  }();
  if (!report) return 0;
  if (report->mode == IpcMode::kFunction) {
    report->function(node, status, argument);
  } else {
    VOS_Que_Write(report->queue, QueueMessage{node, status, argument, 0}, kVosNoWait);
  }
  return 0;
}

}  // namespace yrn
