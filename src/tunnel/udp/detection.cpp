#include "tunnel/udp/detection.h"

#include <array>
#include <atomic>
#include <chrono>
#include <string>

#include "log/log.h"
#include "os/environment.h"
#include "os/error.h"
#include "traffic/capture.h"
#include "traffic/counters.h"
#include "tunnel/link/link.h"
#include "tunnel/manager/control.h"
#include "tunnel/manager/data_path.h"
#include "tunnel/manager/register_info.h"
#include "tunnel/udp/datagram.h"

namespace yrn {
namespace {

using namespace std::chrono_literals;

constexpr uint16_t kDetectPort = 55300;
constexpr size_t kDetectPacketSize = kDatagramHeaderSize + sizeof(uint32_t);

constexpr uint32_t kLoginPackets = 6;
constexpr auto kLoginInterval = 500ms;
constexpr auto kLoginLimit = 7s;
constexpr uint32_t kResumePackets = 13;
constexpr auto kResumeInterval = 1s;

struct Detection {
  uint32_t id = 0;
  uint32_t ack_id = 0;  // equal to the id while nothing is unanswered
  uint16_t sequence = 0;
  bool answered_at_login = false;
  MonotonicClock::time_point next_resume_packet;

  // Since the last give-up, answered or not. A late answer undoes a give-up that came too soon.
  uint32_t resume_count = 0;
  std::atomic<bool> redetecting{false};
};
constinit Detection detection;

bool udp_in_use() {
  return !tunnel_offline() && (tunnel().mode == TunnelMode::kUdp || detection.redetecting);
}

uint32_t CMTM_SendUdpDetectPacket() {
  std::array<uint8_t, kDetectPacketSize> packet{};
  store_be32(&packet[kDatagramHeaderSize], detection.id);
  const uint32_t address = tunnel().address;
  write_datagram_header({address, address, kDetectPort, kDetectPort, detection.sequence}, packet);

  if (CMTM_API_ProcPacketFromVsock(packet, BypassAddrType::kNone, SendKind::kUdpDetect) != VOS_OK) {
    CMTM_ERR("Udp detect packet send error!");
    return VOS_ERR;
  }
  Diagnose_API_CapPktEx(packet);
  return VOS_OK;
}

bool open_udp_connection(TunnelLock& lock) {
  const std::string server(field_text(register_info().server_url));
  const uint16_t port = tunnel().udp_port;
  lock.unlock();
  const uint32_t result = CSWM_API_CreateUDPConnect(server.c_str(), port);
  lock.lock();

  // A restore that ran meanwhile has missed this connection. The next tunnel has none yet: only
  // this task makes them.
  if (!lock.live()) CSWM_API_DestroyTunnel();
  if (result != VOS_OK) CMTM_WARN("Create udp connect error when udp detect !");
  return result == VOS_OK;
}

void send_login_packet(uint32_t count) {
  ++detection.sequence;
  if (CMTM_SendUdpDetectPacket() != VOS_OK) {
    CMTM_ERR("Send udp detect packet error when login,id:[%u];count:[%u]!", detection.id, count);
  }
  CMTM_DEBUG("Send udp detect packet ok when login,id:[%u];count:[%u]!", detection.id, count);
  ++g_counters.udp_detects_sent;
}

void take_answer(TunnelLock& lock, uint32_t id) {
  if (tunnel().stage == LoginStage::kDetecting) {
    if (detection.answered_at_login) return;
    CMTM_NOTICE(
        "Currently process detect response packet when login,detect id is [%u],ack id is [%u]!",
        detection.id, detection.ack_id);
    detection.ack_id = id;
    detection.answered_at_login = true;
    lock.wake_waiters();
  } else if (id != 0 && id == detection.id) {
    detection.ack_id = id;
    CMTM_NOTICE("Currently udp detect response ok,detect id is [%u],ack id is [%u]!", id, id);
    CMTM_API_SwitchMode(lock, TunnelMode::kUdp);
  }
}

}  // namespace

bool CMTM_JudgeUdpDetectPackage(ByteView packet) {
  ByteReader in(packet);
  const DatagramHeader header = read_datagram_header(in);
  if (!in.ok()) {
    CMTM_ERR("Package is too short to judge udp detect,error len is [%zu]!", packet.size());
    return false;
  }
  return header.source == header.destination && header.between_ports(kDetectPort);
}

bool udp_redetection_marked() { return detection.redetecting; }

uint32_t CMTM_UdpDetect(TunnelLock& lock) {
  const auto cancelled = [&lock] { return !lock.wanted() || VOS_IsExiting(); };
  if (cancelled() || !open_udp_connection(lock) || cancelled()) return VOS_ERR;

  const auto limit = MonotonicClock::now() + kLoginLimit;
  detection.ack_id = ++detection.id;
  CMTM_DEBUG("Detect id is [%u] when login ,this time!", detection.id);
  for (uint32_t sent = 0; !detection.answered_at_login; ++sent) {
    if (MonotonicClock::now() >= limit) {
      CMTM_NOTICE("UDP detect time out!");
      return VOS_ERR;
    }
    if (sent < kLoginPackets) send_login_packet(sent);
    lock.wait_for(kLoginInterval, [&] { return detection.answered_at_login || cancelled(); });
    if (cancelled()) return VOS_ERR;
  }
  CMTM_NOTICE("Recv detect response when login,detect id is [%u]!", detection.id);
  detection.next_resume_packet = MonotonicClock::now() + kResumeInterval;
  return VOS_OK;
}

bool CMTM_ProcUdpDetectResponsePackage(ByteView packet) {
  if (!CMTM_JudgeUdpDetectPackage(packet) || packet.size() < kDetectPacketSize) return false;
  Diagnose_API_CapPktEx(packet);
  ++g_counters.udp_detect_responses;

  TunnelLock lock;
  if (lock.wanted()) take_answer(lock, load_be32(&packet[kDatagramHeaderSize]));
  return true;
}

void redetect_udp(const TunnelLock& /*lock*/) {
  ++detection.id;
  detection.redetecting = true;
}

void CMTM_API_SetUdpDetectStatus() {
  const TunnelLock lock;
  if (!lock.wanted() || !udp_in_use()) return CMTM_ResetUdpDetect(lock);
  ++detection.id;
  CMTM_NOTICE("New udp resume detect id is [%u],now ack id is [%u]!", detection.id,
              detection.ack_id);
}

void CMTM_API_UdpResumeDetect() {
  if (!udp_in_use()) return;
  const TunnelLock lock;
  if (!lock.wanted()) return;
  if (detection.resume_count >= kResumePackets) {
    CMTM_API_SwitchMode(lock, TunnelMode::kTls);
    detection.resume_count = 0;
    detection.redetecting = false;
    return;
  }
  if (detection.ack_id == detection.id) return;
  const auto now = MonotonicClock::now();
  if (now < detection.next_resume_packet) return;

  // A packet that cannot be sent takes its second too, or all thirteen would be spent at once.
  ++detection.resume_count;
  detection.next_resume_packet = now + kResumeInterval;
  if (CMTM_SendUdpDetectPacket() != VOS_OK) {
    CMTM_ERR("Send udp detect packet error when resume !");
    return;
  }
  ++g_counters.udp_detects_sent;
  ++detection.sequence;
  CMTM_DEBUG("Udp resume detect packet add to conn ok,detect id is [%d]!", detection.sequence);
}

void CMTM_ResetUdpDetect(const TunnelLock& /*lock*/) {
  detection.id = 0;
  detection.ack_id = 0;
  detection.sequence = 0;
  detection.answered_at_login = false;
  detection.next_resume_packet = {};
}

void forget_udp_detection(const TunnelLock& lock) {
  CMTM_ResetUdpDetect(lock);
  detection.resume_count = 0;
  detection.redetecting = false;
}

}  // namespace yrn
