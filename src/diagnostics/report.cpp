/*
 * Formats a message into a fixed 128-byte text, cutting off what does not fit.
 */
#include "diagnostics/report.h"

#include <cstdarg>
#include <cstdio>

namespace yrn {

DiagnoseText diagnose_text(const char* format, ...) {
  DiagnoseText text{};
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text.data(), text.size(), format, arguments);
  va_end(arguments);
  return text;
}

}  // namespace yrn
