#include "os/debug_log.h"

#include <array>
#include <cstdarg>
#include <cstring>

#include "base/format.h"
#include "os/error.h"
#include "os/print.h"

namespace yrn {
namespace {

constexpr size_t kTextSize = 2048;
constexpr size_t kMaxPlatformFormat = 800;

constinit Slot<void(std::string_view)> sink;

[[gnu::format(printf, 1, 0)]] void trace(const char* format, va_list arguments) {
  if (!sink || !format) return;
  std::array<char, kTextSize> text{};
  VOS_vnsprintf(text.data(), text.size(), format, arguments);
  sink(text.data());
}

}  // namespace

Slot<void(std::string_view)>& debug_log_sink() { return sink; }

void VOS_DebugLog_X(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  trace(format, arguments);
  va_end(arguments);
}

void OSAL_Printf(const char* format, ...) {
  if (format && std::strlen(format) > kTextSize) return sink("\n\rString Length Too Long!!!!");
  va_list arguments;
  va_start(arguments, format);
  trace(format, arguments);
  va_end(arguments);
}

uint32_t ZEP_Log_printf(const char* format, ...) {
  if (format && std::strlen(format) > kMaxPlatformFormat) {
    VOS_SetErrorNo(kPrintFormatTooLong);
    sink("\r\n### vos printf error: format string is too long. ###\r\n");
    return VOS_OK;
  }
  std::array<char, kTextSize> text{};
  va_list arguments;
  va_start(arguments, format);
  const int32_t length = format ? VOS_MiniVsprintf(text, format, arguments) : 0;
  va_end(arguments);
  if (length < 1) VOS_SetErrorNo(kPrintFormatFailed);
  sink(length < 1 ? "\r\n### vos printf error: unknown internal error. ###\r\n" : text.data());
  return VOS_OK;
}

}  // namespace yrn
