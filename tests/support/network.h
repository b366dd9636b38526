// Throwaway networks, and the kernel's sockets in them. Addresses and ports are in host order.

#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "support/descriptor.h"
#include "support/pattern.h"

namespace yrn::test {

constexpr uint32_t ipv4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}
inline constexpr uint32_t kLoopback = ipv4(127, 0, 0, 1);

std::string dotted(uint32_t address);
sockaddr_in endpoint(uint32_t address, uint16_t port);

// Moves the calling thread, and the threads and processes that it starts from now on, into a new
// network that has nothing but loopback. Call it before anything starts a thread.
void isolate_network();

// Another such network, which threads visit.
class NetworkNamespace {
 public:
  NetworkNamespace();

  // Runs `action` inside. Sockets, devices, threads and processes that it makes stay there.
  template <typename Action>
  auto run(Action action) const {
    const Visit visit(handle_);
    return action();
  }

  // What `ip link set ... netns` takes.
  std::string path() const;

 private:
  class Visit {
   public:
    explicit Visit(const Fd& destination);
    ~Visit();

   private:
    Fd home_;
  };

  Fd handle_;
};

// Makes the device "tun0" in the calling thread's network: bare IPv4 packets, MTU 1400, a long
// queue, and the kernel behind it under the given address. The descriptor does not block. With
// `offload`, the kernel leaves checksums and the cutting of TCP segments to the reader, and every
// read and write starts with the header that says what is left.
Fd open_tun_device(uint32_t kernel_address, int prefix_length, bool offload = false);

// Blocking sockets whose calls give up after kPatience. Port 0 takes a free port.
Fd listen_tcp(uint16_t port = 0, uint32_t address = INADDR_ANY);
Fd bind_udp(uint16_t port = 0, uint32_t address = INADDR_ANY);
Fd accept_tcp(const Fd& listener);  // empty on failure
// A connection that was made, or the errno of the call that failed, which a test reports. Most
// callers take only the descriptor, which is empty after a failure.
struct TcpConnection {
  Fd socket;
  int error = 0;
  std::string call;  // the call that failed

  explicit operator bool() const { return static_cast<bool>(socket); }
  operator Fd() && { return std::move(socket); }  // NOLINT(google-explicit-constructor)
  // "connected", or the call and the system's text of its error.
  std::string failure() const;
};
// The source is one of the network's own addresses, or any.
TcpConnection connect_tcp(uint32_t address, uint16_t port, uint32_t source = INADDR_ANY);
uint16_t local_port(const Fd& socket);

bool send_all(const Fd& socket, std::span<const uint8_t> bytes);
// Fewer bytes only at the end of the stream, or on an error.
Bytes receive_up_to(const Fd& socket, size_t count = SIZE_MAX);
// An HTTP head as far as its empty line; empty if the stream ends first.
std::string receive_head(const Fd& socket);

// Closes with a reset in place of a FIN.
void reset_connection(Fd socket);

}  // namespace yrn::test
