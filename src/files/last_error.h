// What the yrn_ file calls share: the test before the work, and the word that yrn_errno reads.

#pragma once

#include <cstdint>

#include "files/results.h"

namespace yrn {

// Whether the result is kFsmOk; any other becomes the last error.
bool succeeded(int32_t result);

inline int32_t zero_or_minus_one(int32_t result) { return succeeded(result) ? 0 : -1; }

// Whether the layer is initialised; if not, that becomes the last error.
bool layer_ready();

// Likewise, and none of the pointers is null.
template <typename... Targets>
bool may_proceed(const Targets*... pointers) {
  if (!layer_ready()) return false;
  if (((pointers != nullptr) && ...)) return true;
  succeeded(kFsmBadArgument);
  return false;
}

}  // namespace yrn
