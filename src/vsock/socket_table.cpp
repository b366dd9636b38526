/*
 * Maps the stack's descriptors to the sockets that the table owns, growing in steps as higher
 * descriptors arrive. Freeing a socket does not close its descriptor, so the functions that give
 * up a descriptor call SOCK_Close themselves.
 */
#include "vsock/socket_table.h"

#include "log/log.h"

namespace yrn {
namespace {

constexpr size_t kTableStep = 256;

}  // namespace

bool VSOCK_SocketTbl_Create(VsockSocketTbl& table) {
  if (try_resize(table.slots, kTableStep)) return true;
  VSOCK_ERR("Memory allocation failure");
  return false;
}

void VSOCK_SocketTbl_Delete(VsockSocketTbl& table) {
  for (const PoolPtr<VsockSocket>& socket : table.slots) {
    if (socket) SOCK_Close(socket->fd);
  }
  table = {};
}

VsockSocket* VSOCK_SocketTbl_Get(const VsockSocketTbl& table, int32_t fd) {
  if (!table.covers(fd)) VSOCK_WARN("Parameter error");
  return table.find(fd);
}

int32_t VSOCK_SocketTbl_Insert(VsockSocketTbl& table, PoolPtr<VsockSocket> socket) {
  const int32_t fd = socket->fd;
  // Rounds up to whole steps. Descriptor 300 gives (300 / 256 + 1) * 256 = 512 slots; 256 gives
  // 512 too, since the last slot stays empty.
  if (!table.covers(fd) && !try_resize(table.slots, (fd / kTableStep + 1) * kTableStep)) {
    VSOCK_WARN("Extending new socket table cannot allocate memory!");
    return kENoMem;
  }
  if (table.find(fd)) {
    VSOCK_WARN("The socket in Socket table had existed !");
    return kEExist;
  }
  table.slots[fd - 1] = std::move(socket);
  return 0;
}

void VSOCK_SocketTbl_Remove(VsockSocketTbl& table, const VsockSocket& socket) {
  table.slots[socket.fd - 1].reset();
}

int32_t adopt_descriptor(VsockSocketTbl& table, int32_t fd, const char* refusal) {
  PoolPtr<VsockSocket> socket = make_pooled<VsockSocket>(kMemVsock, fd);
  if (!socket) {
    VSOCK_ERR("Memory allocation failure");
    SOCK_Close(fd);
    return kENoMem;
  }
  if (VSOCK_SocketTbl_Insert(table, std::move(socket)) != 0) {
    VSOCK_WARN("%s", refusal);
    // The socket was moved into the insertion, so the descriptor is closed through the plain
    // number.
    SOCK_Close(fd);
    return kEExist;
  }
  return fd;
}

int32_t make_non_blocking(int32_t fd) {
  int32_t on = 1;
  return SOCK_Ioctl(fd, kFioNbio, &on);
}

}  // namespace yrn
