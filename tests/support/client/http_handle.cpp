#include "support/client/http_handle.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "support/wait.h"

namespace yrn::test {
namespace {

std::mutex g_mutex;
std::multimap<uint32_t, HttpReply> g_replies;
std::function<void(uint32_t)> g_on_notify;

HttpReply copy_of(uint32_t result, const HTTP_RSP_S& response) {
  HttpReply reply{result, response.ulStatusCode};
  for (const HTTP_HEAD_NODE_S* node = response.pstHeadList; node; node = node->pstNext) {
    reply.headers.emplace_back(node->pcHeadType, node->pcHeadValue);
  }
  if (response.pcBody) {
    EXPECT_EQ(response.pcBody[response.ulBodyLen], '\0');
    reply.body.emplace(response.pcBody, response.ulBodyLen);
  } else {
    EXPECT_EQ(response.ulBodyLen, 0U);
  }
  return reply;
}

}  // namespace

std::string HttpReply::header(std::string_view type) const {
  for (const auto& [name, value] : headers) {
    if (name == type) return value;
  }
  return "";
}

HttpHandle::HttpHandle(const HTTP_HANDLE_CONFIG_S& config) {
  EXPECT_EQ(yrn_http_init(), YRN_HTTP_OK);
  EXPECT_EQ(yrn_http_createhandle(&config, &handle_), YRN_HTTP_OK);
}

uint32_t HttpHandle::set_line(const char* method, const std::string& url) const {
  const HTTP_REQUEST_LINE_S line{method, url.c_str()};
  return yrn_http_setrequestline(handle_, &line);
}

uint32_t HttpHandle::set_body(std::string_view body) const {
  const HTTP_BODY_S record{body.data(), static_cast<uint32_t>(body.size())};
  return yrn_http_setbody(handle_, &record);
}

HttpReply HttpHandle::send() const {
  HTTP_RSP_S stale{};
  HTTP_RSP_S* response = &stale;
  if (const uint32_t result = yrn_http_reqsynsend(handle_, &response)) {
    EXPECT_EQ(response, nullptr);
    return {result};
  }
  HttpReply reply = copy_of(YRN_HTTP_OK, *response);
  EXPECT_EQ(yrn_http_releasesynrsp(response), YRN_HTTP_OK);
  return reply;
}

HttpReply HttpHandle::send(const char* method, const std::string& url) const {
  const uint32_t result = set_line(method, url);
  return result == YRN_HTTP_OK ? send() : HttpReply{result};
}

uint32_t keep_reply(uint32_t handle, uint32_t result, HTTP_RSP_S* response) {
  const std::lock_guard lock(g_mutex);
  if (g_on_notify) g_on_notify(handle);
  g_replies.emplace(handle, copy_of(result, *response));
  return 0;
}

void on_notify(std::function<void(uint32_t)> action) {
  const std::lock_guard lock(g_mutex);
  g_on_notify = std::move(action);
}

HttpReply next_reply(uint32_t handle) {
  HttpReply reply{UINT32_MAX};
  EXPECT_TRUE(eventually([&] {
    const std::lock_guard lock(g_mutex);
    auto kept = g_replies.extract(handle);
    if (kept) reply = std::move(kept.mapped());
    return !kept.empty();
  }));
  return reply;
}

size_t replies_not_taken() {
  const std::lock_guard lock(g_mutex);
  return g_replies.size();
}

bool http_restarts() {
  return eventually([] { return yrn_http_init() == YRN_HTTP_OK; });
}

HeldRequest::HeldRequest(const Fd& listener)
    : socket_(accept_tcp(listener)), head_(receive_head(socket_)) {
  require(!head_.empty(), "no whole request came");
}

void HeldRequest::answer(std::string_view body) {
  answer_raw("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n\r\n" + std::string(body));
}

void HeldRequest::answer_raw(std::string_view bytes) {
  send_all(socket_, to_bytes(bytes));
  socket_.reset();
}

}  // namespace yrn::test
