/*
 * Starts the CSWM task with its mailbox and local sockets, holds it until a first message arrives,
 * then polls until the environment exits.
 */
#include "tunnel/link/task.h"

#include "log/log.h"
#include "os/environment.h"
#include "os/host_services.h"
#include "os/kernel/ipc.h"
#include "os/kernel/service_tasks.h"
#include "os/local_wake.h"
#include "tunnel/link/connection.h"
#include "tunnel/link/link.h"

namespace yrn {
namespace {

constexpr uint32_t kQueueCapacity = 128;

IpcMailbox g_mailbox;

bool start_task() { return g_mailbox.open(kIpcCswm, "CSWMQ", kQueueCapacity) && CSWM_Init(); }

}  // namespace

// The server socket comes first, so a failure of the client socket has to close it again.
// `running` is set last, and is thus not set by a failed start.
bool CSWM_Init() {
  if (VOS_CreateLocalServerSocket() == kNoHostSocket) {
    CSWM_ERR("Create local server socket was failed!");
    return false;
  }
  if (VOS_CreateLocalClientSocket() == kNoHostSocket) {
    CSWM_ERR("Create local client socket was failed!");
    VOS_CloseLocalSocket();
    return false;
  }
  const std::lock_guard lock(cswm().output_mutex);
  cswm().running = true;
  return true;
}

void CSWM_TaskEntry() {
  // A failed start returns before the mailbox is read or the tunnel polled.
  if (!join_start_chain(start_task, OnFailure::kEndProcess)) return;
  // Any message will do: the first connection is up, or the environment exits.
  while (!VOS_IsExiting() && !g_mailbox.receive()) {
  }
  while (!VOS_IsExiting()) CSWM_Poll();
}

void CSWM_TaskEntryExit() {
  g_mailbox.close();
  CSWM_Finish();
  VOS_CloseLocalSocket();
}

const char* CSWM_API_GetOsName() { return VOS_GetOsInfo().name.data(); }

}  // namespace yrn
