/*
 * Lets a task wait for sockets in two ways. A select scans the descriptors, leaves the task's id
 * in the buffer of each socket that is not ready, sleeps, and scans again when woken; its records
 * are cleared on the way out. A watch stays on the socket after the call returns, and when a
 * condition comes true it puts the descriptor into the task's ready set, to be collected later.
 * Both judge a socket by the same conditions and wake the task with the same event. Time
 * arithmetic for the timeouts closes the code.
 */
#include "net/socket/select.h"

#include <algorithm>
#include <array>

#include "base/calendar.h"
#include "base/scope_exit.h"
#include "net/socket/calls.h"
#include "os/kernel/time.h"
#include "os/kernel/wait_flags.h"

namespace yrn {
namespace {

// A low-water mark of 0 must not call a socket ready on which the call would block.
bool is_readable(const SOCKET_S& socket) {
  const SOCKBUF_S& buffer = socket.so_stRcv;
  // Pending connections, an end of input and an error count as readable too, since a call would
  // return at once.
  return static_cast<int32_t>(buffer.sb_ulCc) >= std::max(buffer.sb_lLoWat, 1) ||
         socket.in_state(SS_CANTRCVMORE) || socket.so_sQLen > 0 || socket.so_sError != 0;
}

bool is_writable(const SOCKET_S& socket) {
  const SOCKBUF_S& buffer = socket.so_stSnd;
  const bool has_room =
      send_space(socket) >= std::max(buffer.sb_lLoWat, 1) || buffer.sb_ulHiWat == 0;
  // Room alone is not enough where the protocol needs a connection: such a socket becomes writable
  // when it is connected.
  const bool has_peer = socket.in_state(SS_ISCONNECTED) || !socket.protocol_has(PR_CONNREQUIRED);
  return (has_room && has_peer) || socket.in_state(SS_CANTSENDMORE) || socket.so_sError != 0;
}

uint32_t conditions_of(const SOCKET_S& socket) {
  const bool is_urgent = socket.so_ulOobMark != 0 || socket.in_state(SS_RCVATMARK);
  return (is_readable(socket) ? kReadable : 0) | (is_writable(socket) ? kWritable : 0) |
         (is_urgent ? kExceptional : 0);
}

// Readable and exceptional share the receive buffer and so one task record; SB_SEL and SB_SELOOB
// tell the two interests apart.
SOCKBUF_S& deciding_buffer(SOCKET_S& socket, uint32_t condition) {
  return socket.buffer(condition == kWritable ? Side::kSend : Side::kReceive);
}

void forget_selector(SOCKBUF_S& buffer) {
  buffer.sb_ulSelTask = 0;
  buffer.sb_ulSelFlags = 0;
  buffer.sb_usFlags &= ~(SB_SEL | SB_SELOOB);
}

// One of the three sets of a select.
struct Question {
  uint32_t condition;
  SockFdSet* callers_set;
  SockFdSet asked{};
  SockFdSet ready{};
};

struct Selection {
  int32_t width;
  std::array<Question, 3> questions;

  size_t words() const { return SockFdSet::word_of(width) + 1; }

