// Interface names: a type word followed by numbers, such as 'Ethernet0/1', 'Serial0/0:1' or
// 'E1 0/0'. Splitting, parsing and ordering names; all are pure and take no lock.

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "net/iface/types.h"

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

// A parsed name. Component 0 is the type's row index; then number, separator code, number, ...
// with the codes kIfSepSlot '/', kIfSepChannel ':' and kIfSepSubIf '.'.
struct IFNAME_S {
  std::array<char, 48> szIfName{};  // canonical: the row's full name and the numbers in decimal
  const IF_TYPE_INFO_S* pstTypeInfo = nullptr;
  std::array<char, 48> szMainName{};  // the canonical name before the last ':' or '.'
  std::array<uint32_t, 8> aulComponent{};
  uint32_t ulComponentNum = 0;
  uint32_t ulChannelPos = 0;  // position of the last ':', 0 for none
  uint32_t ulSubPos = 0;      // position of the last '.', 0 for none
};

inline constexpr uint32_t kIfTypeWordMax = 31;

// Results of IF_ParseIfName besides 0.
inline constexpr uint32_t kIfNameBadType = 1;
inline constexpr uint32_t kIfNameBadNumbers = 2;

// Fills `parsed` (zeroed first). A name may end with a separator, and a bare type word parses
// with one component: help asks for the next number that way.
uint32_t IF_ParseIfName(IFNAME_S& parsed, std::string_view name);

// The row of the type whose full name equals the word, case-blind. 0 found, 1 not.
uint32_t IF_FindIfTypeIndex(std::string_view word, uint32_t& row);

// Attribute bits of the type of a whole name; 0 for null or a name that does not parse.
uint32_t IF_GetIfTypeAttr(const char* name);
// Attribute bits of the type that the type word alone names; the numbers are not examined.
uint32_t IF_GetTypeWordAttr(const char* name);

// The '/' separators of a parsed name; all ones for null.
uint32_t IF_GetSlotLevelCount(const IFNAME_S* parsed);

// The lower-case view in which interfaces of the name's type are configured, or null for a type
// without one. 1, or 0 when the name does not parse.
uint32_t IF_GetIfViewName(const char* name, const char*& view);

// Leading characters of `a` equal to those of `b`, upper-cased.
uint32_t IF_CommonPrefixLen(std::string_view a, std::string_view b);

}  // namespace yrn
