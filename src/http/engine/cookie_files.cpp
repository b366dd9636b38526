#include "http/engine/cookie_files.h"

#include <array>
#include <utility>

#include "host/owned.h"
#include "http/engine/libcurl.h"

namespace yrn {
namespace {

constexpr size_t kMaxCookieLine = 5000;
constexpr std::string_view kHeaderStart = "Set-Cookie:";

bool Curl_yrn_cookie_fclose(void* file) { return g_cookie_file_calls.close(file); }
using CookieFile = Owned<void, Curl_yrn_cookie_fclose>;

// "-" would be standard input or output, and so in the clear.
CookieFile Curl_yrn_cookie_fopen(const std::string& name, const char* mode) {
  if (name.empty() || name == "-") return nullptr;
  return CookieFile(g_cookie_file_calls.open(name.c_str(), mode));
}

size_t Curl_yrn_cookie_fgets(std::span<char> buffer, const CookieFile& file) {
  return g_cookie_file_calls.read_line(buffer, file.get());
}

// A jar is written beside the old one, which it replaces only once it is whole.
bool Curl_yrn_cookie_freplace(const std::string& name, std::string_view text) {
  return !name.empty() && name != "-" && g_cookie_file_calls.replace(name.c_str(), text);
}

// Empty when the line is not in the Netscape form.
std::string_view expiry_of(std::string_view line) {
  constexpr int kFieldsBeforeExpiry = 4;
  for (int field = 0; field < kFieldsBeforeExpiry; ++field) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return {};
    line.remove_prefix(tab + 1);
  }
  return line.substr(0, line.find('\t'));
}

bool is_session_cookie(std::string_view line) { return expiry_of(line) == "0"; }

// libcurl would take a line such as "ALL" for a command.
bool is_cookie(std::string_view line) {
  return begins_in_any_case(line, kHeaderStart) || !expiry_of(line).empty();
}

void load_cookie_file(CURL* easy, const std::string& name, bool new_session) {
  const CookieFile file = Curl_yrn_cookie_fopen(name, "r");
  if (!file) return;
  std::array<char, kMaxCookieLine> buffer{};
  bool in_long_line = false;
  while (const size_t length = Curl_yrn_cookie_fgets(buffer, file)) {
    const std::string line(buffer.data(), length);
    // No piece of a line that is too long counts: a server could make one look like a line of its
    // own, and so set a cookie for any other.
    const bool is_cut = length == buffer.size() - 1 && !line.ends_with('\n');
    if (std::exchange(in_long_line, is_cut) || is_cut) continue;
    if (!is_cookie(line) || (new_session && is_session_cookie(line))) continue;
    libcurl().setopt(easy, CURLOPT_COOKIELIST, line.c_str());
  }
}

}  // namespace

bool is_cookie_file_option(int32_t option) {
  return option == CURLOPT_COOKIEFILE || option == CURLOPT_COOKIEJAR;
}

void load_cookie_files(CURL* easy, CookieSettings& settings) {
  while (settings.files_loaded < settings.files.size()) {
    load_cookie_file(easy, settings.files[settings.files_loaded++], settings.new_session);
  }
}

bool save_cookie_jar(CURL* easy, CookieSettings& settings) {
  if (!settings.jar) return true;
  load_cookie_files(easy, settings);

  curl_slist* first = nullptr;
  libcurl().getinfo(easy, CURLINFO_COOKIELIST, &first);
  const Owned<curl_slist, curl_slist_free_all> cookies(first);
  if (!cookies) return true;

  std::string text;
  for (const curl_slist* cookie = first; cookie; cookie = cookie->next) {
    if (!is_session_cookie(cookie->data)) text.append(cookie->data).append("\n");
  }
  return Curl_yrn_cookie_freplace(*settings.jar, text);
}

}  // namespace yrn
