// The calls that can block, each as one attempt that does not. Runs in the VSOCK task.

#pragma once

#include <cstdint>
#include <optional>

#include "vsock/socket_table.h"

namespace yrn {

// The call's result, or nothing when it has to wait.
using Outcome = std::optional<int32_t>;

// An accept, a connect, a receive or a send.
struct BlockingCall {
  VsockEventType type;
  const char* name;
  uint32_t direction;
  int32_t when_shut_down;
  YRN_TimeVal VsockSocket::*timeout;  // null for no limit
  Outcome (*attempt)(VsockSocket& socket, const VsockEvent& event);
  const char* parked_text;
};

// The row of a type that is one of them.
const BlockingCall& blocking_call(VsockEventType type);

// The arguments of a select.
struct SelectArguments {
  explicit SelectArguments(const VsockEvent& event);

  int32_t width;
  std::array<VsockFdSet*, 3> sets;  // in the order of kSelectConditions
  const YRN_TimeVal* timeout;
};

inline constexpr std::array kSelectConditions{kReadable, kWritable, kExceptional};

// The members of a set that may be null.
SockFdSet members_of(const VsockFdSet* set);

// Looks at the descriptors once. The caller's sets change only when there is a result, as there
// always is on the `last` attempt.
Outcome VSOCK_EvtHandle_Select(const VsockEvent& event, bool last);

}  // namespace yrn
