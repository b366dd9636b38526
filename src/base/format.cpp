// The calls that speak the C library's dialect.

#include "base/format.h"

#include <algorithm>
#include <cstdio>

namespace yrn {

int32_t VOS_nsprintf(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int32_t length = VOS_vnsprintf(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}

int32_t VOS_vnsprintf(char* buffer, size_t size, const char* format, va_list arguments) {
  if (!buffer || size == 0 || !format) return -1;
  const int length = std::vsnprintf(buffer, size, format, arguments);
  return length >= 0 && static_cast<size_t>(length) < size ? length : -1;
}

std::string format_text(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);

  std::string text(std::max(length, 0), '\0');
  va_start(arguments, format);
  VOS_vnsprintf(text.data(), text.size() + 1, format, arguments);
  va_end(arguments);
  return text;
}

int32_t VOS_ConsolePrintf(const char* format, ...) {
  if (!format) return 0;
  va_list arguments;
  va_start(arguments, format);
  const int32_t length = std::vprintf(format, arguments);
  va_end(arguments);
  return length;
}

}  // namespace yrn
