// The old algorithms (MD4, RC2, DES) that OpenSSL keeps in its legacy provider. They are loaded
// into a library context of our own, so that the host program's OpenSSL does not gain them.

#pragma once

#include <openssl/types.h>

namespace yrn {

// A context with the default and, where it is installed, the legacy provider. It is never freed.
OSSL_LIB_CTX* legacy_crypto_context();

}  // namespace yrn
