// Room on a full listen queue for a caller whose address holds fewer places than another. Runs in
// the task that runs TCP input, inside the global section.
//
// A crowd of one address that calls again at once takes each place the moment it frees, while a
// caller elsewhere whose SYN found the queue full comes back only a second or more later. So that
// caller takes the place of a connection of the address holding the most, as long as that leaves
// the crowd at least as many as the caller. One address alone may still fill the whole queue.

#include "net/socket/pcb.h"
#include "net/socket/socket.h"

namespace yrn {
namespace {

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

}  // namespace

void make_room_for_caller(SOCKET_S& listener, uint32_t address) {
  if (!backlog_full(listener)) return;
  uint32_t most = 0;
  uint32_t crowded = 0;
  for_each_queued(listener, [&](const SOCKET_S& queued) {
    const uint32_t places = places_of(listener, foreign_address(queued));
    if (places > most) {
      most = places;
      crowded = foreign_address(queued);
    }
  });
  if (places_of(listener, address) + 1 >= most) return;
  if (SOCKET_S* taken = untold_connection_of(listener, crowded)) SO_Abort(*taken);
}

}  // namespace yrn
