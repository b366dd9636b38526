#include "host/legacy_crypto.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>

namespace yrn {

OSSL_LIB_CTX* legacy_crypto_context() {
  static OSSL_LIB_CTX* const context = [] {
    OSSL_LIB_CTX* const made = OSSL_LIB_CTX_new();
    if (made != nullptr) {  // a null context would name the host program's
      OSSL_PROVIDER_load(made, "default");
      OSSL_PROVIDER_load(made, "legacy");
    }
    return made;
  }();
  return context;
}

}  // namespace yrn
