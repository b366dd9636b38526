// Operations on one interface: freeing and the delete variants that creators install, shutdown
// and its undo, the link-protocol change, MTU, hold time and description, the property tests and
// the driver refresh. The configuring task calls them inside the global section.

#pragma once

#include <cstdint>
#include <string_view>

#include "net/iface/interface.h"

namespace yrn {

// Results besides 0 and kIfMissing (5).
inline constexpr uint32_t kIfHasAccessIfs = 7;
inline constexpr uint32_t kIfBoundToDriver = 8;
inline constexpr uint32_t kIfAlreadyShut = 9;
inline constexpr uint32_t kIfNotShut = 10;
inline constexpr uint32_t kIfHoldTimeTooLong = 11;

// Bits of `if_ulState`.
inline constexpr uint32_t kIfStateShutdown = 0x1;
inline constexpr uint32_t kIfStateTesting = 0x4;
// Bit of `if_ulOpFlags`.
inline constexpr uint32_t kIfOpChangingLink = 0x2;

inline constexpr uint32_t kIfMaxHoldTime = 32767;
inline constexpr uint32_t kIfDescriptMax = 80;
inline constexpr uint32_t kFreeChannelSet = 64;

// Frees the record, its channel children and its sub-interfaces first: 0, 1 for a name that does
// not parse (the stack interface), or the step that failed, which leaves the record as it was.
uint32_t IF_FreeIf(IFNET_S& ifnet);
uint32_t IF_FreeChans(IFNET_S* first);
uint32_t IF_FreeSubIfs(IFNET_S* first);
uint32_t IF_DetachUpper(IFNET_S& ifnet);
// Releases the memory of a record, with its timeslot table and the packets it still queues.
void IF_FreeRecord(IFNET_S* ifnet);

// The delete slots. Each answers the free's failure, if any.
// Gives an asynchronous port's terminal line its default settings before the port goes away.
void IF_DelLine(uint32_t index);
uint32_t IF_Delete(IFNET_S& ifnet);
uint32_t IF_DeleteLeaf(IFNET_S& ifnet);
uint32_t IF_DeleteVt(IFNET_S& ifnet);
uint32_t IF_DeleteVe(IFNET_S& ifnet);
uint32_t IF_DeleteVa(IFNET_S& ifnet);
uint32_t IF_DeleteChanSet(IFNET_S& ifnet);
uint32_t IF_DeleteSimple(IFNET_S& ifnet);

uint32_t IF_Shutdown(IFNET_S& ifnet);
uint32_t IF_UndoShutdown(IFNET_S& ifnet);
uint32_t IF_ShutdownSubIf(IFNET_S& ifnet);
uint32_t IF_UndoShutdownSubIf(IFNET_S& ifnet);

// Around a main interface's change of link protocol. `was_up` is 1 when it was running.
uint32_t IF_PrepareLinkChange(IFNET_S& ifnet, uint32_t& was_up);
uint32_t IF_FinishLinkChange(IFNET_S& ifnet, uint32_t was_up);
void IF_CopyLinkToSubIf(IFNET_S& main, IFNET_S& sub);
// What a sub-interface takes from its main interface: kind, bandwidth, flags, the link slots (1
// to 8 and 15) and the driver handle; Movable is added.
void IF_InheritLink(const IFNET_S& main, IFNET_S& sub);

uint32_t IF_SetMtu(IFNET_S& ifnet, uint32_t mtu);
uint32_t IF_SetBundleMtu(IFNET_S& ifnet, uint32_t mtu);
uint32_t IF_RecalcMtu(IFNET_S& ifnet);
// 1 Ethernet, 2 GigabitEthernet, 3 Virtual-Ethernet, 4 the fourth Ethernet kind; 0 for others.
uint32_t IF_GetEthKind(uint32_t index);

uint32_t IF_SetHoldTime(IFNET_S& ifnet, uint32_t seconds);
// 0 and the seconds, or 1 for no record.
uint32_t IF_GetHoldTime(const IFNET_S* ifnet, uint32_t& seconds);
uint32_t IF_SetDescript(IFNET_S& ifnet, std::string_view text);
uint32_t IF_SetPortSync(IFNET_S& ifnet);
uint32_t IF_SetPortAsync(IFNET_S& ifnet);
uint32_t IF_LinkCtl(IFNET_S& ifnet, uint32_t command, uintptr_t argument);
uint32_t IF_QueryLinkState(IFNET_S& ifnet);

bool IF_IsWaitRecovery(uint32_t index);
IFNET_S* IF_ClearWaitRecovery(uint32_t index);
bool IF_IsConfigurable(const IFNET_S& ifnet);
bool IF_IsVisible(const IFNET_S& ifnet);
bool IF_IsRecovering();
// 1 when the interface counts as down; a sub-interface asks its main interface.
uint32_t IF_IsDown(const IFNET_S& ifnet, uint32_t& down);
// 1 up, 2 down, 3 testing.
uint32_t IF_GetOperStatus(IFNET_S& ifnet);
// The module's load word never leaves 100, so this is 0.
uint32_t IF_IsOverloaded();

uint32_t IF_DisableLinkCmd(const IFNET_S& ifnet);
uint32_t IF_DisableSubIfCmds(const IFNET_S& ifnet);

uint32_t IF_DrvRefresh(IFNET_S& ifnet);
void IF_DrvRefreshAll();
uint32_t IF_DrvRefreshType(std::string_view name);
IFNET_S* IF_DrvRestartAll();

// All ones without a record; the word is part of nothing else and stays 0.
uint32_t IF_GetIfAuxWord(uint32_t index);

// The virtual-access interfaces of each template (0 to 1023).
uint32_t IF_GetVaCount(uint32_t template_number);
void IF_AddVaCount(uint32_t template_number, int32_t change);

}  // namespace yrn
