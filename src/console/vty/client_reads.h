// What one pass of the VTY task reads of a connection. The pass reads a receive buffer at a time
// until the socket has nothing more, the stream has ended, the connection's share of the pass is
// spent, the line has let the connection go, or the redirected line's driver is busy; so one client
// that sends without pause leaves every other one its turn. The end of the stream is told apart
// from a socket that has nothing yet: the stack drops the close messages that find the server's
// queue full, and then only the read sees that the client has gone. Runs in the VTY task, which
// owns the driver.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "console/telnet/driver.h"
#include "console/telnet/state_machine.h"

namespace yrn {

// The bytes that one pass reads of a connection, give or take one read.
inline constexpr uint32_t kVtyReadShare = 8 * kVtyRecvBufSize;

// A connection as its reads see it: its socket and the line it is bound to.
class VtyConnection : public TelnetHooks {
 public:
  // A read of the socket: the bytes read, 0 at the end of the stream, or an error number
  // (kEInProgress when an asynchronous socket has nothing).
  virtual int32_t read(MutableBytes into) = 0;
  // A read of a raw connection, for the redirected line's transmit operation.
  virtual void raw_transmit(ByteView bytes) = 0;
  // Whether the line let the connection go (Ctrl-]) during the pass.
  virtual bool released() const = 0;
  // Sends what waits for a busy redirected line: true once nothing waits.
  virtual bool send_kept() { return true; }
  // Whether bytes wait for a busy redirected line.
  virtual bool output_kept() const { return false; }
};

enum class VtyReadEnd : uint8_t {
  kDrained,     // the socket had nothing more, or failed
  kEnded,       // the client ended its stream
  kShareSpent,  // bytes may be waiting for the next pass
  kReleased,    // the line is no longer this connection's
  kLineWaits,   // bytes wait for the redirected line's driver: not read until they have gone
};

// Reads what the pass allows of the connection; `share` is what is left of the connection's share
// of the pass, and `bytes_read` counts every byte read.
VtyReadEnd vty_read_connection(VTYDRV& driver, VtyConnection& connection, uint32_t& share,
                               uint32_t& bytes_read);

}  // namespace yrn
