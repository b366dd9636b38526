// The host sockets of the tunnel. All of them are non-blocking: a call that blocks does so in a
// wait that can be given up. A socket that cannot be made comes back empty, with the reason logged.

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/bytes.h"
#include "host/monotonic_clock.h"
#include "os/host_socket.h"

namespace yrn {

// Asked every 100 ms of a wait: whether nobody wants the connection any more.
using GiveUp = std::function<bool()>;

// How long a direct connect to the gateway may take.
inline constexpr std::chrono::seconds kConnectTimeout{20};

enum class Await { kReadable, kWritable };
enum class WaitResult { kReady, kTimedOut, kGivenUp, kFailed };
WaitResult wait_for_socket(int socket, Await what, Deadline deadline, const GiveUp& give_up);

// The address, in host order, of a dotted text or a host name.
std::optional<uint32_t> CSWM_GetIpAddressByName(const char* name);

// The direct connect of a login.
HostSocket CSWM_TcpNonBlockConnect(HostEndpoint gateway, const GiveUp& give_up);

enum class Progress { kDone, kPending, kFailed };

// One step of the direct connect of a resume, which never waits. An empty `socket` starts a new
// attempt and sets its `deadline`; a pending one goes on when the socket is writable.
Progress CSWM_TcpNonBlockReconnect(HostEndpoint gateway, HostSocket& socket, Deadline& deadline);

// For the proxy clients: a connect within the host's own time limit or the deadline if that comes
// first, and whole sends and receives.
HostSocket CSWM_TcpBlockConnect(HostEndpoint proxy, Deadline deadline, const GiveUp& give_up);
bool CSWM_TcpBlockSend(int socket, ByteView data, Deadline deadline, const GiveUp& give_up);
bool CSWM_TcpBlockRecv(int socket, MutableBytes buffer, Deadline deadline, const GiveUp& give_up);

// Not bound: the host picks the port at the first send.
HostSocket CSWM_CreateUdpSocket();
// Bound to the first free port from 9941.
HostSocket CSWM_CreateBoundUdpSocket(uint16_t& port);

// Derives the largest packet for the UDP channel from a connected socket, keeps it and gives it.
uint32_t learn_max_udp_packet_size(int socket);

}  // namespace yrn
