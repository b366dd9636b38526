#include "os/host_socket.h"

#include "base/format.h"
#include "base/numbers.h"
#include "os/platform.h"

namespace yrn {
namespace {

constexpr uint32_t kAssumedMss = 1460;
constexpr uint32_t kTcpIpHeaders = 40;
constexpr uint32_t kUdpChannelOverhead = 60;

// Not errno, which any log line between a failure and the question might change.
thread_local int32_t g_socket_error = 0;

int32_t fail(int32_t error) {
  g_socket_error = error;
  return -1;
}

int32_t outcome(int result) { return result < 0 ? fail(host::bsd_error_number(-result)) : result; }

int32_t perform_ioctl(int socket, uint32_t command, uint32_t& value) {
  if (command == kHostIoctlNonBlocking) return outcome(host::set_non_blocking(socket, value == 1));
  const int32_t answer = outcome(command == kHostIoctlBytesWaiting ? host::bytes_waiting(socket)
                                                                   : host::at_urgent_mark(socket));
  if (answer < 0) return answer;
  value = answer;
  return 0;
}

}  // namespace

int32_t VOS_GetSocketError() { return g_socket_error; }

void clear_host_socket_error() { g_socket_error = 0; }

const char* host_error_text(int32_t error) { return host::bsd_error_text(error); }

int VOS_Socket(HostProtocol protocol) { return outcome(host::open_socket(protocol)); }

int VOS_Accept(int socket, HostEndpoint& peer) {
  return outcome(host::accept_socket(socket, peer));
}

int32_t VOS_Bind(int socket, HostEndpoint local) {
  return outcome(host::bind_socket(socket, local));
}

int32_t VOS_Connect(int socket, HostEndpoint remote) {
  clear_host_socket_error();
  return outcome(host::connect_socket(socket, remote));
}

int32_t VOS_Listen(int socket, int backlog) { return outcome(host::listen_on(socket, backlog)); }

int32_t VOS_Shutdown(int socket, HostShutdown how) { return outcome(host::shut_down(socket, how)); }

int32_t VOS_CloseSocket(int socket) { return outcome(host::close_descriptor(socket)); }

int32_t VOS_CloseUdpSocket(int socket) { return VOS_CloseSocket(socket); }

int32_t VOS_GetSockName(int socket, HostEndpoint& local) {
  return outcome(host::local_endpoint(socket, local));
}

int32_t VOS_GetPeerName(int socket, HostEndpoint& peer) {
  return outcome(host::peer_endpoint(socket, peer));
}

int32_t VOS_SetSockOpt(int socket, HostOption option, int32_t value) {
  return outcome(host::set_option(socket, option, value));
}

int32_t VOS_GetSockOpt(int socket, HostOption option, int32_t& value) {
  return outcome(host::get_option(socket, option, value));
}

int32_t VOS_Send(int socket, ByteView data) {
  return outcome(host::send_bytes(socket, data, nullptr));
}

int32_t VOS_SendTo(int socket, ByteView data, HostEndpoint destination) {
  return outcome(host::send_bytes(socket, data, &destination));
}

int32_t VOS_Recv(int socket, MutableBytes buffer) {
  return outcome(host::receive_bytes(socket, buffer, nullptr));
}

int32_t VOS_RecvFrom(int socket, MutableBytes buffer, HostEndpoint& sender) {
  return outcome(host::receive_bytes(socket, buffer, &sender));
}

int32_t VOS_IoctlSocket(int socket, uint32_t command, uint32_t& value) {
  mark_stage(LinkStage::kBeforeIoctl);
  const bool known = (command == kHostIoctlNonBlocking && value <= 1) ||
                     command == kHostIoctlBytesWaiting || command == kHostIoctlAtMark;
  if (!known) return fail(kHostInvalidArgument);
  const int32_t result = perform_ioctl(socket, command, value);
  mark_stage(LinkStage::kAfterIoctl);
  return result;
}

void HostSocketSet::add(int socket) {
  if (size_ < kCapacity && !contains(socket)) sockets_[size_++] = socket;
}

bool HostSocketSet::contains(int socket) const {
  return std::ranges::find(sockets(), socket) != sockets().end();
}

int32_t VOS_Select(HostSocketSet& readable, HostSocketSet& writable,
                   std::optional<std::chrono::microseconds> timeout) {
  std::array<host::Readiness, 2 * HostSocketSet::kCapacity> storage;
  size_t count = 0;
  for (const int socket : readable.sockets()) storage[count++] = {socket, true, false};
  for (const int socket : writable.sockets()) storage[count++] = {socket, false, true};
  const std::span entries(storage.data(), count);

  const int32_t ready = outcome(host::wait_until_ready(entries, timeout));
  if (ready < 0) return ready;
  readable.clear();
  writable.clear();
  for (const host::Readiness& entry : entries) {
    if (entry.readable) readable.add(entry.descriptor);
    if (entry.writable) writable.add(entry.descriptor);
  }
  return ready;
}

uint32_t VOS_GetTcpMss(int /*socket*/) {
  platform_notice_log(format_text("Through getsockopt, the mss value is %u.", kAssumedMss).c_str());
  return kAssumedMss + kTcpIpHeaders - kUdpChannelOverhead;
}

uint32_t VOS_InetAddr(const char* text) {
  return text ? host::parse_inet_address(text).value_or(kNoInetAddress) : kNoInetAddress;
}

std::string VOS_InetNtoa(uint32_t address) { return VOS_IpAddrToStr(swap32(address)); }

std::string endpoint_text(HostEndpoint endpoint) {
  return VOS_IpAddrToStr(endpoint.address) + ':' + std::to_string(endpoint.port);
}

std::optional<uint32_t> VOS_GetHostByName(const char* name) {
  return name ? host::resolve_name(name) : std::nullopt;
}

}  // namespace yrn
