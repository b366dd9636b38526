// The HTTP handle calls as an application uses them, and a server that a test plays by hand.

#pragma once

#include <yrn/http.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/network.h"

namespace yrn::test {

// A copy of a response, with the result that it came with.
struct HttpReply {
  uint32_t result = 0;
  uint32_t status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;

  // The first of that name, or "".
  std::string header(std::string_view type) const;
};

// Starts the HTTP client if need be, and opens a handle. It converts to the handle's number.
class HttpHandle {
 public:
  explicit HttpHandle(const HTTP_HANDLE_CONFIG_S& config);
  HttpHandle(const HttpHandle&) = delete;
  HttpHandle& operator=(const HttpHandle&) = delete;
  ~HttpHandle() { yrn_http_closehandle(handle_); }

  operator uint32_t() const { return handle_; }

  uint32_t set_line(const char* method, const std::string& url) const;
  uint32_t set_body(std::string_view body) const;

  // Synchronously: what has been set, or this line with it.
  HttpReply send() const;
  HttpReply send(const char* method, const std::string& url) const;

 private:
  uint32_t handle_ = 0;
};

// A notify function that keeps what it is told.
uint32_t keep_reply(uint32_t handle, uint32_t result, HTTP_RSP_S* response);
// Runs inside it from now on, before the reply can be taken.
void on_notify(std::function<void(uint32_t handle)> action);
// Waits for the handle's next one.
HttpReply next_reply(uint32_t handle);
size_t replies_not_taken();

// Whether the client could be started again, which it can once every request has ended.
[[nodiscard]] bool http_restarts();

// A request that has arrived as far as its empty line, and waits for the test's answer.
class HeldRequest {
 public:
  explicit HeldRequest(const Fd& listener);

  const std::string& head() const { return head_; }
  const Fd& socket() const { return socket_; }

  // Both close the connection.
  void answer(std::string_view body);
  void answer_raw(std::string_view bytes);

 private:
  Fd socket_;
  std::string head_;
};

}  // namespace yrn::test
