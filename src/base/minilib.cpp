#include "base/minilib.h"

#include <algorithm>
#include <cstring>

#include "base/strings.h"

namespace yrn {

uint32_t VOS_MiniStrLen(const char* text) { return text ? std::strlen(text) : 0; }

uint32_t VOS_MiniStrNLen(const char* text, size_t n) { return text ? strnlen(text, n) : 0; }

char* VOS_MiniStrCpy(char* destination, const char* source) {
  return destination && source ? VOS_StrCpy(destination, source) : nullptr;
}

char* VOS_MiniStrNCpy(char* destination, const char* source, size_t n) {
  if (!destination || !source) return nullptr;
  std::memmove(destination, source, std::min(strnlen(source, n) + 1, n));
  return destination;
}

char* VOS_MiniStrCat(char* destination, const char* source) {
  return destination && source ? VOS_StrCat(destination, source) : nullptr;
}

char* VOS_MiniStrNCat(char* destination, const char* source, size_t n) {
  return destination && source ? std::strncat(destination, source, n) : nullptr;
}

int8_t VOS_MiniStrCmp(const char* a, const char* b) {
  return static_cast<int8_t>(VOS_StrCmp(a, b));
}

int8_t VOS_MiniStrNCmp(const char* a, const char* b, size_t n) {
  return static_cast<int8_t>(VOS_StrNCmp(a, b, n));
}

int8_t VOS_MiniStrNiCmp(const char* a, const char* b, size_t n) {
  return static_cast<int8_t>(VOS_StrNiCmp(a, b, n));
}

const char* VOS_MiniStrChr(const char* text, char c) { return VOS_StrChr(text, c); }

const char* VOS_MiniStrRChr(const char* text, char c) {
  return text ? std::strrchr(text, c) : nullptr;
}

const char* VOS_MiniStrStr(const char* haystack, const char* needle) {
  return VOS_StrStr(haystack, needle);
}

uint32_t VOS_MiniStrSpn(const char* text, const char* set) {
  return text && set ? std::strspn(text, set) : 0;
}

const char* VOS_MiniStrPBrk(const char* text, const char* set) {
  return text && set ? std::strpbrk(text, set) : nullptr;
}

void* VOS_MemSet(void* destination, uint8_t byte, size_t length) {
  return destination ? std::memset(destination, byte, length) : nullptr;
}

void* VOS_MemCpy(void* destination, const void* source, size_t length) {
  return destination && source ? std::memcpy(destination, source, length) : nullptr;
}

void* VOS_MiniMemMove(void* destination, const void* source, size_t length) {
  return destination && source ? std::memmove(destination, source, length) : nullptr;
}

int8_t VOS_MemCmp(const void* a, const void* b, size_t length) {
  if (!a || !b) return 0;
  const auto* first = static_cast<const uint8_t*>(a);
  const auto [left, right] = std::mismatch(first, first + length, static_cast<const uint8_t*>(b));
  return static_cast<int8_t>(left == first + length ? 0 : *left - *right);
}

const void* VOS_MiniMemChr(const void* buffer, uint8_t byte, size_t length) {
  return VOS_MemChr(buffer, byte, length);
}

const void* VOS_MiniMemFind(const void* buffer, uint8_t byte, size_t length) {
  return VOS_MemChr(buffer, byte, length);
}

}  // namespace yrn
