// Opening a plain path as an encrypted or a plain file, and closing it.

#pragma once

#include <cstdint>

#include "files/handle.h"

namespace yrn {

// A plain file found where an encrypted one belongs is converted. A failure leaves a file that
// existed as it was, except in a mode that starts it afresh: then the file is removed.
int32_t FSM_OpenFile(const FsmFileOps& ops, const char* path, const FsmOpenMode& mode,
                     FsmFilePtr& file);

// Brings a modified file under the newest key. Gives the first failure; the file is then still
// whole, under the key that it had. Writes nothing to a file that another handle has changed since
// this one last did.
int32_t FSM_CloseFile(FsmFilePtr file);

}  // namespace yrn
