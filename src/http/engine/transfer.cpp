// One transfer of an attached handle: the options that steer it, its loop, and its outcome.

#include <algorithm>
#include <cstdio>

#include "base/bytes.h"
#include "base/numbers.h"
#include "base/scope_exit.h"
#include "http/engine/cookie_files.h"
#include "http/engine/handle.h"
#include "http/engine/libcurl.h"
#include "http/engine/log_lines.h"
#include "http/engine/relay.h"
#include "http/engine/route.h"

namespace yrn {
namespace {

// The progress and cancel callbacks are asked at least this often.
constexpr int kLongestWaitMs = 500;

// Sets options until one is refused.
class OptionWriter {
 public:
  explicit OptionWriter(CURL* easy) : easy_(easy) {}

  template <typename Value>
  void operator()(CURLoption option, Value value) {
    if (result_ == CURLE_OK) result_ = libcurl().setopt(easy_, option, value);
  }
  CURLcode result() const { return result_; }

 private:
  CURL* easy_;
  CURLcode result_ = CURLE_OK;
};

template <typename T>
T ask_libcurl(CURL* easy, CURLINFO question, T fallback = {}) {
  libcurl().getinfo(easy, question, &fallback);
  return fallback;
}

const char* custom_method(const Settings& settings) {
  if (settings.custom_request) return settings.custom_request->c_str();
  return settings.options_request && !settings.no_body ? "OPTIONS" : nullptr;
}

// The results that libcurl comes to by itself, whatever has become of the connection meanwhile.
bool is_libcurls_own(CURLcode result) {
  return result == CURLE_OPERATION_TIMEDOUT || result == CURLE_ABORTED_BY_CALLBACK ||
         result == CURLE_WRITE_ERROR || result == CURLE_READ_ERROR ||
         result == CURLE_HTTP_RETURNED_ERROR || result == CURLE_PEER_FAILED_VERIFICATION;
}

// libcurl does not tell the relay a name that is longer than any that DNS allows.
bool is_overlong_name(CURL* easy, CURLcode result) {
  return result == CURLE_PROXY &&
         ask_libcurl<long>(easy, CURLINFO_PROXY_ERROR) == CURLPX_LONG_HOSTNAME;
}

const char* keep_dotted(std::span<char> text, uint32_t address) {
  std::snprintf(text.data(), text.size(), "%s", address ? VOS_IpAddrToStr(address).c_str() : "");
  return text.data();
}

}  // namespace

CURLcode EngineHandle::begin_transfer() {
  std::erase_if(connections_, [](const auto& record) { return record->facts().closed; });
  started_ = MonotonicClock::now();
  tunnelled_ = settings_.tunnel.enabled;
  response_code_.reset();
  host_sockets_.clear();
  libcurl_error_[0] = '\0';
  if (settings_.error_buffer) settings_.error_buffer[0] = '\0';

  load_cookie_files(easy_, settings_.cookies);
  const CURLcode result = libcurl().setopt(easy_, CURLOPT_CUSTOMREQUEST, custom_method(settings_));
  if (result != CURLE_OK) return result;
  return tunnelled_ ? use_tunnel() : use_host();
}

CURLcode EngineHandle::use_tunnel() {
  const auto route = plan_route(settings_.proxy, text_or_null(settings_.url));
  if (!route) {
    Curl_failf(settings_.error_buffer, "Unsupported proxy syntax");
    return CURLE_COULDNT_RESOLVE_PROXY;
  }
  connection_settings_ = {
      .socket = settings_.socket,
      .tunnel_type = settings_.tunnel.type,
      .verbose = settings_.verbose,
      .to_proxy = route->socks_proxy || !route->http_proxy.empty(),
      .destination = route->socks_proxy,
  };

  OptionWriter set(easy_);
  set(CURLOPT_PRE_PROXY, route->pre_proxy.c_str());
  set(CURLOPT_PROXY, route->http_proxy.c_str());
  set(CURLOPT_NOPROXY, "");
  set(CURLOPT_OPENSOCKETFUNCTION, on_open_socket);
  set(CURLOPT_OPENSOCKETDATA, this);
  set(CURLOPT_SOCKOPTFUNCTION, nullptr);
  set(CURLOPT_CLOSESOCKETFUNCTION, close_relay);
  return set.result();
}

CURLcode EngineHandle::use_host() {
  OptionWriter set(easy_);
  set(CURLOPT_PRE_PROXY, text_or_null(settings_.proxy.pre_proxy));
  set(CURLOPT_PROXY, text_or_null(settings_.proxy.proxy));
  set(CURLOPT_NOPROXY, text_or_null(settings_.proxy.exceptions));
  set(CURLOPT_OPENSOCKETFUNCTION, settings_.socket.open);
  set(CURLOPT_OPENSOCKETDATA, settings_.socket.open_data);
  set(CURLOPT_SOCKOPTFUNCTION, on_host_socket);
  set(CURLOPT_SOCKOPTDATA, this);
  set(CURLOPT_CLOSESOCKETFUNCTION, settings_.socket.close);
  return set.result();
}

curl_socket_t EngineHandle::on_open_socket(void* handle, curlsocktype /*purpose*/,
                                           curl_sockaddr* address) try {
  auto& self = *static_cast<EngineHandle*>(handle);
  if (!leads_to_relay(*address)) return CURL_SOCKET_BAD;
  const auto& record = self.connections_.emplace_back(std::make_shared<ConnectionRecord>());
  return open_relay(self.connection_settings_, record, *address);
} catch (const std::bad_alloc&) {
  return CURL_SOCKET_BAD;
}

int EngineHandle::on_host_socket(void* handle, curl_socket_t socket, curlsocktype purpose) try {
  auto& self = *static_cast<EngineHandle*>(handle);
  self.host_sockets_.push_back(socket);
  const SocketSettings& own = self.settings_.socket;
  return own.configure ? own.configure(own.configure_data, socket, purpose) : CURL_SOCKOPT_OK;
} catch (const std::bad_alloc&) {
  return CURL_SOCKOPT_ERROR;
}

// curl_easy_perform would keep the cache of connections out of reach, and ask no cancel callback.
CURLcode EngineHandle::perform() {
  if (performing_) return CURLE_RECURSIVE_API_CALL;
  performing_ = true;
  const ScopeExit done([this] { performing_ = false; });

  if (!multi_) multi_.reset(curl_multi_init());
  if (!multi_) return CURLE_OUT_OF_MEMORY;
  curl_multi_setopt(multi_.get(), CURLMOPT_MAXCONNECTS, settings_.max_connections);
  if (std::exchange(holds_connection_, false)) curl_multi_remove_handle(multi_.get(), easy_);

  if (const CURLcode refusal = begin_transfer()) return refusal;
  if (const CURLMcode refusal = libcurl().add_handle(multi_.get(), easy_)) {
    return refusal == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
  }
  const CURLcode result = run_transfer();
  // Leaving the multi handle would close a connection that was made for send and recv.
  holds_connection_ = result == CURLE_OK && settings_.connect_only;
  if (!holds_connection_) curl_multi_remove_handle(multi_.get(), easy_);
  return end_transfer(result);
}

CURLcode EngineHandle::run_transfer() {
  int count = 0;
  while (curl_multi_perform(multi_.get(), &count) == CURLM_OK) {
    if (const CURLMsg* end = libcurl().info_read(multi_.get(), &count)) return end->data.result;
    if (is_cancelled()) {
      Curl_infof(settings_.verbose, "Request is cancelled!");
      return CURLE_ABORTED_BY_CALLBACK;
    }
    if (curl_multi_poll(multi_.get(), nullptr, 0, kLongestWaitMs, nullptr) != CURLM_OK) break;
  }
  return CURLE_RECV_ERROR;
}

bool EngineHandle::is_cancelled() {
  return settings_.cancel && is_connected() && settings_.cancel(easy_, settings_.cancel_data) != 0;
}

// libcurl tells of a new connection only after its TLS handshake, which a silent peer never ends.
bool EngineHandle::is_connected() const {
  if (const auto facts = current_connection()) return facts->phase == ConnectionPhase::kConnected;
  return ask_libcurl<curl_off_t>(easy_, CURLINFO_PRETRANSFER_TIME_T) > 0 ||
         std::ranges::any_of(host_sockets_, [](curl_socket_t socket) {
           HostEndpoint peer;
           return host::peer_endpoint(socket, peer) == 0;
         });
}

CURLcode EngineHandle::end_transfer(CURLcode result) {
  // On a multi handle, the connection may have been one that another handle made.
  if (tunnelled_ && !current_connection()) {
    const auto socket = ask_libcurl<curl_socket_t>(easy_, CURLINFO_ACTIVESOCKET, CURL_SOCKET_BAD);
    const auto record = record_of_relay(socket);
    if (record && !std::ranges::count(connections_, record)) connections_.push_back(record);
  }
  return result == CURLE_OK ? result : report_failure(result);
}

CURLcode EngineHandle::report_failure(CURLcode result) {
  ConnectionFacts facts =
      current_connection().value_or(ConnectionFacts{.phase = ConnectionPhase::kConnected});
  std::vector<std::string> lines;
  if (facts.failure.result != CURLE_OK && !is_libcurls_own(result)) {
    lines = std::move(facts.failure.lines);
    // Once connected, libcurl knows best at which step the transfer broke.
    if (facts.phase != ConnectionPhase::kConnected) result = facts.failure.result;
  } else if (result == CURLE_ABORTED_BY_CALLBACK && facts.phase == ConnectionPhase::kResolving) {
    lines = {"the net option is terminated when dns resolve!"};
  } else if (tunnelled_ && !connection_settings_.destination && is_overlong_name(easy_, result)) {
    result =
        connection_settings_.to_proxy ? CURLE_COULDNT_RESOLVE_PROXY : CURLE_COULDNT_RESOLVE_HOST;
    lines = {curl_easy_strerror(result)};
  } else if (libcurl_error_[0] != '\0') {
    lines = {libcurl_error_.data()};
  }
  for (const std::string& line : lines) Curl_failf(settings_.error_buffer, line);
  return result;
}

std::optional<ConnectionFacts> EngineHandle::current_connection() const {
  std::optional<ConnectionFacts> latest;
  if (!tunnelled_) return latest;
  for (const auto& record : connections_) {
    ConnectionFacts facts = record->facts();
    if (facts.last_used >= (latest ? latest->last_used : started_)) latest = std::move(facts);
  }
  return latest;
}

bool EngineHandle::answer(CURLINFO question, void* result) {
  const auto give = [result](auto value) {
    store(result, value);
    return true;
  };
  if (question == CURLINFO_RESPONSE_CODE) return response_code_ && give(*response_code_);
  if (!tunnelled_) return false;

  const ConnectionFacts facts = current_connection().value_or(ConnectionFacts{});
  switch (question) {
    case CURLINFO_PRIMARY_IP:
      return give(keep_dotted(peer_text_, facts.peer.address));
    case CURLINFO_PRIMARY_PORT:
      return give(long{facts.peer.port});
    case CURLINFO_LOCAL_IP:
      return give(keep_dotted(local_text_, facts.local.address));
    case CURLINFO_LOCAL_PORT:
      return give(long{facts.local.port});
    case CURLINFO_OS_ERRNO:
      return give(long{-facts.failure.error});
    default:
      return false;
  }
}

void EngineHandle::close_connections() {
  if (std::exchange(holds_connection_, false)) curl_multi_remove_handle(multi_.get(), easy_);
  multi_.reset();
}

}  // namespace yrn
