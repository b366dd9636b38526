/*
 * Prints which modules are switched on as a text table into the caller's buffer.
 * VOS_ShowModuleInfo builds it row by row from column_of, and append moves the remaining room
 * along and stops at the first line that does not fit.
 */
#include "os/module_info.h"

#include <array>
#include <string>
#include <string_view>

#include "os/config.h"
#include "os/print.h"

namespace yrn {
namespace {

constexpr size_t kColumns = 3;
// The loop in VOS_ShowModuleInfo reads three flags at a time and would run past the end otherwise.
static_assert(kModuleFlagCount % kColumns == 0);

// In the order of VosModule. A blank, the layer's version and its release date follow.
// clang-format off
constexpr std::array<std::string_view, kModuleFlagCount> kNames{
    "SEMA4", "EVENT", "QUEUE", "MESSAGE", "ABSTIMER", "RELATIMER", "RELATIMER_GRP", "CYCLTIMER",
    "BSM_ADP", "ZEP_ADP", "BLK_MEM", "UTI_LIB", "SYSLOG", "SYSTRACE", "BUF_Q", "MBUF", "CACHE",
    "CALLSTACK", "EXCEPTION", "MMU", "MEM_MON", "INSTR_BP", "DATA_BP", "UNASM", "MEM_DEBUG",
    "AUTOFUNC", "FUNCHOOK", "FUNCTEST", "MONITOR", "SPY", "WAIT_Q", "FILE_SYS", "SOCKET", "HASH",
    "LIST", "NODE", "IPC", "MCC", "CLI", "TEST_TOOL", "TFTP_LOAD", "PATCH", "THREADPOOL", "SDL",
    "POSIX", "INSPECT", " ", "VOS 2.2", "2026-12-26",
};
// clang-format on

// "SEMA4 ----------- ON      "
std::string column_of(size_t module) {
  constexpr size_t kDashedWidth = 17;
  std::string column(kNames[module]);
  if (!column.empty()) column += ' ';
  // "SEMA4 " gets 11 dashes to reach 17. Flags beyond the listed names have an empty one and show
  // 17 bare dashes.
  column.resize(kDashedWidth, '-');
  return column + (vos_config().modules[module] ? " ON      " : " OFF     ");
}

// Appends the whole line or nothing.
bool append(std::span<char>& room, std::string_view line) {
  // An equal size is refused too, to keep a character for the terminator, which the next line then
  // overwrites.
  if (line.size() >= room.size()) return false;
  room = room.subspan(line.copy(room.data(), line.size()));
  room.front() = '\0';
  return true;
}

}  // namespace

uint32_t VOS_ShowModuleInfo(std::span<char> buffer) {
  if (!buffer.data()) {
    vos_printf("\r\n Null Pointer Error!");
    return VOS_ERR;
  }
  // Leaves an empty string should the heading not fit. The heading needs 25 characters and each
  // row 80.
  append(buffer, "");
  bool fits = append(buffer, "\r\nModule Included Info:\r\n");
  for (size_t first = 0; fits && first < kModuleFlagCount; first += kColumns) {
    fits = append(buffer, column_of(first) + column_of(first + 1) + column_of(first + 2) + "\r\n");
  }
  if (fits) return VOS_OK;
  vos_printf("\r\n ModuleInfo buffer overflow! \r\n");
  return VOS_ERR;
}

}  // namespace yrn
