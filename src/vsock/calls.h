// The tunnel socket calls that the library keeps to itself; <yrn/socket.h> has the others, and the
// results that all have in common. Any thread but the VSOCK task may make them.

#pragma once

#include <yrn/socket.h>

#include <cstdint>
#include <memory>

#include "net/socket/calls.h"

namespace yrn {

int32_t yrn_listen(int32_t fd, int32_t backlog);

// Blocks without limit unless the listener is non-blocking. The new socket is blocking.
int32_t yrn_accept(int32_t fd, void* address, int32_t* length);

// Tells the gateway that the socket's local port carries TLS, until the socket is closed: 0, 1 when
// the port was not registered, or an error number.
int32_t yrn_setusetls(int32_t fd);

// Runs in the VSOCK task, so it must neither block nor make a tunnel socket call.
struct ReadySignal {
  void (*raise)(void* context) = nullptr;
  void* context = nullptr;
  std::shared_ptr<void> owner;  // of the context; held for as long as the signal may be raised
};

// For a thread that sleeps on something else, such as host descriptors. Returns those of the
// conditions (kReadable, kWritable, kExceptional) that hold now, or an error number. When that is
// 0, the signal is raised once, as soon as one of them holds or the tunnel or the environment ends.
//
// A socket has one watch. The next call replaces it and yrn_close ends it: the old signal is not
// raised after either has succeeded. Once the environment is ending both fail, with the signal
// still to come: hence its owner.
int32_t watch_socket(int32_t fd, uint32_t conditions, const ReadySignal& signal);

}  // namespace yrn
