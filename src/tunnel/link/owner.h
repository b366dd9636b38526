// What the gateway connections ask of, and report to, the tunnel manager.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "host/socket.h"
#include "tunnel/link/proxy/settings.h"

namespace yrn {

// Every call is made with no lock of the link held, so it may call back into the link. Reports
// come from the CSWM task and stop once a connection is marked for deletion; one that was already
// under way may still arrive after CSWM_API_DestroyTunnel has returned in another thread.
class LinkOwner {
 public:
  // Asked while connecting, in the CMTM task (login) or the CSWM task (resume).
  virtual bool is_destroying() = 0;
  virtual ProxySettings proxy_settings() = 0;
  // The automatic proxy type has found what the proxy speaks.
  virtual void set_proxy_type(ProxyType type) = 0;

  // This host's own address on the TLS connection, and its port on the UDP channel; 0 when the
  // socket is gone.
  virtual void set_local_ip(uint32_t ip) = 0;
  virtual void set_local_port(uint16_t port) = 0;

  // One whole TLS record. The bytes may be changed, and are valid during the call only.
  virtual void record_received(MutableBytes record) = 0;
  // One datagram that is not empty. `from_gateway` says that the gateway's UDP endpoint sent it,
  // directly or through the SOCKS5 relay; the sender of a relayed datagram is all zero.
  virtual void datagram_received(MutableBytes datagram, HostEndpoint sender, bool from_gateway) = 0;

  // Whether the register request is still unanswered.
  virtual bool is_register_pending() = 0;
  // The gateway refused the client certificate while the register request was unanswered: the
  // tunnel is to end with error -14.
  virtual void client_certificate_refused() = 0;

  // The TLS connection broke and is being made anew: the tunnel is connecting, and its bypass
  // sessions are void.
  virtual void tls_connection_lost() = 0;
  // The new TLS connection stands: queues the resume request. False breaks the connection again.
  virtual bool send_resume_request() = 0;

  // The UDP socket was closed after an error: the bypass sessions are void. There may never be
  // another, so detection starts, and takes the tunnel to TLS if it stays unanswered.
  virtual void udp_socket_lost() = 0;
  // A new UDP socket has taken its place: detection starts again.
  virtual void udp_socket_renewed() = 0;
  // The UDP connection kept failing and is being deleted: the tunnel goes back to TLS.
  virtual void udp_given_up() = 0;

  // A stream found no room in a queue, and now there may be (see CSWM_API_HasRoomOnSSLConn). From
  // the CSWM task. False when the owner could not act on it now: it is told again next time.
  virtual bool output_room_returned() = 0;

  // After each poll pass unless the network is suspended, for UDP detection and the bypass scan.
  // While a UDP connection exists, passes are at most 100 ms apart.
  virtual void poll_pass_done() = 0;

 protected:
  ~LinkOwner() = default;
};

// Names the owner, which lives for the rest of the process. Call it before the first connection.
void CSWM_API_SetOwner(LinkOwner& owner);

}  // namespace yrn
