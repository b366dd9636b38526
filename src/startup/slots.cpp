#include "startup/slots.h"

#include "console/cli/device_settings.h"
#include "console/info_center/info_center.h"
#include "console/plane/message.h"
#include "console/plane/registry.h"
#include "diagnostics/probe_socket.h"
#include "files/calls.h"
#include "http/engine/cookie_files.h"
#include "http/engine/link_order.h"
#include "log/info_line.h"
#include "log/info_task.h"
#include "log/log.h"
#include "log/memory_warnings.h"
#include "net/iface/stack_interface.h"
#include "net/route/task.h"
#include "net/sock_task.h"
#include "net/udp/udp.h"
#include "os/environment.h"
#include "os/kernel/environment_hold.h"
#include "os/kernel/product.h"
#include "os/kernel/service_tasks.h"
#include "os/memory/checker.h"
#include "startup/task_tree.h"
#include "traffic/sources.h"
#include "tunnel/link/link.h"
#include "tunnel/manager/data_path.h"
#include "tunnel/manager/task.h"
#include "tunnel/manager/teardown.h"
#include "tunnel/udp/bypass_table.h"
#include "tunnel/udp/detection.h"
#include "vsock/task.h"

namespace yrn {
namespace {

void wake_tasks_for_exit() {
  wake_service_tasks_for_exit();
  RT_NotifyTaskExit();
  CMTM_API_NotifyTasksExit();
}

void fill_platform_slots() {
  PlatformSlots& slots = platform_slots();
  slots.configure.set(install_product_hooks);
  slots.init_kernel.set(init_router_kernel);
  slots.root.set(ZANTO_Root);
  slots.notify_exit.set(wake_tasks_for_exit);
  slots.free_common_resources.set([] { after_last_hold(ZEP_FreeCommonResource); });
  memory_warning_slot.set(VOS_SendWarningInfo);
  g_sock_config_calls.check.set(CFG_CheckMsg);
  g_sock_config_calls.last_oid.set(CFG_GetLastParaOID);
}

QueueClaim claim_of(TunnelTraffic traffic) {
  switch (traffic) {
    case TunnelTraffic::kStream:
      return QueueClaim::kStream;
    case TunnelTraffic::kDatagram:
      return QueueClaim::kDatagram;
    case TunnelTraffic::kStack:
      break;
  }
  return QueueClaim::kStack;
}

TunnelAnswer send_to_tunnel(ByteView packet, TunnelTraffic traffic, uint32_t sender) {
  const uint32_t result = CMTM_API_ProcPacketFromVsock(packet, BypassAddrType::kNone,
                                                       SendKind::kData, claim_of(traffic), sender);
  return result == kOutputNoRoom ? TunnelAnswer::kNoRoom : TunnelAnswer::kTaken;
}

void fill_tunnel_slots() {
  tunnel_output().set(send_to_tunnel);
  tunnel_is_full().set([](TunnelTraffic traffic, IpFlow flow) {
    return !CMTM_API_HasRoom(claim_of(traffic), flow);
  });
  g_tunnel_ending.set([] {
    VSOCK_NotifyTunnelEnd();
    Diagnose_NotifyTunnelEnd();
  });

  TrafficSources& sources = g_traffic_sources;
  sources.login_state.set([] { return CMTM_API_GetLoginstate().status; });
  sources.is_tunnel_restoring.set(tunnel_restoring);
  sources.sip_port.set(CMTM_API_GetSipPort);
  sources.is_udp_detect_packet.set(CMTM_JudgeUdpDetectPackage);
  sources.is_bypass_enabled.set(CMTM_API_IsBypassEnabled);
  sources.show_bypass_sessions.set(CMTM_API_ShowBypassSession);
  sources.log_udp_statistics.set(UDP_LogStatistics);
}

FsmFileHandle* as_file(void* file) { return static_cast<FsmFileHandle*>(file); }

void fill_cookie_slots() {
  CookieFileCalls& calls = g_cookie_file_calls;
  calls.open.set([](const char* name, const char* mode) -> void* { return yrn_fopen(name, mode); });
  calls.read_line.set([](std::span<char> buffer, void* file) -> size_t {
    return yrn_readline(buffer.data(), buffer.size(), as_file(file));
  });
  calls.close.set([](void* file) { return yrn_fclose(as_file(file)) == 0; });
  calls.replace.set([](const char* name, std::string_view text) {
    return yrn_freplace(name, text.data(), static_cast<uint32_t>(text.size())) == 0;
  });
}

// The information center's row of the configuration plane, and the system name of its lines.
void fill_info_center_slots() {
  info_center_plane_registration.set(
      [] { return CFG_RegModule(kCfgModuleInfoCenter, 0, 0, 0, IC_CfgMsgProc); });
  info_center_plane_release.set([] { CFG_UnregModule(kCfgModuleInfoCenter); });
  info_system_name.set(CLI_GetSysname);
}

// A program linked the wrong way round may call nothing of the engine's: its log is where it hears.
void fill_log_slots() { log_destination_named.set(report_link_order); }

}  // namespace

void fill_slots() {
  fill_platform_slots();
  fill_log_slots();
  fill_tunnel_slots();
  fill_cookie_slots();
  fill_info_center_slots();
}

}  // namespace yrn
