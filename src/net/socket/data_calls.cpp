// The public calls that send and receive.

#include <algorithm>

#include "net/socket/calls.h"
#include "net/socket/debug.h"
#include "net/socket/descriptors.h"
#include "net/socket/receive.h"
#include "net/socket/send.h"

namespace yrn {
namespace {

// The two families of calls apply this limit differently. move_through_entry takes 1024 elements
// and answers kEInval from 1025 on, while the message calls answer kEMsgSize from 1024 on.
constexpr int32_t kMaxElements = 1024;

// A negative length becomes one that no transfer accepts.
SockIovec element(const void* buffer, int32_t length) {
  return {const_cast<void*>(buffer), static_cast<uint32_t>(length)};
}

// Clamps to what the 16-bit name field can hold: 40000 becomes 32767 where a bare cast would wrap
// to a negative number, and -5 becomes 0.
int16_t name_length(int32_t length) {
  return static_cast<int16_t>(std::clamp<int32_t>(length, 0, INT16_MAX));
}

int32_t move_through_entry(int32_t fd, const SockIovec* iov, int32_t count, Direction direction,
                           std::string_view trace_text) {
  const GlobalSection section;
  const bool reads = direction == Direction::kRead;
  DescriptorEntry* entry = nullptr;
  // A read needs kFileReadable and a write kFileWritable, so an entry without the flag ends here
  // with kEBadF before the element list is looked at.
  if (const int32_t error = find_open_entry(fd, reads ? kFileReadable : kFileWritable, entry)) {
    return error;
  }
  if (count > kMaxElements) return kEInval;
  std::optional<Transfer> transfer = Transfer::over(iov, count, direction);
  if (!transfer) return kEInval;
  // The entry's own function table does the work. The transfer then turns the error into the
  // call's result, so the error alone is not what the caller gets.
  const int32_t error = (reads ? entry->pstOps->read : entry->pstOps->write)(*entry, *transfer);
  const int32_t result = transfer->outcome(error);
  if (result < 0 && sock_debugging() && entry->pstSocket != nullptr) {
    SOCK_DebugError(*entry->pstSocket, trace_text, result);
  }
  return result;
}

}  // namespace

int32_t SOCK_Recv(int32_t fd, void* buffer, int32_t length, uint16_t flags) {
  return SOCK_RecvFrom(fd, buffer, length, flags, nullptr, nullptr);
}

int32_t SOCK_RecvFrom(int32_t fd, void* buffer, int32_t length, uint16_t flags, void* address,
                      int32_t* address_length) {
  const SockIovec iov = element(buffer, length);
  SockMsgHdr message{address, name_length(address_length ? *address_length : 0), &iov, 1};
  const int32_t result = SOCK_RecvMsg(fd, message, flags);
  // The caller's length changes only on success and only when both pointers were given; after an
  // error it still holds the size that was passed in.
  if (result >= 0 && address && address_length) *address_length = message.name_length;
  return result;
}

int32_t SOCK_RecvMsg(int32_t fd, SockMsgHdr& message, uint16_t flags) {
  if (message.iov_count >= kMaxElements) return kEMsgSize;
  // The receive works on a copy, so an error leaves the caller's record untouched. On success the
  // whole copy goes back, including the name length that SOCK_RecvFrom hands on.
  SockMsgHdr received = message;
  received.flags = flags;
  const int32_t result =
      with_socket(fd, [&](SOCKET_S& socket) { return RecvIt(socket, received); });
  if (result >= 0) message = received;
  return result;
}

int32_t SOCK_Send(int32_t fd, const void* buffer, int32_t length, uint16_t flags) {
  return SOCK_SendTo(fd, buffer, length, flags, nullptr, 0);
}

int32_t SOCK_SendTo(int32_t fd, const void* buffer, int32_t length, uint16_t flags,
                    const void* address, uint16_t address_length) {
  const SockIovec iov = element(buffer, length);
  // The cast drops const because one record type serves both directions.
  return SOCK_SendMsg(fd, {const_cast<void*>(address), name_length(address_length), &iov, 1},
                      flags);
}

int32_t SOCK_SendMsg(int32_t fd, const SockMsgHdr& message, uint16_t flags) {
  if (message.iov_count >= kMaxElements) return kEMsgSize;
  return with_socket(fd, [&](SOCKET_S& socket) { return SendIt(socket, message, flags); });
}

int32_t SOCK_Read(int32_t fd, void* buffer, int32_t length) {
  const SockIovec iov = element(buffer, length);
  return SOCK_Readv(fd, &iov, 1);
}

// The trace text depends on the count alone, so a SOCK_Readv of one element is traced as "Read()"
// just as SOCK_Read is.
int32_t SOCK_Readv(int32_t fd, const SockIovec* iov, int32_t count) {
  return move_through_entry(fd, iov, count, Direction::kRead,
                            count == 1 ? "Read() error!" : "Readv() error!");
}

int32_t SOCK_Write(int32_t fd, const void* buffer, int32_t length) {
  const SockIovec iov = element(buffer, length);
  return SOCK_Writev(fd, &iov, 1);
}

int32_t SOCK_Writev(int32_t fd, const SockIovec* iov, int32_t count) {
  return move_through_entry(fd, iov, count, Direction::kWrite,
                            count == 1 ? "write() error!" : "writev() error!");
}

}  // namespace yrn
