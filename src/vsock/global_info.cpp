/*
 * Keeps the VSOCK task's single state object, prepares its table and queue, and logs changes
 * between idle and busy by moving one deadline.
 */
#include "vsock/global_info.h"

#include <chrono>

#include "host/immortal.h"
#include "log/log.h"
#include "vsock/event_queue.h"

namespace yrn {
namespace {

constexpr std::chrono::seconds kBusyTime{60};

Immortal<VsockGlobalInfo> g_info;

}  // namespace

VsockGlobalInfo& VSOCK_GlobalInfo() { return *g_info; }

bool VSOCK_GlobalInfo_Init() {
  if (!VSOCK_SocketTbl_Create(g_info->sockets)) {
    VSOCK_WARN("Socket table cannot allocate memory");
    VSOCK_WARN("Create global infomation failed!");
    return false;
  }
  // Opened last, so that no request can be queued before the socket table exists.
  VSOCK_EvtQueue_Create();
  return true;
}

void VSOCK_GlobalInfo_Deinit() { VSOCK_SocketTbl_Delete(g_info->sockets); }

void note_traffic() {
  if (g_info->idle_at == kNoDeadline) VSOCK_NOTICE("VSOCK changes state from idle to busy");
  // Each transfer moves the deadline: traffic at 100 s sets 160 s, and more at 130 s makes it 190
  // s.
  g_info->idle_at = g_info->now + kBusyTime;
}

void check_for_idleness() {
  if (g_info->now <= g_info->idle_at) return;
  g_info->idle_at = kNoDeadline;
  VSOCK_NOTICE("VSOCK changes state  from busy to idle.");
}

}  // namespace yrn
