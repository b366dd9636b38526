#include "http/engine/tunnel_connection.h"

#include <algorithm>

#include "base/bytes.h"
#include "base/numbers.h"
#include "http/engine/log_lines.h"
#include "http/engine/resolve.h"

namespace yrn {
namespace {

constexpr std::chrono::seconds kConnectLimit{45};
constexpr int32_t kMinimumSendBuffer = CURL_MAX_WRITE_SIZE + 32;

YRN_SockAddrIn socket_address(HostEndpoint endpoint) {
  return {sizeof(YRN_SockAddrIn), YRN_AF_INET, swap16(endpoint.port), swap32(endpoint.address)};
}

// Asks yrn_getsockname or yrn_getpeername.
int32_t read_endpoint(decltype(&yrn_getsockname) call, int32_t socket, HostEndpoint& endpoint) {
  YRN_SockAddrIn address{};
  int32_t length = sizeof address;
  const int32_t result = call(socket, &address, &length);
  if (result == 0) endpoint = {swap32(address.sin_addr), swap16(address.sin_port)};
  return result;
}

// The option's value, or the call's error number.
int32_t read_option(int32_t socket, int32_t option) {
  int32_t value = 0;
  int32_t length = sizeof value;
  const int32_t result = yrn_getsockopt(socket, YRN_SOL_SOCKET, option, &value, &length);
  return result != 0 ? result : value;
}

std::string failed_with(const char* call, int32_t error) {
  return call + (" failed with errno " + std::to_string(-error)) + ": " + tunnel_error_text(error);
}

// The application may change the address. libcurl promises it room for one of any family.
int32_t open_by_callback(const SocketSettings& settings, HostEndpoint& peer) {
  struct {
    curl_sockaddr address;
    sockaddr_storage room;
  } offer{{AF_INET, SOCK_STREAM, YRN_IPPROTO_TCP, sizeof(YRN_SockAddrIn)}};
  store(&offer.address.addr, socket_address(peer));
  offer.address.addr.sa_family = AF_INET;

  const int32_t socket = settings.open(settings.open_data, CURLSOCKTYPE_IPCXN, &offer.address);
  const auto chosen = load<YRN_SockAddrIn>(&offer.address.addr);
  peer = {swap32(chosen.sin_addr), swap16(chosen.sin_port)};
  return socket;
}

void Curl_yrn_closesocket(int32_t socket) {
  yrn_shutdown(socket, YRN_SHUT_RDWR);
  yrn_close(socket);
}

}  // namespace

std::string tunnel_error_text(int32_t error) {
  const char* text = yrn_strerror(error);
  return text ? text : "error " + std::to_string(-error);
}

TunnelConnection::~TunnelConnection() {
  if (socket_ < 0) return;
  if (!settings_.socket.close) {
    Curl_yrn_closesocket(socket_);
    return;
  }
  // The application may keep the socket, which would keep the alarm and its descriptor.
  watch_socket(socket_, 0, {[](void*) {}});
  settings_.socket.close(settings_.socket.close_data, socket_);
}

bool TunnelConnection::resolve(const Destination& destination) {
  const auto address = Curl_yrn_getaddrinfo(destination.host, alarm_, settings_.verbose, errors_);
  if (!address) {
    const std::string kind = settings_.to_proxy ? "proxy" : "host";
    return fail(settings_.to_proxy ? CURLE_COULDNT_RESOLVE_PROXY : CURLE_COULDNT_RESOLVE_HOST, 0,
                "Could not resolve " + kind + ": " + destination.host + "; Host not found");
  }
  peer_ = {*address, destination.port};
  return !settings_.socket.interface || resolve_interface(*settings_.socket.interface);
}

bool TunnelConnection::connect() {
  if (!open_socket()) return false;
  widen_send_buffer();

  const SocketSettings& callbacks = settings_.socket;
  const int verdict = callbacks.configure ? callbacks.configure(callbacks.configure_data, socket_,
                                                                CURLSOCKTYPE_IPCXN)
                                          : CURL_SOCKOPT_OK;
  if (verdict != CURL_SOCKOPT_OK && verdict != CURL_SOCKOPT_ALREADY_CONNECTED) {
    return fail(CURLE_ABORTED_BY_CALLBACK, 0,
                "fsockopt failed with errno = " + std::to_string(verdict));
  }
  if (!bind_locally()) return false;

  int32_t on = 1;
  yrn_ioctl(socket_, YRN_FIONBIO, &on);
  if (verdict != CURL_SOCKOPT_ALREADY_CONNECTED && !reach_peer()) return false;
  Curl_infof(settings_.verbose, "connected\n");
  read_addresses();
  return true;
}

bool TunnelConnection::open_socket() {
  socket_ = settings_.socket.open ? open_by_callback(settings_.socket, peer_)
                                  : yrn_socket(YRN_AF_INET, YRN_SOCK_STREAM, YRN_IPPROTO_TCP);
  if (socket_ < 0) return fail(CURLE_COULDNT_CONNECT, 0, "sockfd = " + std::to_string(socket_));
  record_.set(&ConnectionFacts::peer, peer_);
  Curl_infof(settings_.verbose, "  Trying %s... ", VOS_IpAddrToStr(peer_.address).c_str());
  return true;
}

void TunnelConnection::widen_send_buffer() const {
  if (read_option(socket_, YRN_SO_SNDBUF) > kMinimumSendBuffer) return;
  yrn_setsockopt(socket_, YRN_SOL_SOCKET, YRN_SO_SNDBUF, &kMinimumSendBuffer,
                 sizeof kMinimumSendBuffer);
}

// The stack has one interface, so the text can only be a name or an address.
bool TunnelConnection::resolve_interface(const std::string& name) {
  const auto address = Curl_yrn_getaddrinfo(name, alarm_, settings_.verbose, errors_);
  if (!address) return fail(CURLE_INTERFACE_FAILED, 0, "Couldn't bind to '" + name + "'");
  local_.address = *address;
  Curl_infof(settings_.verbose, "Name '%s' family %i resolved to '%s' family %i\n", name.c_str(),
             YRN_AF_INET, VOS_IpAddrToStr(*address).c_str(), YRN_AF_INET);
  return true;
}

bool TunnelConnection::bind_locally() {
  const SocketSettings& wanted = settings_.socket;
  if (!wanted.interface && wanted.local_port == 0) return true;

  const long last = std::min<long>(wanted.local_port + wanted.local_port_range - 1, UINT16_MAX);
  int32_t error = 0;
  for (local_.port = wanted.local_port;; ++local_.port) {
    const YRN_SockAddrIn address = socket_address(local_);
    error = yrn_bind(socket_, &address, sizeof address);
    if (error == 0 || local_.port >= last) break;
    Curl_infof(settings_.verbose, "Bind to local port %hu failed, trying next\n", local_.port);
  }
  const char* call = error != 0 ? "bind" : "getsockname()";
  if (error == 0) error = read_endpoint(yrn_getsockname, socket_, local_);
  if (error != 0) {
    errors_.push_back(failed_with(call, error));
    return fail(CURLE_INTERFACE_FAILED, error,
                "bindlocal failed with res = " + std::to_string(CURLE_INTERFACE_FAILED));
  }
  Curl_infof(settings_.verbose, "Local port: %hu\n", local_.port);
  return true;
}

bool TunnelConnection::reach_peer() {
  const YRN_SockAddrIn address = socket_address(peer_);
  int32_t error = yrn_connect(socket_, &address, sizeof address);
  if (settings_.tunnel_type != 0) {
    Curl_infof(settings_.verbose, "iTunnelType = %d\n", settings_.tunnel_type);
    yrn_setusetls(socket_);
  }
  if (error == YRN_EINPROGRESS || error == YRN_EWOULDBLOCK) {
    Curl_infof(settings_.verbose, "rc = %d,error =%d\n", error, error);
    error = await_connect();
  }
  if (error == 0) return true;
  if (alarm_->hung_up()) return false;
  return fail(
      CURLE_COULDNT_CONNECT, error,
      "Failed to connect to " + VOS_IpAddrToStr(peer_.address) + ": " + tunnel_error_text(error));
}

// The pending error decides: a socket whose server speaks first is as readable as a refused one.
int32_t TunnelConnection::await_connect() const {
  enum Outcome { kConnected, kTimedOut, kFailed, kAborted };
  const auto report = [this](Outcome outcome, int32_t error) {
    Curl_infof(settings_.verbose, "waitconnect rc = %d\n", outcome);
    if (outcome == kTimedOut) Curl_infof(settings_.verbose, "Timeout\n");
    return error;
  };

  const Deadline deadline = MonotonicClock::now() + kConnectLimit;
  while (!alarm_->hung_up()) {
    const int32_t ready = watch_socket(socket_, kReadable | kWritable, alarm_->signal());
    if (ready != 0) {
      const int32_t error = ready < 0 ? ready : -std::abs(read_option(socket_, YRN_SO_ERROR));
      return error == 0 || error == YRN_EISCONN ? report(kConnected, 0) : report(kFailed, error);
    }
    if (!alarm_->sleep(deadline)) return report(kTimedOut, YRN_ETIMEDOUT);
  }
  return report(kAborted, YRN_EINTR);
}

// A failure here spoils only what getinfo says.
void TunnelConnection::read_addresses() {
  if (const int32_t error = read_endpoint(yrn_getpeername, socket_, peer_)) {
    Curl_failf(nullptr, failed_with("getpeername()", error));
  }
  if (const int32_t error = read_endpoint(yrn_getsockname, socket_, local_)) {
    Curl_failf(nullptr, failed_with("getsockname()", error));
  }
  record_.set(&ConnectionFacts::peer, peer_);
  record_.set(&ConnectionFacts::local, local_);
}

bool TunnelConnection::fail(CURLcode result, int32_t error, std::string line) {
  errors_.push_back(std::move(line));
  record_.set(&ConnectionFacts::failure, ConnectionFailure{result, error, std::move(errors_)});
  return false;
}

}  // namespace yrn
