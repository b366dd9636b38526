// Carries bytes both ways between libcurl's local stream and a tunnel socket. Each direction has
// one buffer, and reads no more until that is empty, so a slow reader slows the writer at the far
// end. Runs in the thread of the connection.

#pragma once

#include <array>

#include "base/bytes.h"
#include "http/engine/alarm.h"
#include "http/engine/connection_record.h"

namespace yrn {

class Pump {
 public:
  Pump(int stream, int32_t socket, Alarm& alarm, ConnectionRecord& record)
      : stream_(stream), socket_(socket), alarm_(alarm), record_(record) {}

  // Returns true when libcurl has hung up. Returns false when the tunnel socket has failed, and
  // libcurl has been given everything that arrived before.
  bool run();

  // After the hang-up, sends what libcurl has written and takes for sent. False when the peer has
  // taken nothing for the time of `patience`; it may be called again.
  bool flush(MonotonicClock::duration patience);

 private:
  static constexpr size_t kBufferSize = size_t{64} * 1024;

  struct Direction {
    std::array<uint8_t, kBufferSize> buffer;
    MutableBytes pending;
    bool ended = false;  // nothing more will be read
  };

  // Each tells whether anything changed.
  bool carry_up();
  bool carry_down();
  bool receive_from_tunnel();

  bool sleep(Deadline deadline);
  void note_answer();
  void fail(CURLcode result, int32_t error);

  const int stream_;
  const int32_t socket_;
  Alarm& alarm_;
  ConnectionRecord& record_;
  Direction up_;
  Direction down_;
  bool answer_due_ = false;
  bool failed_ = false;
};

}  // namespace yrn
