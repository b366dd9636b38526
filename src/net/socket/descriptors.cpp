/*
 * Keeps the descriptors of each task in a table of its own, and the tables in one linked list that
 * is shared by all tasks and used inside the global section. A number is first taken with
 * SOCK_AllocFd, then tied to a socket by reserve_entry or open_entry, looked up by GetSock or
 * find_open_entry, and given back through SOCK_FreeFd. Entries reach their socket through a
 * function table, and the socket counts the open entries that lead to it. A table goes when its
 * last number is freed, so a pointer to it must not be used after that.
 */
#include "net/socket/descriptors.h"

#include <algorithm>

#include "host/immortal.h"
#include "net/socket/calls.h"
#include "net/socket/ioctl.h"
#include "net/socket/receive.h"
#include "net/socket/select.h"
#include "net/socket/send.h"

namespace yrn {
namespace {

constexpr uint32_t kMemTable = 0x03920001;
constexpr int32_t kTableStep = 256;

Immortal<PoolPtr<SOCK_TCB_S>> g_tables;  // newest first

// The link that holds the task's table, or the empty one at the end of the list.
PoolPtr<SOCK_TCB_S>& link_to_table(uint32_t task) {
  // Walks the owning links rather than the tables, so that a caller can replace the link it gets
  // and needs no predecessor.
  PoolPtr<SOCK_TCB_S>* link = &*g_tables;
  while (*link && (*link)->ulTaskId != task) link = &(*link)->pstNext;
  return *link;
}

// Grows the table until the number exists, then marks it as used. Afterwards usFirstFree + 1 is
// again the lowest free number: with 2 in use, taking 1 moves usFirstFree from 0 to 2, and the
// next is 3.
int32_t take_entry(SOCK_TCB_S& table, int32_t fd) {
  while (fd > table.size()) {
    if (const int32_t error = SOCK_GrowFdTable(table)) return error;
  }
  if (table.in_use(fd)) return kEInval;
  table.entry(fd).ucInUse = 1;
  ++table.usUsedCount;
  while (table.in_use(table.usFirstFree + 1)) ++table.usFirstFree;
  return fd;
}

int32_t read_socket(DescriptorEntry& entry, Transfer& transfer) {
  Reception reception;
  return SO_Receive(*entry.pstSocket, transfer, reception);
}

int32_t write_socket(DescriptorEntry& entry, Transfer& transfer) {
  return SO_Send(*entry.pstSocket, &transfer, {});
}

int32_t close_socket(DescriptorEntry& entry) {
  // From here on find_open_entry answers kEBadF for this number, although it stays in use until
  // SOCK_FreeFd.
  entry.ucFileFlags = 0;
  SOCKET_S& socket = *entry.pstSocket;
  // With two references the first close only counts down. A reserved entry never counted, so its 0
  // becomes -1 and the socket is closed at once.
  return --socket.so_sRefCount > 0 ? 0 : SO_Close(socket);
}

constexpr SOCK_OPS_S kSocketOps{read_socket, write_socket, SOO_Ioctl, select_socket, close_socket};

// Other descriptors may keep the socket alive, and it must not go on naming this one.
void forget_descriptor(SOCKET_S& socket, const SOCK_TCB_S& table, int32_t fd) {
  // A watch set through another descriptor of the same socket stays.
  if (socket.so_stWatch.table == &table && socket.so_stWatch.fd == fd) socket.so_stWatch = {};
  const bool registered_here =
      socket.so_pstFdTable == &table && socket.so_ulFd == static_cast<uint32_t>(fd);
  if (registered_here && socket.so_sRefCount > 1) socket.forget_registered_descriptor();
}

int32_t close_descriptor(SOCK_TCB_S& table, int32_t fd) {
  DescriptorEntry& entry = table.entry(fd);
  // This must come first, since closing may end the socket. Freeing the number comes last because
  // it clears the entry and may delete the table.
  forget_descriptor(*entry.pstSocket, table, fd);
  const int32_t result = entry.pstOps->close(entry);
  SOCK_FreeFd(table, fd);
  return result;
}

// Connections that wait to be accepted go with their listener, or last when it has moved on.
void close_every_descriptor(SOCK_TCB_S& table) {
  // Because of this extra count the table never deletes itself here; the caller has to do it, as
  // SOCK_CloseTask does.
  ++table.usUsedCount;  // keeps the table through the loops
  // The first pass closes the open descriptors, listeners among them; the second takes the
  // reserved entries that are still there.
  for (int32_t fd = 1; fd <= table.size(); ++fd) {
    if ((table.entry(fd).ucFileFlags & kFileReadable) != 0) close_descriptor(table, fd);
  }
  for (int32_t fd = 1; fd <= table.size(); ++fd) {
    if (table.in_use(fd)) close_descriptor(table, fd);
  }
}

}  // namespace

void reset_descriptor_tables() { g_tables->reset(); }

SOCK_TCB_S* SOCK_FindTaskTable(uint32_t task) { return link_to_table(task).get(); }

SOCK_TCB_S* SOCK_CreateTaskTable(uint32_t task) {
  PoolPtr<SOCK_TCB_S> table = make_pooled<SOCK_TCB_S>(kMemTable);
  if (!table) return nullptr;
  table->ulTaskId = task;
  table->pstNext = std::move(*g_tables);
  *g_tables = std::move(table);
  return g_tables->get();
}

// With no tables at all the answer is 0; when only other tasks have one it is kETableDelete.
int32_t SOCK_DeleteTaskTable(uint32_t task) {
  if (!*g_tables) return 0;
  PoolPtr<SOCK_TCB_S>& link = link_to_table(task);
  if (!link) return kETableDelete;
  link = std::move(link->pstNext);
  return 0;
}

int32_t SOCK_GrowFdTable(SOCK_TCB_S& table) {
  const int32_t size = table.size() + kTableStep;
  // Growth comes in whole steps: one that would pass the limit is refused entirely with kEMFile,
  // while a lack of memory gives kENoBufs.
  if (size > kMaxDescriptors) return kEMFile;
  return try_resize(table.pstEntries, size) ? 0 : kENoBufs;
}

int32_t SOCK_AllocFd(uint32_t task, SOCK_TCB_S*& table, int32_t wanted) {
  table = SOCK_FindTaskTable(task);
  // Task 0 gets no new table.
  if (!table && task != 0) table = SOCK_CreateTaskTable(task);
  if (!table) return kETableCreate;

  const int32_t fd = take_entry(*table, wanted == kLowestFreeFd ? table->usFirstFree + 1 : wanted);
  // If the number could not be taken, a table just created is still empty and goes again. The
  // caller must therefore check for a negative result before it uses `table`.
  if (table->usUsedCount == 0) SOCK_DeleteTaskTable(task);
  return fd;
}

void SOCK_FreeFd(SOCK_TCB_S& table, int32_t fd) {
  if (!table.in_use(fd)) return;
  table.entry(fd) = {};
  table.ready.remove(fd);
  // The mark only moves down: freeing 3 while it is 7 sets it to 2, so 3 is given out next.
  table.usFirstFree = std::min(table.usFirstFree, static_cast<uint16_t>(fd - 1));
  if (--table.usUsedCount == 0) SOCK_DeleteTaskTable(table.ulTaskId);
}

// Ties the entry to the socket without file flags and without a reference: GetSock finds it, but
// find_open_entry answers kEBadF until open_entry has run.
void reserve_entry(DescriptorEntry& entry, SOCKET_S& socket) {
  entry.ucKind = kKindSocket;
  entry.pstOps = &kSocketOps;
  entry.pstSocket = &socket;
  socket.so_ulState &= ~SS_NOFDREF;
}

void open_entry(DescriptorEntry& entry, SOCKET_S& socket) {
  reserve_entry(entry, socket);
  entry.ucFileFlags = kFileReadable | kFileWritable;
  ++socket.so_sRefCount;
}

void withdraw_descriptor(SOCKET_S& socket) {
  if (!socket.has_registered_descriptor()) return;
  // Needs the table and number recorded in the socket, so it runs before they are forgotten. No
  // reference is given back.
  SOCK_FreeFd(*socket.so_pstFdTable, static_cast<int32_t>(socket.so_ulFd));
  socket.forget_registered_descriptor();
  socket.so_stWatch = {};
  socket.so_ulState |= SS_NOFDREF;
}

int32_t GetSock(uint32_t task, int32_t fd, SOCKET_S*& socket) {
  SOCK_TCB_S* table = SOCK_FindTaskTable(task);
  if (!table) return kECantTcb;
  if (!table->in_use(fd)) return kEInval;
  socket = table->entry(fd).pstSocket;
  return 0;
}

int32_t find_open_entry(int32_t fd, uint8_t file_flags, DescriptorEntry*& entry) {
  SOCK_TCB_S* table = SOCK_FindTaskTable(socket_caller());
  if (!table) return kECantTcb;
  if (!table->holds(fd)) return kEInval;
  entry = &table->entry(fd);
  // One of the requested flags is enough. A free entry has none, hence kEBadF, while a number
  // outside the table gave kEInval above.
  return (entry->ucFileFlags & file_flags) != 0 ? 0 : kEBadF;
}

int32_t SOCK_Close(int32_t fd) {
  const GlobalSection section;
  DescriptorEntry* entry = nullptr;
  if (const int32_t error = find_open_entry(fd, kFileReadable, entry)) return error;
  return close_descriptor(*SOCK_FindTaskTable(socket_caller()), fd);
}

int32_t SOCK_CloseTask() {
  const GlobalSection section;
  if (SOCK_TCB_S* table = SOCK_FindTaskTable(socket_caller())) close_every_descriptor(*table);
  return SOCK_DeleteTaskTable(socket_caller());
}

int32_t SOCK_ReleaseTask() {
  // The result is dropped, so a task that had no descriptors gets 0 as well.
  SOCK_CloseTask();
  return 0;
}

int32_t SOCK_PassFd(uint32_t source_task, uint32_t target_task, int32_t fd, bool new_number) {
  // Within one task nothing is copied or checked, and the answer is 0 rather than a descriptor.
  if (source_task == target_task) return 0;
  const GlobalSection section;
  SOCK_TCB_S* source = SOCK_FindTaskTable(source_task);
  if (!source) return kECantTcb;
  if (!source->holds(fd) || (source->entry(fd).ucFileFlags & kFileReadable) == 0) return kEBadF;

  SOCK_TCB_S* target = nullptr;
  const int32_t passed = SOCK_AllocFd(target_task, target, new_number ? kLowestFreeFd : fd);
  if (passed < 0) return passed;
  // Copies the file flags too; later changes to one entry do not reach the other. The added
  // reference keeps the socket open until both are closed.
  target->entry(passed) = source->entry(fd);
  ++target->entry(passed).pstSocket->so_sRefCount;
  return passed;
}

}  // namespace yrn
