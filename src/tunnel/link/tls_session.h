// One TLS session with the gateway, and the socket under it. One task at a time uses it.
//
// OpenSSL never touches the socket. It reads from and writes to two buffers, which are filled and
// emptied here: so one system call carries many records each way, and none can raise SIGPIPE.

#pragma once

#include <cstddef>
#include <cstdint>

#include "host/monotonic_clock.h"
#include "host/openssl.h"
#include "os/host_socket.h"
#include "tunnel/link/sockets.h"

namespace yrn {

// A login tries these in order, and a resume keeps the one that worked. TLS 1.3 is not offered: a
// gateway asks for the client's certificate by renegotiating.
enum class TlsMethod : uint32_t {
  kCurrent = 0,  // up to TLS 1.2, at the system's security level
  kLegacy = 1,   // TLS 1.0, with whatever weak algorithms it needs
};

// Stays where it is while it holds a session: OpenSSL's callback points to it.
struct CswmSslCtx {
  HostSocket sock;
  TlsMethod method = TlsMethod::kCurrent;
  SslPtr ssl;
  BioPtr network;  // our end of the two buffers
  Deadline handshake_deadline = kNoDeadline;

  // Learnt by the info callback, so only while the gateway is verified.
  bool handshake_started = false;  // and not yet done
  bool certificate_refused = false;

  bool input_ended = false;  // the socket will give no more
  int32_t socket_error = 0;  // the last one
  // Through a proxy, whose relay may hold each small piece it forwards until the last one is
  // acknowledged: the kernel then acknowledges every piece as it comes instead of after a delay.
  bool acknowledges_at_once = false;

  // Gives up the session and closes the socket.
  void close();

  // One receive into the input buffer. The end of the stream and a socket error reach OpenSSL as
  // the end of its input, behind what came before.
  void receive();
  bool has_input_room() const;
  // Whether SSL_read has something to work on.
  bool has_input() const;

  // Sends what the socket takes of the output buffer. False on a socket error.
  bool flush();
  bool has_output() const;
  // Whether SSL_write would take a record of any size whole.
  bool can_take_record() const;
};

// Starts a session for `tls.method` from the current settings, CA table and client certificate,
// and with it the handshake's time limit.
bool CSWM_CreatSSLCTXandSession(CswmSslCtx& tls);

struct HandshakeStep {
  Progress progress = Progress::kFailed;
  int result = 0;  // of SSL_connect
  int error = 0;   // of SSL_get_error
};

// Takes the handshake as far as it goes without waiting.
HandshakeStep step_handshake(CswmSslCtx& tls);

// SSL_get_error needs an empty error queue before the call that it is asked about.
void clear_tls_errors();

// SSL_get_error, after which the thread's error queue is emptied.
int CSWM_SSL_GetError(const CswmSslCtx& tls, int result);

}  // namespace yrn
