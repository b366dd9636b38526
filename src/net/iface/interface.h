// The interface record, with the table of function slots through which IP, drivers and commands
// act on an interface, and the functions that fill those slots by default. The records have no
// lock of their own: once the stack runs, the global section guards them.

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "packet/mbuf.h"
#include "packet/packet_list.h"

namespace yrn {

struct IFNET_S;
struct IP_CTL_S;

// Bits of `ulProperty`.
inline constexpr uint32_t kIfMovable = 0x1;
inline constexpr uint32_t kIfTemporary = 0x2;  // made for a configuration not yet confirmed
inline constexpr uint32_t kIfConfigInvisible = 0x4;
inline constexpr uint32_t kIfNoConfig = 0x8;
inline constexpr uint32_t kIfWaitRecovery = 0x10;

// Bits of `if_ulFlags`.
inline constexpr uint32_t kIfBroadcast = 0x2;
inline constexpr uint32_t kIfNonBroadcastMultiAccess = 0x4;
inline constexpr uint32_t kIfLoopback = 0x8;
inline constexpr uint32_t kIfPointToPoint = 0x10;
inline constexpr uint32_t kIfMulticast = 0x8000;

// Values of `if_ulLineState` and `if_ulPhyState`; both are 0 until the first report.
inline constexpr uint32_t kIfUp = 1;
inline constexpr uint32_t kIfDown = 2;

// Values of `if_ulPortType`.
inline constexpr uint32_t kPortTypeLoopback = 6;
inline constexpr uint32_t kPortTypeBundle = 11;
inline constexpr uint32_t kPortTypeGigabitEthernet = 22;

// Values of `if_ulLinkProtocol`.
inline constexpr uint32_t kLinkProtocolPpp = 3;
inline constexpr uint32_t kLinkProtocolGigabitEthernet = 32;

// Values of `if_ulIfType`.
inline constexpr uint32_t kIfTypeEthernet = 1;
inline constexpr uint32_t kIfTypeLoopback = 8;
inline constexpr uint32_t kIfTypeVirtualTemplate = 9;
inline constexpr uint32_t kIfTypeVirtualAccess = 10;
inline constexpr uint32_t kIfTypeOfClass5 = 13;
inline constexpr uint32_t kIfTypeAtm = 14;
inline constexpr uint32_t kIfTypePos = 19;
inline constexpr uint32_t kIfTypeGigabitEthernet = 20;

// Commands of `if_pfIoctl`.
inline constexpr uint32_t kIfIoctlLinkUp = 0;
inline constexpr uint32_t kIfIoctlLinkDown = 1;
inline constexpr uint32_t kIfIoctlBandwidth = 11;

// Events of `if_pfStateNotify`.
inline constexpr uint32_t kIfEventLineUp = 0;
inline constexpr uint32_t kIfEventLineDown = 1;
inline constexpr uint32_t kIfEventGetAddress = 2;
inline constexpr uint32_t kIfEventGetMask = 4;
inline constexpr uint32_t kIfEventGetListedAddress = 7;
inline constexpr uint32_t kIfEventUp = 9;  // this and the next come from the interface layer
inline constexpr uint32_t kIfEventDown = 10;
inline constexpr uint32_t kIfEventLinkUp = 15;  // these two leave the line state as it is
inline constexpr uint32_t kIfEventLinkDown = 16;
inline constexpr uint32_t kIfEventGetOwnAddress = 17;
inline constexpr uint32_t kIfEventLogLineUp = 28;
inline constexpr uint32_t kIfEventLogLineDown = 29;
inline constexpr uint32_t kIfEventLogIpcpUp = 30;
inline constexpr uint32_t kIfEventLogIpcpDown = 31;

// Flag of `if_pfStateNotify`: the report comes from the interface layer or the interface's driver.
inline constexpr uint32_t kIfOwnReport = 0x1;

// Results of `if_pfTransmit` besides 0, and of IF_OutputByPktIf.
inline constexpr uint32_t kIfFailed = 1;
inline constexpr uint32_t kIfQueueFull = 2;
inline constexpr uint32_t kIfOversized = 3;
inline constexpr uint32_t kIfNotFound = 4;
inline constexpr uint32_t kIfMissing = 5;  // a record, function or table that is needed is null

// Of `if_pfOutput`: the packet was dropped for want of room on the way out. IP output reports it
// to the sender as ENOBUFS.
inline constexpr uint32_t kIfNoBuffers = 55;

using IfPacketFunction = uint32_t (*)(PacketPtr packet);
using IfCommandFunction = uint32_t (*)(IFNET_S& ifnet, uint32_t command, uintptr_t argument);
using IfNotifyFunction = uint32_t (*)(uint32_t flags, IFNET_S& ifnet, uint32_t event,
                                      uintptr_t argument);
using IfActionFunction = uint32_t (*)(IFNET_S& ifnet);

// The packets that a busy driver has not taken yet.
struct IfSendQueue {
  uint32_t max_blocks = 0;  // the most data blocks that the driver accepts in one packet
  PacketList packets;
  uint32_t max_count = 0;
};

struct IfTimeSlot {
  uint32_t channel_set;  // 64 when the slot is free
  IFNET_S* ifnet;
};

struct IFNET_S {
  std::array<char, 48> if_szIfName{};
  std::array<char, 84> if_szDescript{};
  uint32_t if_ulIfIndex = 0;
  uint32_t if_ulHwPosition = 0;   // board << 16 | port
  uint32_t if_ulMainIfIndex = 0;  // the parent's index for a channel, else the own
  uint32_t if_ulTopIfIndex = 0;
  IP_CTL_S* if_pstIpCtl = nullptr;  // null while IP is not attached
  uint32_t if_ulLogicIf = 0;        // 1 when no driver reports the interface's state
  uint32_t ulProperty = 0;
  uint32_t if_ulState = 0;    // 1 shut down by command, 4 testing
  uint32_t if_ulSubIfNo = 0;  // a sub-interface's number plus 1; 0 for a main interface
  uint32_t if_ulSubIfCount = 0;
  uint32_t if_ulLinkProtocol = 0;
  uint32_t if_ulLineState = 0;
  uint32_t if_ulPhyState = 0;
  uint32_t if_ulPortType = 0;
  uint32_t if_ulIfType = 0;
  uint32_t if_ulBandwidth = 0;  // bit/s
  uint32_t if_ulMtu = 0;
  uint32_t if_ulCfgMtu = 0;  // what the MTU returns to when the link comes up
  uint32_t if_ulFlags = 0;
  uint32_t if_ulSubIfMode = 0;   // 1 point-to-point, 2 multipoint
  uint32_t if_ulHoldTime = 0;    // seconds
  uint16_t if_usTrapSwitch = 0;  // 1 enabled, 2 disabled
  uint32_t if_ulLastChange = 0;  // hundredths of a second since the clock started
  std::array<IfTimeSlot, 32>* if_pstTimeSlots = nullptr;
  IFNET_S* if_pstChanParent = nullptr;
  IFNET_S* if_pstFirstChan = nullptr;
  IFNET_S* if_pstNextChan = nullptr;
  IFNET_S* if_pstMainIf = nullptr;
  IFNET_S* if_pstFirstSubIf = nullptr;
  IFNET_S* if_pstNext = nullptr;

