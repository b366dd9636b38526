// The constants and records that users of the stack's socket calls deal in. The values are the
// stack's own: most differ from the host's constants of the same purpose.

#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace yrn {

// Address families, socket types and protocols.
inline constexpr uint8_t kAfInet = 2;
inline constexpr uint8_t kAfImpLink = 3;
inline constexpr uint8_t kAfIsIs = 10;

inline constexpr int16_t kSockStream = 1;
inline constexpr int16_t kSockDgram = 2;
inline constexpr int16_t kSockRaw = 3;

// An internet socket address. Port and address are in network byte order.
struct SockAddrIn {
  uint8_t sin_len = 0;
  uint8_t sin_family = 0;
  uint16_t sin_port = 0;
  uint32_t sin_addr = 0;
  std::array<uint8_t, 8> sin_zero{};
};
inline constexpr int32_t kSockAddrInLength = sizeof(SockAddrIn);

constexpr SockAddrIn inet_address(uint32_t address, uint16_t port) {
  return {kSockAddrInLength, kAfInet, port, address, {}};
}

// Option levels.
inline constexpr int32_t kSolSocket = 0xFFFF;
inline constexpr int32_t kLevelIp = 0;
inline constexpr int32_t kLevelTcp = 6;

// Options of the socket level that are also the bits of `so_ulOptions`.
inline constexpr uint32_t kSoDebug = 0x1;
inline constexpr uint32_t kSoAcceptConn = 0x2;  // set by listening, never by an option call
inline constexpr uint32_t kSoReuseAddr = 0x4;
inline constexpr uint32_t kSoKeepAlive = 0x8;
inline constexpr uint32_t kSoDontRoute = 0x10;
inline constexpr uint32_t kSoBroadcast = 0x20;
inline constexpr uint32_t kSoUseLoopback = 0x40;
inline constexpr uint32_t kSoLinger = 0x80;  // SockLinger
inline constexpr uint32_t kSoOobInline = 0x100;
inline constexpr uint32_t kSoReusePort = 0x200;
inline constexpr uint32_t kSoSendDataIf = 0x400;  // SockInterfaceAddress: interface and source
inline constexpr uint32_t kSoUdpChecksum = 0x800;
inline constexpr uint32_t kSoNSyndromeSvr = 0x1000;
inline constexpr uint32_t kSoSndByDstMac = 0x2000;  // SockLinkAddress
inline constexpr uint32_t kSoSetSrcAddr = 0x4000;
inline constexpr uint32_t kSoSendVpnId = 0x8000;         // SockVpn
inline constexpr uint32_t kSoSendByIfNextHop = 0x10000;  // SockInterfaceAddress
inline constexpr uint32_t kSoSetKeepAlive = 0x20000;     // SockKeepAlive
inline constexpr uint32_t kSoSendWhole = 0x40000;

// Options of the socket level that have no bit.
inline constexpr uint32_t kSoSndBuf = 0x1001;
inline constexpr uint32_t kSoRcvBuf = 0x1002;
inline constexpr uint32_t kSoSndLoWat = 0x1003;
inline constexpr uint32_t kSoRcvLoWat = 0x1004;
inline constexpr uint32_t kSoSndTimeo = 0x1005;  // SockTime, of which the seconds count
inline constexpr uint32_t kSoRcvTimeo = 0x1006;
inline constexpr uint32_t kSoError = 0x1007;
inline constexpr uint32_t kSoType = 0x1008;
inline constexpr uint32_t kSoDatagramSpare1 = 0x1009;  // accepted on datagram sockets, no effect
inline constexpr uint32_t kSoDatagramSpare2 = 0x1010;

// Options of the IP level.
inline constexpr uint32_t kIpOptions = 1;
inline constexpr uint32_t kIpHdrIncl = 2;  // raw sockets only
inline constexpr uint32_t kIpPrecedence = 3;
inline constexpr uint32_t kIpTtl = 4;
inline constexpr uint32_t kIpRecvOpts = 5;
inline constexpr uint32_t kIpRecvRetOpts = 6;
inline constexpr uint32_t kIpRecvDstAddr = 7;
inline constexpr uint32_t kIpRetOpts = 8;
inline constexpr uint32_t kIpMulticastIf = 9;
inline constexpr uint32_t kIpMulticastTtl = 10;
inline constexpr uint32_t kIpMulticastLoop = 11;
inline constexpr uint32_t kIpAddMembership = 12;
inline constexpr uint32_t kIpDropMembership = 13;
inline constexpr uint32_t kIpRecvAnyAddr = 17;
inline constexpr uint32_t kIpTos = 18;

// Options of the TCP level.
inline constexpr uint32_t kTcpNoDelay = 1;
inline constexpr uint32_t kTcpMaxSeg = 2;
inline constexpr uint32_t kTcpForeignAddr = 7;
inline constexpr uint32_t kTcpMd5Key = 8;

struct SockLinger {
  int32_t on;
  int32_t seconds;
};

struct SockInterfaceAddress {
  uint32_t if_index;
  uint32_t address;
};

struct SockLinkAddress {
  std::array<uint8_t, 8> bytes;
  uint32_t length;
};

struct SockVpn {
  uint32_t on;
  uint32_t vpn;
  std::array<uint32_t, 3> spare;
};
inline constexpr uint32_t kEveryVpn = 3073;

struct SockKeepAlive {
  uint16_t interval;  // seconds
  uint16_t count;
};

inline constexpr int32_t kMillisecondsPerSecond = 1000;

struct SockTime {
  int32_t seconds;
  int32_t milliseconds;  // 0 to 999
};

