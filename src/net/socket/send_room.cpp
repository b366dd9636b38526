// The room for unsent data: the count of what all streams hold, and the senders that wait for it.
// Runs in whichever task holds the global section.

#include "net/socket/send_room.h"

#include <algorithm>

#include "host/immortal.h"
#include "net/socket/socket.h"
#include "packet/low_memory.h"

namespace yrn {
namespace {

struct UnsentData {
  uint64_t bytes = 0;      // in the send buffers of all sockets
  uint32_t holders = 0;    // sockets whose send buffer holds any
  UTL_DLL_HEAD_S waiting;  // those that found the shared bound short, oldest first
};
Immortal<UnsentData> g_unsent;

// Zero before the pool is sized, when nothing is bounded.
int64_t bound() { return share_of_pool(kUnsentPoolPercent); }

int64_t least_held(const SOCKBUF_S& buffer) {
  return std::min<int64_t>(std::max(kLeanSendBytes, buffer.sb_lLoWat), buffer.sb_ulHiWat);
}

bool is_waiting(const UnsentShare& share) { return share.next != nullptr; }

// Those that can now go on leave the list and are woken; the others keep their place.
void wake_those_with_room() {
  UTL_DLL_HEAD_S& waiting = g_unsent->waiting;
  if (waiting.count == 0 || static_cast<int64_t>(g_unsent->bytes) >= bound()) return;
  for (UTL_DLL_NODE_S* node = waiting.anchor.next; node != &waiting.anchor;) {
    auto& share = static_cast<UnsentShare&>(*node);
    node = node->next;
    SOCKET_S& socket = *share.socket;
    if (unsent_room(socket) < std::max(socket.so_stSnd.sb_lLoWat, 1)) continue;
    UTL_DllRemove(waiting, share);
    share.socket = nullptr;
    announce_room(socket);
  }
}

}  // namespace

int32_t unsent_room(const SOCKET_S& socket) {
  const SOCKBUF_S& buffer = socket.so_stSnd;
  const int32_t own = SB_Space(buffer);
  const int64_t limit = bound();
  const int64_t held = buffer.sb_ulCc;
  const int64_t left =
      limit - (static_cast<int64_t>(g_unsent->bytes) - socket.unsent.counted + held);
  if (limit == 0 || own <= left) return own;
  const uint32_t senders = g_unsent->holders + (socket.unsent.counted == 0 ? 1 : 0);
  const int64_t fair = std::min(left, limit / senders - held);
  const int64_t room = std::max({fair, least_held(buffer) - held, int64_t{0}});
  return static_cast<int32_t>(std::min<int64_t>(own, room));
}

void recount_unsent(SOCKET_S& socket) {
  UnsentShare& share = socket.unsent;
  const uint32_t now = socket.so_stSnd.sb_ulCc;
  if (now == share.counted) return;
  if (share.counted == 0) ++g_unsent->holders;
  if (now == 0) --g_unsent->holders;
  const bool fell = now < share.counted;
  g_unsent->bytes = g_unsent->bytes - share.counted + now;
  share.counted = now;
  if (fell) wake_those_with_room();
}

void wait_for_unsent_room(SOCKET_S& socket) {
  UnsentShare& share = socket.unsent;
  if (is_waiting(share) || unsent_room(socket) >= SB_Space(socket.so_stSnd)) return;
  share.socket = &socket;
  UTL_DllAppend(g_unsent->waiting, share);
}

void forget_unsent(SOCKET_S& socket) {
  UnsentShare& share = socket.unsent;
  if (is_waiting(share)) UTL_DllRemove(g_unsent->waiting, share);
  share.socket = nullptr;
  if (share.counted == 0) return;
  --g_unsent->holders;
  g_unsent->bytes -= share.counted;
  share.counted = 0;
  wake_those_with_room();
}

uint64_t unsent_bytes() { return g_unsent->bytes; }
uint32_t unsent_holders() { return g_unsent->holders; }

}  // namespace yrn
