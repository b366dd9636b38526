// What drivers and link layers report about an interface, and whom it is passed on to.

#include <algorithm>
#include <array>

#include "net/iface/index_table.h"
#include "net/iface/information.h"
#include "net/iface/interface.h"
#include "net/ip/address_commands.h"
#include "os/kernel/time.h"

namespace yrn {
namespace {

// Command of `if_pfLinkCtl`.
constexpr uint32_t kLinkMtuChanged = 30;

// Events of `if_pfUpperNotify`.
constexpr uint32_t kUpperUp = 0;
// An event's meaning depends on the callback it goes through: 21 reported to IF_StateNotify is a
// link change, while 1 sent to the upper layer is down.
constexpr uint32_t kUpperDown = 1;
constexpr uint32_t kUpperLinkChanged = 25;
constexpr uint32_t kUpperMtuChanged = 30;
constexpr uint32_t kUpperBandwidthChanged = 34;

// The events of `if_pfStateNotify` that the upper layers all know as kUpperLinkChanged.
constexpr std::array<uint32_t, 6> kLinkChangeEvents{8, 20, 21, 22, 23, 25};

// Bits of the answer to a link that came up.
constexpr uint32_t kUpperLayerRefused = 0x1;
constexpr uint32_t kAddressRefused = 0x8;

constexpr uint32_t kMillisecondsPerHundredth = 10;

uint32_t notify_upper(IFNET_S& ifnet, uint32_t event, uintptr_t argument = 0) {
  // An interface without an upper layer answers 0, which link_came_up takes as acceptance.
  return ifnet.if_pfUpperNotify ? ifnet.if_pfUpperNotify(ifnet, event, argument) : 0;
}

uint32_t log_state(uint32_t info_id, const IFNET_S& ifnet, bool up) {
  IF_IcLog(info_id, {field_text(ifnet.if_szIfName), up ? "UP" : "DOWN"}, 0, 0,
           IfInfoForm::kTwoStrings);
  return 0;
}

uint32_t address_command(const IFNET_S& ifnet, uint32_t command, uintptr_t argument) {
  // The command goes to the main interface's record, so an interface that belongs to another has
  // its address work done there.
  return IP_AddrIoctl(IF_GetIfByIndex(ifnet.if_ulMainIfIndex), command, argument);
}

bool has_own_line(const IFNET_S& ifnet) {
  return ifnet.if_ulMainIfIndex == ifnet.if_ulIfIndex && ifnet.if_ulLogicIf != 1;
}

uint32_t announce_line(IFNET_S& ifnet, bool up) {
  // The upper layer hears of the change before the log does, and its answer is the result; PPP
  // lines get no log entry from here.
  const uint32_t result = notify_upper(ifnet, up ? kUpperUp : kUpperDown);
  if (ifnet.if_ulLinkProtocol != kLinkProtocolPpp) log_state(kIfInfoLineState, ifnet, up);
  return result;
}

uint32_t link_came_up(IFNET_S& ifnet, uintptr_t argument) {
  // The MTU returns to its configured value before kUpperMtuChanged goes out, so an upper layer
  // that reads the field finds the new value. A virtual template keeps the MTU it has.
  if (ifnet.if_ulIfType != kIfTypeVirtualTemplate) ifnet.if_ulMtu = ifnet.if_ulCfgMtu;
  // Whatever non-zero answer comes back becomes the one bit 0x8. If the upper layer refuses as
  // well, the caller gets 0x8 | 0x1 = 0x9.
  uint32_t result = address_command(ifnet, kAddrSetNegotiated, argument) != 0 ? kAddressRefused : 0;
  notify_upper(ifnet, kUpperMtuChanged);
  if (has_own_line(ifnet) && announce_line(ifnet, true) != 0) result |= kUpperLayerRefused;
  return result;
}

uint32_t link_went_down(IFNET_S& ifnet, uintptr_t argument) {
  const uint32_t result = address_command(ifnet, kAddrLinkDown, argument);
  // With a line of its own the upper layer's answer replaces the address result; otherwise the
  // address result is returned.
  return has_own_line(ifnet) ? announce_line(ifnet, false) : result;
}

// The line of a virtual-access interface counts for its main interface.
uint32_t line_changed(bool own_report, IFNET_S& ifnet, bool up, uintptr_t argument) {
  // The state is written to the reporting interface itself, before the main interface takes its
  // place as the subject.
  if (own_report) ifnet.if_ulLineState = up ? kIfUp : kIfDown;
  IFNET_S* subject =
      ifnet.if_ulIfType == kIfTypeVirtualAccess ? IF_GetIfByIndex(ifnet.if_ulMainIfIndex) : &ifnet;
  if (!subject) return kIfMissing;
  // This test follows the look-up, so a missing main interface gives kIfMissing even when the
  // report is not the interface's own.
  if (!own_report) return 0;
  return up ? link_came_up(*subject, argument) : link_went_down(*subject, argument);
}

}  // namespace

uint32_t IF_Ioctl(IFNET_S& ifnet, uint32_t command, uintptr_t argument) {
  if (command == kIfIoctlLinkUp) {
    ifnet.if_ulMtu = ifnet.if_ulCfgMtu;
    // The callback is handed the MTU set just above, so the order of the two lines matters. It is
    // called without a null test and must be set by then.
    ifnet.if_pfLinkCtl(ifnet, kLinkMtuChanged, ifnet.if_ulMtu);
  }
  if (command == kIfIoctlLinkUp || command == kIfIoctlLinkDown) {
    IF_StampLastChange(ifnet);
    ifnet.if_ulPhyState = command == kIfIoctlLinkUp ? kIfUp : kIfDown;
  } else if (command == kIfIoctlBandwidth) {
    ifnet.if_ulBandwidth = static_cast<uint32_t>(argument);
    notify_upper(ifnet, kUpperBandwidthChanged, argument);
  }
  // Commands handled above are passed on too, and this answer is the one the caller sees.
  return ifnet.if_pfIoctlExt(ifnet, command, argument);
}

void IF_StampLastChange(IFNET_S& ifnet) {
  // The unit is hundredths of a second, rounded down: 12,345 ms is stored as 1234.
  ifnet.if_ulLastChange =
      static_cast<uint32_t>(VOS_Tm_MsecSinceStart() / kMillisecondsPerHundredth);
}

uint32_t IF_StateNotify(uint32_t flags, IFNET_S& ifnet, uint32_t event, uintptr_t argument) {
  const bool own_report = (flags & kIfOwnReport) != 0;
  switch (event) {
    case kIfEventLineUp:
    case kIfEventLineDown:
      return line_changed(own_report, ifnet, event == kIfEventLineUp, argument);
    case kIfEventLinkUp:
      return own_report ? link_came_up(ifnet, argument) : 0;
    case kIfEventLinkDown:
      return own_report ? link_went_down(ifnet, argument) : 0;
    case kIfEventGetAddress:
    case kIfEventGetMask:
    case kIfEventGetListedAddress:
      // The event number itself serves as the address command, so the two sets of values must
      // agree for these three requests.
      return address_command(ifnet, event, argument);
    case kIfEventGetOwnAddress:
      // This request goes to the interface's own record, unlike address_command, which turns to
      // the main interface.
      return own_report ? IP_AddrIoctl(&ifnet, kAddrGetLocal, argument) : 0;
    case kIfEventUp:
    case kIfEventDown:
      return notify_upper(ifnet, event == kIfEventUp ? kUpperUp : kUpperDown);
    case kIfEventLogLineUp:
    case kIfEventLogLineDown:
      return log_state(kIfInfoLineState, ifnet, event == kIfEventLogLineUp);
    case kIfEventLogIpcpUp:
    case kIfEventLogIpcpDown:
      return log_state(kIfInfoIpcpState, ifnet, event == kIfEventLogIpcpUp);
    default:
      // The listed events reach the upper layer as 25 with their argument unchanged, so event 21
      // arriving here is sent on as 25. Others are dropped, and the answer is 0 in both cases.
      if (std::ranges::count(kLinkChangeEvents, event) > 0) {
        notify_upper(ifnet, kUpperLinkChanged, argument);
      }
      return 0;
  }
}

}  // namespace yrn
