#include "tunnel/udp/bypass.h"

#include <array>
#include <chrono>
#include <string>

#include "base/numbers.h"
#include "log/log.h"
#include "os/error.h"
#include "os/global_section.h"
#include "os/host_socket.h"
#include "tunnel/manager/context.h"
#include "tunnel/udp/bypass_messages.h"
#include "tunnel/udp/bypass_table.h"

namespace yrn {
namespace {

constexpr std::chrono::seconds kRetryInterval{3};
constexpr std::chrono::seconds kKeepAliveInterval{10};

const char* CMTM_GetBypassAddrTypeName(BypassAddrType type) {
  constexpr std::array kNames{"none", "private", "public", "third", "unknown"};
  const auto index = static_cast<size_t>(type);
  return index < kNames.size() ? kNames[index] : "unknown2";
}

const char* kind_name(bool request) { return request ? "request" : "reply"; }

std::string arrow(uint32_t from, uint32_t to) {
  return VOS_IpAddrToStr(from) + " -> " + VOS_IpAddrToStr(to);
}

std::string arrow(HostEndpoint from, HostEndpoint to) {
  return endpoint_text(from) + " -> " + endpoint_text(to);
}

bool is_known(HostEndpoint endpoint) { return endpoint.address != 0 && endpoint.port != 0; }

bool knows_peer(const BypassSession& session) {
  return session.status == BypassStatus::kDetecting || session.status == BypassStatus::kDone;
}

void ask_for_endpoint(BypassSession& session, MonotonicClock::time_point now) {
  const GetDstRealIpMessage request{.request = true,
                                    .sender = session.local,
                                    .receiver = session.remote,
                                    .private_a = local_private_endpoint()};
  if (CMTM_SendGetDstIpMsg(request) != VOS_OK) {
    session.enter(BypassStatus::kFailed);
    CMTM_ERR("Failed to send bypass get dst ip request packet, now %s,  %s", log_text(now).c_str(),
             log_text(session.next_try).c_str());
    return;
  }
  session.next_try += kRetryInterval;
  session.status = BypassStatus::kAsking;
  CMTM_NOTICE("Send bypass get  dst ip request packet, now %s,  %s", log_text(now).c_str(),
              log_text(session.next_try).c_str());
}

void probe(BypassSession& session, MonotonicClock::time_point now) {
  const bool keep_alive = session.status == BypassStatus::kDone;
  const BypassDetectMessage request{.request = true,
                                    .address_type = BypassAddrType::kPrivate,
                                    .sender = session.local,
                                    .receiver = session.remote,
                                    .from = local_private_endpoint(),
                                    .to = session.remote_private};
  if (is_known(request.from) && is_known(request.to)) {
    if (CMTM_SendBypassDetectMsg(request) != VOS_OK) {
      session.status = BypassStatus::kFailed;
      CMTM_ERR("Failed to send bypass detect request(%s), now %s, next time[%s]!",
               keep_alive ? "keep alive" : "private", log_text(now).c_str(),
               log_text(session.next_try).c_str());
      return;
    }
    CMTM_NOTICE("Send bypass detect request(private), now[%s], next time[%s]!",
                log_text(now).c_str(), log_text(session.next_try).c_str());
  }
  session.next_try += keep_alive ? kKeepAliveInterval : kRetryInterval;
}

void tell_endpoint(const BypassSession& session, const GetDstRealIpMessage& request) {
  CMTM_SendGetDstIpMsg({.sender = session.local,
                        .receiver = session.remote,
                        .real_a = request.real_a,
                        .private_a = request.private_a,
                        .private_b = local_private_endpoint()});
}

bool has_moved(const BypassSession& session, const GetDstRealIpMessage& request) {
  return (session.remote_real.address != 0 && session.remote_real != request.real_a) ||
         (session.remote_private.address != 0 && session.remote_private != request.private_a);
}

void on_endpoint_request(BypassSession* session, const GetDstRealIpMessage& request) {
  if (session == nullptr) {
    if (BypassSession* fresh = free_bypass_session()) {
      CMTM_InitBypassSession(*fresh, request.receiver, request.sender);
      CMTM_NOTICE("Create a new bypass session");
    } else {
      CMTM_NOTICE("Receive a get dest ip info request packet, but session table is full");
    }
  } else if (session->status == BypassStatus::kAsking) {
    tell_endpoint(*session, request);
    CMTM_NOTICE("I know my real ip, send a get dst ip response");
  } else if (knows_peer(*session) && !has_moved(*session, request)) {
    tell_endpoint(*session, request);
    CMTM_NOTICE("I know my real ip(done), send a get dst ip response");
  } else if (knows_peer(*session)) {
    CMTM_InitBypassSession(*session, session->local, session->remote);
    CMTM_NOTICE(
        "I'am in done status, change to init status for receiving a changed get dst ip packet");
  }
}

void on_endpoint_reply(BypassSession* session, const GetDstRealIpMessage& reply) {
  if (session == nullptr) {
    CMTM_NOTICE("Receive a wrong get dst ip response , because no local session for %s",
                arrow(reply.receiver, reply.sender).c_str());
  } else if (session->status != BypassStatus::kAsking) {
    CMTM_NOTICE("Receive a wrong get dst ip response , because local session for %s, status is %d",
                arrow(reply.receiver, reply.sender).c_str(), static_cast<int>(session->status));
  } else {
    session->remote_real = reply.real_b;
    announce_peer(*session, reply.private_b);
    session->next_try = MonotonicClock::now();
    session->enter(BypassStatus::kDetecting);
  }
}

void on_probe(const BypassSession& session, const BypassDetectMessage& request,
              HostEndpoint source) {
  const int status = static_cast<int>(session.status);
  if (!knows_peer(session)) {
    CMTM_NOTICE("Receive a wrong udp bypass detect request , my status is %d, not %d or %d", status,
                static_cast<int>(BypassStatus::kDetecting), static_cast<int>(BypassStatus::kDone));
    return;
  }
  if (request.address_type != BypassAddrType::kPrivate) {
    CMTM_ERR("Proc bypass udp detect type[%d] is not private ",
             static_cast<int>(request.address_type));
    return;
  }
  CMTM_SendBypassDetectMsg({.address_type = BypassAddrType::kPrivate,
                            .sender = session.local,
                            .receiver = session.remote,
                            .requester = request.sender,
                            .replier = session.local,
                            .from = local_private_endpoint(),
                            .to = source});
  CMTM_NOTICE("Send a udp bypass detect reply(private), status is [%d]! ", status);
}

void on_probe_reply(BypassSession& session, const BypassDetectMessage& reply, HostEndpoint source) {
  if (session.status != BypassStatus::kDetecting) {
    if (session.status == BypassStatus::kDone) session.enter(BypassStatus::kDone);
    CMTM_NOTICE("Receive a wrong udp bypass detect reply , my status is %d",
                static_cast<int>(session.status));
  } else if (reply.replier == session.remote) {
    session.type = reply.address_type;
    session.remote_third = source;
    session.local_third = reply.to;
    session.enter(BypassStatus::kDone);
    CMTM_NOTICE("change session status to detect done");
  } else {
    CMTM_InitBypassSession(session, session.local, session.remote);
    CMTM_NOTICE(
        "Receive a wrong udp bypass detect reply from mistaken client! VDstIP should be:%s, "
        "but peer told it is %s",
        VOS_IpAddrToStr(session.remote).c_str(), VOS_IpAddrToStr(reply.replier).c_str());
  }
}

}  // namespace

void CMTM_API_ScanBypassSession() {
  if (!CMTM_API_IsBypassEnabled() || !tunnel_online()) return;
  const auto now = MonotonicClock::now();
  const GlobalSection section;
  for (BypassSession& session : bypass_sessions()) {
    if (now < session.next_try) continue;
    if (session.status == BypassStatus::kNew || session.status == BypassStatus::kAsking) {
      ask_for_endpoint(session, now);
    } else if (knows_peer(session)) {
      probe(session, now);
    }
  }
}

bool CMTM_ProcGetDstRealIpPackage(ByteView packet) {
  if (!CMTM_JudgeGetDstIpInfoPackage(packet)) return false;
  const auto message = decode_get_dst_ip(packet);
  if (!message) return true;
  CMTM_NOTICE("Receive a bypass get dst ip packet : it is a [%s] type , %s %s,private: %s",
              kind_name(message->request), arrow(message->sender, message->receiver).c_str(),
              arrow(message->real_a, message->real_b).c_str(),
              arrow(message->private_a, message->private_b).c_str());

  const GlobalSection section;
  BypassSession* session = CMTM_FindBypassSessionForInputPacket(message->receiver, message->sender);
  if (message->request) {
    on_endpoint_request(session, *message);
  } else {
    on_endpoint_reply(session, *message);
  }
  return true;
}

bool CMTM_ProcBypassUdpDetectPackage(ByteView packet, HostEndpoint source) {
  if (!CMTM_JudgeBypassUdpDetectPackage(packet)) return false;
  const auto message = decode_bypass_detect(packet);
  if (!message) return true;
  CMTM_NOTICE("Receive a bypass detect [%s] packet, [%s], %s, %s, real: %s",
              kind_name(message->request), CMTM_GetBypassAddrTypeName(message->address_type),
              arrow(message->sender, message->receiver).c_str(),
              arrow(message->requester, message->replier).c_str(),
              arrow(message->from, message->to).c_str());

  const GlobalSection section;
  BypassSession* session = CMTM_FindBypassSessionForInputPacket(message->receiver, message->sender);
  if (session == nullptr) {
    CMTM_NOTICE("Receive a wrong udp bypass detect %s, because no local session for %s",
                kind_name(message->request), arrow(message->receiver, message->sender).c_str());
  } else if (message->request) {
    on_probe(*session, *message, source);
  } else {
    on_probe_reply(*session, *message, source);
  }
  return true;
}

}  // namespace yrn
