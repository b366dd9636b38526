// Interface names: a type word followed by numbers, such as 'Ethernet0/1', 'Serial0/0:1' or
// 'E1 0/0'. Splitting a name and ordering two names; both are pure and take no lock.

#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace yrn {

// The characters of a name's number part.
constexpr bool is_if_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '/' || c == '.' || c == ':';
}

// Splits the name before the trailing run of digits, '/', '.' and ':'. Copies the type word, of
// at most `maximum` characters, with a NUL into `word` (which must hold maximum + 1 bytes), stores
// its length and moves `name` on to the number part. Gives 0, or 1 with the length 0, an empty
// word and `name` unchanged when the type word is empty or longer than the maximum.
uint32_t IF_GetIfTypeWord(std::string_view& name, std::span<char> word, uint32_t maximum,
                          uint32_t& length);

// 1 when `a` sorts before `b`: type words by byte value, then the numbers one after another, and
// at equal numbers the separators that follow in the order end, '.', ':', '/'. Else 0.
uint32_t IF_CompareIfName(std::string_view a, std::string_view b);

}  // namespace yrn
