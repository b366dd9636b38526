// The life of a PCB, from its allocation through bind and connect, and its protocol's list.

#include "net/socket/pcb.h"

#include <tuple>

#include "net/iface/index_table.h"
#include "net/ip/address.h"
#include "net/ip/header.h"
#include "net/ip/random.h"
#include "net/socket/port_blocks.h"
#include "os/kernel/wait_lists.h"

namespace yrn {
namespace {

constexpr uint32_t kMemPcb = 0x03920008;

// The wait-list type of whoever walks a PCB list across pauses.
constexpr uint32_t kPcbWaitList = 1035;

constexpr uint32_t kFirstEphemeralPort = 1024;
constexpr uint32_t kLastEphemeralPort = 5000;
constexpr uint32_t kEphemeralPorts = kLastEphemeralPort - kFirstEphemeralPort + 1;

void link_before(INPCB& place, INPCB& pcb) {
  pcb.inp_pstNext = &place;
  pcb.inp_pstPrev = place.inp_pstPrev;
  place.inp_pstPrev->inp_pstNext = &pcb;
  place.inp_pstPrev = &pcb;
}

void unlink(const INPCB& pcb) {
  pcb.inp_pstPrev->inp_pstNext = pcb.inp_pstNext;
  pcb.inp_pstNext->inp_pstPrev = pcb.inp_pstPrev;
}

auto list_key(const INPCB& pcb) {
  return std::make_tuple(swap32(pcb.inp_ulLAddr), swap16(pcb.inp_usLPort), swap32(pcb.inp_ulFAddr),
                         swap16(pcb.inp_usFPort));
}

void set_endpoints(INPCB& pcb, const Endpoints& endpoints) {
  pcb.inp_ulFAddr = endpoints.foreign_address;
  pcb.inp_usFPort = endpoints.foreign_port;
  pcb.inp_ulLAddr = endpoints.local_address;
  pcb.inp_usLPort = endpoints.local_port;
}

// A PCB that cannot be filed under its new endpoints keeps its old ones.
int32_t move_to(INPCB& pcb, const Endpoints& endpoints) {
  const Endpoints before = pcb.endpoints();
  set_endpoints(pcb, endpoints);
  if (const int32_t error = INPCB_HashInsert(*pcb.inp_pstTable, pcb)) {
    set_endpoints(pcb, before);
    return error;
  }
  INPCB_Reposition(pcb);
  return 0;
}

const INPCB* user_of_port(const INPCB& pcb, uint32_t address, uint16_t port, Match match) {
  return INPCB_LookupForBind(*pcb.inp_pstTable, {.local_address = address, .local_port = port},
                             match, pcb.inp_pstSocket->so_ulVpnId);
}

bool may_use_port(const INPCB& pcb, uint32_t address, uint16_t port) {
  const SOCKET_S& socket = *pcb.inp_pstSocket;
  const bool listens = socket.protocol_has(PR_CONNREQUIRED) && socket.has_option(kSoAcceptConn);
  const bool exact = listens || socket.has_option(kSoReuseAddr | kSoReusePort);
  const INPCB* other = user_of_port(pcb, address, port, exact ? Match::kExact : Match::kWildcard);

  const bool shares_group = is_multicast(swap32(address)) && socket.has_option(kSoReuseAddr);
  const uint32_t sharing =
      shares_group ? kSoReuseAddr | kSoReusePort : socket.so_ulOptions & kSoReusePort;
  return !other || other->inp_pstSocket->has_option(sharing);
}

// 0 when all are taken.
uint16_t free_ephemeral_port(const INPCB& pcb, uint32_t address) {
  const uint32_t start = IP_GetRandom();
  for (uint32_t tried = 0; tried < kEphemeralPorts; ++tried) {
    const uint16_t port = swap16(kFirstEphemeralPort + (start + tried) % kEphemeralPorts);
    if (!user_of_port(pcb, address, port, Match::kWildcard)) return port;
  }
  return 0;
}

// In host order; 0 when there is none.
uint32_t choose_source(const INPCB& pcb, uint32_t destination) {
  const IFNET_S* stack_interface = IF_GetIfByIndex(kStackIfIndex);
  if (pcb.inp_pstSocket->has_option(kSoDontRoute) || !stack_interface ||
      stack_interface->if_ulPortType == kPortTypeLoopback) {
    return 0;
  }
  const uint32_t source = IP_GetSrcAddrForDst(stack_interface);
  const IP_MOPTIONS_S* multicast = pcb.inp_pstMOptions.get();
  const bool has_own_interface =
      is_multicast(swap32(destination)) && multicast && multicast->if_index != kNoInterface;
  if (source == 0 || !has_own_interface) return source;
  return IP_GetIfMainAddr(IF_GetIfByIndex(multicast->if_index));
}

template <typename T>
bool agrees(T wanted, T actual) {
  return wanted == 0 || wanted == actual;
}

}  // namespace

int32_t INPCB_Alloc(SOCKET_S& socket, INPCB& head, INPCB_TABLE_S* table) {
  INPCB* pcb = make_pooled<INPCB>(kMemPcb).release();
  if (!pcb) return kENoBufs;
  pcb->inp_pstHead = &head;
  pcb->inp_pstTable = table;
  pcb->inp_pstSocket = &socket;
  link_before(*head.inp_pstNext, *pcb);
  socket.so_pPcb = pcb;
  return 0;
}

int32_t INPCB_Bind(INPCB& pcb, const SockAddrIn* name) {
  if (pcb.inp_usLPort != 0 || pcb.inp_ulLAddr != 0) return kEInval;
  Endpoints bound = pcb.endpoints();
  if (name) {
    if (name->sin_family != kAfInet) return kEAfNoSupport;
    if (swap16(name->sin_port) > kLastOrdinaryPort) return kEInval;
    bound.local_address = name->sin_addr;
    bound.local_port = name->sin_port;
  }
  if (bound.local_port == 0) {
    bound.local_port = free_ephemeral_port(pcb, bound.local_address);
    if (bound.local_port == 0) return kEAddrInUse;
  } else if (!may_use_port(pcb, bound.local_address, bound.local_port)) {
    return kEAddrInUse;
  }
  return move_to(pcb, bound);
}

int32_t INPCB_Connect(INPCB& pcb, const SockAddrIn& name) {
  if (name.sin_family != kAfInet) return kEAfNoSupport;
  if (name.sin_port == 0) return kEAddrNotAvail;

  const uint32_t source =
      pcb.inp_ulLAddr != 0 ? pcb.inp_ulLAddr : swap32(choose_source(pcb, name.sin_addr));
  if (source == 0) return kEAddrNotAvail;
  if (pcb.inp_ulLAddr == 0 && pcb.inp_usLPort == 0) {
    if (const int32_t error = INPCB_Bind(pcb, nullptr)) return error;
  }
  const Endpoints connected{name.sin_addr, name.sin_port, source, pcb.inp_usLPort};
  if (INPCB_Lookup(*pcb.inp_pstTable, connected, Match::kExact, pcb.inp_pstSocket->so_ulVpnId)) {
    return kEAddrInUse;
  }
  return move_to(pcb, connected);
}

void INPCB_Disconnect(INPCB& pcb) {
  move_to(pcb, {.local_address = pcb.inp_ulLAddr, .local_port = pcb.inp_usLPort});
  if (pcb.inp_pstSocket->in_state(SS_NOFDREF)) INPCB_Detach(pcb);
}

void INPCB_Detach(INPCB& pcb) {
  const PoolPtr<INPCB> owner(&pcb);
  pcb.inp_pstSocket->so_pPcb = nullptr;
  SO_Free(*pcb.inp_pstSocket);
  IP_FreeMOptions(std::move(pcb.inp_pstMOptions));
  unlink(pcb);
  if (pcb.inp_pstTable) INPCB_HashRemove(*pcb.inp_pstTable, pcb);
  VOS_WaitListDelFromList(kPcbWaitList, reinterpret_cast<uintptr_t>(&pcb));
}

void INPCB_Reposition(INPCB& pcb) {
  unlink(pcb);
  const auto key = list_key(pcb);
  INPCB* place = pcb.inp_pstNext;
  while (place != pcb.inp_pstHead && list_key(*place) < key) place = place->inp_pstNext;
  link_before(*place, pcb);
}

int32_t connectionless_request(INPCB& pcb, const UserRequest& request) {
  switch (request.code) {
    case Pru::kAbort:
      SO_IsDisconnected(*pcb.inp_pstSocket);
      [[fallthrough]];
    case Pru::kDetach:
      INPCB_Detach(pcb);
      return 0;
    case Pru::kShutdown:
      SO_CantSendMore(*pcb.inp_pstSocket);
      return 0;
    case Pru::kSockAddr:
      INPCB_SetSockAddr(pcb, *request.name);
      return 0;
    case Pru::kPeerAddr:
      INPCB_SetPeerAddr(pcb, *request.name);
      return 0;
    case Pru::kSense:
    case Pru::kUnbind:
      return 0;
    default:
      return kEOpNotSupp;
  }
}

int32_t control_error(int32_t command) {
  switch (command) {
    case PRC_MSGSIZE:
    case PRC_UNREACH_NEEDFRAG:
      return kEMsgSize;
    case PRC_HOSTDEAD:
      return kEHostDown;
    case PRC_HOSTUNREACH:
    case PRC_UNREACH_NET:
    case PRC_UNREACH_HOST:
    case PRC_UNREACH_SRCFAIL:
      return kEHostUnreach;
    case PRC_UNREACH_PROTOCOL:
    case PRC_UNREACH_PORT:
      return kEConnRefused;
    case PRC_PARAMPROB:
      return kENoProtoOpt;
    default:
      return 0;
  }
}

void INPCB_Notify(INPCB& head, const SockAddrIn& destination, uint16_t foreign_port,
                  uint32_t local_address, uint16_t local_port, int32_t command, PcbNotify notify) {
  // A redirect concerns a route, and a PCB keeps none.
  if (command < 0 || command > PRC_LAST || is_redirect(command)) return;
  if (destination.sin_family != kAfInet || destination.sin_addr == 0) return;

  for_each_pcb(head, [&](INPCB& pcb) {
    const bool is_the_conversation = agrees(local_port, pcb.inp_usLPort) &&
                                     agrees(local_address, pcb.inp_ulLAddr) &&
                                     agrees(foreign_port, pcb.inp_usFPort);
    if (pcb.inp_ulFAddr == destination.sin_addr &&
        (is_the_conversation || command == PRC_HOSTDEAD)) {
      notify(pcb, control_error(command));
    }
  });
}

}  // namespace yrn
