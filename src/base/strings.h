// The router kernel's C-string calls. Case folding knows ASCII only.
//
// The comparisons give the difference of the first unequal bytes, and call null equal to
// everything: never use them on secrets.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/minilib.h"

namespace yrn {

uint32_t VOS_StrLen(const char* text);
char* VOS_StrCpy(char* destination, const char* source);
char* VOS_StrCat(char* destination, const char* source);
// Copies at most n characters and always a terminator: the destination must hold n + 1 bytes.
char* VOS_strncpy(char* destination, const char* source, size_t n);

// Bytes from 0x80 on sort after ASCII.
int32_t VOS_StrCmp(const char* a, const char* b);
int32_t VOS_StrNCmp(const char* a, const char* b, size_t n);
// Case-blind; here bytes from 0x80 on sort before ASCII.
int32_t VOS_StriCmp(const char* a, const char* b);
int32_t VOS_StrNiCmp(const char* a, const char* b, size_t n);

// Null when there is no match, and for a null argument.
const char* VOS_StrChr(const char* text, char c);
const char* VOS_StrStr(const char* text, const char* pattern);
const void* VOS_MemChr(const void* buffer, uint8_t byte, size_t n);

constexpr char VOS_CharToUpper(char c) { return VOS_MiniToUpper(c); }
constexpr char VOS_CharToLower(char c) { return VOS_MiniToLower(c); }
void VOS_StrToUpper(char* text);
void VOS_StrToLower(char* text);

// Case-blind comparisons of views, byte by byte after ASCII lower-casing; a shorter text that
// begins the other sorts first.
int32_t compare_case_blind(std::string_view a, std::string_view b);
bool starts_case_blind(std::string_view text, std::string_view prefix);

// Cuts the next token, which may be empty, off `rest`; that becomes null after the last one.
char* VOS_StrSep(char*& rest, const char* delimiters);
// As strtok: a null text continues the calling thread's previous one.
char* VOS_StrTok(char* text, const char* delimiters);

}  // namespace yrn
