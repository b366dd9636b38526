/*
 * Parks the calls that have to wait and completes them when a descriptor is ready, a deadline
 * passes or their socket is given up. A parked event stands in the pending list of each socket it
 * waits on and once in a set ordered by deadline, and it leaves them all before its caller is
 * notified. Serving a socket asks the stack which awaited conditions hold, lets one waiter go on
 * and asks again. When a condition holds but nobody can use it, the socket is marked as stalled
 * and tried again shortly.
 */
#include "vsock/blocking.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "log/log.h"
#include "vsock/global_info.h"

namespace yrn {
namespace {

constexpr std::chrono::milliseconds kStallRetry{1};

VsockBlkEvtMgr& manager() { return VSOCK_GlobalInfo().blocking; }

bool is_select(const VsockEvent& event) { return event.type == VsockEventType::kSelect; }

// A select goes in front: it only looks, and a parked call may take what there is to see.
void VSOCK_SocketPendEvt_Insert(VsockSocket& socket, VsockEvent& event, uint32_t conditions) {
  // This comes before the pending entry because removal goes by blocked_on. If the insertion below
  // throws, the cleanup still finds every socket that may hold a pointer to the event.
  event.blocked_on.push_back(&socket);
  socket.pending.insert(is_select(event) ? socket.pending.begin() : socket.pending.end(),
                        {&event, conditions});
}

void VSOCK_SocketPendEvt_Remove(VsockEvent& event) {
  for (VsockSocket* socket : event.blocked_on) {
    // A select may have up to three entries on one socket, one for each set, so all that match are
    // erased.
    std::erase_if(socket->pending,
                  [&](const PendingEvent& entry) { return entry.event == &event; });
  }
  // The deadline is part of the key and must not change while the event is listed. The pointer
  // tells events with equal deadlines apart.
  manager().blocked.erase({event.deadline, &event});
}

void complete(VsockEvent& event, int32_t result) {
  VSOCK_SocketPendEvt_Remove(event);
  VSOCK_EvtNotify(event, result);
}

void end_select(VsockEvent& event) {
  // The last attempt always has a result, so the 0 is never used.
  complete(event, VSOCK_EvtHandle_Select(event, true).value_or(0));
}

void mark_stalled(const VsockSocket& socket) {
  std::optional<SockFdSet>& stalled = manager().stalled;
  (stalled ? *stalled : stalled.emplace()).add(socket.fd);
}

void raise_signal(VsockSocket& socket) {
  // Clearing this first ends the watch, so one start raises at most one signal.
  socket.watched = 0;
  socket.signal.raise(socket.signal.context);
}

// With a receive and a send parked this gives kReadable | kWritable. It gives 0 when nobody waits,
// which ends the loop in serve.
uint32_t awaited_conditions(const VsockSocket& socket) {
  uint32_t conditions = socket.watched;
  for (const PendingEvent& entry : socket.pending) conditions |= entry.conditions;
  return conditions;
}

Outcome attempt_again(VsockSocket& socket, const VsockEvent& event) {
  if (is_select(event)) return VSOCK_EvtHandle_Select(event, false);
  return blocking_call(event.type).attempt(socket, event);
}

// False when none of those who wait for these conditions can go on.
bool release_one_waiter(VsockSocket& socket, uint32_t holding) {
  if ((socket.watched & holding) != 0) {
    raise_signal(socket);
    return true;
  }
  for (const PendingEvent& entry : socket.pending) {
    if ((entry.conditions & holding) == 0) continue;
    if (const Outcome result = attempt_again(socket, *entry.event)) {
      complete(*entry.event, *result);
      // Completing has erased entries from the list being walked, so the loop must not go on.
      return true;
    }
  }
  return false;
}

// Releases whoever can go on, and leaves the stack watching for the others.
void serve(VsockSocket& socket) {
  // Say two receives are parked and data for one arrives. The first takes it and completes, the
  // stack is asked again and answers 0, and the second stays parked.
  while (const uint32_t awaited = awaited_conditions(socket)) {
    const int32_t holding = SOCK_Watch(socket.fd, awaited);
    if (holding == 0) return;
    if (!release_one_waiter(socket, static_cast<uint32_t>(holding))) return mark_stalled(socket);
  }
}

void serve_all(const SockFdSet& descriptors) {
  for (int32_t fd = 0; (fd = descriptors.next_after(fd)) != 0;) {
    // A descriptor may have lost its socket since it was marked or reported, so it is looked up
    // afresh.
    if (VsockSocket* socket = VSOCK_GlobalInfo().sockets.find(fd)) serve(*socket);
  }
}

void VSOCK_SocketPendEvt_TimeCheck() {
  const auto& blocked = manager().blocked;
  // Each completion removes the front entry, so the front is read anew every time. The first entry
  // that is not yet due ends the loop.
  while (!blocked.empty() && blocked.begin()->first <= VSOCK_GlobalInfo().now) {
    VsockEvent& event = *blocked.begin()->second;
    if (is_select(event)) {
      end_select(event);
    } else {
      complete(event, kETimedOut);
    }
  }
}

// Runs `list`, which puts the event on its sockets. False, and it is listed nowhere, without
// memory.
template <typename List>
bool try_to_block(VsockEvent& event, List list) {
  try {
    manager().blocked.insert({event.deadline, &event});
    list();
    return true;
  } catch (const std::bad_alloc&) {
    // This also undoes half a listing, such as a select that had reached two of its sockets.
    // Erasing what was not inserted does nothing.
    VSOCK_SocketPendEvt_Remove(event);
    VSOCK_WARN("Event insert to pending queue failed!");
    return false;
  }
}

// The first of the socket's blocked calls that `wanted` accepts, or null.
template <typename Predicate>
VsockEvent* first_pending(const VsockSocket& socket, Predicate wanted) {
  const auto found = std::ranges::find_if(socket.pending, wanted);
  return found != socket.pending.end() ? found->event : nullptr;
}

}  // namespace

Deadline deadline_after(const YRN_TimeVal* timeout) {
  // A limit of 2 seconds and 500000 microseconds ends 2.5 seconds after the pass's `now`.
  if (!timeout || timeout->tv_sec == YRN_NO_LIMIT) return kNoDeadline;
  return VSOCK_GlobalInfo().now + std::chrono::seconds(timeout->tv_sec) +
         std::chrono::microseconds(timeout->tv_usec);
}

void VSOCK_PendEvtManager_Handle(VsockSocket& socket, VsockEvent& event) {
  const BlockingCall& call = blocking_call(event.type);
  // Set before the event is listed, since the set is ordered by it.
  event.deadline = deadline_after(call.timeout ? &(socket.*call.timeout) : nullptr);
  if (!try_to_block(event, [&] { VSOCK_SocketPendEvt_Insert(socket, event, call.direction); })) {
    return VSOCK_EvtNotify(event, kEWouldBlock);
  }
  VSOCK_DEBUG("%s", call.parked_text);
  // The socket may have become ready since the attempt, and this also has the stack watch for the
  // call. The event may be complete afterwards and must not be touched.
  serve(socket);
}

void block_select(VsockEvent& event) {
  const SelectArguments select(event);
  SockFdSet members;
  const bool blocked = try_to_block(event, [&] {
    for (size_t i = 0; i < select.sets.size(); ++i) {
      const SockFdSet set = members_of(select.sets[i]);
      // Descriptors start at 1 and the width is included: a width of 3 covers 1, 2 and 3.
      for (int32_t fd = 0; (fd = set.next_after(fd)) != 0 && fd <= select.width;) {
        VsockSocket* socket = VSOCK_GlobalInfo().sockets.find(fd);
        // A select left without any socket is still listed by its deadline and ends there.
        if (!socket) continue;
        VSOCK_SocketPendEvt_Insert(*socket, event, kSelectConditions[i]);
        members.add(fd);
      }
    }
  });
  if (!blocked) return VSOCK_EvtNotify(event, kENoMem);
  // Serving waits until the whole select is listed. It may complete the event, and an entry added
  // after that would point to a call that is over.
  serve_all(members);
}

int32_t start_watch(VsockSocket& socket, uint32_t conditions, const ReadySignal& signal) {
  const int32_t holding = SOCK_Watch(socket.fd, conditions);
  // If a condition holds already, the caller learns it from the result and no watch is left to
  // raise a signal.
  socket.watched = holding == 0 ? conditions : 0;
  socket.signal = signal;
  return holding;
}

void VSOCK_BlkEvt_Polling(bool reported) {
  // The set is emptied before serving, because serving may mark sockets as stalled again, and
  // those marks have to last until the next pass.
  if (const auto stalled = std::exchange(manager().stalled, std::nullopt)) serve_all(*stalled);
  if (reported) serve_all(SOCK_TakeReady());
  // Deadlines come last, so a call that is both ready and due gets its result and not a time-out.
  VSOCK_SocketPendEvt_TimeCheck();
}

Deadline next_blocking_deadline() {
  if (manager().stalled) return VSOCK_GlobalInfo().now + kStallRetry;
  return manager().blocked.empty() ? kNoDeadline : manager().blocked.begin()->first;
}

void release_parked_calls(VsockSocket& socket, uint32_t directions, int32_t result) {
  const auto is_affected = [&](const PendingEvent& entry) {
    return !is_select(*entry.event) && (entry.conditions & directions) != 0;
  };
  while (VsockEvent* event = first_pending(socket, is_affected)) complete(*event, result);
}

void release_selects(VsockSocket& socket) {
  const auto is_affected = [](const PendingEvent& entry) { return is_select(*entry.event); };
  while (VsockEvent* event = first_pending(socket, is_affected)) end_select(*event);
}

void release_all_waiters(int32_t parked_result, int32_t select_result) {
  // Events without a deadline are in this set too, so emptying it reaches every parked call.
  // Watches are not in it, hence the walk over the sockets below.
  while (!manager().blocked.empty()) {
    VsockEvent& event = *manager().blocked.begin()->second;
    complete(event, is_select(event) ? select_result : parked_result);
  }
  for (const PoolPtr<VsockSocket>& socket : VSOCK_GlobalInfo().sockets.slots) {
    if (socket && socket->watched != 0) raise_signal(*socket);
  }
}

}  // namespace yrn
