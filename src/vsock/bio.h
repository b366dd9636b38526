// An OpenSSL BIO whose reads and writes are yrn_recv and yrn_send. It takes its descriptor from
// BIO_set_fd, and with BIO_CLOSE shuts the socket down and closes it when it is freed.

#pragma once

#include <openssl/bio.h>

namespace yrn {

// Null when OpenSSL had no memory for the method.
const BIO_METHOD* BIO_s_yrn_socket();

}  // namespace yrn
