// Files in which a developer can keep a trace. Both calls give 0 or 1.

#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace yrn {

// Leaves a new, empty file, in a directory that is made if need be. Together the two names must
// have under 512 characters.
uint32_t CMTM_API_CreateFile(const char* directory, const char* name);

// Appends to a file that exists.
uint32_t CMTM_WriteDebugLogFile(const char* name, ByteView data);

}  // namespace yrn
