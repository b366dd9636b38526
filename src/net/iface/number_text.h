// The small text and number routines of interface names and displays. Pure; no lock.

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace yrn {

// 1 '.', 2 ':', 3 '/', 0 anything else.
uint32_t IF_SepRank(char c);
int32_t IF_SepDiff(char a, char b);
uint32_t IF_IsDigit(char c);

// A decimal number: 0 when the text ended, 1 when a non-digit or a 33rd bit stopped it. The value
// so far is stored either way, and `length` counts the digits taken.
uint32_t IF_ParseNum(std::string_view text, uint32_t& value, uint32_t& length);
uint32_t IF_ParseNumToEnd(std::string_view text, uint32_t& value);
// Takes the digits at the front of `text` (and moves past them): 0 accepted, 1 refused, as the
// bounds say. At a non-digit only a missing number is refused; the minimum counts at the end.
uint32_t IF_ParseNumAt(std::string_view& text, uint32_t& value, uint32_t minimum, uint32_t maximum);

// Results of IF_CopyUntil.
inline constexpr uint32_t kIfCopyEnded = 0;
inline constexpr uint32_t kIfCopyStopped = 1;  // `text` is left after the stop character
inline constexpr uint32_t kIfCopyFull = 2;     // `text` is left at the first one not copied

// Copies at most `maximum` characters (the output holds maximum + 1) up to the stop character.
uint32_t IF_CopyUntil(std::string_view& text, std::span<char> out, char stop, uint32_t maximum);

// The digits of a value, 0-9 then 'A' on; empty outside bases 2 to 36.
std::string IF_UlToStr(uint32_t value, uint32_t base);

// '<1-3,5>': runs joined by '-', the rest by ','; ",..." once the text would reach 45 characters.
std::string IF_FormatNumList(std::span<const uint32_t> numbers);

}  // namespace yrn
