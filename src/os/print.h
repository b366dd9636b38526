// The OS layer's own prints to the console, in the dialect of VOS_sprintf.

#pragma once

#include <cstdarg>
#include <cstdint>

#include "base/bytes.h"
#include "os/error.h"

namespace yrn {

inline constexpr uint32_t kPrintFormatTooLong = 0x20001300;
inline constexpr uint32_t kPrintFormatFailed = 0x20001301;

// What every print of the layer does first: gives the text, formatted into the buffer and cut to
// it. A format of more than 800 characters, a null one, or a text shorter than `least_length` is
// recorded as an error, and a notice is given in its place.
const char* format_or_complain(std::span<char> buffer, const char* format, va_list arguments,
                               int32_t least_length, CallSite where = CallSite::here());

// Prints up to 999 characters. Gives the hook's result when the hook took the text, 1 when called
// from within the hook (nothing is printed then), else 0.
uint32_t vos_printf(const char* format, ...);

// Sees every text first, and leaves it to the console by answering kPrintNotTaken.
using PrintHook = uint32_t (*)(const char* text);
inline constexpr uint32_t kPrintNotTaken = 0xFFFFFFFF;

// Gives the previous hook. Null removes it.
PrintHook VOS_SetPrintHook(PrintHook hook);

// Prints bytes in hexadecimal, in groups of 8 and lines of 32.
void VOS_MiniPrintHex(ByteView bytes);

// Prints that an assertion failed, and goes on.
void VOS_Assert(const char* expression, const char* file, int32_t line);

}  // namespace yrn
