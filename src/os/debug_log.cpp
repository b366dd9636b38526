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
  std::array<char, kTextSize> buffer{};
  va_list arguments;
  va_start(arguments, format);
  const char* text = format_or_complain(buffer, format, arguments, 1);
  va_end(arguments);
  sink(text);
  return VOS_OK;
}

}  // namespace yrn
