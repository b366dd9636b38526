// A response as it arrives, in the form in which the application gets it. It belongs to the thread
// that runs the transfer and needs no lock.

#pragma once

#include <yrn/http.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace yrn {

struct HeaderField {
  std::string_view type;
  std::string_view value;
};

// Splits a received line, given with its line end. Nothing for the status line, the empty line and
// any other that is no header.
std::optional<HeaderField> http_GetHeadTypeAndHeadValue(std::string_view line);

// Adds copies of the texts at the end and gives the list's first node; without memory it gives null
// and leaves the list as it was.
HTTP_HEAD_NODE_S* HTTP_HeadlistAppend(HTTP_HEAD_NODE_S* list, HeaderField field);
void HTTP_HeadlistFreeAll(HTTP_HEAD_NODE_S* list);

class HttpResponse {
 public:
  HttpResponse() = default;
  HttpResponse(const HttpResponse&) = delete;
  HttpResponse& operator=(const HttpResponse&) = delete;
  ~HttpResponse() { clear(); }

  // Both are false without memory; the second also when the length would not fit 32 bits.
  bool add_header_line(std::string_view line);
  bool add_to_body(std::string_view bytes);

  HTTP_RSP_S& record() { return record_; }

  // Hands the header list and the body over to the caller, and is empty afterwards.
  HTTP_RSP_S release();
  void clear();

 private:
  HTTP_RSP_S record_{};
  HTTP_HEAD_NODE_S* last_header_ = nullptr;
  size_t body_capacity_ = 0;
};

void http_PrintResponseData(const HTTP_RSP_S& response);

// Frees a record from the process heap with all that it holds.
void HTTP_FreeSynSendRespData(HTTP_RSP_S* response);

}  // namespace yrn
