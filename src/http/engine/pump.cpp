#include "http/engine/pump.h"

#include <cerrno>

#include "http/engine/tunnel_connection.h"

namespace yrn {

bool Pump::run() {
  while (!alarm_.hung_up()) {
    const bool sent = carry_up();
    if (carry_down() || sent) continue;
    if (failed_ && down_.pending.empty()) return false;
    sleep(kNoDeadline);
  }
  return true;
}

bool Pump::flush(MonotonicClock::duration patience) {
  Deadline deadline = MonotonicClock::now() + patience;
  while (!failed_) {
    if (carry_up()) {
      deadline = MonotonicClock::now() + patience;
      continue;
    }
    if (up_.pending.empty()) break;
    // A peer may read no more until it is rid of its answer, which nobody wants now.
    const bool discarded = receive_from_tunnel();
    down_.pending = {};
    if (discarded ? MonotonicClock::now() >= deadline : !sleep(deadline)) return false;
  }
  return true;
}

bool Pump::carry_up() {
  if (up_.pending.empty()) {
    if (up_.ended) return false;
    const int count = host::receive_bytes(stream_, up_.buffer, nullptr);
    up_.ended = count <= 0 && count != -EAGAIN;
    if (count <= 0) return false;
    up_.pending = std::span(up_.buffer).first(count);
    answer_due_ = true;
  }
  const int32_t count = yrn_send(socket_, up_.pending.data(), up_.pending.size(), 0);
  if (count == YRN_EWOULDBLOCK) return false;
  if (count < 0) {
    fail(CURLE_SEND_ERROR, count);
  } else {
    up_.pending = up_.pending.subspan(count);
  }
  return true;
}

bool Pump::carry_down() {
  const bool received = down_.pending.empty() && receive_from_tunnel();
  if (down_.pending.empty()) return received;

  const int count = host::send_bytes(stream_, down_.pending, nullptr);
  if (count == -EAGAIN) return received;
  down_.ended |= count < 0;
  down_.pending = count < 0 ? MutableBytes() : down_.pending.subspan(count);
  return true;
}

bool Pump::receive_from_tunnel() {
  if (down_.ended) return false;
  const int32_t count = yrn_recv(socket_, down_.buffer.data(), down_.buffer.size(), 0);
  if (count == YRN_EWOULDBLOCK) return false;
  note_answer();

  down_.ended = count <= 0;
  if (count > 0) down_.pending = std::span(down_.buffer).first(count);
  if (count < 0) fail(CURLE_RECV_ERROR, count);
  // A reset is reported once. If a send has had it, this is no orderly end.
  if (count == 0 && !failed_) host::shut_down(stream_, HostShutdown::kSend);
  return true;
}

bool Pump::sleep(Deadline deadline) {
  const uint32_t conditions = (down_.pending.empty() && !down_.ended ? kReadable : 0) |
                              (up_.pending.empty() ? 0 : kWritable);
  // An error counts as ready: the call that follows meets it too.
  if (conditions != 0 && watch_socket(socket_, conditions, alarm_.signal()) != 0) return true;
  return alarm_.sleep(deadline, {.descriptor = stream_,
                                 .readable = up_.pending.empty() && !up_.ended,
                                 .writable = !down_.pending.empty()});
}

void Pump::note_answer() {
  if (!std::exchange(answer_due_, false)) return;
  record_.set(&ConnectionFacts::last_used, MonotonicClock::now());
}

void Pump::fail(CURLcode result, int32_t error) {
  up_.pending = {};
  up_.ended = true;
  if (std::exchange(failed_, true)) return;
  const char* line = result == CURLE_SEND_ERROR ? "Send failure: " : "Recv failure: ";
  record_.set(&ConnectionFacts::failure,
              ConnectionFailure{result, error, {line + tunnel_error_text(error)}});
  note_answer();
}

}  // namespace yrn
