#include "tunnel/link/proxy/http_response.h"

#include <strings.h>

#include <algorithm>
#include <charconv>

namespace yrn {
namespace {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

// Takes what stands before the next `end` off the front of `text`.
std::string_view take_until(std::string_view& text, char end) {
  const std::string_view taken = text.substr(0, text.find(end));
  text.remove_prefix(std::min(taken.size() + 1, text.size()));
  return trimmed(taken);
}

// Takes `word`, in any case, off the front of `text` if it stands there.
bool take_word(std::string_view& text, std::string_view word) {
  if (text.size() < word.size() || strncasecmp(text.data(), word.data(), word.size()) != 0) {
    return false;
  }
  text = trimmed(text.substr(word.size()));
  return true;
}

template <typename Number>
bool parse_number(std::string_view digits, Number& number) {
  const char* const end = digits.data() + digits.size();
  const std::from_chars_result parsed = std::from_chars(digits.data(), end, number);
  return parsed.ec == std::errc{} && parsed.ptr == end;
}

bool CSWM_ParseHttpStatusLine(std::string_view line, ProxyResponse& response) {
  if (!take_word(line, "HTTP/")) return false;
  response.version = take_until(line, ' ');
  line = trimmed(line);
  return (response.version == "0.9" || response.version == "1.0" || response.version == "1.1") &&
         parse_number(take_until(line, ' '), response.status);
}

void parse_header(std::string_view line, ProxyResponse& response) {
  if (take_word(line, "Proxy-Authenticate:")) {
    if (take_word(line, "Basic")) {
      response.offers_basic = true;
    } else if (take_word(line, "NTLM")) {
      response.offers_ntlm = true;
      if (response.authValue.empty()) response.authValue = line;
    }
  } else if (take_word(line, "Proxy-Connection:") || take_word(line, "Connection:")) {
    response.closeFlag |= take_word(line, "close");
  } else if (take_word(line, "Content-Length:")) {
    response.closeFlag |= !parse_number(line, response.body_size);
  } else if (take_word(line, "Transfer-Encoding:")) {
    response.closeFlag = true;  // a new connection is simpler than finding the body's end
  }
}

void CSWM_ParseProxyHeaders(std::string_view headers, ProxyResponse& response) {
  for (auto line = take_until(headers, '\n'); !line.empty(); line = take_until(headers, '\n')) {
    parse_header(line, response);
  }
}

}  // namespace

std::optional<ProxyResponse> parse_proxy_response(std::string_view head) {
  ProxyResponse response;
  if (!CSWM_ParseHttpStatusLine(take_until(head, '\n'), response)) return std::nullopt;
  CSWM_ParseProxyHeaders(head, response);
  return response;
}

}  // namespace yrn
