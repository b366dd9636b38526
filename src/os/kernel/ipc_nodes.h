// The side of IPC that deals with nodes: groups of them, the range of a broadcast, and reports on
// their connections. There is no transport between nodes, so only the own node can be named. The
// calls take the global section and give 0 or an IPC error.

#pragma once

#include <cstdint>

#include "base/slot.h"
#include "os/kernel/ipc.h"

namespace yrn {

inline constexpr uint32_t kIpcGroups = 88;

// Part of IPC_Init: no groups and no report.
uint32_t init_ipc_nodes();

uint32_t IPC_CreateGroup(uint32_t& group);
uint32_t IPC_DeleteGroup(uint32_t group);
uint32_t IPC_JoinGroup(uint32_t group, uint32_t node);
uint32_t IPC_LeaveGroup(uint32_t group, uint32_t node);

// Whether a message can be sent to the group: 0, kIpcUnknownGroup or kIpcEmptyGroup.
uint32_t check_ipc_group(uint32_t group, CallSite where = CallSite::here());

// With both filled, a broadcast goes to the nodes from first to last; else to the own node.
struct IpcBroadcastHooks {
  Slot<uint32_t()> first_node;
  Slot<uint32_t()> last_node;
};
inline constinit IpcBroadcastHooks ipc_broadcast_hooks;

// Names who hears of a node's connection: a function, or a queue that gets the same three words.
using IpcReportFunction = void (*)(uint32_t node, uint32_t status, uintptr_t argument);
uint32_t IPC_RegReport(IpcMode mode, uint32_t queue, IpcReportFunction function);
uint32_t IPC_ConnectionStatusNotify(uint32_t node, uint32_t status, uintptr_t argument);

}  // namespace yrn
