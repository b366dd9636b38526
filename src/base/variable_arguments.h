// The arguments of a printf-like call, in a form that can be passed round and read in turn.

#pragma once

#include <cstdarg>
#include <cstdint>

#include "base/bytes.h"

namespace yrn {

class VariableArguments {
 public:
  explicit VariableArguments(va_list arguments) { va_copy(list_, arguments); }
  VariableArguments(const VariableArguments&) = delete;
  VariableArguments& operator=(const VariableArguments&) = delete;
  ~VariableArguments() { va_end(list_); }

  template <typename T>
  T next() {
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): it loses sight of the va_copy
    return va_arg(list_, T);
  }

  // Takes a pointer to 32 bits, or to 16, and stores the value there.
  void store_through_next(uint32_t value, bool is_short) {
    void* target = next<void*>();
    if (is_short) return store(target, static_cast<uint16_t>(value));
    store(target, value);
  }

 private:
  va_list list_;
};

}  // namespace yrn
