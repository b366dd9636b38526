// Room on a full listen queue for every caller. Runs in the task that runs TCP input, inside the
// global section.
//
// A crowd of one address that calls again at once takes each place the moment it frees, while a
// caller elsewhere whose SYN found the queue full comes back only a second or more later. So that
// caller takes the place of a connection of the address holding the most, as long as that leaves
// the crowd at least as many as the caller. One address alone may still fill the whole queue.
//
// A handshake that never ends would keep its place for the whole connection-establishment limit,
// so a few SYNs from addresses that never answer would hold the queue. Failing the rule above, a
// handshake chosen at random gives up its place: one that will end does so within a round trip,
// and a trickle of SYNs then holds nothing. It is chosen only among the caller's own address and
// those that would still hold at least as many places as the caller, so that no crowd takes the
// places of another address this way either, and only among handshakes that have had a round
// trip's time to end: a crowd that calls again at once would otherwise take the place of every
// caller whose answer is on its way, and not just of those that never answer.

#include <algorithm>
#include <vector>

#include "net/ip/random.h"
#include "net/socket/pcb.h"
#include "net/socket/socket.h"
#include "os/kernel/time.h"

namespace yrn {
namespace {

// The longest round trip that a handshake took lately: it counts for half as much with each minute
// that passes after it.
constexpr uint64_t kRoundTripHalfLifeMs = 60'000;
struct RoundTrips {
  uint64_t longest_ms = 0;
  uint64_t measured_at_ms = 0;

  uint64_t recent(uint64_t now) const {
    const uint64_t halvings = (now - measured_at_ms) / kRoundTripHalfLifeMs;
    return halvings >= 64 ? 0 : longest_ms >> halvings;
  }
};
RoundTrips g_round_trips;

uint32_t foreign_address(const SOCKET_S& socket) {
  return socket.so_pPcb ? socket.so_pPcb->inp_ulFAddr : 0;
}

template <typename Visit>
void for_each_queued(const SOCKET_S& listener, Visit visit) {
  for (SOCKET_S* queued = listener.so_pstQ0; queued; queued = queued->so_pstQ0) visit(*queued);
  for (SOCKET_S* queued = listener.so_pstQ; queued; queued = queued->so_pstQ) visit(*queued);
}

uint32_t places_of(const SOCKET_S& listener, uint32_t address) {
  uint32_t places = 0;
  for_each_queued(listener, [&](const SOCKET_S& queued) {
    if (foreign_address(queued) == address) ++places;
  });
  return places;
}

// A connection that its owner has not been told of: nobody loses what they were promised. The
// oldest handshake first, which is likeliest never to end; then the oldest completed one.
SOCKET_S* untold_connection_of(const SOCKET_S& listener, uint32_t address) {
  SOCKET_S* found = nullptr;
  for_each_queued(listener, [&](SOCKET_S& queued) {
    if (!found && foreign_address(queued) == address && !queued.has_registered_descriptor()) {
      found = &queued;
    }
  });
  return found;
}

// A handshake that the caller may take the place of, chosen at random; null when there is none.
SOCKET_S* handshake_to_give_way(const SOCKET_S& listener, uint32_t address) {
  const uint32_t caller_places = places_of(listener, address) + 1;
  const uint64_t now = VOS_Tm_MsecSinceStart();
  const uint32_t wait = handshake_wait_ms();
  std::vector<SOCKET_S*> candidates;
  for (SOCKET_S* queued = listener.so_pstQ0; queued; queued = queued->so_pstQ0) {
    const uint32_t from = foreign_address(*queued);
    if (now - queued->handshake_began_ms < wait) continue;
    if (from == address || places_of(listener, from) >= caller_places) {
      candidates.push_back(queued);
    }
  }
  if (candidates.empty()) return nullptr;
  return candidates[IP_GetRandom() % candidates.size()];
}

// The connection of the address holding the most places that the caller may take the place of;
// null when that address holds fewer than two more than the caller.
SOCKET_S* crowded_connection(const SOCKET_S& listener, uint32_t address) {
  uint32_t most = 0;
  uint32_t crowded = 0;
  for_each_queued(listener, [&](const SOCKET_S& queued) {
    const uint32_t places = places_of(listener, foreign_address(queued));
    if (places > most) {
      most = places;
      crowded = foreign_address(queued);
    }
  });
  if (places_of(listener, address) + 1 >= most) return nullptr;
  return untold_connection_of(listener, crowded);
}

}  // namespace

uint32_t handshake_wait_ms() {
  const uint64_t twice = 2 * g_round_trips.recent(VOS_Tm_MsecSinceStart());
  return static_cast<uint32_t>(
      std::clamp<uint64_t>(twice, kHandshakeRoundTripMs, kLongestHandshakeWaitMs));
}

void note_handshake_round_trip(uint64_t round_trip_ms) {
  const uint64_t now = VOS_Tm_MsecSinceStart();
  if (round_trip_ms < g_round_trips.recent(now)) return;
  g_round_trips = {round_trip_ms, now};
}

void make_room_for_caller(SOCKET_S& listener, uint32_t address) {
  if (!backlog_full(listener)) return;
  SOCKET_S* taken = crowded_connection(listener, address);
  if (!taken) taken = handshake_to_give_way(listener, address);
  if (taken) SO_Abort(*taken);
}

}  // namespace yrn
