// A small formatter for output that is taken a character at a time. It knows no floating point.

#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace yrn {

using PutCharacter = void (*)(char c, uint32_t& position, char* buffer);

// Hands each character to `put`, then terminates the buffer at the position, which it gives.
uint32_t VOS_MiniPutcFormat(const char* format, PutCharacter put, uint32_t& position,
                            va_list arguments, char* buffer);

inline constexpr size_t kPutcBufferSize = 1023;

// Fills a buffer of kPutcBufferSize, turning "\n" into "\r\n". What does not fit is lost.
void VOS_MiniPutcToBuffer(char c, uint32_t& position, char* buffer);

}  // namespace yrn
