// The start-up reader of the saved configuration and the module's text checks. The reader runs in
// the configuration-file task only.

#include "console/config_file/saved_config.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "console/config_file/commands.h"
#include "console/config_file/current_config.h"
#include "console/config_file/sections.h"
#include "console/config_file/storage.h"
#include "os/debug_log.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"
#include "os/system_time.h"
#include "os/task.h"

namespace yrn {
namespace {

// The bytes between two rests of the checksum.
constexpr uint32_t kCrcRestBytes = 8000;
constexpr uint32_t kCrcRestMs = 1;

constexpr std::string_view kBatSuffix = ".bat";

// The two passes share one buffer: the first opens it, the second rewinds it and frees it at
// the end. A line's CR is cut to NUL while it is handed out.
struct CfgReader {
  char* text = nullptr;  // VOS_Malloc_X, NUL-terminated
  uint32_t length = 0;
  uint32_t cursor = 0;
  uint32_t cut = 0;        // where a CR was replaced by NUL, or length when none
  uint32_t row_start = 0;  // of the row of the last line handed out: its blanks lead to it
  uint32_t line_start = 0;
  uint32_t passes = 0;      // that have opened or rewound the buffer
  bool pass_start = false;  // the next call is the first of a pass
};

constinit CfgReader g_reader;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void restore_cut() {
  if (g_reader.text != nullptr && g_reader.cut < g_reader.length)
    g_reader.text[g_reader.cut] = '\r';
  g_reader.cut = g_reader.length;
}

void free_buffer() {
  if (g_reader.text != nullptr) VOS_Free_X(g_reader.text);
  g_reader = CfgReader{};
}

// A device whose first byte is '#', CR or LF holds plain text from offset 0, unless a NUL among
// its first four bytes shows them to be a damaged length word: a text has none.
bool is_headerless(const SavedHeader& header) {
  const uint8_t first = header.first_byte;
  return (first == '#' || first == '\r' || first == '\n') && !header.word_has_nul;
}

// The reader's reports go to the log and to where the start prints. A report shows no line's
// text, as it may hold a password.
void report(const std::string& text) {
  CFM_LogInfo(text);
  VOS_DebugLog_X("%s", text.c_str());
}

// The word is shown unsigned: a negative one, which no save or reset writes, is damaged as surely
// as one too long.
void report_refused(uint32_t length) {
  report("\r\nThe saved configuration is refused: its length word says " + std::to_string(length) +
         " bytes, more than the " + std::to_string(kSavedTextLimit - 1) +
         " that a saved text may hold. The system starts without it, and the next save replaces "
         "it.");
}

// The line is measured without its leading blanks, as the replay would take it.
void report_cut_line(std::string_view line, std::string_view cause) {
  line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t")));
  report("\r\nA saved line of " + std::to_string(line.size()) +
         " characters fails to recover configuration: " + std::string(cause) + ".");
}

// The configuration as a save writes it ends with this line.
constexpr std::string_view kLastSavedLine = "return";
constexpr std::string_view kLineBreak = "\r\n";

bool ends_as_saved(std::string_view text) {
  if (!text.ends_with(kLastSavedLine)) return false;
  const std::string_view before = text.substr(0, text.size() - kLastSavedLine.size());
  return before.empty() || before.ends_with(kLineBreak);
}

// Where the last line of a text begins.
size_t last_line_start(std::string_view whole) {
  const size_t last_break = whole.rfind(kLineBreak);
  return last_break == std::string_view::npos ? 0 : last_break + kLineBreak.size();
}

bool is_blank_text(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

void report_word_past_end(uint32_t length, size_t end) {
  report("\r\nThe saved configuration's length word is wrong: it says " + std::to_string(length) +
         " bytes, and the text ends as a save ends it after " + std::to_string(end) +
         ". The system starts with those " + std::to_string(end) +
         ", and the next save replaces the word.");
}

// A text that stops short of its length word was cut while it was saved: its last line, unless
// the cut fell at a line's end, is reported and left out, so that no part of a command runs as
// another. A text that ends as a save ends it is whole, and the word is what is wrong. Gives the
// length kept.
uint32_t drop_line_cut_by_device(char* text, uint32_t read, uint32_t length) {
  const std::string_view whole(text, read);
  if (ends_as_saved(whole)) {
    report_word_past_end(length, read);
    return read;
  }
  const size_t start = last_line_start(whole);
  const std::string_view tail = whole.substr(start);
  if (is_blank_text(tail)) return read;
  report_cut_line(tail, "the device ends inside it");
  const size_t kept = start == 0 ? 0 : start - kLineBreak.size();
  text[kept] = '\0';
  return static_cast<uint32_t>(kept);
}

// The device's bytes after the length word's text, up to the first NUL, where a text would have
// to stop, or the end of the save that the text begins: what lies past that is an older save's.
std::string bytes_past(std::string_view text, uint32_t offset) {
  const auto length = static_cast<uint32_t>(text.size());
  const uint32_t room = kSavedTextLimit - length;
  std::string past(room, '\0');
  if (CFM_ReadDevice(room, offset + length, reinterpret_cast<uint8_t*>(past.data())) != kDeviceOk)
    return {};
  past.resize(std::strlen(past.c_str()));
  const size_t end = cfm_first_save_end(std::string(text) + past);
  if (end != std::string::npos) past.resize(end > length ? end - length : 0);
  return past;
}

// The lines of a text up to and including the line that ends a saved configuration.
size_t count_lines(std::string_view text) {
  size_t lines = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find(kLineBreak), text.size());
    std::string_view line = text.substr(0, end);
    line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t")));
    if (!line.empty()) ++lines;
    if (line == kLastSavedLine) break;
    text.remove_prefix(std::min(text.size(), end + kLineBreak.size()));
  }
  return lines;
}

// A length word shorter than the text it was written with ends the text inside a line, or at a
// line's end with more lines on the device after it. A save's own text ends with its last line,
// and what lies past that is an older, longer text: no sign of a cut. The cut line is reported and
// left out, and the lines that the device holds past it are counted and not read.
uint32_t drop_line_cut_by_length(char* text, uint32_t read, uint32_t offset) {
  const std::string_view whole(text, read);
  // A length of 0 means nothing saved, whatever the device still holds after it.
  if (read == 0 || ends_as_saved(whole)) return read;
  const std::string past = bytes_past(whole, offset);
  if (is_blank_text(past)) return read;
  const size_t start = last_line_start(whole);
  const std::string cut_line = std::string(whole.substr(start)) + past;
  size_t rest = 0;
  uint32_t kept = read;
  if (start < read) {
    const size_t line_end = std::min(cut_line.find(kLineBreak), cut_line.size());
    rest = std::min(cut_line.size(), line_end + kLineBreak.size());
    if (line_end < read - start) {
      kept = read - 1;  // the cut fell between the CR and the LF of a line's end
    } else {
      if (!is_blank_text(std::string_view(cut_line).substr(0, line_end))) {
        report_cut_line(std::string_view(cut_line).substr(0, line_end),
                        "the length word ends inside it");
      }
      kept = static_cast<uint32_t>(start == 0 ? 0 : start - kLineBreak.size());
    }
  }
  text[kept] = '\0';
  const size_t more = count_lines(std::string_view(cut_line).substr(rest));
  if (more > 0) {
    report("\r\nThe saved configuration goes on past its length word: " + std::to_string(more) +
           " more lines fail to recover configuration.");
  }
  return kept;
}

// The text of the last save, as far as the device holds it: what its length word reaches past
// the save's end is left out and reported, and a word that ends inside the save or a device that
// ends before the word has its cut line left out. Gives the length kept.
uint32_t keep_last_save(char* text, uint32_t read, uint32_t length, uint32_t offset) {
  const std::string_view whole(text, read);
  if (const size_t end = cfm_first_save_end(whole); end < whole.size()) {
    report_word_past_end(length, end);
    text[end] = '\0';
    return static_cast<uint32_t>(end);
  }
  return read < length ? drop_line_cut_by_device(text, read, length)
                       : drop_line_cut_by_length(text, read, offset);
}

uint32_t open_buffer() {
  SavedHeader header{};
  uint32_t result = cfm_read_saved_header(header);
  if (result != kDeviceOk) return kReadLineEnd;
  uint32_t length = static_cast<uint32_t>(header.length);
  uint32_t offset = header.text_offset;
  if (header.length < 0) {
    report_refused(length);
    return kReadLineUnreadable;
  }
  if (length >= kSavedTextLimit) {
    if (!is_headerless(header)) {
      report_refused(length);
      return kReadLineUnreadable;
    }
    length = kSavedTextLimit;
    offset = 0;
  }
  auto* text = static_cast<char*>(VOS_Malloc_X(kMemSavedText, length + 1));
  if (text == nullptr) return kReadLineNoMemory;
  // A device may hold less than the text it announces, above all a plain one.
  std::memset(text, 0, length + 1);
  result = CFM_ReadDevice(length, offset, reinterpret_cast<uint8_t*>(text));
  if (result != kDeviceOk) {
    VOS_Free_X(text);
    return result;
  }
  text[length] = '\0';
  // A shorter text than its length word is read as far as it goes.
  auto read = static_cast<uint32_t>(std::strlen(text));
  if (offset != 0) read = keep_last_save(text, read, length, offset);
  g_reader = CfgReader{text, read, 0, 0, 1, false};
  g_reader.cut = g_reader.length;
  return kReadLineOk;
}

}  // namespace

