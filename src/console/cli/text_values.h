// The checks and converters of typed parameter texts: case-folded copies, the dotted address,
// H-H-H and N.H-H-H forms, dates and times, ranges of element types, and the order of help words.
// Pure: no state, no allocation, no lock. Results are 0 for success and 1 for failure; a converter
// that fails may have written part of its output, which the caller must not use.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "base/bytes.h"

namespace yrn {

// Copies the text up to its first control character, lower-cased and with a NUL; a TAB, which the
// word splitter takes for a blank, becomes a blank, so that the copy matched is the line sent. 1
// when the copy does not fit, and then the destination holds an empty text.
uint32_t CLI_StrLowerCopy(std::string_view source, std::span<char> destination);
// The same upper-cased, stopping at every control character.
uint32_t CLI_StrUpperCopy(std::string_view source, std::span<char> destination);

// Hexadecimal digits, perhaps after "0x"; an empty text is 0. A value beyond 32 bits is
// 0xFFFFFFFF. 1 when anything but digits follows.
uint32_t CLI_HexToUlong(std::string_view text, uint32_t& value);

uint32_t CLI_CheckIpAddr(std::string_view text);  // X.X.X.X
uint32_t CLI_CheckMacH3(std::string_view text);   // H-H-H
uint32_t CLI_CheckMacN4(std::string_view text);   // N.H-H-H

struct CliDate {
  uint16_t month_day;  // month << 8 | day
  uint16_t year;
};
struct CliTime {
  uint16_t minute_second;  // minute << 8 | second
  uint16_t hour;
};

// YYYY/MM/DD of the years 2000 to 2099.
uint32_t CLI_ParseDate(std::string_view text, CliDate& date);
// HH:MM:SS, HH:MM or HH.
uint32_t CLI_ParseTime(std::string_view text, CliTime& time);

// n hexadecimal groups joined by '-' into 2n bytes, high byte first; `bytes` must hold them.
uint32_t CLI_HexGroupsToBytes(std::string_view text, MutableBytes bytes, uint32_t groups);
// N.H-H-H of n groups into 4 + 2(n - 1) bytes, most significant first; `bytes` must hold them.
uint32_t CLI_NodeMacToBytes(std::string_view text, MutableBytes bytes, uint32_t groups);

// The bounds of the "<a-b>" in an element's type text, such as "INTEGER<1-100>", each of at most
// 10 digits of the radix and at most 0xFFFFFFFF. 1 when they are malformed or low is above high.
uint32_t CLI_ParseRange(std::string_view text, uint32_t& low, uint32_t& high, uint32_t radix);

// -1, 0 or 1. "<cr>" comes last; words that read as numbers come first, by value; the others in
// byte order. Equal words are 0, so that the order is a strict weak one.
int32_t CLI_CompareHelpWords(const char* a, const char* b);

// Sorts the items by their words in place: a quicksort from the middle item, as the help lists
// have always been sorted. `word_of` gives an item's NUL-terminated word.
template <typename Item, typename WordOf>
void CLI_SortHelpWords(std::span<Item> items, WordOf word_of) {
  if (items.size() < 2) return;
  const auto sort = [&](auto& self, ptrdiff_t low, ptrdiff_t high) -> void {
    const Item pivot = items[static_cast<size_t>((low + high) / 2)];
    const char* pivot_word = word_of(pivot);
    ptrdiff_t left = low;
    ptrdiff_t right = high;
    while (left <= right) {
      while (left < high && CLI_CompareHelpWords(word_of(items[left]), pivot_word) < 0) ++left;
      while (right > low && CLI_CompareHelpWords(word_of(items[right]), pivot_word) > 0) --right;
      if (left <= right) {
        std::swap(items[left], items[right]);
        ++left;
        --right;
      }
    }
    if (low < right) self(self, low, right);
    if (left < high) self(self, left, high);
  };
  sort(sort, 0, static_cast<ptrdiff_t>(items.size()) - 1);
}

inline void CLI_SortHelpWords(std::span<const char*> words) {
  CLI_SortHelpWords(words, [](const char* word) { return word; });
}

}  // namespace yrn
