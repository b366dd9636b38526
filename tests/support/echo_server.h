// A server on the kernel's side that sends back whatever it gets, by TCP and by UDP.
//
//   const EchoServer server(gateway.network());

#pragma once

#include <cstdint>
#include <list>
#include <thread>

#include "support/network.h"

namespace yrn::test {

inline constexpr uint16_t kEchoPort = 7;

// Each connection has a thread, and is closed once its end of stream has been reached.
class EchoServer {
 public:
  // Both protocols have the same port.
  explicit EchoServer(const NetworkNamespace& network, uint16_t port = kEchoPort);
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;
  ~EchoServer();

  uint16_t port() const { return local_port(listener_); }

 private:
  struct Connection;

  void accept_connections();

  Fd listener_;
  Fd datagrams_;
  std::list<Connection> connections_;  // the acceptor's, while that runs
  std::jthread acceptor_;
  std::jthread reflector_;
};

}  // namespace yrn::test
