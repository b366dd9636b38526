#include "host/socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

#include "host/owned.h"

namespace yrn::host {
namespace {

using std::chrono::steady_clock;

int result_of(ssize_t result) { return result < 0 ? -errno : static_cast<int>(result); }

template <typename Call>
int retry(Call call) {
  return result_of(TEMP_FAILURE_RETRY(call()));
}

class SocketAddress {
 public:
  explicit SocketAddress(HostEndpoint endpoint = {})
      : address_{AF_INET, htons(endpoint.port), {htonl(endpoint.address)}} {}

  sockaddr* get() { return reinterpret_cast<sockaddr*>(&address_); }
  socklen_t& size() { return size_; }
  HostEndpoint endpoint() const {
    return {ntohl(address_.sin_addr.s_addr), ntohs(address_.sin_port)};
  }

 private:
  sockaddr_in address_;
  socklen_t size_ = sizeof address_;
};

// Runs a call that fills in an address.
template <typename Call>
int with_address(HostEndpoint& endpoint, Call call) {
  SocketAddress address;
  const int result = retry([&] { return call(address.get(), &address.size()); });
  endpoint = address.endpoint();
  return result;
}

struct OptionName {
  int level;
  int name;
};

OptionName name_of(HostOption option) {
  switch (option) {
    case HostOption::kSendBuffer:
      return {SOL_SOCKET, SO_SNDBUF};
    case HostOption::kReceiveBuffer:
      return {SOL_SOCKET, SO_RCVBUF};
    case HostOption::kNoDelay:
      return {IPPROTO_TCP, TCP_NODELAY};
    case HostOption::kQuickAck:
      return {IPPROTO_TCP, TCP_QUICKACK};
    case HostOption::kReuseAddress:
      return {SOL_SOCKET, SO_REUSEADDR};
    case HostOption::kPendingError:
      break;
  }
  return {SOL_SOCKET, SO_ERROR};
}

int query(int socket, unsigned long request) {
  int value = 0;
  return ::ioctl(socket, request, &value) < 0 ? -errno : value;
}

timespec time_until(steady_clock::time_point deadline) {
  const auto left = std::max(deadline - steady_clock::now(), steady_clock::duration::zero());
  const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
  return {seconds.count(), std::chrono::nanoseconds(left - seconds).count()};
}

}  // namespace

int open_socket(HostProtocol protocol) {
  const int type = protocol == HostProtocol::kTcp ? SOCK_STREAM : SOCK_DGRAM;
  return result_of(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
}

int accept_socket(int socket, HostEndpoint& peer) {
  return with_address(peer, [&](sockaddr* address, socklen_t* size) {
    return ::accept4(socket, address, size, SOCK_CLOEXEC);
  });
}

int bind_socket(int socket, HostEndpoint local) {
  SocketAddress address(local);
  return result_of(::bind(socket, address.get(), address.size()));
}

// On Linux, calling again after a signal goes on waiting for the same attempt.
int connect_socket(int socket, HostEndpoint remote) {
  SocketAddress address(remote);
  return retry([&] { return ::connect(socket, address.get(), address.size()); });
}

int listen_on(int socket, int backlog) { return result_of(::listen(socket, backlog)); }

int shut_down(int socket, HostShutdown how) {
  constexpr std::array kModes = {SHUT_RD, SHUT_WR, SHUT_RDWR};
  return result_of(::shutdown(socket, kModes[static_cast<size_t>(how)]));
}

// Never retried: the descriptor is gone even when a signal came.
int close_descriptor(int descriptor) {
  const int result = result_of(::close(descriptor));
  return result == -EINTR ? 0 : result;
}

int local_endpoint(int socket, HostEndpoint& local) {
  return with_address(local, [&](sockaddr* address, socklen_t* size) {
    return ::getsockname(socket, address, size);
  });
}

int peer_endpoint(int socket, HostEndpoint& peer) {
  return with_address(peer, [&](sockaddr* address, socklen_t* size) {
    return ::getpeername(socket, address, size);
  });
}

int set_option(int socket, HostOption option, int value) {
  const auto [level, name] = name_of(option);
  return result_of(::setsockopt(socket, level, name, &value, sizeof value));
}

int get_option(int socket, HostOption option, int& value) {
  const auto [level, name] = name_of(option);
  socklen_t size = sizeof value;
  if (::getsockopt(socket, level, name, &value, &size) < 0) return -errno;
  if (option == HostOption::kPendingError) value = bsd_error_number(value);
  return 0;
}

int set_non_blocking(int socket, bool on) {
  int value = on ? 1 : 0;
  return result_of(::ioctl(socket, FIONBIO, &value));
}

int bytes_waiting(int socket) { return query(socket, FIONREAD); }

int at_urgent_mark(int socket) { return query(socket, SIOCATMARK); }

int send_bytes(int socket, std::span<const uint8_t> data, const HostEndpoint* destination) {
  if (!destination) {
    return retry([&] { return ::send(socket, data.data(), data.size(), MSG_NOSIGNAL); });
  }
  SocketAddress address(*destination);
  return retry([&] {
    return ::sendto(socket, data.data(), data.size(), MSG_NOSIGNAL, address.get(), address.size());
  });
}

int receive_bytes(int socket, std::span<uint8_t> buffer, HostEndpoint* sender) {
  if (!sender) return retry([&] { return ::recv(socket, buffer.data(), buffer.size(), 0); });
  return with_address(*sender, [&](sockaddr* address, socklen_t* size) {
    return ::recvfrom(socket, buffer.data(), buffer.size(), 0, address, size);
  });
}

int wait_until_ready(std::span<Readiness> entries,
                     std::optional<std::chrono::microseconds> timeout) {
  std::array<pollfd, kMaxWaitedDescriptors> polled;
  if (entries.size() > polled.size()) return -EINVAL;
  std::ranges::transform(entries, polled.begin(), [](const Readiness& entry) {
    const int events = (entry.readable ? POLLIN : 0) | (entry.writable ? POLLOUT : 0);
    return pollfd{entry.descriptor, static_cast<short>(events), 0};
  });

  const auto deadline = steady_clock::now() + timeout.value_or(std::chrono::microseconds::zero());
  const int ready = retry([&] {
    const timespec left = time_until(deadline);
    return ::ppoll(polled.data(), entries.size(), timeout ? &left : nullptr, nullptr);
  });
  if (ready < 0) return ready;

  for (size_t i = 0; i < entries.size(); ++i) {
    const int events = polled[i].revents;
    if ((events & POLLNVAL) != 0) return -EBADF;
    entries[i].readable &= (events & (POLLIN | POLLERR | POLLHUP)) != 0;
    entries[i].writable &= (events & (POLLOUT | POLLERR | POLLHUP)) != 0;
  }
  return ready;
}

int open_wake_descriptor() { return result_of(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)); }

int signal_wake_descriptor(int descriptor) { return result_of(::eventfd_write(descriptor, 1)); }

int drain_wake_descriptor(int descriptor) {
  eventfd_t signals = 0;
  return result_of(::eventfd_read(descriptor, &signals));
}

std::optional<uint32_t> parse_inet_address(const char* text) {
  in_addr address{};
  if (::inet_aton(text, &address) == 0) return std::nullopt;
  return address.s_addr;
}

std::optional<uint32_t> resolve_name(const char* name) {
  const addrinfo hints{.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
  addrinfo* found = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &found) != 0) return std::nullopt;
  const Owned<addrinfo, freeaddrinfo> first(found);
  return ntohl(reinterpret_cast<const sockaddr_in*>(first->ai_addr)->sin_addr.s_addr);
}

std::optional<std::string> computer_name() {
  std::array<char, HOST_NAME_MAX + 1> name{};
  if (::gethostname(name.data(), name.size()) != 0) return std::nullopt;
  return name.data();
}

}  // namespace yrn::host
