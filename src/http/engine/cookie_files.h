// Cookie files, which are files of the encrypted-file layer. libcurl never learns their names, for
// it would read and write them in the clear: it is handed the lines, and asked for them.

#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "base/slot.h"
#include "http/engine/settings.h"

namespace yrn {

// With the slots empty, as with the layer not running, no file opens.
struct CookieFileCalls {
  Slot<void*(const char* name, const char* mode)> open;
  // The length of the line; 0 at the end.
  Slot<size_t(std::span<char> buffer, void* file)> read_line;
  Slot<bool(void* file)> close;
  // Writes a whole file anew. What was there stays as it was unless all of `text` is written.
  Slot<bool(const char* name, std::string_view text)> replace;
};
inline CookieFileCalls g_cookie_file_calls;

// CURLOPT_COOKIEFILE and CURLOPT_COOKIEJAR, which libcurl must never be given.
bool is_cookie_file_option(int32_t option);

// Loads the files that have been named since the last time. One that does not open is passed over.
void load_cookie_files(CURL* easy, CookieSettings& settings);

// Writes the cookies that have an expiry time to the jar, if one is named and there are cookies at
// all. False when that failed; the jar is then as it was.
bool save_cookie_jar(CURL* easy, CookieSettings& settings);

}  // namespace yrn
