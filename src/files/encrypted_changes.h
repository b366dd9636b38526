// Changes to an encrypted file. A file without a tail passes for a plain one and is enciphered
// again by whoever opens it next, so the tail moves ahead of the data and is never missing: not for
// a second handle, not after a crash, and not when the device fills up.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "files/blocks.h"
#include "files/handle.h"
#include "files/tail.h"

namespace yrn {

inline constexpr uint32_t kFsmMaxPlaintext = block_floor(kFsmMaxHostSize - kFsmTailSize);

// `start` lies within the plaintext or at its end. A failure puts back what was changed. Both
// give kFsmInconsistent, and change nothing, once another handle has changed the file's tail.
int32_t write_encrypted(FsmFileHandle& file, uint32_t start, ByteView data);

int32_t resize_encrypted(FsmFileHandle& file, uint32_t size);

}  // namespace yrn
