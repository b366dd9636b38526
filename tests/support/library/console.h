// What the OS layer prints.

#pragma once

#include <functional>
#include <string>

#include "os/print.h"

namespace yrn::test {

// The text that `action` hands to vos_printf in the calling thread. It does not reach the console.
inline std::string printed_by(const std::function<void()>& action) {
  static thread_local std::string text;
  text.clear();
  const PrintHook previous = VOS_SetPrintHook([](const char* piece) -> uint32_t {
    text += piece;
    return 0;
  });
  action();
  VOS_SetPrintHook(previous);
  return text;
}

}  // namespace yrn::test
