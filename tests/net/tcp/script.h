// One TCP connection whose far end the test plays, segment by segment. For use inside a task.

#pragma once

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "net/tcp/connection.h"
#include "net/tcp/stack_stream.h"
#include "support/crafted.h"

namespace yrn::test {

// Sequence numbers are relative: each side's SYN is 0. Both lie just below the wrap.
class Script {
 public:
  static constexpr uint16_t kFarPort = 80;
  static constexpr uint16_t kNearPort = 2000;

  // With a socket that is bound and does not block.
  explicit Script(ScriptedPeer& peer) : peer_(peer) { reopen(); }
  ~Script() { abort(); }

  // Resets the connection and takes a new socket.
  void reopen();

  // Connects, and plays the whole handshake.
  void establish(uint16_t window = 65535);

  Bytes packet(TcpFields fields) const;
  void play(TcpFields fields) { peer_.inject(packet(std::move(fields))); }

  // What the stack has sent since the last call.
  std::vector<TcpFields> segments();
  // The same as "AP 1:101 ack 1": flags, the numbers of the data, the acknowledgement.
  std::vector<std::string> sent();

  // The ticks, counted from 1, at which the stack sends something during the next `count`.
  std::vector<int> sending_ticks(int count);

  TCPCB& tcb() const;
  int32_t error() const { return get_option(fd, kSolSocket, kSoError); }

  int32_t fd = 0;

 private:
  static constexpr uint32_t kNearIss = UINT32_MAX - 1000;
  static constexpr uint32_t kFarIss = UINT32_MAX - 4;

  void abort() const;

  ScriptedPeer& peer_;
};

// Runs `body` in a task of a fresh stack, and expects no leak.
void run_script(const std::function<void(Script& script, ScriptedPeer& peer)>& body);

}  // namespace yrn::test
