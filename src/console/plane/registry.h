// The modules that take configuration requests: each registers its module id with either a
// direct handler, called in the sender's task, or a task, queue and events to be woken with.
// The registry has a lock of its own, never held across a handler.

#pragma once

#include <cstdint>

#include "console/plane/message.h"

namespace yrn {

inline constexpr uint32_t kMemCfgModule = 0x1700290;

// Module ids: the high 16 bits of the OIDs that a module owns.
inline constexpr uint32_t kCfgModuleInterfaces = 0x500000;
inline constexpr uint32_t kCfgModuleLines = 0x1400000;
inline constexpr uint32_t kCfgModuleCommandLine = 0x1500000;  // also the sender of every request
inline constexpr uint32_t kCfgModuleConfigFile = 0x1710000;
inline constexpr uint32_t kCfgModuleInfoCenter = 0x1750000;
inline constexpr uint32_t kCfgModuleVirtualTerminals = 0x1800000;
inline constexpr uint32_t kCfgModuleHotkeys = 0x1840000;
inline constexpr uint32_t kCfgModuleTcp = 0x3910000;

constexpr uint32_t module_of_oid(uint32_t oid) { return oid & 0xFFFF0000; }

// Takes the request over and gives the reply in `reply`: a new message, or the request with its
// error set. Only the reply's error counts, not the result.
using CfgMsgHandler = uint32_t (*)(CfgMsg* request, CfgMsg*& reply);

struct CfgModule {
  uint32_t module_id;
  uint32_t task_id;       // to wake with the events; 0 for none
  uint32_t queue_id;      // of the requests; 0 for none
  uint32_t events;        // 0 writes none
  CfgMsgHandler handler;  // null in queue mode
};

// Makes the empty registry and starts the sequence counter. 0.
uint32_t CFG_PlaneInit();
void CFG_InitModuleTable();

// A handler alone, or a task or queue without one. 0; 1 for another combination; 21. An id that
// is there already is only reported: look-ups find its first row.
uint32_t CFG_RegModule(uint32_t module_id, uint32_t task_id, uint32_t queue_id, uint32_t events,
                       CfgMsgHandler handler);
// 0, or 1 when the id is not registered.
uint32_t CFG_UnregModule(uint32_t module_id);
// 0 and the slot of the first row of the id; 23 when there is none.
uint32_t CFG_FindModule(uint32_t module_id, uint32_t& slot);
// A copy of the first row of the id.
bool find_module_row(uint32_t module_id, CfgModule& row);

}  // namespace yrn
