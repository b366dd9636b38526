// The tunnel socket of one of libcurl's connections, from the name to the close. Runs in the thread
// of the connection, and so do the application's socket callbacks.

#pragma once

#include <memory>
#include <optional>

#include "http/engine/alarm.h"
#include "http/engine/connection_record.h"
#include "http/engine/local_socks.h"
#include "http/engine/settings.h"

namespace yrn {

// Copied from the handle, which the connection may outlive.
struct ConnectionSettings {
  SocketSettings socket;
  int32_t tunnel_type = 0;
  bool verbose = false;
  bool to_proxy = false;
  std::optional<Destination> destination;  // unless libcurl is to name it
};

class TunnelConnection {
 public:
  TunnelConnection(const ConnectionSettings& settings, std::shared_ptr<Alarm> alarm,
                   ConnectionRecord& record)
      : settings_(settings), alarm_(std::move(alarm)), record_(record) {}
  TunnelConnection(const TunnelConnection&) = delete;
  TunnelConnection& operator=(const TunnelConnection&) = delete;
  ~TunnelConnection();

  // Both leave the reason for a failure in the record. The socket is non-blocking once connected.
  bool resolve(const Destination& destination);
  bool connect();

  int32_t socket() const { return socket_; }

 private:
  bool open_socket();
  void widen_send_buffer() const;
  bool resolve_interface(const std::string& name);
  bool bind_locally();
  bool reach_peer();
  int32_t await_connect() const;
  void read_addresses();
  bool fail(CURLcode result, int32_t error, std::string line);

  const ConnectionSettings& settings_;
  const std::shared_ptr<Alarm> alarm_;
  ConnectionRecord& record_;
  HostEndpoint local_;
  HostEndpoint peer_;
  int32_t socket_ = -1;
  std::vector<std::string> errors_;
};

// yrn_strerror, with a text for every number.
std::string tunnel_error_text(int32_t error);

}  // namespace yrn
