// An engine handle that collects what it fetches.

#pragma once

#include <gtest/gtest.h>
#include <yrn/http_engine.h>

#include <array>
#include <string>

namespace yrn::test {

class EasyHandle {
 public:
  // Takes the handle over.
  explicit EasyHandle(CURL* easy = yrn_http_initHandle()) : easy_(easy) { collect(); }
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;
  ~EasyHandle() { yrn_http_cleanupHandle(easy_); }

  CURL* get() const { return easy_; }

  template <typename Value>
  void set(int32_t option, Value value) {
    EXPECT_EQ(yrn_http_setopt(easy_, option, value), CURLE_OK) << "option " << option;
  }

  template <typename Value = long>
  Value info(CURLINFO question) const {
    Value value{};
    EXPECT_EQ(yrn_http_getinfo(easy_, question, &value), CURLE_OK);
    return value;
  }

  int32_t perform(const std::string& url) {
    body.clear();
    set(CURLOPT_URL, url.c_str());
    return yrn_http_perform(easy_);
  }

  // The body of a transfer that is expected to succeed.
  std::string fetch(const std::string& url) {
    EXPECT_EQ(perform(url), CURLE_OK) << url << ": " << error();
    return body;
  }

  void reset() {
    curl_easy_reset(easy_);
    collect();
  }

  std::string error() const { return error_.data(); }

  std::string body;

 private:
  void collect() {
    const curl_write_callback append = [](char* data, size_t, size_t count, void* text) {
      static_cast<std::string*>(text)->append(data, count);
      return count;
    };
    set(CURLOPT_WRITEFUNCTION, append);
    set(CURLOPT_WRITEDATA, &body);
    set(CURLOPT_ERRORBUFFER, error_.data());
  }

  CURL* easy_;
  std::array<char, CURL_ERROR_SIZE> error_{};
};

}  // namespace yrn::test
