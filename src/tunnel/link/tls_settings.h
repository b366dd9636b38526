// The process-wide settings from which each TLS connection to the gateway is built, and the start
// and end of the TLS library. All calls work from any thread.

#pragma once

namespace yrn {

// Loads OpenSSL's algorithms and error texts.
void CSWM_SSL_LibInit();
// Releases what the calling thread holds in OpenSSL. The library itself stays up: the host program
// may be using it.
void CSWM_SSL_LibCleanup();
const char* CSWM_SSL_GetLibVersion();

// Whether the current tunnel goes without verification, whatever sdk_state() says about CA
// checking. Set at each creation.
void waive_ca_checking_for_tunnel(bool waived);

// What the two come to.
bool must_verify_gateway();

}  // namespace yrn
