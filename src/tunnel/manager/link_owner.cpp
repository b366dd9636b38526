#include "tunnel/manager/link_owner.h"

#include "net/tcp/output.h"
#include "os/error.h"
#include "tunnel/link/owner.h"
#include "tunnel/manager/control.h"
#include "tunnel/manager/data_path.h"
#include "tunnel/manager/register_info.h"
#include "tunnel/manager/resume.h"
#include "tunnel/manager/teardown.h"
#include "tunnel/udp/bypass.h"
#include "tunnel/udp/bypass_table.h"
#include "tunnel/udp/detection.h"

namespace yrn {
namespace {

class Manager final : public LinkOwner {
 public:
  bool is_destroying() override { return CMTM_API_IsDestroying(); }
  ProxySettings proxy_settings() override { return CMTM_API_GetProxyInfo(); }
  void set_proxy_type(ProxyType type) override { CMTM_API_SetProxyType(type); }

  void set_local_ip(uint32_t ip) override { CMTM_API_SetLocalPrivateIP(ip); }
  void set_local_port(uint16_t port) override { CMTM_API_SetLocalPrivatePort(port); }

  void record_received(MutableBytes record) override {
    CMTM_API_ProcPacketFromCswm(record, Origin::kTls);
  }
  void datagram_received(MutableBytes datagram, HostEndpoint sender, bool from_gateway) override {
    CMTM_API_ProcPacketFromCswm(datagram, from_gateway ? Origin::kGateway : Origin::kStranger,
                                sender);
  }

  bool is_register_pending() override { return tunnel().stage == LoginStage::kRegistering; }
  void client_certificate_refused() override {
    CMTM_DestroyTunnel(TunnelLock(), YRN_TUNNEL_ERR_CLIENT_CERT);
  }

  void tls_connection_lost() override {
    CMTM_API_ClearBypassSession();
    begin_resume();
  }
  bool send_resume_request() override { return CMTM_API_SendResumeTunnelRequestMsg() == VOS_OK; }

  void udp_socket_lost() override {
    CMTM_API_ClearBypassSession();
    CMTM_API_SetUdpDetectStatus();
  }
  void udp_socket_renewed() override { CMTM_API_SetUdpDetectStatus(); }
  void udp_given_up() override {
    const TunnelLock lock;
    if (lock.wanted()) CMTM_API_SwitchMode(lock, TunnelMode::kTls);
  }

  bool output_room_returned() override { return TCP_ResumeHeldOutput(); }

  void poll_pass_done() override {
    CMTM_API_UdpResumeDetect();
    CMTM_API_ScanBypassSession();
  }
};

constinit Manager manager;

}  // namespace

void become_link_owner() { CSWM_API_SetOwner(manager); }

}  // namespace yrn
