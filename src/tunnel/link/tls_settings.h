// The process-wide settings from which each TLS connection to the gateway is built, and the start
// and end of the TLS library. All calls work from any thread.
#pragma once

#include <cstdint>

namespace yrn {

// Loads OpenSSL's algorithms and error texts.
void CSWM_SSL_LibInit();
// Releases what the calling thread holds in OpenSSL. The library itself stays up: the host program
// may be using it.
void CSWM_SSL_LibCleanup();
const char* CSWM_SSL_GetLibVersion();

// The seconds that a handshake may take: 20, unless raised. A smaller value is ignored.
int32_t tls_handshake_timeout();
void raise_tls_handshake_timeout(int32_t seconds);

// The application's choice whether the gateway's certificate is verified; on at first.
bool is_ca_checking_on();
void set_ca_checking(bool on);

// Whether the current tunnel goes without verification whatever that choice. Set at each creation.
void waive_ca_checking_for_tunnel(bool waived);

// What the two come to.
bool must_verify_gateway();

}  // namespace yrn
