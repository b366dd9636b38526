// The place in the source from which a call was made, for error records and memory tags.

#pragma once

#include <cstdint>

namespace yrn {

// As a default argument, `CallSite where = CallSite::here()` names the caller.
struct CallSite {
  const char* file = "";
  const char* function = "";
  uint32_t line = 0;

  static constexpr CallSite here(const char* file = __builtin_FILE(),
                                 const char* function = __builtin_FUNCTION(),
                                 uint32_t line = __builtin_LINE()) {
    return {file, function, line};
  }
};

}  // namespace yrn
