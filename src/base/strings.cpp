#include "base/strings.h"

#include <algorithm>
#include <cstring>

namespace yrn {
namespace {

// `rank` says what a character counts as.
template <typename Rank>
int32_t compare(const char* a, const char* b, size_t n, Rank rank) {
  if (!a || !b) return 0;
  for (size_t i = 0; i < n; ++i) {
    const int32_t difference = rank(a[i]) - rank(b[i]);
    if (difference != 0 || a[i] == '\0') return difference;
  }
  return 0;
}

void map_characters(char* text, char (*map)(char)) {
  for (; text && *text != '\0'; ++text) *text = map(*text);
}

}  // namespace

uint32_t VOS_StrLen(const char* text) { return std::strlen(text); }

char* VOS_StrCpy(char* destination, const char* source) {
  return VOS_strncpy(destination, source, std::strlen(source));
}

char* VOS_StrCat(char* destination, const char* source) {
  VOS_StrCpy(destination + std::strlen(destination), source);
  return destination;
}

char* VOS_strncpy(char* destination, const char* source, size_t n) {
  const size_t length = strnlen(source, n);
  std::memmove(destination, source, length);
  destination[length] = '\0';
  return destination;
}

int32_t VOS_StrCmp(const char* a, const char* b) { return VOS_StrNCmp(a, b, SIZE_MAX); }

int32_t VOS_StrNCmp(const char* a, const char* b, size_t n) {
  return compare(a, b, n, [](char c) { return static_cast<unsigned char>(c); });
}

int32_t VOS_StriCmp(const char* a, const char* b) { return VOS_StrNiCmp(a, b, SIZE_MAX); }

int32_t VOS_StrNiCmp(const char* a, const char* b, size_t n) {
  return compare(a, b, n, [](char c) { return static_cast<signed char>(VOS_CharToLower(c)); });
}

const char* VOS_StrChr(const char* text, char c) { return text ? std::strchr(text, c) : nullptr; }

const char* VOS_StrStr(const char* text, const char* pattern) {
  return text && pattern ? std::strstr(text, pattern) : nullptr;
}

const void* VOS_MemChr(const void* buffer, uint8_t byte, size_t n) {
  return buffer ? std::memchr(buffer, byte, n) : nullptr;
}

void VOS_StrToUpper(char* text) { map_characters(text, VOS_CharToUpper); }

void VOS_StrToLower(char* text) { map_characters(text, VOS_CharToLower); }

char* VOS_StrSep(char*& rest, const char* delimiters) { return strsep(&rest, delimiters); }

char* VOS_StrTok(char* text, const char* delimiters) {
  thread_local char* rest = nullptr;
  return text || rest ? strtok_r(text, delimiters, &rest) : nullptr;
}

int32_t compare_case_blind(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t at = 0; at < common; ++at) {
    const auto left = static_cast<uint8_t>(VOS_CharToLower(a[at]));
    const auto right = static_cast<uint8_t>(VOS_CharToLower(b[at]));
    if (left != right) return left < right ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool starts_case_blind(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         compare_case_blind(text.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace yrn
