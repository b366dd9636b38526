/*
 * Opens the tunnel's TCP and UDP sockets, connects them and moves whole buffers over them without
 * ever blocking in a socket call for long. A connect is started, awaited until the socket is
 * writable, and then asked how it ended. The login and the proxy clients wait in wait_for_socket,
 * which slices the time so that `give_up` is heard, while a resume takes the same steps one call
 * at a time. A direct connect also records the packet size for the UDP channel, which is shared
 * through one atomic.
 */
#include "tunnel/link/sockets.h"

#include <atomic>

#include "host/datagram_errors.h"
#include "log/log.h"
#include "traffic/counters.h"
#include "traffic/statistics.h"
#include "tunnel/link/link.h"

namespace yrn {
namespace {

constexpr int32_t kSocketBufferSize = 32767;
constexpr uint16_t kFirstBoundUdpPort = 9941;
// The longest single select, and so also how far a wait may run past its deadline or past the
// moment when `give_up` turns true.
constexpr std::chrono::milliseconds kGiveUpInterval{100};

// Stays 0 until a connected TCP socket has been measured.
std::atomic<uint32_t> g_max_udp_packet_size{0};

const char* last_error_text() { return host_error_text(VOS_GetSocketError()); }

// A socket that fails here is not handed out: in blocking mode, a connect or send could hang where
// neither deadline nor `give_up` is looked at.
bool make_non_blocking(const HostSocket& socket, const char* protocol) {
  uint32_t on = 1;
  if (VOS_IoctlSocket(socket.get(), kHostIoctlNonBlocking, on) != 0) {
    CSWM_ERR("Failed for IoctlSocket %s! err:%d(%s)", protocol, VOS_GetSocketError(),
             last_error_text());
    return false;
  }
  return true;
}

HostSocket open_tcp_socket(const char* occasion) {
  HostSocket socket{VOS_Socket(HostProtocol::kTcp)};
  if (!socket) {
    CSWM_ERR("Failed for create tcp socket when %s,error [%d]:[%s]!", occasion,
             VOS_GetSocketError(), last_error_text());
    return {};
  }
  if (!make_non_blocking(socket, "tcp")) return {};
  // The receive buffer is left to the kernel. Over loopback, as to a local proxy, a small fixed one
  // can shrink the window below the peer's segment, and then only window probes carry data.
  VOS_SetSockOpt(socket.get(), HostOption::kSendBuffer, kSocketBufferSize);
  // Small records leave at once instead of waiting for earlier data to be acknowledged.
  VOS_SetSockOpt(socket.get(), HostOption::kNoDelay, 1);
  return socket;
}

// Gives 0 when the connect is done or under way, else the socket error.
int32_t start_connect(const HostSocket& socket, HostEndpoint remote) {
  mark_stage(LinkStage::kBeforeConnect);
  ++g_counters.tcp_connect_attempts;
  const int32_t error = VOS_Connect(socket.get(), remote) == 0 ? 0 : VOS_GetSocketError();
  mark_stage(LinkStage::kAfterConnect);
  // Both codes mean that the connect goes on, so 0 does not promise a connection: the caller waits
  // for the socket to become writable and then asks connect_outcome.
  return error == kHostWouldBlock || error == kHostInProgress ? 0 : error;
}

// How a connect ended, once its socket is writable: 0 or the socket error.
int32_t connect_outcome(const HostSocket& socket) {
  // A failed connect makes the socket writable too, so only the pending error tells success from
  // failure.
  int32_t error = 0;
  const bool known = VOS_GetSockOpt(socket.get(), HostOption::kPendingError, error) == 0;
  return known ? error : VOS_GetSocketError();
}

// Above 0 the socket is ready, 0 means that the time ran out, and below 0 the select failed. The
// set not asked about stays empty.
int32_t select_one(int socket, Await what, std::chrono::microseconds timeout) {
  HostSocketSet readable;
  HostSocketSet writable;
  (what == Await::kReadable ? readable : writable).add(socket);
  return VOS_Select(readable, writable, timeout);
}

// Nothing while the connect is under way; then 0 or the socket error.
std::optional<int32_t> step_reconnect(HostEndpoint gateway, HostSocket& socket,
                                      Deadline& deadline) {
  // An empty socket marks a new attempt. Later steps skip this block, so the deadline is set once
  // per attempt and not pushed back by each call.
  if (!socket) {
    socket = open_tcp_socket("reconnect");
    if (!socket) return VOS_GetSocketError();
    deadline = MonotonicClock::now() + kConnectTimeout;
    if (const int32_t error = start_connect(socket, gateway); error != 0) return error;
  }
  // A timeout of zero makes this a mere look, which keeps the step from waiting.
  const int32_t ready = select_one(socket.get(), Await::kWritable, {});
  if (ready < 0) {
    CSWM_ERR("TcpNonBlockReConnect select itself failed ! err:%d[%s]", VOS_GetSocketError(),
             last_error_text());
    return VOS_GetSocketError();
  }
  // Looked at before the deadline, so a connect that has finished still counts when the step comes
  // late.
  if (ready > 0) return connect_outcome(socket);
  if (MonotonicClock::now() >= deadline) return kHostTimedOut;
  return std::nullopt;
}

HostSocket open_udp_socket() {
  HostSocket socket{VOS_Socket(HostProtocol::kUdp)};
  if (!socket) {
    CSWM_ERR("Failed for create udp socket,error [%d]:[%s]!", VOS_GetSocketError(),
             last_error_text());
    return {};
  }
  if (!make_non_blocking(socket, "udp")) return {};
  host::collect_datagram_errors(socket.get());
  return socket;
}

}  // namespace

// With a deadline 250 ms away and a silent socket, selects start at about 0, 100 and 200 ms, and
// kTimedOut comes at 300. A deadline already past gives kTimedOut without a look at the socket,
// even if it is ready.
WaitResult wait_for_socket(int socket, Await what, Deadline deadline, const GiveUp& give_up) {
  while (!give_up()) {
    if (MonotonicClock::now() >= deadline) return WaitResult::kTimedOut;
    const int32_t ready = select_one(socket, what, kGiveUpInterval);
    if (ready != 0) return ready > 0 ? WaitResult::kReady : WaitResult::kFailed;
  }
  return WaitResult::kGivenUp;
}

std::optional<uint32_t> CSWM_GetIpAddressByName(const char* name) {
  // The dotted form is parsed into network order and has to be swapped; the name lookup's address
  // is passed on as it is.
  if (const uint32_t dotted = VOS_InetAddr(name); dotted != kNoInetAddress) return swap32(dotted);
  const auto address = VOS_GetHostByName(name);
  if (address) {
    CMTM_NOTICE("Get IP Address [%x] for [%s]!", *address, name);
  } else {
    CMTM_ERR("Failed to get IP Address!");
  }
  return address;
}

HostSocket CSWM_TcpNonBlockConnect(HostEndpoint gateway, const GiveUp& give_up) {
  HostSocket socket = open_tcp_socket("non block connect");
  if (!socket || give_up()) return {};
  int32_t error = start_connect(socket, gateway);
  if (error == 0) {
    const Deadline deadline = MonotonicClock::now() + kConnectTimeout;
    switch (wait_for_socket(socket.get(), Await::kWritable, deadline, give_up)) {
      case WaitResult::kReady:
        error = connect_outcome(socket);
        break;
      case WaitResult::kTimedOut:
        CSWM_ERR("connect to the YRN was failed for 20 seconds!");
        return {};
      case WaitResult::kFailed:
        CSWM_ERR("TcpNonBlockConnect select itself failed ! err:%d[%s]", VOS_GetSocketError(),
                 last_error_text());
        return {};
      case WaitResult::kGivenUp:
        return {};
    }
  }
  // Reached with the error of a connect that failed at once or with the one found after the wait.
  if (error != 0) {
    CSWM_ERR("Connect to the YRN was failed %d, [%s]", error, host_error_text(error));
    return {};
  }
  // Read only now, because the segment size is settled by the TCP handshake.
  const uint32_t packet_size = learn_max_udp_packet_size(socket.get());
  CSWM_NOTICE("When login, the max packet size for UDPS tunnel is %u.", packet_size);
  CSWM_NOTICE("Connect to YRN was done! tcp sock:%d", socket.get());
  return socket;
}

Progress CSWM_TcpNonBlockReconnect(HostEndpoint gateway, HostSocket& socket, Deadline& deadline) {
  const auto error = step_reconnect(gateway, socket, deadline);
  if (!error) return Progress::kPending;

  // Passed once per attempt, when it has ended either way; pending steps return above and are not
  // counted.
  Diagnose_API_AddReconnectTimes();
  if (*error != 0) {
    const StatisticInfo counts = read_statistics();
    CSWM_ERR("Reconnect to YRN was failed %d, [%s],[%u],[%u]", *error, host_error_text(*error),
             counts.reconnects, counts.resumes);
    // Emptied so that the next call starts a new attempt with a fresh deadline.
    socket.reset();
    return Progress::kFailed;
  }
  if (statistics_on()) {
    const uint32_t packet_size = learn_max_udp_packet_size(socket.get());
    CSWM_NOTICE("When reconnect, the max packet size for UDPS tunnel is %u.", packet_size);
  }
  CSWM_NOTICE("Reconnect to YRN was done, tcp sock:%d", socket.get());
  return Progress::kDone;
}

HostSocket CSWM_TcpBlockConnect(HostEndpoint proxy, Deadline deadline, const GiveUp& give_up) {
  HostSocket socket = open_tcp_socket("block connect");
  if (!socket) return {};
  // The order matters: the outcome means something only after the socket has become writable, and
  // `||` stops at the first step that fails.
  if (start_connect(socket, proxy) != 0 ||
      wait_for_socket(socket.get(), Await::kWritable, deadline, give_up) != WaitResult::kReady ||
      connect_outcome(socket) != 0) {
    CSWM_ERR("Connect to the proxy server was failed!");
    return {};
  }
  return socket;
}

// Sends first and waits only when the host's buffer is full. If 400 of 1000 bytes are taken, the
// loop goes on with the other 600. After a false, part of the data may already be out, so the
// stream cannot simply be used again.
bool CSWM_TcpBlockSend(int socket, ByteView data, Deadline deadline, const GiveUp& give_up) {
  while (!data.empty()) {
    const int32_t count = VOS_Send(socket, data);
    if (count >= 0) {
      data = data.subspan(count);
    } else if (VOS_GetSocketError() != kHostWouldBlock) {
      CSWM_ERR("Transmit a data is failed! The value of errcode is %d", count);
      return false;
    } else if (wait_for_socket(socket, Await::kWritable, deadline, give_up) != WaitResult::kReady) {
      return false;
    }
  }
  return true;
}

// Reads no more than the buffer holds, so bytes that follow a proxy's answer stay in the socket
// for the next reader. On false the buffer may be partly filled.
bool CSWM_TcpBlockRecv(int socket, MutableBytes buffer, Deadline deadline, const GiveUp& give_up) {
  while (!buffer.empty()) {
    const WaitResult waited = wait_for_socket(socket, Await::kReadable, deadline, give_up);
    if (waited == WaitResult::kGivenUp) {
      CMTM_NOTICE("Close the socket to abort receive invoke from proxy!");
      return false;
    }
    const int32_t count = waited == WaitResult::kReady ? VOS_Recv(socket, buffer) : -1;
    if (count < 0) CSWM_ERR("Receive a data is failed! The value of errcode is %d", count);
    // 0 means that the peer closed before the buffer was full: a failure, though it is not logged
    // as an error.
    if (count <= 0) return false;
    buffer = buffer.subspan(count);
  }
  return true;
}

HostSocket CSWM_CreateUdpSocket() {
  HostSocket socket = open_udp_socket();
  if (!socket) return {};
  VOS_SetSockOpt(socket.get(), HostOption::kSendBuffer, kSocketBufferSize);
  VOS_SetSockOpt(socket.get(), HostOption::kReceiveBuffer, kSocketBufferSize);
  CSWM_NOTICE("Create udp was done! udp sock:%d", socket.get());
  return socket;
}

HostSocket CSWM_CreateBoundUdpSocket(uint16_t& port) {
  HostSocket socket = open_udp_socket();
  // The counter is wider than a port: a 16-bit one would wrap from 65535 to 0 and the loop would
  // never end. If 9941 is taken, 9942 is next, and `port` keeps the last one tried.
  for (uint32_t candidate = kFirstBoundUdpPort; socket && candidate <= UINT16_MAX; ++candidate) {
    port = static_cast<uint16_t>(candidate);
    if (VOS_Bind(socket.get(), {.port = port}) == 0) return socket;
  }
  return {};
}

uint32_t learn_max_udp_packet_size(int socket) {
  // The assignment yields the value just stored, so the caller gets its own measurement even if
  // another thread stores one meanwhile.
  return g_max_udp_packet_size = VOS_GetTcpMss(socket);
}

uint32_t CSWM_API_GetMaxUdpPacketSize() { return g_max_udp_packet_size; }

}  // namespace yrn
