// Numbers and IPv4 addresses to and from text.

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace yrn {

// As strtoul and strtol in 32 bits; `end` may be null. An overflow gives the largest value, or the
// smallest for a negative signed one. The Mini calls skip only blank, tab, CR and LF.
uint32_t VOS_StrToUl(const char* text, const char** end, uint32_t base);
uint32_t VOS_MiniStrToUl(const char* text, const char** end, uint32_t base);
int32_t VOS_MiniStrToL(const char* text, const char** end, uint32_t base);
// Knows no white space, sign or overflow, no base above 16, and prefixes only with base 0.
uint32_t VOS_MiniSimpleStrToUl(const char* text, const char** end, uint32_t base);

// Read the number that a text starts with: 0, or -1 and the value 0. A number outside the range
// gives -1 too, but is stored.
int32_t VOS_StrToInt(const char* text, int32_t& value);
int32_t VOS_StrToIntInRange(const char* text, int32_t& value, int32_t minimum, int32_t maximum);
int32_t VOS_StrToUint(const char* text, uint32_t& value);
int32_t VOS_HexStrToInt(const char* text, int32_t& value);
int32_t VOS_HexStrToIntInRange(const char* text, int32_t& value, int32_t minimum, int32_t maximum);
int32_t VOS_HexStrToUint(const char* text, uint32_t& value);

// 0, or -1 when the buffer is too short.
int32_t VOS_IntToStr(int32_t value, std::span<char> buffer);
int32_t VOS_UintToHexStr(uint32_t value, std::span<char> buffer);
// In capitals. A radix outside 2 to 36 or too short a buffer leaves an empty text.
void VOS_UintToStrRadix(uint32_t value, std::span<char> buffer, uint32_t radix);
// Gives the length, or -1 when the buffer is too short.
int32_t VOS_Uint64ToStr(std::span<char> buffer, uint32_t high, uint32_t low);

// Dotted text of an address in host order.
std::string VOS_IpAddrToStr(uint32_t address);
// 0, or -1 with the address untouched. What follows the fourth number is ignored.
int32_t VOS_StrToIpAddr(const char* text, uint32_t& address);

// A four-character name as a word, the first character most significant, and back (terminated).
uint32_t VOS_MiniCharsToLong(const char* characters);
char* VOS_MiniLongToChars(uint32_t value, std::span<char, 5> buffer);

// Ten decimal digits, the units first, the lower digit of each pair in the HIGH nibble.
using PackedDecimal = std::array<uint8_t, 5>;

// 0, or -1 with the value untouched when it needs more than 32 bits.
int32_t VOS_MiniBcdToLong(const PackedDecimal& digits, uint32_t& value);
PackedDecimal VOS_MiniLongToBcd(uint32_t value);

}  // namespace yrn
