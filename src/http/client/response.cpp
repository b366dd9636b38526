#include "http/client/response.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "http/client/heap_text.h"
#include "http/client/log.h"
#include "http/client/masking.h"

namespace yrn {
namespace {

HTTP_HEAD_NODE_S& http_headlist_get_last(HTTP_HEAD_NODE_S& list) {
  HTTP_HEAD_NODE_S* last = &list;
  while (last->pstNext) last = last->pstNext;
  return *last;
}

void http_PrintReqResponseHead(const HTTP_HEAD_NODE_S* list) {
  const HttpTrace trace;
  for (const HTTP_HEAD_NODE_S* node = list; node; node = node->pstNext) {
    HTTP_INFO("response head-type:%s, head-value:%s", node->pcHeadType,
              masked_header_value(node->pcHeadType, node->pcHeadValue));
  }
}

void free_contents(const HTTP_RSP_S& response) {
  HTTP_HeadlistFreeAll(response.pstHeadList);
  std::free(response.pcBody);
}

}  // namespace

std::optional<HeaderField> http_GetHeadTypeAndHeadValue(std::string_view line) {
  const HttpTrace trace;
  if (line.starts_with("HTTP/")) {
    HTTP_INFO("status line !");
    return std::nullopt;
  }
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.empty()) {
    HTTP_INFO("end line of head part !");
    return std::nullopt;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    HTTP_WARNING("head format not right !");
    return std::nullopt;
  }
  HeaderField field{line.substr(0, colon), line.substr(colon + 1)};
  while (field.type.size() > 1 && field.type.ends_with(' ')) field.type.remove_suffix(1);
  while (field.value.starts_with(' ')) field.value.remove_prefix(1);
  return field;
}

HTTP_HEAD_NODE_S* HTTP_HeadlistAppend(HTTP_HEAD_NODE_S* list, HeaderField field) {
  const HttpTrace trace;
  HeapText type = HTTP_memdup(field.type);
  HeapText value = HTTP_memdup(field.value);
  if (!type || !value) return nullptr;
  auto* node = static_cast<HTTP_HEAD_NODE_S*>(std::malloc(sizeof(HTTP_HEAD_NODE_S)));
  if (!node) {
    HTTP_ERROR("malloc failed!!!");
    return nullptr;
  }
  *node = {type.release(), value.release(), nullptr};
  HTTP_INFO("response write head, head-type:%s, head-value:%s", node->pcHeadType,
            masked_header_value(node->pcHeadType, node->pcHeadValue));
  if (!list) return node;
  http_headlist_get_last(*list).pstNext = node;
  return list;
}

void HTTP_HeadlistFreeAll(HTTP_HEAD_NODE_S* list) {
  const HttpTrace trace;
  while (list) {
    std::free(list->pcHeadType);
    std::free(list->pcHeadValue);
    std::free(std::exchange(list, list->pstNext));
  }
}

bool HttpResponse::add_header_line(std::string_view line) {
  const std::optional<HeaderField> field = http_GetHeadTypeAndHeadValue(line);
  if (!field) return true;
  // The server chooses how many there are, so the list is not walked from its start each time.
  HTTP_HEAD_NODE_S* list = HTTP_HeadlistAppend(last_header_, *field);
  if (!list) {
    HTTP_ERROR("HTTP_HeadlistAppend fail !");
    return false;
  }
  if (!record_.pstHeadList) record_.pstHeadList = list;
  last_header_ = &http_headlist_get_last(*list);
  return true;
}

// The buffer doubles, so that a body costs time in proportion to its size.
bool HttpResponse::add_to_body(std::string_view bytes) {
  if (bytes.empty()) return true;
  const size_t length = record_.ulBodyLen + bytes.size();
  if (length > UINT32_MAX) {
    HTTP_ERROR("response body too long !");
    return false;
  }
  if (length >= body_capacity_) {
    const size_t capacity = std::max(length + 1, 2 * body_capacity_);
    void* grown = std::realloc(record_.pcBody, capacity);
    if (!grown) {
      HTTP_ERROR("malloc failed!!!");
      return false;
    }
    record_.pcBody = static_cast<char*>(grown);
    body_capacity_ = capacity;
  }
  bytes.copy(record_.pcBody + record_.ulBodyLen, bytes.size());
  record_.pcBody[length] = '\0';
  record_.ulBodyLen = static_cast<uint32_t>(length);
  return true;
}

HTTP_RSP_S HttpResponse::release() {
  last_header_ = nullptr;
  body_capacity_ = 0;
  return std::exchange(record_, {});
}

void HttpResponse::clear() { free_contents(release()); }

void http_PrintResponseData(const HTTP_RSP_S& response) {
  const HttpTrace trace;
  HTTP_INFO("status-code: %u", response.ulStatusCode);
  http_PrintReqResponseHead(response.pstHeadList);
  HTTP_INFO("response body len: %u", response.ulBodyLen);
}

void HTTP_FreeSynSendRespData(HTTP_RSP_S* response) {
  const HttpTrace trace;
  if (!response) return;
  free_contents(*response);
  std::free(response);
}

}  // namespace yrn
