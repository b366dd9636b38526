// Formatted printing in two dialects: the C library's, always bounded, and the platform's own.

#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace yrn {

// The C library's dialect. They give the text's length, or -1 when it had to be cut: so never add
// the result to an offset. The buffer is terminated either way, unless its size is 0.
[[gnu::format(printf, 3, 4)]] int32_t VOS_nsprintf(char* buffer, size_t size, const char* format,
                                                   ...);
[[gnu::format(printf, 3, 0)]] int32_t VOS_vnsprintf(char* buffer, size_t size, const char* format,
                                                    va_list arguments);

// The C library's dialect, into a string of whatever length it takes.
[[gnu::format(printf, 1, 2)]] std::string format_text(const char* format, ...);

// The C library's dialect, to standard output.
[[gnu::format(printf, 1, 2)]] int32_t VOS_ConsolePrintf(const char* format, ...);

// The platform's dialect differs from C: every integer is 32 bits wide, also with 'l'; an integer's
// precision counts its sign and prefix; '0' pads strings too; a fraction has 7 digits (16 with
// 'l'); %T and %t print seconds since 1970 as "YYYY/MM/DD HH:MM:SS" and "YYYY/MM/DD".
//
// These are unbounded. They give the text's length, or -1 for a null buffer or format.
int32_t VOS_sprintf(char* buffer, const char* format, ...);
int32_t VOS_vsprintf(char* buffer, const char* format, va_list arguments);

// The engine behind them. It stores what fits, terminated, and gives the whole text's length.
int32_t VOS_MiniVsprintf(std::span<char> buffer, const char* format, va_list arguments);

}  // namespace yrn