// Flags of sends and receives.
inline constexpr uint16_t kMsgOob = 0x1;
inline constexpr uint16_t kMsgPeek = 0x2;
inline constexpr uint16_t kMsgDontRoute = 0x4;
inline constexpr uint16_t kMsgEor = 0x8;
inline constexpr uint16_t kMsgTrunc = 0x10;
inline constexpr uint16_t kMsgCtrunc = 0x20;
inline constexpr uint16_t kMsgWaitAll = 0x40;
inline constexpr uint16_t kMsgDontWait = 0x80;

// Which side a shutdown closes.
inline constexpr int32_t kShutReceive = 0;
inline constexpr int32_t kShutSend = 1;
inline constexpr int32_t kShutBoth = 2;

struct SockIovec {
  void* base;
  uint32_t length;
};

struct SockMsgHdr {
  void* name = nullptr;
  int16_t name_length = 0;
  const SockIovec* iov = nullptr;
  int16_t iov_count = 0;
  void* control = nullptr;
  int16_t control_length = 0;
  uint16_t flags = 0;
};

// What stands in front of the data of each control item.
struct SockControlHeader {
  uint16_t length;  // of the item, this header included
  uint16_t level;
  uint16_t type;
  uint16_t padding;
};

// Ioctl commands: direction, parameter length in bits 16-28, group in bits 8-15, number.
inline constexpr uint32_t kFioNbio = 0x8004667E;
inline constexpr uint32_t kFioAsync = 0x8004667D;       // SockAsyncRegistration
inline constexpr uint32_t kFioBackCall = 0x8004668D;    // SockCallbackRegistration
inline constexpr uint32_t kFioSendDataIf = 0x80046684;  // SockInterfaceAddress
inline constexpr uint32_t kFioGetOwn = 0x4004667C;
inline constexpr uint32_t kFioSetOwn = 0x8004667C;
inline constexpr uint32_t kFioNSpace = 0x4004667B;
inline constexpr uint32_t kFioNRead = 0x4004667F;
inline constexpr uint32_t kSiocAtMark = 0x40047307;

// Descriptors run from 1 to this.
inline constexpr int32_t kMaxDescriptors = 3072;

// A set of descriptors, 32 to a word, the first of each word in its top bit.
struct SockFdSet {
  static constexpr uint32_t kTopBit = 0x80000000;

  std::array<uint32_t, kMaxDescriptors / 32 + 1> words{};

  void add(int32_t fd) { words[word_of(fd)] |= bit_of(fd); }
  void remove(int32_t fd) { words[word_of(fd)] &= ~bit_of(fd); }
  bool contains(int32_t fd) const { return (words[word_of(fd)] & bit_of(fd)) != 0; }

  // The lowest member above `fd`, or 0 when there is none.
  int32_t next_after(int32_t fd) const {
    uint32_t wanted = bit_of(fd) - 1;
    for (size_t word = word_of(fd); word < words.size(); ++word, wanted = ~0U) {
      if (const uint32_t bits = words[word] & wanted; bits != 0) {
        return static_cast<int32_t>(word * 32) + std::countl_zero(bits);
      }
    }
    return 0;
  }

  static size_t word_of(int32_t fd) { return static_cast<size_t>(fd) / 32; }
  static uint32_t bit_of(int32_t fd) { return kTopBit >> (static_cast<uint32_t>(fd) % 32); }
};

// The task events on which socket calls sleep.
inline constexpr uint32_t kSockEventConnected = 0x1;  // a connection was made, queued or failed
inline constexpr uint32_t kSockEventDisconnected = 0x2;
inline constexpr uint32_t kSockEventUnlocked = 0x4;
inline constexpr uint32_t kSockEventBuffer = 0x8;  // data or room in a socket buffer
inline constexpr uint32_t kSockEventSelect = 0x10;
inline constexpr uint32_t kSockEventMessage = 0x20;  // an asynchronous message was queued

// Asynchronous sockets: every event becomes a message on a queue, followed by kSockEventMessage.
struct SockAsyncRegistration {
  uint32_t queue;
  uint32_t user;
  uint32_t task;
};

inline constexpr uint16_t ASYN_READ = 1;
inline constexpr uint16_t ASYN_WRITE = 2;
inline constexpr uint16_t ASYN_CONNECT = 3;
inline constexpr uint16_t ASYN_CLOSE = 4;
inline constexpr uint16_t ASYN_ACCEPT = 5;
inline constexpr uint16_t ASYN_PEERCLOSE = 6;
inline constexpr uint16_t ASYN_KEEPALIVE = 7;

inline constexpr uint32_t kAsynMessageMagic = 0x12345678;

// Fills the first 16 bytes of a queue message.
struct SOCK_ASYNMSG_S {
  uint32_t magic;
  uint32_t user;
  int32_t argument;  // an error number or 0
  uint16_t fd;
  uint16_t event;
};

// Callback sockets: received data go straight to a function, which must not block.
struct SOCK_RECALLINFO_S {
  uint32_t fd;
  uint32_t length;
  uint32_t flags;  // 0, kMsgTrunc for a cut datagram, kMsgEor at the end of the data
  SockAddrIn sender;
  uint32_t destination;
  uintptr_t user;
};

struct MBUF_S;

// Owns `packet`, which is null when the data are in the copy buffer or have ended.
using SockCallback = void (*)(MBUF_S* packet, const SOCK_RECALLINFO_S* info);

struct SockCallbackRegistration {
  SockCallback function;
  void* buffer;  // null: the function gets the packets themselves
  uint32_t buffer_size;
  uintptr_t user;
};

}  // namespace yrn
