// A line without session is paged nothing: the display stops at its first call.

#include "console/terminal/paging.h"

#include <atomic>
#include <cstring>

#include "console/terminal/lines.h"
#include "os/memory/pool_ptr.h"

namespace yrn {
namespace {

constexpr uint32_t kMemFilterCopy = 0x1410001;

// 1 after a filtered display showed a More prompt, until its next line is written.
constinit std::atomic<uint32_t> g_ulExecMoreShown{0};

std::string_view without_leading_blanks(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

}  // namespace

uint32_t EXEC_GetScreenLength(uint32_t line) {
  const Line* record = LINE_GetLine(line);
  if (record == nullptr) return kExecNoScreen;
  return record->ulScreenLength == 0 ? kExecNoPaging : record->ulScreenLength;
}

uint32_t EXEC_OutStringMore(uint32_t /*line*/, std::string_view /*text*/, uint32_t& /*lines*/,
                            uint32_t& /*screen_length*/) {
  return kExecStop;
}

uint32_t EXEC_OutStringFilter(uint32_t line, std::string_view text, uint32_t& screen_length,
                              std::string_view pattern, uint32_t& filter_kind,
                              std::span<char, kExecMoreTextSize> more_text, uint32_t& more_kind,
                              std::string_view stop_text) {
  const std::string_view shown = without_leading_blanks(text);
  PoolBlock copy(kMemFilterCopy, shown.size() + 1);
  if (!copy) return kExecStop;
  std::memcpy(copy.data(), shown.data(), shown.size());
  copy.data()[shown.size()] = '\0';
  if (!stop_text.empty()) return kExecGoOn;
  const std::string_view copied(reinterpret_cast<const char*>(copy.data()), shown.size());
  return EXEC_FilterOutput(line, copied, screen_length, pattern, filter_kind, more_text,
                           more_kind) == kExecGoOn
             ? kExecGoOn
             : kExecStop;
}

uint32_t EXEC_FilterOutput(uint32_t /*line*/, std::string_view /*text*/,
                           uint32_t& /*screen_length*/, std::string_view /*pattern*/,
                           uint32_t& /*filter_kind*/,
                           std::span<char, kExecMoreTextSize> /*more_text*/,
                           uint32_t& /*more_kind*/) {
  g_ulExecMoreShown = 0;
  return kExecStop;
}

}  // namespace yrn