  // The next descriptor to look at, or 0.
  int32_t next(const Question& question, int32_t fd) const {
    // The search starts after 0 and 0 also marks its end, so descriptors count from 1. The width
    // itself is included; bits above it that came along in the last word are passed over.
    const int32_t found = question.asked.next_after(fd);
    return found <= width ? found : 0;
  }
};

// 1 when a descriptor is ready, 0 when the caller is recorded on at least one, else an error.
int32_t SOCK_SelScan(Selection& selection) {
  SOCK_TCB_S* table = SOCK_FindTaskTable(socket_caller());
  bool any_ready = false;
  bool any_recorded = false;
  for (Question& question : selection.questions) {
    for (int32_t fd = 0; (fd = selection.next(question, fd)) != 0;) {
      // A descriptor not in use fails the scan, unless an earlier one was found ready.
      if (!table || !table->in_use(fd)) return any_ready ? 1 : kEBadF;
      DescriptorEntry& entry = table->entry(fd);
      const int32_t answer = entry.pstOps->select(entry, question.condition);
      if (answer == kSelectReady) question.ready.add(fd);
      any_ready |= answer == kSelectReady;
      any_recorded |= answer == kSelectRecorded;
    }
  }
  if (any_ready) return 1;
  // With nothing recorded no socket would wake the task, so it must not sleep. This is also the
  // answer when all three sets are empty.
  return any_recorded ? 0 : kEBlocking;
}

void SOCK_SelClear(const Selection& selection) {
  const uint32_t task = socket_caller();
  for (const Question& question : selection.questions) {
    for (int32_t fd = 0; (fd = selection.next(question, fd)) != 0;) {
      SOCKET_S* socket = nullptr;
      // A descriptor may have been closed during the wait and is then passed over.
      if (GetSock(task, fd, socket) != 0) continue;
      SOCKBUF_S& buffer = deciding_buffer(*socket, question.condition);
      // The record may belong to another task that selected first, and that one must stay.
      if (buffer.sb_ulSelTask == task) forget_selector(buffer);
    }
  }
}

uint32_t milliseconds_in(SockTime time) {
  // Computed in 64 bits and capped: 5,000,000 seconds are 5,000,000,000 ms, more than 32 bits
  // hold.
  const int64_t milliseconds = int64_t{time.seconds} * kMillisecondsPerSecond + time.milliseconds;
  return static_cast<uint32_t>(std::min<int64_t>(milliseconds, UINT32_MAX));
}

// The section is held from each scan to its wait, so no wake-up can fall between them.
int32_t scan_until_ready(Selection& selection, const SockTime* timeout) {
  const ScopeExit clear_records([&] { SOCK_SelClear(selection); });
  // Taken once, so that wake-ups which find nothing ready do not lengthen the timeout.
  const SockTime start = SOCK_GetTimeNow();
  for (;;) {
    if (const int32_t result = SOCK_SelScan(selection)) return result;
    uint32_t wait = kVosForever;
    if (timeout) {
      const std::optional<SockTime> left = SOCK_TimeLeft(SOCK_GetTimeNow(), start, *timeout);
      // Comes after a scan, so a timeout of zero still looks at each descriptor once and works as
      // a poll.
      if (!left) return 0;
      wait = milliseconds_in(*left);
    }
    if (SOCK_WaitEvent(kSockEventSelect, wait) != 0) return 0;
  }
}

}  // namespace

int32_t select_socket(DescriptorEntry& entry, uint32_t condition) {
  if ((conditions_of(*entry.pstSocket) & condition) != 0) return kSelectReady;
  if (condition == kWritable) wait_for_unsent_room(*entry.pstSocket);
  SOCKBUF_S& buffer = deciding_buffer(*entry.pstSocket, condition);
  SOCK_SelRecord(buffer);
  // Another task holds the buffer's one record, so this one would not be woken through it.
  if ((buffer.sb_ulSelFlags & kSelectCollision) != 0) return kEBlocking;
  buffer.sb_usFlags |= condition == kExceptional ? SB_SELOOB : SB_SEL;
  return kSelectRecorded;
}

void SOCK_SelRecord(SOCKBUF_S& buffer) {
  const uint32_t task = socket_caller();
  if (buffer.sb_ulSelTask == 0) buffer.sb_ulSelTask = task;
  if (buffer.sb_ulSelTask != task) buffer.sb_ulSelFlags |= kSelectCollision;
}

void SOCK_SelWakeUp(SOCKBUF_S& buffer, uint16_t interest) {
  if ((buffer.sb_usFlags & interest) == 0) return;
  SOCK_WakeTask(buffer.sb_ulSelTask, kSockEventSelect);
  // Drops both interests, also the one that did not fire; the woken task records itself again in
  // its next scan.
  forget_selector(buffer);
}

int32_t SOCK_Select(int32_t width, SockFdSet* read, SockFdSet* write, SockFdSet* except,
                    const SockTime* timeout) {
  const GlobalSection section;
  const SOCK_TCB_S* table = SOCK_FindTaskTable(socket_caller());
  if (!table) return kECantTcb;
  if (width < 1 || width > kMaxDescriptors) return kEInval;
  if (timeout && SOCK_CheckTimeout(*timeout) != 0) return kEInval;

  Selection selection{std::min(width, table->size()),
                      {{{kReadable, read}, {kWritable, write}, {kExceptional, except}}}};
  for (Question& question : selection.questions) {
    if (!question.callers_set) continue;
    std::copy_n(question.callers_set->words.begin(), selection.words(),
                question.asked.words.begin());
  }
  const int32_t result = scan_until_ready(selection, timeout);
  // The sets are written back after a timeout or a failed scan too, which leaves them without
  // descriptors that were not found ready.
  for (const Question& question : selection.questions) {
    if (!question.callers_set) continue;
    // Up to the caller's own width: a descriptor beyond the table is not ready either.
    std::copy_n(question.ready.words.begin(), SockFdSet::word_of(width) + 1,
                question.callers_set->words.begin());
  }
  return result;
}

int32_t SOCK_Watch(int32_t fd, uint32_t conditions) {
  return with_socket(fd, [&](SOCKET_S& socket) {
    SocketWatch& watch = socket.so_stWatch;
    SOCK_TCB_S* table = SOCK_FindTaskTable(socket_caller());
    // A socket has one watch. Another task or descriptor replaces it along with its conditions,
    // while the same one adds to them.
    if (watch.table != table || watch.fd != fd) watch = {table, fd};
    const uint32_t holding = conditions_of(socket) & conditions;
    // Conditions that hold already are returned and not armed. Asked for readable and writable on
    // a socket that is just writable, the call returns kWritable and watches for kReadable.
    watch.conditions |= conditions & ~holding;
    if ((watch.conditions & kWritable) != 0) wait_for_unsent_room(socket);
    return static_cast<int32_t>(holding);
  });
}

void check_watch(SOCKET_S& socket) {
  SocketWatch& watch = socket.so_stWatch;
  if (watch.conditions == 0 || (watch.conditions & conditions_of(socket)) == 0) return;
  // The descriptor goes into the set before the wake-up, so the task finds it there. A task that
  // sleeps in a select wakes as well, scans, and sleeps on if nothing is ready.
  watch.table->ready.add(watch.fd);
  SOCK_WakeTask(watch.table->ulTaskId, kSockEventSelect);
  // A watch fires once, and conditions that did not come true go with it; the task has to ask
  // again.
  watch = {};
}

SockFdSet SOCK_TakeReady() {
  const GlobalSection section;
  SOCK_TCB_S* table = SOCK_FindTaskTable(socket_caller());
  // Taking the set empties it, so a descriptor is reported once for each time it was added.
  return table ? std::exchange(table->ready, {}) : SockFdSet{};
}

SockTime SOCK_GetTimeNow() {
  const uint64_t now = VOS_Tm_MsecSinceStart();
  return {static_cast<int32_t>(now / kMillisecondsPerSecond),
          static_cast<int32_t>(now % kMillisecondsPerSecond)};
}

int32_t SOCK_CheckTimeout(SockTime timeout) {
  const bool valid = timeout.seconds >= 0 && timeout.milliseconds >= 0 &&
                     timeout.milliseconds < kMillisecondsPerSecond;
  return valid ? 0 : kEInval;
}

SockTime SOCK_NormTime(SockTime time) {
  // Carries at most one second, enough for the difference of two normal times: 3 s and -200 ms
  // become 2 s and 800 ms.
  const int32_t carry = time.milliseconds < 0 ? -1 : time.milliseconds >= kMillisecondsPerSecond;
  return {time.seconds + carry, time.milliseconds - carry * kMillisecondsPerSecond};
}

std::optional<SockTime> SOCK_TimeLeft(SockTime now, SockTime start, SockTime limit) {
  // A time before the start is taken as past a wrap at midnight: from 86399 to 1 makes 2 seconds.
  if (now.seconds < start.seconds) now.seconds += static_cast<int32_t>(kSecondsPerDay);
  const SockTime elapsed =
      SOCK_NormTime({now.seconds - start.seconds, now.milliseconds - start.milliseconds});
  // From 10.900 to 12.100 is 1.200 elapsed, and a limit of 5.000 leaves 3.800. An overrun of 1 ms
  // normalizes to -1 s and 999 ms, so the sign of the seconds is enough to detect it.
  const SockTime left =
      SOCK_NormTime({limit.seconds - elapsed.seconds, limit.milliseconds - elapsed.milliseconds});
  if (left.seconds < 0 || (left.seconds == 0 && left.milliseconds == 0)) return std::nullopt;
  return left;
}

}  // namespace yrn
