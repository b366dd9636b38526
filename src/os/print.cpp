/*
 * Formats a text into a buffer on the stack, offers it to the hook and, if the hook leaves it,
 * writes it to the console. The hexadecimal dump and the assertion notice take the same path, so
 * the hook sees them too. A flag for each thread stops a print made during another print from
 * recursing.
 */
#include "os/print.h"

#include <atomic>
#include <string>

#include "base/format.h"
#include "base/minilib.h"
#include "base/scope_exit.h"
#include "os/host_services.h"

namespace yrn {
namespace {

constexpr size_t kMaxFormatLength = 800;
constexpr size_t kTextSize = 1000;
constexpr size_t kHexGroup = 8;
constexpr size_t kHexLine = 32;

std::atomic<PrintHook> g_print_hook{nullptr};

}  // namespace

// The result may be a fixed notice instead of the buffer, so callers must use the returned
// pointer.
const char* format_or_complain(std::span<char> buffer, const char* format, va_list arguments,
                               int32_t least_length, CallSite where) {
  if (VOS_MiniStrLen(format) > kMaxFormatLength) {
    VOS_SetErrorNo(kPrintFormatTooLong, where);
    return "\r\n### vos printf error: format string is too long. ###\r\n";
  }
  if (!format || VOS_MiniVsprintf(buffer, format, arguments) < least_length) {
    VOS_SetErrorNo(kPrintFormatFailed, where);
    return "\r\n### vos printf error: unknown internal error. ###\r\n";
  }
  return buffer.data();
}

uint32_t vos_printf(const char* format, ...) {
  thread_local bool printing = false;
  if (printing) return VOS_ERR;
  printing = true;
  const ScopeExit done([] { printing = false; });

  std::array<char, kTextSize> buffer;
  va_list arguments;
  va_start(arguments, format);
  const char* text = format_or_complain(buffer, format, arguments, 0);
  va_end(arguments);

  // Reads the hook once, so a removal between the test and the call cannot leave a null to call.
  if (const PrintHook hook = g_print_hook) {
    const uint32_t result = hook(text);
    if (result != kPrintNotTaken) return result;
  }
  OSAL_ConsoleOut(text);
  return VOS_OK;
}

PrintHook VOS_SetPrintHook(PrintHook hook) { return g_print_hook.exchange(hook); }

void VOS_MiniPrintHex(ByteView bytes) {
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0 && i % kHexLine == 0) {
      vos_printf("%s\r\n", line.c_str());
      line.clear();
    }
    if (i % kHexGroup == 0) line += ' ';
    line += format_text("%02x", bytes[i]);
  }
  // The last line goes out without a line end: 40 bytes give one full line and then 8 bytes.
  vos_printf("%s", line.c_str());
}

void VOS_Assert(const char* expression, const char* file, int32_t line) {
  vos_printf("%s %s in file:%s in line:%d\n", "VOS Assertion failed:", expression, file, line);
}

}  // namespace yrn
