// Puts the whole content of an open file under a key. A failure leaves the file, its handle and its
// key as they were. The device needs room for a second copy meanwhile.

#pragma once

#include <cstdint>

#include "files/handle.h"

namespace yrn {

// Turns a plain file into the stored form, under the context's key. The position becomes 0.
int32_t FSM_Tool_EncryptPlainFile(FsmFileHandle& file);

// Moves the file to the newest key, if the gateway has one of another cycle. Not getting a key is
// no failure: the file keeps its own. The caller writes the tail afterwards.
int32_t FSM_Tool_UpdateCiphertext(FsmFileHandle& file);

}  // namespace yrn
