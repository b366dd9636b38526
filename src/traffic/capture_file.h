// The libpcap format of capture files. Each IP packet lies behind a made-up Ethernet header, so
// that every packet analyser can read it.

#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "os/memory/pool_ptr.h"

namespace yrn {

// A record stamped with the time, whose last `packet_length` bytes are the caller's to fill. Empty
// when memory is short.
PoolBlock make_capture_record(size_t packet_length);

// Writes the records to a new file that is named for the time. False, and logged, unless all of
// them are in it.
bool write_capture_file(std::string_view directory, std::span<const PoolBlock> records);

}  // namespace yrn
