// Base64 with the standard alphabet (RFC 4648).

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace yrn {

// One line, padded with '='.
std::string base64_encode(ByteView bytes);

// Decodes to the front of `text` and gives the number of bytes. Characters outside the alphabet,
// the padding among them, are skipped.
size_t base64_decode_in_place(MutableBytes text);

}  // namespace yrn
