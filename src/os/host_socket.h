// IPv4 sockets of the host, over which the tunnel reaches the gateway.
//
// A call that fails gives -1 and leaves the reason for VOS_GetSocketError in the same thread. None
// is cut short by a signal or raises SIGPIPE, and every socket is closed on exec.

#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/bytes.h"
#include "host/socket.h"

namespace yrn {

inline constexpr int kNoHostSocket = -1;

// What VOS_GetSocketError gives: BSD numbering, whatever the host's is. These are the numbers that
// callers act on; host_error_text knows all.
inline constexpr int32_t kHostNoMemory = 12;
inline constexpr int32_t kHostInvalidArgument = 22;
inline constexpr int32_t kHostWouldBlock = 35;  // also a connect that has just begun
inline constexpr int32_t kHostInProgress = 36;
inline constexpr int32_t kHostAlreadyConnecting = 37;
inline constexpr int32_t kHostConnectionReset = 54;
inline constexpr int32_t kHostNoBufferSpace = 55;
inline constexpr int32_t kHostIsConnected = 56;
inline constexpr int32_t kHostTimedOut = 60;
inline constexpr int32_t kHostConnectionRefused = 61;
inline constexpr int32_t kHostUnreachable = 65;

int32_t VOS_GetSocketError();
void clear_host_socket_error();
// The text for a number of VOS_GetSocketError; never null.
const char* host_error_text(int32_t error);

// Where the gateway connection code last was, for the statistics summary. Each odd stage is a call
// that may hang, and the next one says that it came back.
enum class LinkStage : uint32_t {
  kNone = 0,
  kBeforeSelect = 1,
  kAfterSelect = 2,
  kBeforeIoctl = 9,
  kAfterIoctl = 10,
  kBeforeTlsResume = 11,
  kAfterTlsResume = 12,
  kBeforeUdpResume = 13,
  kAfterUdpResume = 14,
  kBeforeConnect = 15,
  kAfterConnect = 16,
  kBeforeHandshake = 17,
  kAfterHandshake = 18,
  kBeforeRehandshake = 19,
  kAfterRehandshake = 20,
};
inline std::atomic<LinkStage> g_link_stage{LinkStage::kNone};
inline void mark_stage(LinkStage stage) { g_link_stage.store(stage, std::memory_order_relaxed); }

// Give the new socket, or -1.
int VOS_Socket(HostProtocol protocol);
int VOS_Accept(int socket, HostEndpoint& peer);

// Give 0 or -1. VOS_Connect clears the socket error first.
int32_t VOS_Bind(int socket, HostEndpoint local);
int32_t VOS_Connect(int socket, HostEndpoint remote);
int32_t VOS_Listen(int socket, int backlog);
int32_t VOS_Shutdown(int socket, HostShutdown how);
int32_t VOS_CloseSocket(int socket);
int32_t VOS_CloseUdpSocket(int socket);
int32_t VOS_GetSockName(int socket, HostEndpoint& local);
int32_t VOS_GetPeerName(int socket, HostEndpoint& peer);
int32_t VOS_SetSockOpt(int socket, HostOption option, int32_t value);
int32_t VOS_GetSockOpt(int socket, HostOption option, int32_t& value);

// Give the bytes moved by one host call, or -1.
int32_t VOS_Send(int socket, ByteView data);
int32_t VOS_SendTo(int socket, ByteView data, HostEndpoint destination);
int32_t VOS_Recv(int socket, MutableBytes buffer);
int32_t VOS_RecvFrom(int socket, MutableBytes buffer, HostEndpoint& sender);

inline constexpr uint32_t kHostIoctlNonBlocking = 0x8004667E;  // takes 0 or 1
inline constexpr uint32_t kHostIoctlBytesWaiting = 0x4004667F;
inline constexpr uint32_t kHostIoctlAtMark = 0x40047307;

// 0, or -1, also for any other command or value.
int32_t VOS_IoctlSocket(int socket, uint32_t command, uint32_t& value);

// Up to 64 sockets, whatever their numbers. One more is not added.
class HostSocketSet {
 public:
  static constexpr size_t kCapacity = 64;

  void add(int socket);
  void clear() { size_ = 0; }
  bool contains(int socket) const;
  bool empty() const { return size_ == 0; }
  std::span<const int> sockets() const { return {sockets_.data(), size_}; }

 private:
  std::array<int, kCapacity> sockets_{};
  size_t size_ = 0;
};

// Waits until a socket is ready, for ever without a time-out, and leaves only the ready ones in the
// sets. A socket that has failed counts as both readable and writable. Gives the number of entries
// left, 0 at the time-out, or -1 (a closed socket in a set is an error).
int32_t VOS_Select(HostSocketSet& readable, HostSocketSet& writable,
                   std::optional<std::chrono::microseconds> timeout);

// The largest packet for the UDP channel. It is derived from an assumed MSS; the socket is not
// asked.
uint32_t VOS_GetTcpMss(int socket);

inline constexpr uint32_t kNoInetAddress = 0xFFFFFFFF;

// Between dotted text and an address in NETWORK order; kNoInetAddress for a text that is none.
uint32_t VOS_InetAddr(const char* text);
std::string VOS_InetNtoa(uint32_t address);

// "address:port", dotted and in decimal.
std::string endpoint_text(HostEndpoint endpoint);

// The first IPv4 address of a name, in host order. Blocks while the host's resolver works.
std::optional<uint32_t> VOS_GetHostByName(const char* name);

// Owns a host socket.
class HostSocket {
 public:
  HostSocket() = default;
  explicit HostSocket(int socket) : socket_(socket) {}
  HostSocket(HostSocket&& other) noexcept : socket_(other.release()) {}
  HostSocket& operator=(HostSocket&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~HostSocket() { reset(); }

  explicit operator bool() const { return socket_ != kNoHostSocket; }
  int get() const { return socket_; }
  int release() { return std::exchange(socket_, kNoHostSocket); }
  void reset(int socket = kNoHostSocket) {
    if (socket_ != kNoHostSocket) VOS_CloseSocket(socket_);
    socket_ = socket;
  }

 private:
  int socket_ = kNoHostSocket;
};

}  // namespace yrn
