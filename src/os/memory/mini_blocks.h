// Mini blocks: small objects with a head of 8 bytes, in pages that are ordinary pool blocks.

#pragma once

#include "os/memory/pool.h"

namespace yrn {

// Drops a reference: kMemOk, or kMemNullPointer for a block that is damaged or free. Expects the
// pool lock.
uint32_t VOS_MiniFree(MiniBlockHead& block, const CallSite& where);

uint32_t mini_block_size(MiniBlockHead& block);

// Writes the counts of every class to the debug log.
void VOS_MiniMemShow();

}  // namespace yrn
