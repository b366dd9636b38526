// Base64 with the standard alphabet (RFC 4648).

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace yrn {

constexpr size_t base64_size(size_t byte_count) { return (byte_count + 2) / 3 * 4; }

// One line, padded with '='. The first writes base64_size() characters and gives their number.
size_t base64_encode(ByteView bytes, char* text);
std::string base64_encode(ByteView bytes);

// Decodes to the front of `text` and gives the number of bytes. Characters outside the alphabet,
// the padding among them, are skipped.
size_t base64_decode_in_place(MutableBytes text);

}  // namespace yrn
