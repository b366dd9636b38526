// Descriptor tables. Each task that uses sockets has its own, from its first descriptor to its
// last. Every call expects the global section, and a pointer to an entry is good only while the
// section is held: another task may grow the table.

#pragma once

#include <cstdint>
#include <vector>

#include "net/socket/events.h"
#include "net/socket/socket.h"
#include "os/global_section.h"
#include "os/memory/pool_ptr.h"

namespace yrn {

struct SOCK_OPS_S;
struct Transfer;

inline constexpr uint8_t kKindSocket = 2;

struct DescriptorEntry {
  uint8_t ucInUse = 0;
  uint8_t ucFileFlags = 0;  // 0 while the socket waits to be accepted, and while it is closed
  uint8_t ucKind = 0;
  const SOCK_OPS_S* pstOps = nullptr;
  SOCKET_S* pstSocket = nullptr;
};

// What can be done through an entry.
struct SOCK_OPS_S {
  int32_t (*read)(DescriptorEntry& entry, Transfer& transfer);
  int32_t (*write)(DescriptorEntry& entry, Transfer& transfer);
  int32_t (*ioctl)(DescriptorEntry* entry, uint32_t command, void* argument);
  int32_t (*select)(DescriptorEntry& entry, uint32_t condition);
  int32_t (*close)(DescriptorEntry& entry);
};

struct SOCK_TCB_S {
  static constexpr uint32_t kMemEntries = 0x0392001D;

  PoolPtr<SOCK_TCB_S> pstNext;
  uint32_t ulTaskId = 0;
  std::vector<DescriptorEntry, PoolAllocator<DescriptorEntry, kMemEntries>> pstEntries;
  uint16_t usFirstFree = 0;  // the index of the lowest free entry, or the size
  uint16_t usUsedCount = 0;
  SockFdSet ready;  // see SOCK_TakeReady

  int32_t size() const { return static_cast<int32_t>(pstEntries.size()); }
  bool holds(int32_t fd) const { return fd >= 1 && fd <= size(); }
  bool in_use(int32_t fd) const { return holds(fd) && pstEntries[fd - 1].ucInUse != 0; }
  DescriptorEntry& entry(int32_t fd) { return pstEntries[fd - 1]; }
};

// Forgets every table.
void reset_descriptor_tables();

// The task's table, or null.
SOCK_TCB_S* SOCK_FindTaskTable(uint32_t task);

// A new table without entries; null when memory is short.
SOCK_TCB_S* SOCK_CreateTaskTable(uint32_t task);

// 0, also when no task has a table, or kETableDelete.
int32_t SOCK_DeleteTaskTable(uint32_t task);

// Adds 256 entries: 0, kEMFile or kENoBufs.
int32_t SOCK_GrowFdTable(SOCK_TCB_S& table);

inline constexpr int32_t kLowestFreeFd = 0;

// Takes descriptor `wanted` in the task's table, which is made and grown as needed, and returns it;
// or kETableCreate, kEMFile, kENoBufs, or kEInval when that number is taken.
int32_t SOCK_AllocFd(uint32_t task, SOCK_TCB_S*& table, int32_t wanted = kLowestFreeFd);

// Frees a descriptor, and the table with its last one. It leaves the socket alone.
void SOCK_FreeFd(SOCK_TCB_S& table, int32_t fd);

// Makes the entry name the socket, not yet for reading or writing.
void reserve_entry(DescriptorEntry& entry, SOCKET_S& socket);

// Makes the entry a full reference to the socket.
void open_entry(DescriptorEntry& entry, SOCKET_S& socket);

// Takes back the descriptor that a connection got before anybody accepted it.
void withdraw_descriptor(SOCKET_S& socket);

// The socket behind a task's descriptor: 0, kECantTcb or kEInval.
int32_t GetSock(uint32_t task, int32_t fd, SOCKET_S*& socket);

// The caller's entry if it has one of the given file flags: 0, kECantTcb, kEInval or kEBadF.
int32_t find_open_entry(int32_t fd, uint8_t file_flags, DescriptorEntry*& entry);

// The frame of a public call: runs `call` on the socket behind one of the caller's descriptors,
// inside the global section, which it takes itself.
template <typename Call>
int32_t with_socket(int32_t fd, Call call) {
  const GlobalSection section;
  SOCKET_S* socket = nullptr;
  const int32_t error = GetSock(socket_caller(), fd, socket);
  return error != 0 ? error : call(*socket);
}

}  // namespace yrn