// The first "\r\n#\r\nreturn" is where the last save stopped, whatever follows on the same line.
size_t cfm_first_save_end(std::string_view text) {
  const size_t at = text.find(kConfigEnd);
  return at == std::string_view::npos ? at : at + kConfigEnd.size();
}

uint32_t CFM_ReadCfgLine(std::string_view& line) {
  const uint32_t state = CFM_GetCfgState();
  restore_cut();
  const bool first_call = std::exchange(g_reader.pass_start, false);
  if (state == kCfgStateFirstPass && first_call) {
    free_buffer();
    const uint32_t opened = open_buffer();
    if (opened != kReadLineOk) return opened;
  }
  if (g_reader.text == nullptr) return kReadLineNoMemory;
  if (state == kCfgStateSecondPass && first_call) {
    g_reader.cursor = 0;
    ++g_reader.passes;
  }
  uint32_t row_start = g_reader.cursor;
  while (g_reader.cursor < g_reader.length && is_blank(g_reader.text[g_reader.cursor])) {
    const char skipped = g_reader.text[g_reader.cursor++];
    if (skipped == '\r' || skipped == '\n') row_start = g_reader.cursor;
  }
  if (g_reader.cursor >= g_reader.length) {
    if (state == kCfgStateSecondPass) free_buffer();
    return kReadLineEnd;
  }
  const uint32_t start = g_reader.cursor;
  g_reader.row_start = row_start;
  g_reader.line_start = start;
  const char* end = std::strstr(g_reader.text + start, "\r\n");
  if (end == nullptr) {
    line = std::string_view(g_reader.text + start, g_reader.length - start);
    g_reader.cursor = g_reader.length;
    return kReadLineOk;
  }
  const auto at = static_cast<uint32_t>(end - g_reader.text);
  g_reader.text[at] = '\0';
  g_reader.cut = at;
  line = std::string_view(g_reader.text + start, at - start);
  g_reader.cursor = at + 2;
  return kReadLineOk;
}

