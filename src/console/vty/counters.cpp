// The counters of the telnet server that other tasks read: the VTY task keeps the counts, the
// line table and the "user-interface maximum-vty" command set the limit.

#include <atomic>
#include <cstdint>

#include "console/vty/server.h"

namespace yrn {

std::atomic<uint32_t> g_ulMaxVtyUser{5};
std::atomic<uint32_t> g_ulTelnetUserNum{0};
std::atomic<uint32_t> g_ulVtyUserNum{0};
std::atomic<uint32_t> g_ulVtyListenNum{0};

}  // namespace yrn
