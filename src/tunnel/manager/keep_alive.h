// Keep-alives on the TLS connection and the UDP channel. The gateway does not answer them: they
// hold its session, and the mappings of any NAT on the way. The timers run in the SOCK task.

#pragma once

#include <cstdint>

namespace yrn {

// An interval of 0 means no timer, and the UDP timer is for UDP mode only. Gives 0 or 1.
uint32_t CMTM_CreateKeepAliveTimer(uint32_t tls_seconds, uint32_t udp_seconds);
void stop_keep_alive_timers();

// Each sends one keep-alive if the tunnel is online and the network is not suspended.
void CMTM_KeepAliveTimeout();
void CMTM_UdpKeepAliveTimeout();

}  // namespace yrn
