/*
 * Lets OpenSSL run TLS over this library's sockets through a BIO method of its own. SSL_yrn_set_fd
 * makes one BIO, gives it the descriptor by way of the control function and hands it to the SSL
 * object for both directions. The init flag tells whether a descriptor is set, and the shutdown
 * flag whether the BIO closes it.
 */
#include "vsock/bio.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <yrn/socket.h>

#include "net/socket/errors.h"

namespace yrn {
namespace {

// The descriptor bit is what SSL_get_fd searches a BIO chain for.
constexpr int kBioType = 32 | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR;

// The BIO's data pointer holds the number itself.
int descriptor_of(BIO* bio) {
  return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
}

int with_retry_flags(BIO* bio, int direction, int result) {
  // Flags left from an earlier unfinished call would make a real error look like a reason to try
  // again, so they go first.
  BIO_clear_retry_flags(bio);
  if (is_unfinished(result)) BIO_set_flags(bio, direction | BIO_FLAGS_SHOULD_RETRY);
  return result;
}

int BIO_yrn_socket_write(BIO* bio, const char* buffer, int length) {
  if (!buffer) return 0;
  return with_retry_flags(bio, BIO_FLAGS_WRITE, yrn_send(descriptor_of(bio), buffer, length, 0));
}

int BIO_yrn_socket_read(BIO* bio, char* buffer, int length) {
  if (!buffer) return 0;
  return with_retry_flags(bio, BIO_FLAGS_READ, yrn_recv(descriptor_of(bio), buffer, length, 0));
}

int BIO_yrn_socket_new(BIO* bio) {
  BIO_set_init(bio, 0);
  BIO_set_data(bio, nullptr);
  return 1;
}

int BIO_yrn_socket_free(BIO* bio) {
  if (BIO_get_shutdown(bio) == BIO_NOCLOSE) return 1;
  // The data of a BIO without a descriptor reads as 0, so init decides, not the number. Clearing
  // init afterwards keeps a second call from closing the descriptor again.
  if (BIO_get_init(bio) != 0) {
    yrn_shutdown(descriptor_of(bio), YRN_SHUT_RDWR);
    yrn_close(descriptor_of(bio));
  }
  BIO_set_init(bio, 0);
  BIO_clear_flags(bio, ~0);
  return 1;
}

void set_descriptor(BIO* bio, int fd, int close_flag) {
  // The old descriptor goes under its old close flag, so this must come before the new flag is
  // set. On a fresh BIO init is 0 and nothing is closed.
  BIO_yrn_socket_free(bio);
  BIO_set_data(bio, reinterpret_cast<void*>(intptr_t{fd}));
  BIO_set_shutdown(bio, close_flag);
  BIO_set_init(bio, 1);
}

int get_descriptor(BIO* bio, int* out) {
  if (BIO_get_init(bio) == 0) return -1;
  if (out) *out = descriptor_of(bio);
  return descriptor_of(bio);
}

long BIO_yrn_socket_ctrl(BIO* bio, int command, long number, void* pointer) {
  switch (command) {
    case BIO_CTRL_GET_CLOSE:
      return BIO_get_shutdown(bio);
    case BIO_CTRL_SET_CLOSE:
      BIO_set_shutdown(bio, static_cast<int>(number));
      return 1;
    // Nothing is buffered here, so a flush has no work, but it must report success: OpenSSL
    // flushes during the handshake and takes 0 for a failure.
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
      return 1;
    case BIO_C_SET_FD:
      set_descriptor(bio, *static_cast<const int*>(pointer), static_cast<int>(number));
      return 1;
    case BIO_C_GET_FD:
      return get_descriptor(bio, static_cast<int*>(pointer));
    default:
      return 0;
  }
}

BIO_METHOD* make_method() {
  BIO_METHOD* method = BIO_meth_new(kBioType, "yrn sdk socket");
  if (!method) return nullptr;
  BIO_meth_set_write(method, BIO_yrn_socket_write);
  BIO_meth_set_read(method, BIO_yrn_socket_read);
  BIO_meth_set_ctrl(method, BIO_yrn_socket_ctrl);
  BIO_meth_set_create(method, BIO_yrn_socket_new);
  BIO_meth_set_destroy(method, BIO_yrn_socket_free);
  return method;
}

}  // namespace

const BIO_METHOD* BIO_s_yrn_socket() {
  // Never freed: the application's BIOs may outlive the environment.
  static const BIO_METHOD* const method = make_method();
  return method;
}

}  // namespace yrn

int SSL_yrn_set_fd(SSL* ssl, int fd) {
  if (!ssl) return 0;
  const BIO_METHOD* method = yrn::BIO_s_yrn_socket();
  BIO* bio = method ? BIO_new(method) : nullptr;
  if (!bio) {
    ERR_raise(ERR_LIB_SSL, ERR_R_BUF_LIB);
    return 0;
  }
  // With BIO_NOCLOSE the descriptor stays the application's to close.
  BIO_set_fd(bio, fd, BIO_NOCLOSE);
  // When both directions are the same BIO, SSL_set_bio takes over just one reference, so nothing
  // is left to free here.
  SSL_set_bio(ssl, bio, bio);
  return 1;
}
