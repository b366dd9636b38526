#include "support/gateway/record_stream.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <utility>

#include "support/network.h"

namespace yrn::test {
namespace {

constexpr size_t kReadAhead = 128 * 1024;
constexpr size_t kReceiveSize = 256 * 1024;  // room for the socket's next call, at least
constexpr size_t kSmallOutput = 1024;        // what a batch's own thread sends: no bulk data
// Enciphered or deciphered in one hold of the lock at most, so that others wait little for it.
constexpr size_t kEncipherStep = 64 * 1024;
// The first of a send is smaller, so that the peer begins on it while the rest is enciphered.
constexpr size_t kFirstStep = 16 * 1024;
constexpr size_t kLengthSize = 4;  // before each record in the clear

thread_local RecordStream::Batch* t_batch = nullptr;

// Without first clearing the room, as a resize would: the bulk of a transfer passes here.
void append(Bytes& bytes, View more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

// A BIO that appends to the Bytes it is given.
BIO* new_gathering_bio(Bytes& output) {
  static BIO_METHOD* const kMethod = [] {
    BIO_METHOD* method = BIO_meth_new(BIO_TYPE_SOURCE_SINK, "gather");
    BIO_meth_set_write(method, [](BIO* bio, const char* data, int size) {
      append(*static_cast<Bytes*>(BIO_get_data(bio)),
             {reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(size)});
      return size;
    });
    BIO_meth_set_ctrl(
        method, [](BIO*, int command, long, void*) -> long { return command == BIO_CTRL_FLUSH; });
    return method;
  }();
  BIO* bio = BIO_new(kMethod);
  BIO_set_data(bio, &output);
  BIO_set_init(bio, 1);
  return bio;
}

// A BIO that gives what has arrived in the Input it is given: the socket writes straight into its
// room, where a memory BIO would take a copy and clear its own room first.
BIO* new_input_bio(RecordStream::Input& input) {
  static BIO_METHOD* const kMethod = [] {
    BIO_METHOD* method = BIO_meth_new(BIO_TYPE_SOURCE_SINK, "input");
    BIO_meth_set_read(method, [](BIO* bio, char* data, int size) {
      auto& from = *static_cast<RecordStream::Input*>(BIO_get_data(bio));
      BIO_clear_retry_flags(bio);
      const size_t count = std::min(from.end - from.taken, static_cast<size_t>(size));
      if (count == 0) {
        if (from.ended) return 0;
        BIO_set_retry_read(bio);
        return -1;
      }
      std::copy_n(from.bytes.begin() + static_cast<ptrdiff_t>(from.taken), count, data);
      from.taken += count;
      return static_cast<int>(count);
    });
    BIO_meth_set_ctrl(method, [](BIO* bio, int command, long, void*) -> long {
      const auto& from = *static_cast<RecordStream::Input*>(BIO_get_data(bio));
      if (command == BIO_CTRL_PENDING) return static_cast<long>(from.end - from.taken);
      if (command == BIO_CTRL_EOF) return from.ended && from.taken == from.end;
      return command == BIO_CTRL_FLUSH;
    });
    return method;
  }();
  BIO* bio = BIO_new(kMethod);
  BIO_set_data(bio, &input);
  BIO_set_init(bio, 1);
  return bio;
}

}  // namespace

TlsContext server_tls_context(const Credential& credential) {
  const std::string pem = credential.certificate + credential.key;
  const std::shared_ptr<BIO> text(BIO_new_mem_buf(pem.c_str(), -1), BIO_free);
  const std::shared_ptr<X509> certificate(PEM_read_bio_X509(text.get(), {}, {}, {}), X509_free);
  const std::shared_ptr<EVP_PKEY> key(PEM_read_bio_PrivateKey(text.get(), {}, {}, {}),
                                      EVP_PKEY_free);
  TlsContext context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
  SSL_CTX_use_certificate(context.get(), certificate.get());
  SSL_CTX_use_PrivateKey(context.get(), key.get());
  return context;
}

RecordStream::Batch::Batch() : outer_(std::exchange(t_batch, this)) {}

RecordStream::Batch::~Batch() {
  t_batch = outer_;
  for (RecordStream* stream : streams_) stream->deliver();
}

void RecordStream::Batch::include(RecordStream& stream) {
  if (std::ranges::find(streams_, &stream) == streams_.end()) streams_.push_back(&stream);
}

RecordStream::RecordStream(Fd socket, const TlsContext& context, Role role)
    : socket_(std::move(socket)),
      bell_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      tls_(SSL_new(context.get()), SSL_free) {
  const int on = 1;
  setsockopt(descriptor(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  fcntl(descriptor(), F_SETFL, O_NONBLOCK);
  SSL_set_bio(tls_.get(), new_input_bio(input_), new_gathering_bio(output_));
  SSL_set_read_ahead(tls_.get(), 1);
  SSL_set_default_read_buffer_len(tls_.get(), kReadAhead);
  role == Role::kServer ? SSL_set_accept_state(tls_.get()) : SSL_set_connect_state(tls_.get());
}

bool RecordStream::receive() {
  received_ = 0;
  std::span<uint8_t> room;
  {
    const std::lock_guard lock(mutex_);
    if (broken_ || closing_) return false;
    Input& in = input_;
    if (in.taken == in.end) in.taken = in.end = 0;
    if (in.bytes.size() - in.end < kReceiveSize) {
      // What TLS has not taken yet, a part of a record at most, moves to the front.
      std::copy(in.bytes.begin() + static_cast<ptrdiff_t>(in.taken),
                in.bytes.begin() + static_cast<ptrdiff_t>(in.end), in.bytes.begin());
      in.end -= std::exchange(in.taken, 0);
      // Twice the room, so that this happens once every so many calls.
      in.bytes.resize(std::max(in.bytes.size(), in.end + 2 * kReceiveSize));
    }
    room = std::span(in.bytes).subspan(in.end);
  }
  // Other threads read only what lies before the room, and under the lock.
  const ssize_t size = recv(descriptor(), room.data(), room.size(), 0);
  received_ = std::max<ssize_t>(size, 0);
  const std::lock_guard lock(mutex_);
  if (broken_ || closing_) return false;
  if (size > 0) {
    input_.end += static_cast<size_t>(size);
    return true;
  }
  if (size < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  // TLS then sees the end of its input.
  input_.ended = true;
  return false;
}

View RecordStream::read(std::span<uint8_t> room) {
  const std::lock_guard lock(mutex_);
  return View(room).first(read_locked(room));
}

void RecordStream::read_all(PacketBatch& records) {
  for (bool more = true; more;) {
    const std::lock_guard lock(mutex_);
    // A bounded hold, so that the writers into the stream wait little.
    for (size_t taken = 0; taken < kEncipherStep;) {
      const size_t size = read_locked(records.room(kLargestRecord));
      more = size > 0;
      if (!more) break;
      records.commit(size);
      taken += size;
    }
  }
}

size_t RecordStream::read_locked(std::span<uint8_t> room) {
  if (broken_ || closing_) return 0;
  // What TLS writes itself, such as a handshake, keeps its place after the records written before.
  encipher_locked(SIZE_MAX);
  const size_t before = output_.size();
  const int size = SSL_read(tls_.get(), room.data(), static_cast<int>(room.size()));
  if (output_.size() != before) note_output();
  if (size > 0) return static_cast<size_t>(size);
  if (SSL_get_error(tls_.get(), size) != SSL_ERROR_WANT_READ) {
    closing_ = true;  // an alert may still have to leave
    ERR_clear_error();
    wake_sender();
  }
  return 0;
}

void RecordStream::write(View record) {
  const std::lock_guard lock(mutex_);
  if (broken_ || closing_) return;
  put_be(plain_, kLengthSize, static_cast<uint32_t>(record.size()));
  append(plain_, record);
  note_output();
}

// In the order written, until `output_` holds `enough` bytes.
void RecordStream::encipher_locked(size_t enough) {
  while (plain_taken_ < plain_.size() && output_.size() < enough) {
    const size_t size = get_be(plain_, plain_taken_, kLengthSize);
    const uint8_t* record = plain_.data() + plain_taken_ + kLengthSize;
    plain_taken_ += kLengthSize + size;
    if (SSL_write(tls_.get(), record, static_cast<int>(size)) <= 0) ERR_clear_error();
  }
  if (plain_taken_ < plain_.size()) return;
  plain_.clear();
  plain_taken_ = 0;
}

void RecordStream::flush() {
  std::unique_lock lock(mutex_);
  send_gathered(lock, false);
}

bool RecordStream::await_output(const std::atomic<bool>& stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stop || ended_locked()) return false;
    if (backlog_locked() > 0 && !blocked_) return true;
    sender_asleep_ = true;
    const bool blocked = blocked_;
    lock.unlock();
    pollfd watched[] = {{bell_.get(), POLLIN}, {blocked ? descriptor() : -1, POLLOUT}};
    poll(watched, std::size(watched), -1);
    eventfd_t ignored = 0;
    if (watched[0].revents) eventfd_read(bell_.get(), &ignored);
    lock.lock();
    sender_asleep_ = false;
    if (watched[1].revents) blocked_ = false;
  }
}

void RecordStream::wake() { eventfd_write(bell_.get(), 1); }

void RecordStream::renegotiate(bool demand_certificate) {
  const std::lock_guard lock(mutex_);
  encipher_locked(SIZE_MAX);
  if (demand_certificate) {
    SSL_set_verify(tls_.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    SSL_set_options(tls_.get(), SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
  }
  SSL_renegotiate(tls_.get());
  SSL_do_handshake(tls_.get());
  ERR_clear_error();
  note_output();
}

void RecordStream::close_cleanly() {
  const std::lock_guard lock(mutex_);
  if (!broken_ && !closing_) encipher_locked(SIZE_MAX);
  if (!broken_ && SSL_is_init_finished(tls_.get())) SSL_shutdown(tls_.get());
  closing_ = true;
  wake_sender();
}

void RecordStream::reset() {
  const std::lock_guard lock(mutex_);
  const linger at_once{1, 0};
  setsockopt(descriptor(), SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
  broken_ = true;
  wake_sender();
}

bool RecordStream::established() const {
  const std::lock_guard lock(mutex_);
  return SSL_is_init_finished(tls_.get());
}

int RecordStream::version() const {
  const std::lock_guard lock(mutex_);
  return SSL_version(tls_.get());
}

std::string RecordStream::peer_name() const {
  const std::lock_guard lock(mutex_);
  char name[256] = "";
  if (X509* certificate = SSL_get0_peer_certificate(tls_.get())) {
    X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, name,
                              sizeof name);
  }
  return name;
}

size_t RecordStream::backlog() const {
  const std::lock_guard lock(mutex_);
  return backlog_locked();
}

bool RecordStream::ended() const {
  const std::lock_guard lock(mutex_);
  return ended_locked();
}

void RecordStream::note_output() {
  if (t_batch) return t_batch->include(*this);
  wake_sender();
}

void RecordStream::wake_sender() {
  if (!sender_asleep_) return;
  sender_asleep_ = false;
  wake();
}

// Only one thread sends at a time, and not under the lock, so that writers need not wait for it.
void RecordStream::send_gathered(std::unique_lock<std::mutex>& lock, bool once) {
  if (sending_now_) return;
  sending_now_ = true;
  size_t step = kFirstStep;
  while (!broken_) {
    if (sent_ == sending_.size()) {
      sending_.clear();
      sent_ = 0;
      encipher_locked(std::exchange(step, kEncipherStep));
      if (output_.empty()) break;
      std::swap(sending_, output_);
    }
    lock.unlock();
    const ssize_t sent =
        send(descriptor(), sending_.data() + sent_, sending_.size() - sent_, MSG_NOSIGNAL);
    lock.lock();
    if (sent < 0 && errno != EINTR) {
      blocked_ = errno == EAGAIN;
      broken_ = !blocked_;
      break;
    }
    if (sent > 0) sent_ += static_cast<size_t>(sent);
    if (once) break;
  }
  sending_now_ = false;
}

void RecordStream::deliver() {
  std::unique_lock lock(mutex_);
  if (sender_asleep_ && !blocked_ && backlog_locked() <= kSmallOutput) {
    send_gathered(lock, true);
    if (backlog_locked() == 0 && !ended_locked()) return;
  }
  wake_sender();
}

}  // namespace yrn::test
