#include "base/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cstdint>

#include "host/owned.h"

namespace yrn {
namespace {

bool is_ascii(char c) { return static_cast<uint8_t>(c) < 0x80; }
bool is_continuation(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

// Null on a host that lacks the conversion.
Owned<void, iconv_close> open_converter() {
  iconv_t converter = iconv_open("GBK", "UTF-8");
  return Owned<void, iconv_close>(reinterpret_cast<intptr_t>(converter) == -1 ? nullptr
                                                                              : converter);
}

}  // namespace

std::string to_gbk(std::string_view utf8) {
  if (std::ranges::all_of(utf8, is_ascii)) return std::string(utf8);
  const auto converter = open_converter();

  std::string gbk(utf8.size(), '\0');  // no character is longer in GBK
  char* out = gbk.data();
  size_t room = gbk.size();
  char* in = const_cast<char*>(utf8.data());
  size_t left = utf8.size();
  for (;;) {
    if (converter) iconv(converter.get(), &in, &left, &out, &room);
    if (left == 0) break;
    const bool plain = is_ascii(*in);
    *out++ = plain ? *in : '?';
    --room;
    do {
      ++in;
      --left;
    } while (!plain && left > 0 && is_continuation(*in));
  }
  gbk.resize(gbk.size() - room);
  return gbk;
}

}  // namespace yrn
