// The Base64 of stored names: the standard one with '-' in place of '/', so that it fits in a path.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/base64.h"
#include "base/bytes.h"

namespace yrn {

constexpr size_t FSM_Tool_Base64EncodeLen(size_t bytes) { return base64_size(bytes); }
// Counts the padding as if it were data.
constexpr size_t FSM_Tool_Base64DecodeLen(size_t characters) { return characters / 4 * 3; }

std::string FSM_Tool_Base64Encode(ByteView bytes);

// Nothing for a broken group, a character outside the alphabet or more than 512 bytes.
std::optional<std::vector<uint8_t>> FSM_Tool_Base64Decode(std::string_view text);

}  // namespace yrn
