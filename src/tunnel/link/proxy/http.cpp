#include "tunnel/link/proxy/http.h"

#include <string>
#include <vector>

#include "base/base64.h"
#include "base/numbers.h"
#include "host/ntlm.h"
#include "log/log.h"
#include "tunnel/link/proxy/http_response.h"

namespace yrn {
namespace {

constexpr uint32_t kOk = 200;
constexpr uint32_t kFirstRedirect = 300;
constexpr uint32_t kAuthenticationRequired = 407;

constexpr size_t kMaxHeadSize = 8192;
constexpr size_t kMaxSkippedBodySize = 256 * 1024;

bool is_success(const ProxyResponse& response) {
  return response.status >= kOk && response.status < kFirstRedirect;
}

// ---- Requests

std::string gateway_text(const ProxyRoute& route) { return VOS_IpAddrToStr(route.gateway.address); }

std::string request_start(const ProxyRoute& route) {
  return "CONNECT " + endpoint_text(route.gateway) +
         " HTTP/1.0\r\n"
         "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)\r\n";
}

std::string CSWM_GenConnectRequest(const ProxyRoute& route, const std::string& authorization = {}) {
  return request_start(route) + "Host: " + gateway_text(route) +
         "\r\nProxy-Connection: Keep-Alive\r\nPragma: no-cache\r\n" +
         (authorization.empty() ? "" : "Proxy-Authorization: " + authorization + "\r\n") +
         "Content-Length: 0\r\n\r\n";
}

// The request with Basic credentials, whose headers come in an order of their own.
std::string CSWM_GenHttpPacket(const ProxyRoute& route) {
  const ProxySettings& settings = route.settings;
  const bool anonymous = settings.user.empty() && settings.password.empty();
  return request_start(route) +
         "Proxy-Connection: Keep-Alive\r\nContent-Length: 0\r\nHost: " + gateway_text(route) +
         "\r\nPragma: no-cache\r\nProxy-Authorization: Basic " +
         (anonymous ? "" : base64_encode(bytes_of(settings.user + ':' + settings.password))) +
         "\r\n\r\n";
}

// ---- The connection to the proxy

// The whole exchange, authentication included, has the time of a direct connect to the gateway: a
// proxy that takes the connection and then says nothing must not hold the tunnel for good.
class Dialogue {
 public:
  explicit Dialogue(const ProxyRoute& route)
      : route_(route), deadline_(MonotonicClock::now() + kConnectTimeout) {}

  const ProxyRoute& route() const { return route_; }
  HostSocket take_socket() { return std::move(socket_); }
  void hang_up() { socket_.reset(); }

  // Asks on the open connection. A proxy may close that without saying so, and is then called anew.
  std::optional<ProxyResponse> ask(const std::string& request) {
    if (auto response = ask_on_this_connection(request)) return response;
    if (route_.give_up() || timed_out()) return std::nullopt;
    socket_ = CSWM_TcpBlockConnect(route_.proxy, deadline_, route_.give_up);
    if (!socket_) CSWM_ERR("TCP connect is Failed!");
    return ask_on_this_connection(request);
  }

  // Leaves the connection open only if it has become the tunnel, or can carry another request.
  std::optional<ProxyResponse> ask_on_this_connection(const std::string& request) {
    std::optional<ProxyResponse> response;
    if (socket_ && CSWM_TcpBlockSend(socket_.get(), bytes_of(request), deadline_, route_.give_up)) {
      response = read_head();
    }
    if (!response || (!is_success(*response) && !skip_body(*response))) hang_up();
    return response;
  }

 private:
  bool timed_out() const { return MonotonicClock::now() >= deadline_; }

  bool read(MutableBytes buffer) const {
    if (CSWM_TcpBlockRecv(socket_.get(), buffer, deadline_, route_.give_up)) return true;
    if (timed_out()) {
      CSWM_ERR("The proxy has not answered within %lld seconds!",
               static_cast<long long>(kConnectTimeout.count()));
    }
    return false;
  }

