#include "net/ip/address_commands.h"

#include "net/iface/interface.h"
#include "net/ip/address.h"
#include "net/ip/header.h"
#include "net/socket/types.h"
#include "os/host_services.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

constexpr uint32_t kFailed = 1;
constexpr uint32_t kNoAddress = 2;

bool is_negotiated(const IP_CTL_S& control) { return (control.flags & kIpCtlNegotiated) != 0; }

// The port stays as the caller left it.
uint32_t answer(uint32_t address, void* socket_address) {
  if (!socket_address) return kFailed;
  store(socket_address, inet_address(address, load<SockAddrIn>(socket_address).sin_port));
  return 0;
}

uint32_t drop_negotiated(IP_CTL_S& control) {
  if (is_negotiated(control)) IP_DelAllIfAddr(control);
  return 0;
}

uint32_t set_negotiated(IFNET_S& interface, const NegotiatedAddress& given) {
  IP_CTL_S& control = *interface.if_pstIpCtl;
  const bool on_main_board = VOS_Assert_X(given.slot == VOS_GetMainSlot());
  // A bundle's member on another board does not speak for the whole bundle.
  if ((on_main_board || interface.if_ulPortType != kPortTypeBundle) && given.mtu != 0) {
    interface.if_ulMtu = std::min(interface.if_ulMtu, uint32_t{given.mtu});
  }
  drop_negotiated(control);
  const IP_IFADDR_S* known = IP_FindIfAddr(given.address, &control);
  const uint32_t flags =
      kAddrFromLink | kAddrCheckConflict | (is_negotiated(control) ? kAddrValidate : 0);
  const uint32_t result = IP_AddIfAddr(given.address, known ? known->subnet_mask : kIpBroadcast,
                                       given.peer, interface, flags);
  if (result == kAddrOk) control.peer_slot = given.slot;
  return result;
}

uint32_t get_address(const IP_CTL_S& control, void* socket_address) {
  uint32_t address = 0;
  uint32_t mask = 0;
  if (IP_GetCtlFirstAddr(&control, address, mask) != 0) {
    return is_negotiated(control) ? kFailed : kNoAddress;
  }
  if (address == 0 && (control.flags & kIpCtlBorrows) != 0) return kNoAddress;
  return answer(address, socket_address);
}

uint32_t get_mask(const IP_CTL_S& control, void* socket_address) {
  uint32_t address = 0;
  uint32_t mask = 0;
  return IP_GetCtlFirstAddr(&control, address, mask) == 0 ? answer(mask, socket_address) : kFailed;
}

}  // namespace

uint32_t IP_AddrIoctl(IFNET_S* interface, uint32_t command, uintptr_t argument) {
  if (!interface || !interface->if_pstIpCtl) return kFailed;
  IP_CTL_S& control = *interface->if_pstIpCtl;
  void* const record = reinterpret_cast<void*>(argument);
  switch (command) {
    case kAddrSetNegotiated:
      return record ? set_negotiated(*interface, load<NegotiatedAddress>(record)) : 0;
    case kAddrLinkDown:
    case kAddrDropNegotiated:
      return drop_negotiated(control);
    case kAddrGet:
    case kAddrGetLocal:
      return get_address(control, record);
    case kAddrGetMask:
      return get_mask(control, record);
    case kAddrGetAny:
      return control.address ? answer(control.address->address, record) : kNoAddress;
    case kAddrGetMtu:
      if (!record) return kFailed;
      store(record, interface->if_ulMtu);
      return 0;
    default:
      return kFailed;
  }
}

}  // namespace yrn
