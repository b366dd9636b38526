#include "http/engine/log_lines.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "log/log.h"

namespace yrn {
namespace {

constexpr size_t kMaxVerboseLine = 2048;
constexpr std::string_view kMask = "***";

// In a line that holds `marker`, what follows the next `opening` is secret.
struct SecretRule {
  std::string_view marker;
  std::string_view opening;
};
constexpr SecretRule kSecretRules[] = {
    {"cookie", "="},
    {"h2h3 [", ": "},
    {"[HTTP/2] [", ": "},
    {"://", "?"},
};

void mask_user_of_url(std::string& line) {
  const size_t scheme_end = line.find("://");
  if (scheme_end == std::string::npos) return;
  const size_t start = scheme_end + 3;
  const size_t at = line.rfind('@', line.find_first_of("/?# ", start));
  if (at != std::string::npos && at >= start) line.replace(start, at - start, kMask);
}

}  // namespace

void Curl_infof(bool verbose, const char* format, ...) {
  if (!verbose) return;
  std::array<char, kMaxVerboseLine + 1> line{};
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line.data(), line.size(), format, arguments);
  va_end(arguments);
  ZANTO_NOTICE("%s", line.data());
}

void Curl_failf(char* error_buffer, const std::string& line) {
  if (error_buffer && error_buffer[0] == '\0') {
    std::snprintf(error_buffer, CURL_ERROR_SIZE, "%s", line.c_str());
  }
  ZANTO_ERR("%s", without_secrets(line).c_str());
}

std::string without_secrets(std::string_view line) {
  std::string masked(line);
  mask_user_of_url(masked);
  for (const SecretRule& rule : kSecretRules) {
    const size_t opening = masked.find(rule.opening, masked.find(rule.marker));
    if (opening == std::string::npos) continue;
    masked.replace(opening + rule.opening.size(), std::string::npos, kMask);
  }
  return masked;
}

}  // namespace yrn
