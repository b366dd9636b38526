#include "tunnel/manager/task.h"

#include "host/immortal.h"
#include "log/log.h"
#include "os/environment.h"
#include "os/error.h"
#include "os/kernel/ipc.h"
#include "os/kernel/service_tasks.h"
#include "os/memory/allocate.h"
#include "tunnel/crypto/packet_cipher.h"
#include "tunnel/link/link.h"
#include "tunnel/manager/link_owner.h"
#include "tunnel/manager/login.h"
#include "tunnel/manager/teardown.h"
#include "tunnel/udp/bypass_table.h"

namespace yrn {
namespace {

constexpr uint32_t kQueueCapacity = 128;

Immortal<IpcMailbox> mailbox;

bool CMTM_Init() {
  if (!mailbox->open(kIpcCmtm, "CMTMQ", kQueueCapacity)) return false;
  CMTM_ERR("_______CMTM_Init!");
  if (!start_bypass_expiry()) {
    CMTM_ERR("Create bypass-session-expire timer failed!");
    return false;
  }
  become_link_owner();
  return true;
}

uint32_t destroy_for_wrong_address(LoginId login) {
  CMTM_NOTICE("API destroy tunnel because of meet wrong VIP !");
  CMTM_DestroyTunnel(TunnelLock(login), YRN_TUNNEL_ERR_INVALID_USER);
  return VOS_OK;
}

uint32_t CMTM_ProcessSelfMsg(const CmtmIpcMsg& message) {
  switch (message.type) {
    case IpcType::kCreateTunnel:
      return run_login(message.login);
    case IpcType::kDetectUdp:
      return run_login_detection(message.login);
    case IpcType::kWrongAddress:
      return destroy_for_wrong_address(message.login);
    default:
      CMTM_DEBUG("Default: process self msg [%d] ", static_cast<int>(message.type));
      return VOS_ERR;
  }
}

void CMTM_Main(const IpcMessage& message) {
  const uint32_t result = CMTM_ProcessSelfMsg(load<CmtmIpcMsg>(message.data()));
  CMTM_DEBUG("Process ipc result is [%u]", result);
}

}  // namespace

uint32_t CMTM_SendIpcMsg(IpcType type, uint32_t destination, LoginId login) {
  const int number = static_cast<int>(type);
  IpcMessage message = IPC_AllocMsg(sizeof(CmtmIpcMsg), kMemCmtm);
  if (!message) {
    CMTM_ERR(
        "Send ipc msg,memory allocation failure: src task is [%u],dst task is [%u], "
        "msg type is [%d]!",
        kIpcCmtm, destination, number);
    return VOS_ERR;
  }
  store(message.data(), CmtmIpcMsg{type, login});

  const uint32_t result =
      IPC_Send(kIpcCmtm, kIpcOwnNode, destination, kIpcSynchronous, message, sizeof(CmtmIpcMsg));
  if (result != VOS_OK && destination == kIpcCswm) {
    // That task reads only its first message, so its queue fills in time.
    CMTM_WARN("Recv module ipc queue is error!");
    return VOS_OK;
  }
  if (result != VOS_OK && !VOS_IsExiting()) {
    CMTM_ERR("Failed to send ipc msg: src task is [%u], dst task is [%u], msg type is [%d]!",
             kIpcCmtm, destination, number);
    return VOS_ERR;
  }
  CMTM_DEBUG("Send ipc msg ok: src task is [%u], dst task is [%u], msg type is [%d]!", kIpcCmtm,
             destination, number);
  return VOS_OK;
}

void CMTM_API_NotifyTasksExit() {
  TunnelLock().wake_waiters();
  // CMTM comes last, for these messages are sent in the name of its mailbox.
  for (const uint32_t receiver : {kIpcCswm, kIpcDiagnose, kIpcCmtm}) {
    CMTM_SendIpcMsg(IpcType::kExit, receiver);
    // An exhausted pool must not keep a task asleep, and at exit a lost message counts as sent.
    wake_ipc_mailbox(receiver);
  }
  CSWM_API_WakeUp();
}

void CMTM_TaskEntry() {
  if (!join_start_chain(CMTM_Init, OnFailure::kEndProcess)) return;
  for (;;) {
    const IpcMessage message = mailbox->receive();
    if (VOS_IsExiting()) return;
    if (message) CMTM_Main(message);
  }
}

void CMTM_TaskEntryExit() {
  CMTM_ERR("_______CMTM_TaskEntryExit!");
  mailbox->close();
  stop_bypass_expiry();
  release_tunnel_resources();
  clear_bypass_key();
}

}  // namespace yrn
