// Internet protocol control blocks: the addresses and ports of a socket, on its protocol's list
// and, for TCP and UDP, in a two-level hash. Addresses and ports are in network byte order
// throughout. Every call expects the global section.

#pragma once

#include <array>
#include <cstdint>

#include "net/ip/multicast.h"
#include "net/socket/socket.h"
#include "packet/mbuf.h"

namespace yrn {

struct INPCB_TABLE_S;
struct TCPCB;

// Bits of `inp_ulFlags`.
inline constexpr uint32_t INP_RECVOPTS = 0x1;
inline constexpr uint32_t INP_RECVRETOPTS = 0x2;
inline constexpr uint32_t INP_RECVDSTADDR = 0x4;
inline constexpr uint32_t INP_HDRINCL = 0x8;
inline constexpr uint32_t INP_RECVANYADDR = 0x10;

// What a socket puts into the IP header of each of its packets.
struct IpTemplate {
  uint8_t tos = 0;
  uint8_t ttl = 0;
  uint8_t protocol = 0;
};

// The two ends of a conversation; 0 stands for any address or port.
struct Endpoints {
  uint32_t foreign_address = 0;
  uint16_t foreign_port = 0;
  uint32_t local_address = 0;
  uint16_t local_port = 0;

  bool operator==(const Endpoints&) const = default;
};

// A protocol's list is a circle through one more INPCB, its head; a new INPCB is an empty list.
struct INPCB {
  INPCB() = default;
  INPCB(const INPCB&) = delete;
  INPCB& operator=(const INPCB&) = delete;

  INPCB* inp_pstNext = this;
  INPCB* inp_pstPrev = this;
  INPCB* inp_pstHead = this;
  INPCB_TABLE_S* inp_pstTable = nullptr;  // null for raw IP
  INPCB* inp_pstHashNext = nullptr;
  INPCB** inp_pHashPrev = nullptr;  // the link that points here; null when not hashed
  uint32_t inp_ulFAddr = 0;
  uint16_t inp_usFPort = 0;
  uint32_t inp_ulLAddr = 0;
  uint16_t inp_usLPort = 0;
  SOCKET_S* inp_pstSocket = nullptr;
  TCPCB* inp_pPpcb = nullptr;
  uint32_t inp_ulFlags = 0;
  IpTemplate inp_stIp;
  PacketPtr inp_pstOptions;  // a first-hop address, then the IP options
  PoolPtr<IP_MOPTIONS_S> inp_pstMOptions;

  Endpoints endpoints() const { return {inp_ulFAddr, inp_usFPort, inp_ulLAddr, inp_usLPort}; }
};

// Hashes first on the local port, then on the foreign port and address. Ready for use as made.
struct INPCB_TABLE_S {
  static constexpr size_t kBuckets = 128;
  static constexpr size_t kSlots = 512;
  using Slots = std::array<INPCB*, kSlots>;

  struct Bucket {
    Slots* slots = nullptr;  // there while the bucket has a PCB
    uint32_t count = 0;
  };

  std::array<Bucket, kBuckets> buckets{};
};

enum class Match { kExact, kWildcard };

// Calls `visit` with each PCB of a list. It may detach the one it is given.
template <typename Visit>
void for_each_pcb(INPCB& head, Visit visit) {
  for (INPCB* pcb = head.inp_pstNext; pcb != &head;) {
    INPCB& current = *pcb;
    pcb = pcb->inp_pstNext;
    visit(current);
  }
}

// Gives the socket a PCB on the list: 0 or kENoBufs.
int32_t INPCB_Alloc(SOCKET_S& socket, INPCB& head, INPCB_TABLE_S* table);

// Sets the local address and port; without a name or a port it picks one from 1024 to 5000.
// 0, kEInval (bound already, or a port above 50000), kEAfNoSupport, kEAddrInUse or kENoBufs.
int32_t INPCB_Bind(INPCB& pcb, const SockAddrIn* name);

// Sets the foreign address and port, and the local ones where they are missing.
// 0, kEAfNoSupport, kEAddrNotAvail, kEAddrInUse or kENoBufs.
int32_t INPCB_Connect(INPCB& pcb, const SockAddrIn& name);

// Clears the foreign address and port; detaches the PCB when its socket has no descriptor.
void INPCB_Disconnect(INPCB& pcb);

// Frees the PCB, and its socket too when that has no descriptor.
void INPCB_Detach(INPCB& pcb);

inline void INPCB_SetSockAddr(const INPCB& pcb, SockAddrIn& name) {
  name = inet_address(pcb.inp_ulLAddr, pcb.inp_usLPort);
}

inline void INPCB_SetPeerAddr(const INPCB& pcb, SockAddrIn& name) {
  name = inet_address(pcb.inp_ulFAddr, pcb.inp_usFPort);
}

// The user requests that UDP and raw IP answer alike: all but those that attach, send, or set an
// address.
int32_t connectionless_request(INPCB& pcb, const UserRequest& request);

// The (negative) error that a `PRC_` command stands for; 0 when it stands for none.
int32_t control_error(int32_t command);

using PcbNotify = void (*)(INPCB& pcb, int32_t error);

// Passes the command's error to every PCB that talks to `destination` and agrees with those of
// the other three values that are not 0.
void INPCB_Notify(INPCB& head, const SockAddrIn& destination, uint16_t foreign_port,
                  uint32_t local_address, uint16_t local_port, int32_t command, PcbNotify notify);

// The PCB that takes a packet: the exact match, else (with wildcards) the best listener.
INPCB* INPCB_Lookup(const INPCB_TABLE_S& table, const Endpoints& wanted, Match match, uint32_t vpn);

// A PCB that stands in the way of using these endpoints.
INPCB* INPCB_LookupForBind(const INPCB_TABLE_S& table, const Endpoints& wanted, Match match,
                           uint32_t vpn);

// The match with the fewest wildcards, found by walking a list.
INPCB* INPCB_LookupList(INPCB& head, const Endpoints& wanted, Match match);

// The first PCB of the hash slot in which these endpoints fall; `inp_pstHashNext` leads on.
INPCB* pcb_hash_chain(const INPCB_TABLE_S& table, const Endpoints& endpoints);

// Files the PCB under its present endpoints: 0 or kENoBufs.
int32_t INPCB_HashInsert(INPCB_TABLE_S& table, INPCB& pcb);

// 0, -1 when the PCB is not hashed, -2 when its bucket is empty.
int32_t INPCB_HashRemove(INPCB_TABLE_S& table, INPCB& pcb);

// Moves the PCB forward to its place in the order of local, then foreign, address and port.
void INPCB_Reposition(INPCB& pcb);

// The first PCB of a list; the head itself when the list is empty.
inline INPCB& INPCB_GetFirst(INPCB& head) { return *head.inp_pstNext; }

}  // namespace yrn
