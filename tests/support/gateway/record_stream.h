// A TLS connection as a stream of records that never blocks. Threads may share it: one reads, any
// may write, and one at a time sends, outside the stream's lock. Written records gather in memory,
// in the clear, and the thread that sends them enciphers them, so that a writer that feeds many
// streams leaves their TLS work to their senders. They leave in few system calls, so that a far end
// built on this is not what a benchmark measures.

#pragma once

#include <openssl/ssl.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/certificates.h"
#include "support/descriptor.h"
#include "support/gateway/packet_batch.h"
#include "support/wire.h"

namespace yrn::test {

using TlsContext = std::shared_ptr<SSL_CTX>;

// A server's context that shows the credential's certificate.
TlsContext server_tls_context(const Credential& credential);

class RecordStream {
 public:
  enum class Role { kClient, kServer };

  // While one lives, what its thread writes into streams waits for its end. A stream with little
  // to send then sends it from this thread, unless its sender is awake; otherwise the sender
  // wakes. So a lone answer costs no hand-off, and a burst no system call per record. It must end
  // while the streams live.
  class Batch {
   public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    void include(RecordStream& stream);

   private:
    std::vector<RecordStream*> streams_;
    Batch* outer_;
  };

  // What has arrived for TLS, in `bytes` from `taken` to `end`; under the stream's lock. The socket
  // fills the room beyond `end` outside the lock, which only the reading thread then resizes.
  struct Input {
    Bytes bytes;
    size_t taken = 0;
    size_t end = 0;
    bool ended = false;
  };

  RecordStream(Fd socket, const TlsContext& context, Role role);
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;

  // The reading side, for one thread. `receive` hands what the socket holds to TLS, and is false
  // once nothing more can come. `read` gives the next record, valid until the next call, or
  // nothing when TLS holds no whole one; it also drives the handshake.
  bool receive();
  // What the latest `receive` took from the socket.
  size_t received() const { return received_; }
  View read() { return read(record_); }
  // The same, into `room`, which holds a record of kLargestRecord bytes.
  View read(std::span<uint8_t> room);
  // Every whole record that TLS holds, end to end after what `records` holds, in few holds of the
  // lock.
  void read_all(PacketBatch& records);
  static constexpr size_t kLargestRecord = SSL3_RT_MAX_PLAIN_LENGTH;

  void write(View record);
  // Sends what has gathered, as far as the socket takes it now.
  void flush();
  // For a thread that does nothing but send: sleeps until there is something that the socket
  // takes, and is false once the stream has ended or `stop` is set.
  bool await_output(const std::atomic<bool>& stop);
  // Ends a wait in `await_output`.
  void wake();

  // Demanding a client certificate, when asked to.
  void renegotiate(bool demand_certificate = false);
  // Sends close_notify; the stream ends once that has left.
  void close_cleanly();
  // The connection ends with a reset once the stream is destroyed; nothing more passes till then.
  void reset();

  int descriptor() const { return socket_.get(); }
  bool established() const;
  int version() const;
  std::string peer_name() const;  // of the client certificate
  size_t backlog() const;
  bool ended() const;

 private:
  size_t backlog_locked() const {
    return plain_.size() - plain_taken_ + output_.size() + sending_.size() - sent_;
  }
  bool ended_locked() const { return broken_ || (closing_ && backlog_locked() == 0); }
  void note_output();
  void wake_sender();
  size_t read_locked(std::span<uint8_t> room);
  void encipher_locked(size_t enough);
  void send_gathered(std::unique_lock<std::mutex>& lock, bool once);
  void deliver();

  Fd socket_;
  const Fd bell_;  // rings the sender awake
  mutable std::mutex mutex_;
  // Under the lock. Written records wait in `plain_`, each after its length, until they are
  // enciphered into `output_`; the sender takes that whole into `sending_`, which only it then
  // touches.
  Bytes plain_;
  size_t plain_taken_ = 0;  // what of `plain_` has been enciphered
  Input input_;
  Bytes output_;
  Bytes sending_;
  size_t sent_ = 0;
  bool sending_now_ = false;
  bool sender_asleep_ = false;
  bool blocked_ = false;  // the socket took no more at the last try
  bool broken_ = false;
  bool closing_ = false;
  std::unique_ptr<SSL, decltype(&SSL_free)> tls_;
  // The reading thread's.
  size_t received_ = 0;
  std::array<uint8_t, kLargestRecord> record_;
};

}  // namespace yrn::test