void CFM_ResetCfgReader() { g_reader.pass_start = true; }

std::string_view cfm_line_indent() {
  if (g_reader.text == nullptr) return {};
  return std::string_view(g_reader.text + g_reader.row_start,
                          g_reader.line_start - g_reader.row_start);
}

void cfm_free_cfg_reader() { free_buffer(); }

uint32_t CFM_IsIfSectionCmd(const char* line) {
  if (line == nullptr) return 0;
  const std::string_view text(line);
  for (const std::string_view head : {"interface", "controller", "channel-set", "vlan"}) {
    if (text.starts_with(head)) return 1;
  }
  return 0;
}

uint32_t CFM_GetTickMs() { return static_cast<uint32_t>(VOS_GetMilliSec64()); }

const char* CFM_GetNthWord(const char* text, uint32_t n) {
  if (text == nullptr || n == 0) return nullptr;
  for (uint32_t word = 1; word < n; ++word) {
    text = std::strchr(text, ' ');
    if (text == nullptr) return nullptr;
    ++text;
  }
  return text;
}

uint16_t CFM_Crc16(const uint8_t* buffer, uint32_t length) {
  VOS_Assert_X(buffer != nullptr && length > 0);
  uint16_t crc = 0;
  if (buffer == nullptr) return crc;
  for (uint32_t i = 0; i < length; ++i) {
    crc = static_cast<uint16_t>(crc ^ (buffer[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                : static_cast<uint16_t>(crc << 1);
    }
    if ((i + 1) % kCrcRestBytes == 0) VOS_T_Delay(kCrcRestMs);
  }
  return crc;
}

uint32_t CFM_IsNotBatFile(std::string_view name) {
  if (name.size() <= kBatSuffix.size()) return 1;
  const std::string_view tail = name.substr(name.size() - kBatSuffix.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] + 32) : tail[i];
    if (c != kBatSuffix[i]) return 1;
  }
  return 0;
}

uint32_t CFM_IsBadChar(const char* text) {
  if (text == nullptr) return 1;
  const auto c = static_cast<signed char>(*text);
  if (c == 127) return 1;
  return c < 32 && c != '\0' && c != '\r' && c != '\n' ? 1 : 0;
}

}  // namespace yrn
