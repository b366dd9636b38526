/*
 * Keeps one list of RTP flows under a mutex, filled by the gateway's announcements and searched by
 * address key for compression or by ID for decompression. An announcement is decoded, stored with
 * the lifetime of its direction and, for decompression, acknowledged. A hit renews the lifetime,
 * and a periodic timer takes it down until the session goes. An ID that no session has is reported
 * to the gateway and stored as a placeholder, which stops further reports while it lasts. Adding
 * needs the tunnel lock, and the list's mutex is taken inside it, never around it.
 */
#include "tunnel/udp/rtp_sessions.h"

#include <algorithm>
#include <list>
#include <mutex>

#include "host/immortal.h"
#include "log/log.h"
#include "os/error.h"
#include "os/kernel/timers.h"
#include "os/memory/pool_ptr.h"
#include "tunnel/manager/control.h"
#include "tunnel/manager/teardown.h"

namespace yrn {
namespace {

constexpr uint32_t kTickSeconds = 5;
constexpr uint32_t kPlaceholderSeconds = 10;

struct RcSession {
  RtpFlow flow;
  uint32_t lifetime = 0;  // seconds left
  bool real = false;      // else a placeholder, for an unknown ID that has been reported
};

struct RcTable {
  std::mutex mutex;  // taken inside the global section, so nothing that may need it is called
  std::list<RcSession, PoolAllocator<RcSession, kMemCmtm>> sessions;  // the newest first
  uint32_t compression_lifetime = 0;
  uint32_t decompression_lifetime = 0;
  SockTimer expiry;  // started under the tunnel lock
};
Immortal<RcTable> table;

enum class Direction { kCompression, kDecompression };
enum class Added { kYes, kNoMemory, kNoTimer };

bool CMTM_DeleteRcSession(uint32_t id) {
  const std::lock_guard lock(table->mutex);
  return table->sessions.remove_if([id](const RcSession& s) { return s.flow.id == id; }) != 0;
}

// Removal comes before the subtraction, so the unsigned lifetime cannot wrap below zero. A
// placeholder stored with 10 has 5 left after the first tick and goes at the second.
void CMTM_ExpireRcSessions(uintptr_t /*argument*/) {
  const std::lock_guard lock(table->mutex);
  table->sessions.remove_if([](const RcSession& s) { return s.lifetime <= kTickSeconds; });
  for (RcSession& session : table->sessions) session.lifetime -= kTickSeconds;
}

// The lock parameter is not read: it makes the caller show that it holds the tunnel lock, under
// which the timer is started.
Added CMTM_AddRcSession(const TunnelLock& /*lock*/, const RcSession& session) {
  // The timer is seen to before the list is touched, so a failed start leaves the sessions as they
  // were.
  if (!table->expiry.started() &&
      !table->expiry.start(kTickSeconds * 1000, kTimerPeriodic, CMTM_ExpireRcSessions)) {
    CMTM_ERR("Create compression-expire timer failed!");
    return Added::kNoTimer;
  }
  // An ID stands in the list once: a new announcement replaces an older session or a placeholder.
  // The call takes the mutex itself, so it has to come before the guard below, as std::mutex is
  // not recursive.
  if (CMTM_DeleteRcSession(session.flow.id)) CMTM_NOTICE("Delete duplicate session successfully!");
  try {
    const std::lock_guard lock(table->mutex);
    table->sessions.push_front(session);
    return Added::kYes;
  } catch (const std::bad_alloc&) {
    // The session that had this ID before is already gone at this point.
    return Added::kNoMemory;
  }
}

// Without the timer no flow would ever go.
void destroy_for_lack_of_timer(TunnelLock lock) {
  CMTM_NOTICE("Send the destroy tunnel msg when add rtp session!");
  CMTM_DestroyTunnel(std::move(lock), YRN_TUNNEL_ERR_SYSTEM);
}

// Before any lifetimes are set, and after a clear, this is 0, and a session stored with 0 goes at
// the next tick.
uint32_t lifetime_for(Direction direction) {
  const std::lock_guard lock(table->mutex);
  return direction == Direction::kCompression ? table->compression_lifetime
                                              : table->decompression_lifetime;
}

uint32_t CMTM_SendDecompressionIDSynAckMsg(uint32_t id) {
  const uint32_t result = send_control_message(MessageType::kAckDecompressionId,
                                               MMTP_API_EncoderACKDecompressionID(id));
  if (result == VOS_OK) CMTM_NOTICE("Send decompression id syn ack msg ok,syn id is [%u]!", id);
  return result;
}

void CMTM_SendDecompressionErrMsg(uint32_t id, MmtpResult code) {
  if (send_control_message(MessageType::kDecompressionError,
                           MMTP_API_EncoderDecompressionError({id, code})) == VOS_OK) {
    CMTM_NOTICE("Send decompression error msg ok,error decompression id is [%u]!", id);
  }
}

void take_announcement(TunnelLock lock, const std::optional<RtpFlow>& flow, Direction direction) {
  const bool inbound = direction == Direction::kDecompression;
  const char* name = inbound ? "decompression" : "compression";
  if (!flow) {
    CMTM_WARN("Decode syn %s id msg error!", name);
    return;
  }
  switch (CMTM_AddRcSession(lock, {*flow, lifetime_for(direction), true})) {
    case Added::kYes:
      break;
    case Added::kNoMemory:
      CMTM_ERR("Process syn %s id msg,%smemory allocation failure!", name, inbound ? "" : " ");
      return;
    case Added::kNoTimer:
      CMTM_ERR("Add syn %s id error:id is [%u]!", name, flow->id);
      return destroy_for_lack_of_timer(std::move(lock));
  }
  // The session is in the list before the acknowledgement leaves, so a compressed packet that
  // follows it finds its flow. If the acknowledgement cannot be sent, the session is taken back.
  if (inbound && CMTM_SendDecompressionIDSynAckMsg(flow->id) != VOS_OK) {
    CMTM_WARN("Send decompression id syn ack msg error:id is [%u]!", flow->id);
    CMTM_DeleteRcSession(flow->id);
    return;
  }
  CMTM_NOTICE("New %s id add ok!", name);
}

std::optional<RcSession> CMTM_FindRcSessionById(uint32_t id) {
  const std::lock_guard lock(table->mutex);
  for (RcSession& session : table->sessions) {
    if (session.flow.id != id) continue;
    // A placeholder is not renewed. Otherwise a steady stream of packets with the unknown ID would
    // keep it alive, and the gateway would not be told again.
    if (session.real) session.lifetime = table->decompression_lifetime;
    return session;
  }
  return std::nullopt;
}

void report_unknown_id(uint32_t id) {
  TunnelLock lock;
  // On this return nothing is sent and no placeholder is stored, so the next packet with the ID
  // comes here again.
  if (!lock.wanted()) return;
  CMTM_SendDecompressionErrMsg(id, MmtpResult::kUnknownCompressionId);
  const Added added = CMTM_AddRcSession(lock, {{.id = id}, kPlaceholderSeconds, false});
  if (added == Added::kNoMemory) {
    CMTM_ERR("Create false deconpression id session, memory allocation failure!");
  }
  if (added == Added::kNoTimer) destroy_for_lack_of_timer(std::move(lock));
}

}  // namespace

void set_rc_session_lifetimes(uint32_t compression_seconds, uint32_t decompression_seconds) {
  const std::lock_guard lock(table->mutex);
  table->compression_lifetime = compression_seconds;
  table->decompression_lifetime = decompression_seconds;
}

// The walk starts at the newest session, so if two IDs have the same addresses, ports and SSRC,
// the one announced last is used.
std::optional<RtpFlow> CMTM_FindRcSessionByFlow(const RtpFlowKey& key) {
  const std::lock_guard lock(table->mutex);
  for (RcSession& session : table->sessions) {
    if (key_of(session.flow) != key) continue;
    session.lifetime = table->compression_lifetime;
    return session.flow;
  }
  return std::nullopt;
}

std::optional<RtpFlow> CMTM_ProcDecompressionId(uint32_t id) {
  const auto session = CMTM_FindRcSessionById(id);
  // The lookup has released the mutex by now, which matters because reporting takes the tunnel
  // lock first and the mutex after it. A placeholder counts as found, so it gives nothing without
  // a second report.
  if (!session) report_unknown_id(id);
  return session && session->real ? std::optional(session->flow) : std::nullopt;
}

void CMTM_ProcSynCompressionIDMsg(TunnelLock lock, TlvReader tlvs) {
  take_announcement(std::move(lock), MMTP_API_DecoderSynCompressionID(tlvs),
                    Direction::kCompression);
}

void CMTM_ProcSynDecompressionIDMsg(TunnelLock lock, TlvReader tlvs) {
  take_announcement(std::move(lock), MMTP_API_DecoderSynDecompressionID(tlvs),
                    Direction::kDecompression);
}

void CMTM_ProcDecompressionErrMsg(TlvReader tlvs) {
  const auto error = MMTP_API_DecoderDecompressionError(tlvs);
  if (!error) {
    CMTM_WARN(" Decode decompression error msg error!");
  } else if (CMTM_DeleteRcSession(error->id)) {
    CMTM_DEBUG(" Delete the error decompression id [%u]!", error->id);
    CMTM_NOTICE("Error decompression id delete ok!");
  } else {
    CMTM_WARN("Can not find the error decompression ID [%u]!", error->id);
  }
}

void CMTM_ClearRcSessions() {
  // The timer is stopped without the mutex held, since its callback takes it. The lifetimes are
  // also reset before the guard, because that function locks the mutex itself.
  table->expiry.stop();
  set_rc_session_lifetimes(0, 0);
  const std::lock_guard lock(table->mutex);
  table->sessions.clear();
}

}  // namespace yrn
