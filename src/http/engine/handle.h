// What the engine keeps beside each of libcurl's easy handles. Like the easy handle itself, it is
// used by one thread at a time.

#pragma once

#include <netinet/in.h>

#include <array>
#include <memory>
#include <vector>

#include "host/owned.h"
#include "http/engine/settings.h"
#include "http/engine/tunnel_connection.h"

namespace yrn {

class EngineHandle {
 public:
  explicit EngineHandle(CURL* easy, Settings settings = {})
      : easy_(easy), settings_(std::move(settings)) {}

  CURL* easy() const { return easy_; }
  const Settings& settings() const { return settings_; }

  // Until then the handle is libcurl's alone but for its cookie files, and its options are merely
  // noted.
  void attach();
  bool attached() const { return attached_; }

  CURLcode set_option(int32_t option, OptionValue value);
  // For curl_easy_getinfo. False leaves the question to libcurl.
  bool answer(CURLINFO question, void* result);
  void set_response_code(long code) { response_code_ = code; }

  // Runs a transfer on a multi handle of the engine's, which holds the cached connections.
  CURLcode perform();
  bool performing() const { return performing_; }
  void close_connections();

  // These frame a transfer on any multi handle. The second gives the result to report.
  CURLcode begin_transfer();
  CURLcode end_transfer(CURLcode result);

  // For a failure of curl_easy_send or curl_easy_recv.
  CURLcode report_failure(CURLcode result);

  // Before a transfer of a handle that is not attached.
  void load_cookies();

  // Around curl_easy_reset and curl_easy_cleanup.
  void after_reset();
  void before_cleanup();

 private:
  static curl_socket_t on_open_socket(void* handle, curlsocktype purpose, curl_sockaddr* address);
  static int on_host_socket(void* handle, curl_socket_t socket, curlsocktype purpose);

  void take_over_options();
  void obey_cookie_command(const char* command);
  void save_cookies();
  CURLcode use_tunnel();
  CURLcode use_host();
  CURLcode run_transfer();
  bool is_cancelled();
  bool is_connected() const;
  std::optional<ConnectionFacts> current_connection() const;

  CURL* const easy_;
  Settings settings_;
  bool attached_ = false;

  Owned<CURLM, curl_multi_cleanup> multi_;
  bool performing_ = false;
  bool holds_connection_ = false;  // the easy handle is still on multi_

  // Of the latest transfer.
  bool tunnelled_ = false;
  MonotonicClock::time_point started_;
  ConnectionSettings connection_settings_;
  std::array<char, CURL_ERROR_SIZE> libcurl_error_{};
  std::optional<long> response_code_;
  std::vector<curl_socket_t> host_sockets_;

  std::vector<std::shared_ptr<ConnectionRecord>> connections_;
  std::array<char, INET_ADDRSTRLEN> peer_text_{};
  std::array<char, INET_ADDRSTRLEN> local_text_{};
};

// The table of handles, for any thread.
EngineHandle& add_handle(CURL* easy, Settings settings = {});
EngineHandle* find_handle(CURL* easy);
EngineHandle* find_attached_handle(CURL* easy);
std::unique_ptr<EngineHandle> take_handle(CURL* easy);

}  // namespace yrn
