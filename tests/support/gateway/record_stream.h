// A TLS connection as a stream of records that never blocks. Writes gather in memory and leave in
// one system call, so that a far end built on this is not what a benchmark measures.

#pragma once

#include <openssl/ssl.h>

#include <array>
#include <memory>

#include "support/descriptor.h"
#include "support/wire.h"

namespace yrn::test {

using TlsContext = std::shared_ptr<SSL_CTX>;

class RecordStream {
 public:
  enum class Role { kClient, kServer };

  RecordStream(Fd socket, const TlsContext& context, Role role);
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;

  // The next record, valid until the next call; empty when there is none now. It also drives the
  // handshake.
  View read();
  void write(View record);
  void flush();

  void renegotiate();
  // Sends close_notify; the stream ends once that has left.
  void close_cleanly();
  void reset();

  int descriptor() const { return socket_.get(); }
  SSL* tls() const { return tls_.get(); }
  bool established() const { return SSL_is_init_finished(tls_.get()); }
  size_t backlog() const { return output_.size() - flushed_; }
  bool ended() const { return broken_ || (closing_ && backlog() == 0); }

 private:
  Fd socket_;
  Bytes output_;
  size_t flushed_ = 0;
  std::unique_ptr<SSL, decltype(&SSL_free)> tls_;
  std::array<uint8_t, SSL3_RT_MAX_PLAIN_LENGTH> record_;
  bool broken_ = false;
  bool closing_ = false;
};

}  // namespace yrn::test
