#include "http/engine/alarm.h"

#include <array>

namespace yrn {

void Alarm::hang_up() {
  hung_up_ = true;
  ring();
}

ReadySignal Alarm::signal() {
  return {[](void* alarm) { static_cast<Alarm*>(alarm)->ring(); }, this, shared_from_this()};
}

bool Alarm::sleep(Deadline deadline, host::Readiness also) const {
  std::optional<std::chrono::microseconds> timeout;
  if (deadline != kNoDeadline) {
    timeout = std::chrono::ceil<std::chrono::microseconds>(deadline - MonotonicClock::now());
    if (timeout->count() <= 0) return false;
  }
  // A descriptor whose peer has gone counts as ready, whatever is asked of it.
  if (!also.readable && !also.writable) also.descriptor = -1;

  std::array entries{host::Readiness{wake_.get(), true}, also};
  const int ready = host::wait_until_ready(entries, timeout);
  if (entries[0].readable) host::drain_wake_descriptor(wake_.get());
  return ready != 0;
}

}  // namespace yrn
