// The connections to the gateway, as the tunnel manager uses them: at most one over TLS and one
// over UDP. They are made in the caller's thread; from then on the CSWM task serves them, makes
// them anew when they break, and deletes them. All calls here work from any thread, also inside
// the global section. Results are 0 for success and 1 for failure.

#pragma once

#include <cstdint>

#include "host/socket.h"
#include "tunnel/link/output_buffer.h"

namespace yrn {

// Resolves the gateway, connects (through the proxy, if one is set) and completes the handshake.
// Blocks, and gives up within 100 ms once the owner is destroying, the network is suspended or the
// environment exits, except inside the host's resolver. On failure `error` is -1 (name or TCP),
// -2 or -3 (proxy), -4 (handshake), -13 (the gateway's certificate) or -100.
uint32_t CSWM_API_CreateSSLConnect(const char* server, uint16_t port, int32_t& error);

// Opens the UDP channel to the gateway's UDP port; 0 also when it is open already. Blocks like the
// above for the name and for a SOCKS5 association, and fails behind an HTTP proxy.
uint32_t CSWM_API_CreateUDPConnect(const char* server, uint16_t port);

// Queue a buffer and wake the CSWM task if it sleeps. A closing connection drops the buffer with
// result 0; one that is marked for deletion, or none at all, drops it with result 1. When the
// connection's queue holds the bound of the buffer's claim, or its flow holds its share of that
// (see queue_load.h), it is dropped with kOutputNoRoom. A buffer of a flow that holds nothing in
// the queue goes ahead of those of flows that do, as far as OutputQueue lets it.
inline constexpr uint32_t kOutputNoRoom = 2;
uint32_t CSWM_API_AddOutputIOBufToSSLConn(OutputIOBufPtr buffer);
uint32_t CSWM_API_AddOutputIOBufToUDPConn(OutputIOBufPtr buffer);

// How many bytes of the claim may wait in the queue of one connection for one more to be queued
// (for the stack's own packets: of every claim but the tunnel's own): a share of the pool.
uint32_t queue_bound(QueueClaim claim);

// Whether a buffer of the claim and flow would be queued on the connection now. A stream that is
// told no is told again, once, through LinkOwner::output_room_returned as soon as a segment of a
// stream has left a queue.
bool CSWM_API_HasRoomOnSSLConn(QueueClaim claim, const IpFlow& flow);
bool CSWM_API_HasRoomOnUDPConn(QueueClaim claim, const IpFlow& flow);

// Marks the connections as closing: what is queued is still written and answers are still read,
// but nothing more is queued and nothing is resumed. Does not wait.
void CSWM_API_WaitForDestroyTunnel();

// Marks the connections for deletion. The CSWM task deletes each once its output is written, or
// after 3 seconds. For every other call here they are gone at once. Does not wait.
void CSWM_API_DestroyTunnel();

// Breaks the connections, so that they are made anew to the gateway address `ip`.
void CSWM_API_ResumeAllConn(uint32_t ip);

// The gateway has answered the resume request. Until this call, the TLS connection is made anew
// after 8, 16, 32 and 64 seconds, then after 8 again. Runs in the CSWM task.
void CSWM_API_ResumeAnswered();

// The gateway's UDP endpoint; all zero, with result 1, when there is no UDP connection.
uint32_t CSWM_API_GetYrnUdpInfo(HostEndpoint& gateway);

// Which connections exist, not counting those marked for deletion.
inline constexpr uint32_t kConnTypeTls = 1;
inline constexpr uint32_t kConnTypeUdp = 2;
uint32_t CSWM_API_GetConnTypeMask();

// How many connections exist, counting those whose sockets still wait to be closed.
uint32_t CSWM_API_GetConnCount();

// The largest IP packet that may take the UDP channel; 0 before the first connection.
uint32_t CSWM_API_GetMaxUdpPacketSize();

// The handshake-failure flag: the TLS connection broke in the middle of a renegotiation. The owner
// clears it when the resume has succeeded, and a login clears it too.
bool CSWM_API_IsHandshakeFailed();
void CSWM_API_ClearHandshakeFailed();

// Makes the CSWM task run a poll pass soon. Costs a system call only when the task sleeps.
void CSWM_API_WakeUp();

// The platform's name, as the register request carries it.
const char* CSWM_API_GetOsName();

}  // namespace yrn