  IfPacketFunction if_pfOutput = nullptr;  // gets every packet that IP sends
  IfPacketFunction if_pfLinkOutput = nullptr;
  IfCommandFunction if_pfLinkCtl = nullptr;
  IfNotifyFunction if_pfStateNotify = nullptr;
  IfNotifyFunction if_pfSavedStateNotify = nullptr;

  IfCommandFunction if_pfUpperNotify = nullptr;
  IfActionFunction if_pfShutdown = nullptr;
  IfActionFunction if_pfUndoShutdown = nullptr;
  IfActionFunction if_pfDelete = nullptr;

  IfSendQueue if_stSendQue;
  uint32_t if_ulChanNo = 0;
  uint32_t if_ulOpFlags = 0;  // 2 while the link protocol is being changed
  uintptr_t if_ulDrvHandle = 0;
  IfPacketFunction (*if_pfGetInput)() = nullptr;  // tells a driver where to deliver
  IfPacketFunction (*if_pfSavedGetInput)() = nullptr;
  uint32_t (*if_pfSendNext)(IFNET_S& ifnet, PacketPtr sent) = nullptr;
  uint32_t (*if_pfTransmit)(IFNET_S& ifnet, uintptr_t driver, PacketPtr packet) = nullptr;
  // Takes the packet and answers 0, or leaves it when the driver is busy.
  uint32_t (*if_pfDrvTransmit)(uintptr_t driver, PacketPtr& packet) = nullptr;
  uint32_t (*if_pfDrvIoctl)(uintptr_t driver, uint32_t command, uintptr_t argument) = nullptr;
  IfCommandFunction if_pfIoctl = nullptr;
  IfCommandFunction if_pfIoctlExt = nullptr;
  uint32_t (*if_pfSpare)() = nullptr;

