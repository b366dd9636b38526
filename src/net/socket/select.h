// Readiness: the records through which SOCK_Select and SOCK_Watch ask to be told that a socket has
// changed, and the calls that tell them. All but the time functions expect the global section.

#pragma once

#include <cstdint>
#include <optional>

#include "net/socket/descriptors.h"
#include "net/socket/socket.h"

namespace yrn {

// Answers of select_socket besides kEBlocking, which says that another task selects there too.
inline constexpr int32_t kSelectReady = 0;
inline constexpr int32_t kSelectRecorded = 1;

// Tests one condition (kReadable, kWritable or kExceptional) and, when it does not hold, records
// the caller on the buffer that decides it.
int32_t select_socket(DescriptorEntry& entry, uint32_t condition);

// Records the caller, or a collision when another task is recorded.
void SOCK_SelRecord(SOCKBUF_S& buffer);

// Wakes and forgets the recorded task if it selects for `interest`, SB_SEL or SB_SELOOB.
void SOCK_SelWakeUp(SOCKBUF_S& buffer, uint16_t interest);

// Ends the socket's watch and tells its task, if a watched condition holds.
void check_watch(SOCKET_S& socket);

// The time since start-up.
SockTime SOCK_GetTimeNow();

// 0, or kEInval for a negative part or 1000 milliseconds and more.
int32_t SOCK_CheckTimeout(SockTime timeout);

// Carries one second to or from the milliseconds.
SockTime SOCK_NormTime(SockTime time);

// What remains of `limit` since `start`; nothing when it is spent.
std::optional<SockTime> SOCK_TimeLeft(SockTime now, SockTime start, SockTime limit);

// The place of the highest set bit, counted from the top and from 1; 0 when there is none.
constexpr int32_t SOCK_FirstSetBit(uint32_t word) {
  return word == 0 ? 0 : std::countl_zero(word) + 1;
}

}  // namespace yrn
