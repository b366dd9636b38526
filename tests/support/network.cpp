#include "support/network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr const char* kTunName = "tun0";
constexpr int kTunMtu = 1400;
constexpr int kTunQueueLength = 10000;

Fd open_own_namespace() {
  Fd handle(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
  require(static_cast<bool>(handle), "open the network namespace");
  return handle;
}

// The settings of one network device, changed one at a time.
class Device {
 public:
  explicit Device(const char* name) { std::strncpy(request.ifr_name, name, IFNAMSIZ - 1); }

  void apply(unsigned long command) {
    require(ioctl(control_.get(), command, &request) == 0, request.ifr_name);
  }
  void apply_address(unsigned long command, uint32_t address) {
    const sockaddr_in value = endpoint(address, 0);
    std::memcpy(&request.ifr_addr, &value, sizeof value);
    apply(command);
  }
  void bring_up() {
    apply(SIOCGIFFLAGS);
    request.ifr_flags |= IFF_UP;
    apply(SIOCSIFFLAGS);
  }

  ifreq request{};

 private:
  Fd control_{socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
};

Fd open_socket(int type) {
  Fd made(socket(AF_INET, type | SOCK_CLOEXEC, 0));
  require(static_cast<bool>(made), "socket");
  const timeval limit{kPatience.count(), 0};
  setsockopt(made.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(made.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  return made;
}

void bind_to(const Fd& socket, uint32_t address, uint16_t port) {
  const sockaddr_in local = endpoint(address, port);
  require(bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0, "bind");
}

}  // namespace

std::string dotted(uint32_t address) {
  const in_addr value{htonl(address)};
  char text[INET_ADDRSTRLEN];
  return inet_ntop(AF_INET, &value, text, sizeof text);
}

sockaddr_in endpoint(uint32_t address, uint16_t port) {
  return {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(address)}};
}

void isolate_network() {
  require(unshare(CLONE_NEWNET) == 0, "make a network namespace");
  // Router solicitations would otherwise appear on every new device.
  std::ofstream("/proc/sys/net/ipv6/conf/default/disable_ipv6") << 1;
  Device("lo").bring_up();
}

NetworkNamespace::NetworkNamespace() {
  const Visit visit(open_own_namespace());
  isolate_network();
  handle_ = open_own_namespace();
}

std::string NetworkNamespace::path() const {
  return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(handle_.get());
}

NetworkNamespace::Visit::Visit(const Fd& destination) : home_(open_own_namespace()) {
  require(setns(destination.get(), CLONE_NEWNET) == 0, "enter a network namespace");
}

NetworkNamespace::Visit::~Visit() { setns(home_.get(), CLONE_NEWNET); }

Fd open_tun_device(uint32_t kernel_address, int prefix_length, bool offload) {
  Fd tun(open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC));
  Device device(kTunName);
  device.request.ifr_flags = IFF_TUN | IFF_NO_PI | (offload ? IFF_VNET_HDR : 0);
  require(tun && ioctl(tun.get(), TUNSETIFF, &device.request) == 0, "make a TUN device");
  require(!offload || ioctl(tun.get(), TUNSETOFFLOAD, TUN_F_CSUM | TUN_F_TSO4) == 0,
          "let the kernel leave checksums and segments to a TUN device");

  device.request.ifr_mtu = kTunMtu;
  device.apply(SIOCSIFMTU);
  device.request.ifr_qlen = kTunQueueLength;
  device.apply(SIOCSIFTXQLEN);
  device.apply_address(SIOCSIFADDR, kernel_address);
  device.apply_address(SIOCSIFNETMASK, ~0U << (32 - prefix_length));
  device.bring_up();
  return tun;
}

Fd listen_tcp(uint16_t port, uint32_t address) {
  Fd listener = open_socket(SOCK_STREAM);
  const int on = 1;
  setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  bind_to(listener, address, port);
  require(listen(listener.get(), SOMAXCONN) == 0, "listen");
  return listener;
}

Fd bind_udp(uint16_t port, uint32_t address) {
  Fd made = open_socket(SOCK_DGRAM);
  bind_to(made, address, port);
  return made;
}

Fd accept_tcp(const Fd& listener) {
  return Fd(TEMP_FAILURE_RETRY(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC)));
}

std::string TcpConnection::failure() const {
  if (socket) return "connected";
  return call + ": " + std::strerror(error);
}

TcpConnection connect_tcp(uint32_t address, uint16_t port, uint32_t source) {
  Fd made = open_socket(SOCK_STREAM);
  if (source != INADDR_ANY) bind_to(made, source, 0);
  const sockaddr_in remote = endpoint(address, port);
  if (connect(made.get(), reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
    // Taken before the descriptor's close, which may change it.
    const int error = errno;
    return {{}, error, "connect to " + dotted(address) + ":" + std::to_string(port)};
  }
  return {std::move(made), 0, {}};
}

uint16_t local_port(const Fd& socket) {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  require(getsockname(socket.get(), reinterpret_cast<sockaddr*>(&local), &size) == 0,
          "getsockname");
  return ntohs(local.sin_port);
}

bool send_all(const Fd& socket, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t sent =
        TEMP_FAILURE_RETRY(send(socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL));
    if (sent < 0) return false;
    bytes = bytes.subspan(static_cast<size_t>(sent));
  }
  return true;
}

Bytes receive_up_to(const Fd& socket, size_t count) {
  Bytes received;
  uint8_t chunk[65536];
  while (received.size() < count) {
    const size_t wanted = std::min(sizeof chunk, count - received.size());
    const ssize_t got = TEMP_FAILURE_RETRY(recv(socket.get(), chunk, wanted, 0));
    if (got <= 0) break;
    received.insert(received.end(), chunk, chunk + got);
  }
  return received;
}

std::string receive_head(const Fd& socket) {
  std::string head;
  while (!head.ends_with("\r\n\r\n")) {
    const Bytes next = receive_up_to(socket, 1);
    if (next.empty()) return {};
    head += to_text(next);
  }
  return head;
}

void reset_connection(Fd socket) {
  const linger at_once{1, 0};
  setsockopt(socket.get(), SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
}

}  // namespace yrn::test
