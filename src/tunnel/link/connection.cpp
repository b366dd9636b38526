#include "tunnel/link/connection.h"

#include <algorithm>

#include "host/immortal.h"
#include "log/log.h"
#include "os/environment.h"
#include "os/error.h"
#include "os/kernel/sdk_state.h"
#include "packet/low_memory.h"
#include "traffic/counters.h"
#include "traffic/rtp_timing.h"
#include "traffic/statistics.h"
#include "tunnel/link/link.h"
#include "tunnel/link/wake.h"

namespace yrn {
namespace {

using OutputLock = std::lock_guard<BriefMutex<>>;

// What the CSWM task takes off a queue in one hold of the output mutex: about a dozen packets,
// behind which a control message queued meanwhile waits.
constexpr size_t kBytesTakenAtOnce = 16 * 1024;

// How long a connection that is marked for deletion may go on writing.
constexpr std::chrono::seconds kDrainTime{3};

// The bounds of what waits in the queue of one connection to the gateway, as parts of the pool. A
// stream has at most its window of 64 KB in flight, and sixteen at once 1 MB; a default pool of
// 12 MB lets TCP data take 768 KB and datagrams 512 KB, each bound apart from the other (flows
// within their shares an eighth more, see queue_load.h), and the stack's own packets go on until
// all together hold 1.5 MB, which keeps the pool far from the packet threshold of 15 per cent. The
// tunnel's own messages are few and never held back.
constexpr uint64_t kDatagramShare = 24;
constexpr uint64_t kStreamShare = 16;
constexpr uint64_t kStackShare = 8;

CswmConn*& current_conn(ConnType type) {
  return type == ConnType::kTls ? cswm().sslConn : cswm().udpConn;
}

// The output mutex is held.
void retire(CswmConn& conn) {
  if (conn.has_any(kConnDelete)) return;
  conn.deleteTime = MonotonicClock::now() + kDrainTime;
  conn.change_flags(kConnClosing, kConnDelete);
  current_conn(conn.type) = nullptr;
}

template <typename Change>
void change_current_connections(Change change) {
  {
    const OutputLock lock(cswm().output_mutex);
    for (CswmConn* const conn : {cswm().sslConn, cswm().udpConn}) {
      if (conn != nullptr) change(*conn);
    }
  }
  CSWM_API_WakeUp();
}

uint32_t CSWM_AddOutputIOBufToConn(ConnType type, OutputIOBufPtr buffer) {
  std::unique_lock lock(cswm().output_mutex);
  CswmConn* const conn = current_conn(type);
  if (conn == nullptr) {
    const bool dying = std::ranges::any_of(
        cswm().connList, [type](const auto& listed) { return listed->type == type; });
    lock.unlock();
    CSWM_ERR("%s", dying ? "Add to conn error for DELETE flag" : "Parameter error! at add IOBuf.");
    return VOS_ERR;
  }
  if (conn->has_any(kConnClosing)) return VOS_OK;
  if (!conn->load.has_room(buffer->claim, buffer->flow)) {
    if (buffer->claim == QueueClaim::kStream) cswm().room_wanted = true;
    return kOutputNoRoom;
  }

  const bool sparse = conn->load.add(*buffer) && buffer->placement == Placement::kBack;
  ++(type == ConnType::kTls ? g_counters.tls_buffers_queued : g_counters.udp_buffers_queued);
  const bool is_news = conn->outQueue.empty();
  conn->outQueue.push(std::move(buffer), sparse);
  lock.unlock();
  if (is_news) wake_poll_if_asleep();
  return VOS_OK;
}

// Takes buffers while none are left over from the last time. Streams that found no room are told
// as soon as a segment of a stream has left; when the owner cannot be told now, the next time.
void take_output(CswmConn& conn) {
  bool stream_left = false;
  {
    const OutputLock lock(cswm().output_mutex);
    conn.outQueue.take(conn.taken, kBytesTakenAtOnce);
    conn.taken.for_each([&](const OutputIOBuf& buffer) {
      conn.load.remove(buffer);
      stream_left = stream_left || buffer.claim == QueueClaim::kStream;
    });
  }
  if (stream_left && cswm().room_wanted.exchange(false) && !link_owner().output_room_returned()) {
    cswm().room_wanted = true;
  }
}

// The output mutex is held. Without a connection there is room: the buffer is refused for that.
bool has_room_on(ConnType type, QueueClaim claim, const IpFlow& flow) {
  const CswmConn* const conn = current_conn(type);
  if (conn == nullptr || conn->load.has_room(claim, flow)) return true;
  if (claim == QueueClaim::kStream) cswm().room_wanted = true;
  return false;
}

OutputIOBufPtr CSWM_DelOutputIOBufFromConn(CswmConn& conn) {
  if (conn.taken.empty()) take_output(conn);
  if (conn.taken.empty()) return nullptr;
  ++(conn.type == ConnType::kTls ? g_counters.tls_buffers_dequeued
                                 : g_counters.udp_buffers_dequeued);
  return conn.taken.pop();
}

std::unique_ptr<CswmConn> CSWM_DelConnFromCTX(CswmConn& conn) {
  const OutputLock lock(cswm().output_mutex);
  auto& list = cswm().connList;
  const auto place = std::ranges::find(list, &conn, &std::unique_ptr<CswmConn>::get);
  std::unique_ptr<CswmConn> unlisted = std::move(*place);
  list.erase(place);
  --g_counters.connections;
  return unlisted;
}

}  // namespace

void CswmConn::change_flags(uint32_t clear, uint32_t set) {
  uint32_t old = flags;
  while (!flags.compare_exchange_weak(old, (old & ~clear) | set)) {
  }
}

CswmCtx& cswm() {
  static Immortal<CswmCtx> context;
  return *context;
}

void CSWM_API_SetOwner(LinkOwner& owner) { cswm().owner = &owner; }

bool require_context() {
  std::unique_lock lock(cswm().output_mutex);
  if (cswm().running) return true;
  lock.unlock();
  CSWM_ERR("Init unsuccessful, the value of CTX is NULL");
  return false;
}

void CSWM_AddConnToCTX(std::unique_ptr<CswmConn> conn) {
  {
    const OutputLock lock(cswm().output_mutex);
    CswmConn*& current = current_conn(conn->type);
    if (current != nullptr) retire(*current);
    current = conn.get();
    cswm().connList.push_back(std::move(conn));
    ++g_counters.connections;
  }
  CSWM_API_WakeUp();
}

void mark_for_deletion(CswmConn& conn) {
  const OutputLock lock(cswm().output_mutex);
  retire(conn);
}

bool is_login_abandoned() {
  return link_owner().is_destroying() || network_suspended() || VOS_IsExiting();
}

GiveUp until_ending(const CswmConn& conn) {
  return [&conn] { return conn.is_ending() || VOS_IsExiting(); };
}

void list_connections(std::vector<CswmConn*>& listed) {
  listed.clear();
  const OutputLock lock(cswm().output_mutex);
  for (const auto& conn : cswm().connList) listed.push_back(conn.get());
}

OutputIOBuf* next_output(CswmConn& conn) {
  if (!conn.writing) conn.writing = CSWM_DelOutputIOBufFromConn(conn);
  return conn.writing.get();
}

bool has_queued_output(const CswmConn& conn) {
  const OutputLock lock(cswm().output_mutex);
  return conn.writing || !conn.taken.empty() || !conn.outQueue.empty();
}

void discard_output(CswmConn& conn) {
  while (next_output(conn) != nullptr) conn.writing.reset();
}

void CSWM_FreeResource(CswmConn& conn) {
  conn.proxy_exchange.reset();
  conn.sslCtx.close();
  conn.sock.reset();
  conn.association.reset();
  conn.send_blocked = false;
}

void CSWM_DelConn(CswmConn& conn) {
  mark_for_deletion(conn);
  discard_output(conn);
  CSWM_FreeResource(conn);
  CSWM_DelConnFromCTX(conn);
}

void CSWM_Finish() {
  {
    const OutputLock lock(cswm().output_mutex);
    cswm().running = false;
  }
  std::vector<CswmConn*> listed;
  list_connections(listed);
  for (CswmConn* const conn : listed) CSWM_DelConn(*conn);
}

void forget_local_port() {
  cswm().local_port_told = false;
  link_owner().set_local_port(0);
}

uint32_t queue_bound(QueueClaim claim) {
  const uint64_t pool = pool_size_bytes();
  switch (claim) {
    case QueueClaim::kControl:
      return UINT32_MAX;
    case QueueClaim::kStack:
      return static_cast<uint32_t>(pool / kStackShare);
    case QueueClaim::kStream:
      return static_cast<uint32_t>(pool / kStreamShare);
    case QueueClaim::kDatagram:
      return static_cast<uint32_t>(pool / kDatagramShare);
  }
  return 0;
}

bool CSWM_API_HasRoomOnSSLConn(QueueClaim claim, const IpFlow& flow) {
  const OutputLock lock(cswm().output_mutex);
  return has_room_on(ConnType::kTls, claim, flow);
}

bool CSWM_API_HasRoomOnUDPConn(QueueClaim claim, const IpFlow& flow) {
  const OutputLock lock(cswm().output_mutex);
  return has_room_on(ConnType::kUdp, claim, flow);
}

size_t queued_bytes(ConnType type, QueueClaim claim) {
  const OutputLock lock(cswm().output_mutex);
  const CswmConn* const conn = current_conn(type);
  return conn != nullptr ? conn->load.bytes(claim) : 0;
}

uint32_t CSWM_API_AddOutputIOBufToSSLConn(OutputIOBufPtr buffer) {
  return CSWM_AddOutputIOBufToConn(ConnType::kTls, std::move(buffer));
}

uint32_t CSWM_API_AddOutputIOBufToUDPConn(OutputIOBufPtr buffer) {
  if (statistics_on()) Diagnose_API_RecordEndSendTimeofRTP();
  return CSWM_AddOutputIOBufToConn(ConnType::kUdp, std::move(buffer));
}

void CSWM_API_WaitForDestroyTunnel() {
  change_current_connections([](CswmConn& conn) { conn.change_flags(0, kConnClosing); });
}

void CSWM_API_DestroyTunnel() { change_current_connections(retire); }

void CSWM_API_ResumeAllConn(uint32_t ip) {
  change_current_connections([ip](CswmConn& conn) {
    conn.remoteIp = ip;
    conn.mark_broken();
  });
}

void CSWM_API_ResumeAnswered() {
  const OutputLock lock(cswm().output_mutex);
  if (CswmConn* const conn = cswm().sslConn) {
    conn->answer_deadline = kNoDeadline;
    conn->resume_patience = kFirstResumePatience;
  }
}

uint32_t CSWM_API_GetYrnUdpInfo(HostEndpoint& gateway) {
  const OutputLock lock(cswm().output_mutex);
  const CswmConn* const conn = cswm().udpConn;
  gateway = conn != nullptr ? conn->remote() : HostEndpoint{};
  return conn != nullptr ? VOS_OK : VOS_ERR;
}

uint32_t CSWM_API_GetConnTypeMask() {
  const OutputLock lock(cswm().output_mutex);
  return (cswm().sslConn != nullptr ? kConnTypeTls : 0) |
         (cswm().udpConn != nullptr ? kConnTypeUdp : 0);
}

uint32_t CSWM_API_GetConnCount() {
  const OutputLock lock(cswm().output_mutex);
  return static_cast<uint32_t>(cswm().connList.size());
}

bool CSWM_API_IsHandshakeFailed() { return cswm().handshake_failed; }
void CSWM_API_ClearHandshakeFailed() { cswm().handshake_failed = false; }

}  // namespace yrn
