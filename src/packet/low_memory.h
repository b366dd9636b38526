// Back-pressure: the levels of free pool memory below which traffic is shed.

#pragma once

#include <cstdint>

namespace yrn {

// Derives the thresholds from the memory size that the environment started with. They are 0 before.
void init_low_memory_thresholds();

// So many per cent of the pool, in bytes.
uint32_t share_of_pool(uint64_t percent);

// The size of the pool; 0 before.
uint64_t pool_size_bytes();

uint32_t packet_memory_threshold();   // 15 per cent: packets from and to the tunnel are dropped
uint32_t capture_memory_threshold();  // 20 per cent: packets are no longer captured

// Whether fewer bytes than the threshold are free.
bool Diagnose_IsMemoryLow(uint32_t threshold);

// Whether less than 40 per cent is free. Backlogs then stop growing, because the packets that would
// clear them could not pass once they had brought the pool down to the packet threshold.
bool is_memory_tight();

// Whether less than 20 per cent is free. New connections are then refused, so that their handshakes
// and buffers leave established traffic what it needs above the packet threshold; above this mark
// the traffic of connections already open may hold the pool as it will.
bool is_memory_short_for_new_connections();

}  // namespace yrn
