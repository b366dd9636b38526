#include "support/gateway/record_stream.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <openssl/err.h>

#include "support/network.h"

namespace yrn::test {
namespace {

constexpr size_t kReadAhead = 128 * 1024;

// A BIO that appends to the Bytes it is given.
BIO* new_gathering_bio(Bytes& output) {
  static BIO_METHOD* const kMethod = [] {
    BIO_METHOD* method = BIO_meth_new(BIO_TYPE_SOURCE_SINK, "gather");
    BIO_meth_set_write(method, [](BIO* bio, const char* data, int size) {
      put(*static_cast<Bytes*>(BIO_get_data(bio)),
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

}  // namespace

RecordStream::RecordStream(Fd socket, const TlsContext& context, Role role)
    : socket_(std::move(socket)), tls_(SSL_new(context.get()), SSL_free) {
  const int on = 1;
  setsockopt(descriptor(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  fcntl(descriptor(), F_SETFL, O_NONBLOCK);
  SSL_set_bio(tls(), BIO_new_socket(descriptor(), BIO_NOCLOSE), new_gathering_bio(output_));
  SSL_set_read_ahead(tls(), 1);
  SSL_set_default_read_buffer_len(tls(), kReadAhead);
  role == Role::kServer ? SSL_set_accept_state(tls()) : SSL_set_connect_state(tls());
}

View RecordStream::read() {
  if (broken_ || closing_) return {};
  const int size = SSL_read(tls(), record_.data(), static_cast<int>(record_.size()));
  if (size > 0) return View(record_).first(static_cast<size_t>(size));
  if (SSL_get_error(tls(), size) != SSL_ERROR_WANT_READ) {
    closing_ = true;  // an alert may still have to leave
    ERR_clear_error();
  }
  return {};
}

void RecordStream::write(View record) {
  if (broken_ || closing_) return;
  if (SSL_write(tls(), record.data(), static_cast<int>(record.size())) <= 0) ERR_clear_error();
}

void RecordStream::flush() {
  if (broken_ || backlog() == 0) return;
  const ssize_t sent = send(descriptor(), output_.data() + flushed_, backlog(), MSG_NOSIGNAL);
  if (sent < 0) {
    broken_ = errno != EAGAIN && errno != EINTR;
    return;
  }
  flushed_ += static_cast<size_t>(sent);
  if (flushed_ < backlog()) return;
  output_.erase(output_.begin(), output_.begin() + static_cast<ptrdiff_t>(flushed_));
  flushed_ = 0;
}

void RecordStream::renegotiate() {
  SSL_renegotiate(tls());
  SSL_do_handshake(tls());
}

void RecordStream::close_cleanly() {
  if (!broken_ && established()) SSL_shutdown(tls());
  closing_ = true;
}

void RecordStream::reset() {
  reset_connection(std::move(socket_));
  broken_ = true;
}

}  // namespace yrn::test
