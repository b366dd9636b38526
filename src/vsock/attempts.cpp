/*
 * Makes one try at the stack for each socket call that can block, and turns the answer into a
 * result or into nothing when the call has to wait. Each handler unpacks its arguments from the
 * event, asks the stack and passes an unfinished answer through one shared rule. The same event
 * may be tried many times, so the handlers take it as const and keep what must be remembered in
 * the socket. A table ties each event type to its handler, the condition that wakes it and its
 * time-out. Select stands apart, as it covers many descriptors instead of one socket.
 */
#include "vsock/attempts.h"

#include <algorithm>

#include "log/log.h"
#include "vsock/global_info.h"

namespace yrn {
namespace {

// What the stack's answer means for the call.
Outcome outcome(const VsockSocket& socket, int32_t answer, uint16_t flags = 0) {
  // One receive that finds no data shows the rule: on a blocking socket it gives nothing and is
  // parked, but with kMsgDontWait, or on a non-blocking socket, the unfinished answer itself is
  // the result.
  const bool may_wait = !socket.non_blocking && (flags & kMsgDontWait) == 0;
  if (may_wait && is_unfinished(answer)) return std::nullopt;
  return answer;
}

Outcome outcome_of_receive(const VsockSocket& socket, int32_t answer, uint16_t flags) {
  // Only received bytes count as traffic; a 0 or an error does not.
  if (answer > 0) note_traffic();
  return outcome(socket, answer, flags);
}

Outcome VSOCK_EvtHandle_Accept(VsockSocket& listener, const VsockEvent& event) {
  const auto [fd, address, length] = event.arguments<int32_t, void*, int32_t*>();
  const int32_t accepted = SOCK_Accept(fd, address, length);
  if (accepted < 0) {
    const Outcome failure = outcome(listener, accepted);
    if (failure) VSOCK_DEBUG("Accept finished due to would non-blocked!");
    return failure;
  }
  // The new descriptor gets this before it is adopted, because later attempts on it must not sleep
  // in the stack.
  make_non_blocking(accepted);
  return adopt_descriptor(VSOCK_GlobalInfo().sockets, accepted,
                          "Socket has existed result in insert to the Socket-table Failed!");
}

// Asked again, the stack tells of success as "already connected".
Outcome VSOCK_EvtHandle_Connect(VsockSocket& socket, const VsockEvent& event) {
  const auto [fd, address, length] = event.arguments<int32_t, const void*, int32_t>();
  const int32_t answer = SOCK_Connect(fd, address, length);
  if (answer != kEIsConn) return outcome(socket, answer);
  // The exchange turns the first "already connected" into 0, the success that the application has
  // not yet heard of. From the second on it gets kEIsConn. A blocking socket skips this and gets 0
  // below.
  if (socket.non_blocking) return std::exchange(socket.connect_reported, true) ? kEIsConn : 0;
  VSOCK_DEBUG("Blocked-Socket connection is connected. ");
  return 0;
}

Outcome VSOCK_EvtHandle_Recv(VsockSocket& socket, const VsockEvent& event) {
  const auto [fd, buffer, length, flags] = event.arguments<int32_t, void*, int32_t, uint16_t>();
  return outcome_of_receive(socket, SOCK_Recv(fd, buffer, length, flags), flags);
}

Outcome VSOCK_EvtHandle_Recvfrom(VsockSocket& socket, const VsockEvent& event) {
  const auto [fd, buffer, length, flags, address, address_length] =
      event.arguments<int32_t, void*, int32_t, uint16_t, void*, int32_t*>();
  // Without a length nothing would bound what is written to the address, so the stack is not
  // asked.
  if (address && !address_length) return kEInval;
  const int32_t answer = SOCK_RecvFrom(fd, buffer, length, flags, address, address_length);
  return outcome_of_receive(socket, answer, flags);
}

Outcome VSOCK_EvtHandle_Send(VsockSocket& socket, const VsockEvent& event) {
  const auto [fd, buffer, length, flags] =
      event.arguments<int32_t, const void*, int32_t, uint16_t>();
  return outcome(socket, SOCK_Send(fd, buffer, length, flags), flags);
}

Outcome VSOCK_EvtHandle_Sendto(VsockSocket& socket, const VsockEvent& event) {
  const auto [fd, buffer, length, flags, address, address_length] =
      event.arguments<int32_t, const void*, int32_t, uint16_t, const void*, int32_t>();
  if (address && address_length < 0) return kEInval;
  // The stack takes a 16-bit length. Without the cap, 65552 would wrap to 16 and pass for a short
  // address; with it, the stack sees 65535.
  const auto address_bytes = static_cast<uint16_t>(std::min<int32_t>(address_length, UINT16_MAX));
  return outcome(socket, SOCK_SendTo(fd, buffer, length, flags, address, address_bytes), flags);
}

using enum VsockEventType;

// Accept has no time-out member, so once parked it has no deadline. Connect waits for writable,
// the condition that tells of a finished connection, while accept waits for readable.
constexpr BlockingCall kBlockingCalls[] = {
    {kAccept, "Accept", kReadable, kEShutdown, nullptr, VSOCK_EvtHandle_Accept,
     "Accept has added to blocked-event-manager successful"},
    {kConnect, "Connect", kWritable, kEShutdown, &VsockSocket::connect_timeout,
     VSOCK_EvtHandle_Connect, "Connect has added to blocked-event-manager successful."},
    {kRecv, "Recv", kReadable, kEPerm, &VsockSocket::receive_timeout, VSOCK_EvtHandle_Recv,
     "Recv has added to blocked-event-manager successful."},
    {kRecvfrom, "Recvfrom", kReadable, kEShutdown, &VsockSocket::receive_timeout,
     VSOCK_EvtHandle_Recvfrom, "Recvfrom has added to blocked-event-manager successful."},
    {kSend, "Send", kWritable, kEPerm, &VsockSocket::send_timeout, VSOCK_EvtHandle_Send,
     "Send has added to blocked-event-manager successful."},
    {kSendto, "Sendto", kWritable, kEShutdown, &VsockSocket::send_timeout, VSOCK_EvtHandle_Sendto,
     "Sendto has added to blocked-event-manager successful."},
};

}  // namespace

const BlockingCall& blocking_call(VsockEventType type) {
  // The result of the search is used unchecked, so the type must have a row. A select has none and
  // goes to VSOCK_EvtHandle_Select instead.
  return *std::ranges::find(kBlockingCalls, type, &BlockingCall::type);
}

SelectArguments::SelectArguments(const VsockEvent& event) {
  std::tie(width, sets[0], sets[1], sets[2], timeout) =
      event.arguments<int32_t, VsockFdSet*, VsockFdSet*, VsockFdSet*, const YRN_TimeVal*>();
}

SockFdSet members_of(const VsockFdSet* set) {
  // The words are copied as they stand, so both sets must have the same size.
  static_assert(sizeof(SockFdSet) == sizeof(VsockFdSet::bits));
  SockFdSet members;
  if (set) std::ranges::copy(set->bits, members.words.begin());
  return members;
}

Outcome VSOCK_EvtHandle_Select(const VsockEvent& event, bool last) {
  constexpr SockTime kOnlyLook{0, 0};
  const SelectArguments select(event);
  // The stack overwrites the sets it is given. It works on copies, so that a select that goes on
  // waiting still has its original question for the next attempt.
  std::array<SockFdSet, kSelectConditions.size()> ready;
  std::ranges::transform(select.sets, ready.begin(), members_of);

  const int32_t answer = SOCK_Select(select.width, &ready[0], &ready[1], &ready[2], &kOnlyLook);
  // A negative answer is a result too and ends the select at once. Only a 0 before the last
  // attempt means more waiting.
  if (answer == 0 && !last) return std::nullopt;
  for (size_t i = 0; i < ready.size(); ++i) {
    if (select.sets[i]) std::ranges::copy(ready[i].words, select.sets[i]->bits);
  }
  return answer;
}

}  // namespace yrn
