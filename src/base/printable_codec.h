// Bytes as printable text, four characters for three bytes. Six bits become the character 33 plus
// their value, except that '?', which a command line takes as a call for help, is written 'a'.

#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/bytes.h"

namespace yrn {

constexpr char VOS_PrintableMapOut(char character) { return character == '?' ? 'a' : character; }
constexpr char VOS_PrintableMapIn(char character) { return character == 'a' ? '?' : character; }

// Both give 0, or 1 and write nothing when the output is too short.

// Fills the last group up with zero bytes, and writes no terminator.
uint32_t VOS_PrintableEncode(ByteView bytes, std::span<char> text);

// Ignores a last group of fewer than four characters.
uint32_t VOS_PrintableDecode(MutableBytes bytes, std::string_view text);

}  // namespace yrn
