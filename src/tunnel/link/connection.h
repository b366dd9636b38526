// A connection to the gateway, and the context that holds them all. Private to the link.
//
// The output mutex guards the list, the two current-connection pointers and the queues. It may be
// taken inside the global section; nothing is called while it is held. All else about a listed
// connection belongs to the CSWM task, which alone deletes it.

#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "host/brief_mutex.h"
#include "host/monotonic_clock.h"
#include "os/host_socket.h"
#include "tunnel/link/output_buffer.h"
#include "tunnel/link/owner.h"
#include "tunnel/link/proxy/socks5.h"
#include "tunnel/link/proxy_exchange.h"
#include "tunnel/link/queue_load.h"
#include "tunnel/link/tls_session.h"

namespace yrn {

enum class ConnType : uint32_t { kTls = 0, kUdp = 1 };

// A resume runs usable -> broken -> reconnect -> handshaking (TLS only) -> usable.
enum ConnFlag : uint32_t {
  kConnDelete = 4,
  kConnUsable = 8,
  kConnBroken = 16,
  kConnReconnect = 32,
  kConnClosing = 64,
  kConnHandshaking = 256,
};

// The pause after a resume that failed.
inline constexpr std::chrono::seconds kResumePause{1};
inline constexpr std::chrono::seconds kFirstResumePatience{8};

struct CswmConn {
  CswmConn(ConnType conn_type, HostEndpoint remote)
      : type(conn_type), remoteIp(remote.address), remotePort(remote.port) {}

  const ConnType type;
  std::atomic<uint32_t> flags{kConnUsable};
  std::atomic<uint32_t> remoteIp;
  const uint16_t remotePort;
  std::atomic<Deadline> deleteTime{kNoDeadline};  // the latest, once marked for deletion

  OutputQueue outQueue;
  QueueLoad load;                                 // of outQueue
  OutputRun taken;                                // off the queue, so that nothing can overtake it
  OutputIOBufPtr writing;                         // the first of them
  Deadline next_attempt;                          // at a new socket
  std::unique_ptr<ProxyExchange> proxy_exchange;  // while a resume waits for the proxy

  // TLS only.
  CswmSslCtx sslCtx;
  Deadline connect_deadline = kNoDeadline;
  Deadline answer_deadline = kNoDeadline;  // of the resume request
  std::chrono::seconds resume_patience = kFirstResumePatience;

  // UDP only.
  HostSocket sock;
  std::optional<Socks5Association> association;
  bool send_blocked = false;
  uint32_t failures = 0;  // in a row: errors about the gateway, empty datagrams from it

  HostEndpoint remote() const { return {remoteIp, remotePort}; }
  int socket() const { return (type == ConnType::kTls ? sslCtx.sock : sock).get(); }

  bool has_any(uint32_t wanted) const { return (flags & wanted) != 0; }
  void change_flags(uint32_t clear, uint32_t set);
  void mark_broken() { change_flags(kConnUsable, kConnBroken); }

  // Its tunnel is on the way out: it is not resumed.
  bool is_ending() const { return has_any(kConnDelete | kConnClosing); }
};

struct CswmCtx {
  BriefMutex<> output_mutex;
  std::vector<std::unique_ptr<CswmConn>> connList;  // with those marked for deletion
  CswmConn* sslConn = nullptr;
  CswmConn* udpConn = nullptr;
  bool running = false;  // between CSWM_Init and CSWM_Finish

  // Whether a stream has found no room in a queue since the last time that room came back. Set
  // under the output mutex.
  std::atomic<bool> room_wanted{false};

  std::atomic<LinkOwner*> owner{nullptr};
  std::atomic<bool> handshake_failed{false};
  std::atomic<bool> local_port_told{false};

  // The CSWM task's, for one record or datagram.
  std::array<uint8_t, kMaxRecordSize> recvBuf;
};

CswmCtx& cswm();
inline LinkOwner& link_owner() { return *cswm().owner; }

// Whether connections can be made; logs it when not.
bool require_context();

// Lists the connection as the current one of its type, and hands it over to the CSWM task.
void CSWM_AddConnToCTX(std::unique_ptr<CswmConn> conn);
void mark_for_deletion(CswmConn& conn);

// When a login, and when the resume of `conn`, is no longer wanted.
bool is_login_abandoned();
GiveUp until_ending(const CswmConn& conn);

// For the CSWM task.

// Fills `listed` with the connections, which stay valid until this task deletes them.
void list_connections(std::vector<CswmConn*>& listed);

// The buffer whose turn it is, which stays in `conn.writing` until that is reset; null for none.
// The queue's lock is taken once for several buffers.
OutputIOBuf* next_output(CswmConn& conn);
bool has_queued_output(const CswmConn& conn);
void discard_output(CswmConn& conn);

// Closes the sockets and gives up the TLS session.
void CSWM_FreeResource(CswmConn& conn);
void CSWM_DelConn(CswmConn& conn);
// Deletes every connection, and allows no more.
void CSWM_Finish();

// Tells the owner that the local port of the UDP channel is to be learnt anew.
void forget_local_port();

// What waits in the queue of the current connection of the type for the claim.
size_t queued_bytes(ConnType type, QueueClaim claim);

}  // namespace yrn