  // Byte by byte: what follows the empty line belongs to the gateway.
  std::optional<ProxyResponse> read_head() const {
    std::string head;
    while (!head.ends_with("\n\r\n") && !head.ends_with("\n\n")) {
      char next = 0;
      if (head.size() == kMaxHeadSize || !read(mutable_bytes_at(&next, 1))) return std::nullopt;
      head += next;
    }
    return parse_proxy_response(head);
  }

  bool skip_body(const ProxyResponse& response) const {
    if (response.closeFlag || response.body_size > kMaxSkippedBodySize) return false;
    std::vector<uint8_t> body(response.body_size);
    return read(body);
  }

  const ProxyRoute& route_;
  const Deadline deadline_;
  HostSocket socket_;
};

// ---- Authentication

ProxyResult refusal(const std::optional<ProxyResponse>& response) {
  const bool unauthenticated = response && response->status == kAuthenticationRequired;
  return unauthenticated ? ProxyResult::kNotAuthenticated : ProxyResult::kFailed;
}

// The answer to a challenge counts only on the connection that carried the challenge.
std::optional<ProxyResponse> CSWM_NTLMRoundTrip(Dialogue& dialogue, ByteView challenge) {
  const ProxySettings& settings = dialogue.route().settings;
  const auto token = NTLM_BuildToken(settings.user, settings.password, settings.domain, challenge);
  if (!token) return std::nullopt;
  const auto request = CSWM_GenConnectRequest(dialogue.route(), "NTLM " + base64_encode(*token));
  return challenge.empty() ? dialogue.ask(request) : dialogue.ask_on_this_connection(request);
}

ProxyResult CSWM_ConnectHTTPProxyWithNTLM(Dialogue& dialogue) {
  auto response = CSWM_NTLMRoundTrip(dialogue, {});
  if (response && !is_success(*response)) {
    std::string& value = response->authValue;
    value.resize(base64_decode_in_place(mutable_bytes_at(value.data(), value.size())));
    if (!value.empty()) response = CSWM_NTLMRoundTrip(dialogue, bytes_of(value));
  }
  return response && is_success(*response) ? ProxyResult::kConnected : refusal(response);
}

ProxyResult CSWM_ConnectHTTPProxyWithBasic(Dialogue& dialogue) {
  const auto response = dialogue.ask(CSWM_GenHttpPacket(dialogue.route()));
  return response && response->status == kOk ? ProxyResult::kConnected : refusal(response);
}

bool authenticate(Dialogue& dialogue, const ProxyResponse& demand) {
  if (demand.version == "1.0") dialogue.hang_up();
  if (demand.offers_ntlm) {
    const ProxyResult result = CSWM_ConnectHTTPProxyWithNTLM(dialogue);
    if (result == ProxyResult::kConnected) {
      CSWM_NOTICE(" NTLM auth was ok!");
      return true;
    }
    CSWM_WARN(" NTLM auth  was failed, the value of iRet is %d", static_cast<int>(result));
  }
  if (!demand.offers_basic) return false;

  const ProxyResult result = CSWM_ConnectHTTPProxyWithBasic(dialogue);
  if (result == ProxyResult::kConnected) {
    CSWM_NOTICE(" Basic auth was ok!");
  } else if (result == ProxyResult::kNotAuthenticated) {
    CSWM_NOTICE(" Need basic authenticate!");
  } else {
    CSWM_WARN(" Basic auth  was failed, the value of iRet is %d", static_cast<int>(result));
  }
  return result == ProxyResult::kConnected;
}

}  // namespace

ProxyResult CSWM_ConnectServerByHTTPProxy(const ProxyRoute& route, HostSocket& socket) {
  Dialogue dialogue(route);
  const auto response = dialogue.ask(CSWM_GenConnectRequest(route));
  if (!response) return ProxyResult::kFailed;
  if (response->status == kAuthenticationRequired) {
    if (!authenticate(dialogue, *response)) return ProxyResult::kNotAuthenticated;
  } else if (response->status != kOk) {
    return ProxyResult::kFailed;
  }
  socket = dialogue.take_socket();
  return ProxyResult::kConnected;
}

}  // namespace yrn