  uint32_t if_ulVaKind = 0;
  uint32_t if_ulBandwidthKbps = 0;
  uint32_t if_ulQosMaxBandwidth = 0;
  uint32_t if_ulLineMode = 0;
  uint32_t if_ulShutdownTime = 0;  // seconds of uptime
};

// Fills a slot of any form that has nothing to do. A slot compares with the one instantiation
// that fills it, to tell whether anyone has put a function of their own there.
template <typename... Arguments>
uint32_t IF_NullFunc(Arguments... /*arguments*/) {
  return 0;
}
inline constexpr auto* kIfDefaultDrvIoctl = &IF_NullFunc<uintptr_t, uint32_t, uintptr_t>;

// A new interface under `given_index`, or under a fresh index when that is 0. Null when memory is
// short or the index cannot be had.
IFNET_S* IF_CreateGigabitEthernet(std::string_view name, uint32_t given_index, uint32_t position);

// Copies the name and writes the default description, which names the interface.
void IF_SetNameAndDescription(IFNET_S& ifnet, std::string_view name);
void IF_FormatDefaultDescription(const char* name, std::span<char> out);

// Fills the slots, the hold time, the trap switch and the bandwidth in kbit/s.
void IF_SetDefaultFuncs(IFNET_S& ifnet);

// Puts a link layer's saved functions into those live slots that still hold their default.
IFNET_S& IF_RestoreFuncs(IFNET_S& ifnet);

// ---- Packets ----

IfPacketFunction IF_GetInputFunc();

// Puts a packet from a driver on the interface input queue.
uint32_t IF_InputToQueue(PacketPtr packet);

// Offers the packet to the driver, or queues it behind those that wait for it.
uint32_t IF_Transmit(IFNET_S& ifnet, uintptr_t driver, PacketPtr packet);

// Called by a driver that has finished with `sent`: offers it the next queued packet.
uint32_t IF_SendNext(IFNET_S& ifnet, PacketPtr sent);

// The transmit function of an interface without a driver.
uint32_t IF_DrvTransmitDrop(uintptr_t driver, PacketPtr& packet);

// Sets up an empty send queue that suits the interface's driver.
void IF_InitSendQueue(IFNET_S& ifnet);

// Sends the packet out of the interface on which it came in.
uint32_t IF_OutputByPktIf(PacketPtr packet);

// ---- State ----

// Records what a driver reports, then answers with the result of `if_pfIoctlExt`.
uint32_t IF_Ioctl(IFNET_S& ifnet, uint32_t command, uintptr_t argument);

void IF_StampLastChange(IFNET_S& ifnet);

// Passes a link event on to IP, the upper layers and the log; 0 when all of them took it.
uint32_t IF_StateNotify(uint32_t flags, IFNET_S& ifnet, uint32_t event, uintptr_t argument);

}  // namespace yrn
