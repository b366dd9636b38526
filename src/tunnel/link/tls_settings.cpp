#include "tunnel/link/tls_settings.h"

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <atomic>

#include "os/kernel/sdk_state.h"

namespace yrn {
namespace {

std::atomic<bool> g_ca_checking_waived{false};

// Left to itself, OpenSSL frees its state when main() returns, under a task that may be in the
// middle of a handshake. Only its first caller in the process can forbid that, hence at load time.
[[gnu::constructor]] void keep_openssl_until_the_process_ends() {
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

}  // namespace

void CSWM_SSL_LibInit() {
  OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}

void CSWM_SSL_LibCleanup() { OPENSSL_thread_stop(); }

const char* CSWM_SSL_GetLibVersion() { return OpenSSL_version(OPENSSL_VERSION); }

void waive_ca_checking_for_tunnel(bool waived) { g_ca_checking_waived = waived; }

bool must_verify_gateway() { return sdk_state().check_ca && !g_ca_checking_waived; }

}  // namespace yrn
