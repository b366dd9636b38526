#include "http/engine/deny_answer.h"

#include "http/engine/libcurl.h"

namespace yrn {

ImageType Curl_yrn_image_type(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return ImageType::kNone;
  const std::string_view extension = name.substr(dot + 1);
  if (begins_in_any_case("jpg", extension)) return ImageType::kJpg;
  if (begins_in_any_case("png", extension)) return ImageType::kPng;
  if (begins_in_any_case("bmp", extension)) return ImageType::kBmp;
  return ImageType::kNone;
}

void Curl_yrn_deny_redirect(const std::string& location, const std::string& type,
                            EngineHandle& handle) {
  constexpr long kFound = 302;
  const Settings& settings = handle.settings();
  const curl_write_callback writer = settings.write_header ? settings.write_header : settings.write;
  const auto write = [&](std::string line) {
    line += "\r\n";
    if (writer) writer(line.data(), 1, line.size(), settings.header_data);
  };
  write("HTTP/1.1 302 Found");
  write("location:" + location);
  write("Content-Type:" + type);
  write("Refresh:0");
  handle.set_response_code(kFound);
  write("");
}

bool Curl_yrn_deny_check(std::string_view name, EngineHandle& handle) {
  if (handle.settings().deny) {
    Curl_yrn_deny_redirect("file:///android_asset/template/acl_deny.html", "text/html", handle);
    return true;
  }
  if (Curl_yrn_image_type(name) == ImageType::kNone) return false;
  Curl_yrn_deny_redirect("", "image", handle);
  return true;
}

}  // namespace yrn
