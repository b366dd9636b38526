// The OS layer's C-string and memory calls. They do what their C namesakes do, except that a null
// pointer gives null or 0 and touches nothing.
//
// The comparisons call null equal to everything and cut their result to 8 bits, which may flip its
// sign: test them for zero only, and never use them on secrets.

#pragma once

#include <cstddef>
#include <cstdint>

namespace yrn {

constexpr bool VOS_MiniIsUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool VOS_MiniIsLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr char VOS_MiniToUpper(char c) {
  return VOS_MiniIsLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char VOS_MiniToLower(char c) {
  return VOS_MiniIsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

uint32_t VOS_MiniStrLen(const char* text);
uint32_t VOS_MiniStrNLen(const char* text, size_t n);
char* VOS_MiniStrCpy(char* destination, const char* source);
// Pads nothing, and leaves no terminator when n bytes came before it.
char* VOS_MiniStrNCpy(char* destination, const char* source, size_t n);
char* VOS_MiniStrCat(char* destination, const char* source);
char* VOS_MiniStrNCat(char* destination, const char* source, size_t n);

int8_t VOS_MiniStrCmp(const char* a, const char* b);
int8_t VOS_MiniStrNCmp(const char* a, const char* b, size_t n);
int8_t VOS_MiniStrNiCmp(const char* a, const char* b, size_t n);

const char* VOS_MiniStrChr(const char* text, char c);
const char* VOS_MiniStrRChr(const char* text, char c);
const char* VOS_MiniStrStr(const char* haystack, const char* needle);
uint32_t VOS_MiniStrSpn(const char* text, const char* set);
const char* VOS_MiniStrPBrk(const char* text, const char* set);

void* VOS_MemSet(void* destination, uint8_t byte, size_t length);
void* VOS_MemCpy(void* destination, const void* source, size_t length);
void* VOS_MiniMemMove(void* destination, const void* source, size_t length);
int8_t VOS_MemCmp(const void* a, const void* b, size_t length);
const void* VOS_MiniMemChr(const void* buffer, uint8_t byte, size_t length);
const void* VOS_MiniMemFind(const void* buffer, uint8_t byte, size_t length);

}  // namespace yrn
