// Reading the saved configuration line by line for the start-up replay, in two passes over one
// buffer, where the last save's text ends, and the small checks on its lines and on file names.
// The reader runs in the configuration-file task, and its state is that task's alone.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace yrn {

inline constexpr uint32_t kMemSavedText = 0x1710002;

inline constexpr uint32_t kReadLineOk = 0;
inline constexpr uint32_t kReadLineNoMemory = 1;
inline constexpr uint32_t kReadLineEnd = 5;
inline constexpr uint32_t kReadLineUnreadable = 11;

// The next line of the pass that the configuration state names (10 or 11), without its CR LF: 0;
// 5 at the end or when nothing is saved; 11 for a text too long; 1 without memory; or the
// device's error. The line stays valid until the next call.
uint32_t CFM_ReadCfgLine(std::string_view& line);
// The blanks that stand before that line in its own row of the saved text; valid as long as the
// line is.
std::string_view cfm_line_indent();
// Starts the reader over: the next call of the first pass reads the device again.
void CFM_ResetCfgReader();
// Frees the buffer of a reader that did not reach its end.
void cfm_free_cfg_reader();

// Where the text of the last save ends in what the device holds after a length word: just past
// the first end that a save writes, or npos for a text without one. A save writes over what the
// device held and cuts nothing off, so an older, longer save's tail may follow that end.
size_t cfm_first_save_end(std::string_view text);

// 1 for a line that opens an interface-like section ("interface", "controller", "channel-set",
// "vlan"), else 0.
uint32_t CFM_IsIfSectionCmd(const char* line);

// Milliseconds of the library's clock, low 32 bits.
uint32_t CFM_GetTickMs();

// The n-th word (from 1) of a text of words separated by single spaces; null when there are fewer.
const char* CFM_GetNthWord(const char* text, uint32_t n);
// CRC-16/XMODEM; the task rests 1 ms after every 8000 bytes.
uint16_t CFM_Crc16(const uint8_t* buffer, uint32_t length);
// 0 for a name longer than ".bat" that ends with it, case-blind; else 1.
uint32_t CFM_IsNotBatFile(std::string_view name);
// 1 when the first byte, as a signed char, is a control character other than NUL, CR and LF (so
// any byte above 127 too), or DEL, or the text is null.
uint32_t CFM_IsBadChar(const char* text);

}  // namespace yrn
