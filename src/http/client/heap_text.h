// Texts on the process heap. Nothing of the HTTP client lives in the pool: responses and request
// threads may outlast the environment.

#pragma once

#include <cstdlib>
#include <string_view>

#include "host/owned.h"

namespace yrn {

using HeapText = Owned<char, std::free>;

// Terminated copies; null without memory, or for a null text.
HeapText HTTP_strdup(const char* text);
HeapText HTTP_memdup(std::string_view bytes);

}  // namespace yrn
