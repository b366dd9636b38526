// Linux IPv4 sockets. A call that fails gives the negated errno. All retry when a signal interrupts
// them, none raises SIGPIPE, and every descriptor is closed on exec.

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace yrn {

// Both in host order.
struct HostEndpoint {
  uint32_t address = 0;
  uint16_t port = 0;

  bool operator==(const HostEndpoint&) const = default;
};

enum class HostProtocol { kTcp, kUdp };
enum class HostShutdown { kReceive, kSend, kBoth };
enum class HostOption {
  kSendBuffer,
  kReceiveBuffer,
  kNoDelay,
  kQuickAck,  // not kept: the kernel may fall back to delaying its acknowledgements
  kReuseAddress,
  kPendingError,  // read only: why a connect failed, as a BSD number; reading clears it
};

namespace host {

int open_socket(HostProtocol protocol);
int accept_socket(int socket, HostEndpoint& peer);
int bind_socket(int socket, HostEndpoint local);
int connect_socket(int socket, HostEndpoint remote);
int listen_on(int socket, int backlog);
int shut_down(int socket, HostShutdown how);
int close_descriptor(int descriptor);
int local_endpoint(int socket, HostEndpoint& local);
int peer_endpoint(int socket, HostEndpoint& peer);
int set_option(int socket, HostOption option, int value);
int get_option(int socket, HostOption option, int& value);
int set_non_blocking(int socket, bool on);
int bytes_waiting(int socket);
int at_urgent_mark(int socket);

// The endpoint is null for a connected socket.
int send_bytes(int socket, std::span<const uint8_t> data, const HostEndpoint* destination);
int receive_bytes(int socket, std::span<uint8_t> buffer, HostEndpoint* sender);

// Says what to wait for, and afterwards what is so.
struct Readiness {
  int descriptor = -1;
  bool readable = false;
  bool writable = false;
};
inline constexpr size_t kMaxWaitedDescriptors = 128;

// Gives the number of ready entries, 0 at the time-out.
int wait_until_ready(std::span<Readiness> entries,
                     std::optional<std::chrono::microseconds> timeout);

// A descriptor that is readable from a signal until the signal is taken.
int open_wake_descriptor();
int signal_wake_descriptor(int descriptor);
int drain_wake_descriptor(int descriptor);

// The classic dotted forms, short and octal ones too; in network order.
std::optional<uint32_t> parse_inet_address(const char* text);
// In host order.
std::optional<uint32_t> resolve_name(const char* name);
std::optional<std::string> computer_name();

// The BSD number of an errno value, and the text of such a number.
int bsd_error_number(int host_error);
const char* bsd_error_text(int number);

}  // namespace host
}  // namespace yrn
