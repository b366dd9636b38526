// Packet capture: copies of the tunnel's IP packets gather in the pool and become a libpcap file
// when the tunnel ends. Any thread may call; while capture is off a packet costs one comparison.

#pragma once

#include <yrn/statistics.h>

#include <cstdint>
#include <string_view>

#include "base/bytes.h"

namespace yrn {

struct MBUF_S;

// Switch capture on, into an existing directory, and off.
void start_capture(std::string_view directory);
void stop_capture();

// Copy one IP packet: 0, or 1 when capture is off, full, short of memory or being torn down.
uint32_t Diagnose_API_Cappacket(const MBUF_S& packet);
// The packet may be followed by other bytes. It is taken even when memory is low.
uint32_t Diagnose_API_CapPktEx(ByteView buffer);

// Writes the packets to a new file and forgets them, also when that fails: 0, or 1 when there were
// none, another thread is writing, or not all could be written.
uint32_t Diagnose_API_WriteCapFile();

// Forget the packets; the first does so at start-up, and gives 0.
uint32_t CAPT_Init();
void Diagnose_ClearCapList();

}  // namespace yrn
