// Blocks of UDP ports above 50000, which no socket can bind. A module takes a block together with
// a function that gets its datagrams, and hands the ports out to its own users. The calls take the
// global section; the function runs in the SOCK task, inside it.

#pragma once

#include <cstdint>

#include "net/socket/types.h"
#include "os/memory/pool_ptr.h"

namespace yrn {

inline constexpr uint32_t kLastOrdinaryPort = 50000;

// Errors of their own, beside kEProtoNoSupport (not the internet family) and kENoMem.
inline constexpr int32_t kPortsExhausted = -1;
inline constexpr int32_t kPortsBadCount = -2;
inline constexpr int32_t kPortsNoFunction = -3;
inline constexpr int32_t kPortsUnknown = -4;  // no such block, or no such port in it

// What the function is given as `data`, which is its own to free.
inline constexpr uint16_t kDeliverCopy = 0;         // a pool block with the datagram's data
inline constexpr uint16_t kDeliverData = 1;         // an MBUF_S with the data
inline constexpr uint16_t kDeliverWholePacket = 2;  // an MBUF_S that starts with the IP header

struct SOCK_CBKINF_S {
  uint32_t handle = 0;  // the block's id
  void* data = nullptr;
  uint32_t length = 0;
  uint16_t mode = 0;
  int32_t status = 0;  // kEBadMode, without data, for a mode that is none of the three
  SockAddrIn source;   // only ports and addresses are filled in
  SockAddrIn destination;
};

using PortBlockReceiver = void (*)(const SOCK_CBKINF_S& datagram);

struct PortBlock {
  PoolPtr<PortBlock> pstNext;  // lower ports
  uint32_t ulId = 0;
  uint16_t usBasePort = 0;
  uint16_t usPortCount = 0;
  uint16_t usUsedCount = 0;
  PoolBlock pulBitmap;  // a set bit is a port that has been handed out
  uint16_t usMode = 0;
  PortBlockReceiver pfRecv = nullptr;

  uint32_t end() const { return usBasePort + usPortCount; }
  bool contains(uint16_t port) const { return port >= usBasePort && port < end(); }
};

// Forgets every block.
void SOCK_InitPortBlocks();

// Takes the highest free run of `count` ports and returns its id, 1 or more.
int32_t SOCK_RegPortBlock(int32_t family, uint32_t count, uint16_t mode, PortBlockReceiver receive);
int32_t SOCK_UnregPortBlock(uint32_t id);

// Hand out the block's lowest free port, and take one back. Ports are in host order.
int32_t SOCK_AllocBlockPort(uint32_t id, uint16_t& port);
int32_t SOCK_FreeBlockPort(uint32_t id, uint16_t port);

// The block that holds a port, or null. The caller holds the global section while it uses it.
const PortBlock* SOCK_FindPortBlock(uint16_t port);

// Whether any block is registered.
bool SOCK_HasPortBlocks();

}  // namespace yrn
