// One socket call on its way from the caller's thread to the VSOCK task and back.
//
// The event lives on the caller's stack, and the caller sleeps from the moment it has queued the
// event until it is notified. The task must therefore have forgotten an event before it notifies.

#pragma once

#include <yrn/socket.h>

#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/monotonic_clock.h"
#include "host/parker.h"

namespace yrn {

struct VsockSocket;

// The arguments of each are those of its call, in their order.
enum class VsockEventType : uint32_t {
  kSocket = 1,
  kSetsockopt,
  kGetsockopt,
  kIoctl,
  kBind,
  kListen,
  kAccept,
  kConnect,
  kClose,
  kShutdown,
  kRecv,
  kRecvfrom,
  kSend,
  kSendto,
  kSelect,
  kGetsockname,
  kGetpeername,
  kSetusetls,  // socket, local port in host order
  kWatch,
};

class VsockEvent {
 public:
  template <typename... Args>
  explicit VsockEvent(VsockEventType request, Args... arguments)
      : type(request), words_{to_word(arguments)...} {}

  // The first arguments, as the types that they were given in.
  template <typename... Args>
  std::tuple<Args...> arguments() const {
    return unpack<Args...>(std::index_sequence_for<Args...>{});
  }

  int32_t socket() const { return from_word<int32_t>(words_[0]); }

  // The caller's half: gives the result once there is one.
  friend int32_t VSOCK_EvtWait(VsockEvent& event) {
    event.completed_.wait();
    return event.result_;
  }

  // The task's half, and its last use of the event.
  friend void VSOCK_EvtNotify(VsockEvent& event, int32_t result) {
    event.result_ = result;
    event.completed_.open();
  }

  const VsockEventType type;

  // Only while the event is blocked.
  Deadline deadline = kNoDeadline;
  std::vector<VsockSocket*> blocked_on;

 private:
  template <typename T>
  static uintptr_t to_word(T value) {
    if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<uintptr_t>(value);
    } else {
      return static_cast<uintptr_t>(value);
    }
  }

  template <typename T>
  static T from_word(uintptr_t word) {
    if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<T>(word);
    } else {
      return static_cast<T>(word);
    }
  }

  template <typename... Args, size_t... Index>
  std::tuple<Args...> unpack(std::index_sequence<Index...> /*positions*/) const {
    return {from_word<Args>(std::get<Index>(words_))...};
  }

  std::array<uintptr_t, 6> words_;
  int32_t result_ = YRN_EPERM;
  Latch completed_;
};

}  // namespace yrn
