#include "tunnel/manager/ports.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "host/immortal.h"
#include "log/log.h"
#include "os/error.h"
#include "tunnel/manager/control.h"

namespace yrn {
namespace {

struct PortRegisterAction {
  uint16_t port;
  PortAction action;

  bool operator==(const PortRegisterAction&) const = default;
};

// At most one action for each port, in the order in which the ports were first named.
struct PendingActions {
  std::mutex mutex;
  std::vector<PortRegisterAction> actions;
};
Immortal<PendingActions> pending;

const char* verb(PortAction action) {
  return action == PortAction::kRegister ? "register" : "unregister";
}

void CMTM_AddPortRegisterAction(PortRegisterAction request) {
  const std::lock_guard lock(pending->mutex);
  const auto earlier = std::ranges::find(pending->actions, request.port, &PortRegisterAction::port);
  if (earlier != pending->actions.end()) {
    *earlier = request;
  } else {
    pending->actions.push_back(request);
  }
}

void CMTM_DeletePortRegisterAction(PortRegisterAction request) {
  const std::lock_guard lock(pending->mutex);
  if (std::erase(pending->actions, request) != 0) return;
  CMTM_WARN("Failure to delete port register action: Action not found, port=[%d], action=[%d]!",
            request.port, static_cast<int>(request.action));
}

uint32_t CMTM_SendPortRegisterRequestMsg(PortRegisterAction request) {
  const MessageType type = request.action == PortAction::kRegister
                               ? MessageType::kPortRegisterRequest
                               : MessageType::kPortUnregisterRequest;
  const uint32_t result =
      send_control_message(type, MMTP_API_EncoderPortRegisterRequest(request.port));
  if (result == VOS_OK) {
    CMTM_DEBUG("Send port %s request msg ok, port=[%d]!", verb(request.action), request.port);
  }
  return result;
}

uint32_t begin(PortRegisterAction request) {
  const char* name = verb(request.action);
  if (request.port == 0) {
    CMTM_ERR("Failure to %s port: illegal parameter!", name);
    return VOS_ERR;
  }
  CMTM_WARN("Begin %s%s port: port=[%d]", request.action == PortAction::kRegister ? "to " : "",
            name, request.port);
  CMTM_AddPortRegisterAction(request);
  const uint32_t result = CMTM_SendPortRegisterRequestMsg(request);
  if (result != VOS_OK) CMTM_ERR("Failure to %s port: send port %s request failed!", name, name);
  return result;
}

}  // namespace

uint32_t CMTM_API_RegisterPort(uint16_t port) { return begin({port, PortAction::kRegister}); }
uint32_t CMTM_API_UnRegisterPort(uint16_t port) { return begin({port, PortAction::kUnregister}); }

uint32_t CMTM_ProcPortRegisterResponseMsg(TlvReader tlvs, PortAction action) {
  const int number = static_cast<int>(action);
  const auto response = MMTP_API_DecoderPortRegisterResponse(tlvs);
  if (!response) {
    CMTM_WARN("Failure to decode port register/unregister response message, action=[%d]", number);
    return VOS_ERR;
  }
  CMTM_DeletePortRegisterAction({response->port, action});
  if (response->result == MmtpResult::kOk) {
    CMTM_NOTICE("port register/unregister successfully, port=[%d], action=[%d]!", response->port,
                number);
  } else {
    CMTM_WARN("port register/unregister refused, port=[%d], action=[%d], result=[%d]!",
              response->port, number, static_cast<int>(response->result));
  }
  return VOS_OK;
}

uint32_t CMTM_ReSendRegisterRequest() {
  const std::lock_guard lock(pending->mutex);
  for (const PortRegisterAction request : pending->actions) {
    if (CMTM_SendPortRegisterRequestMsg(request) == VOS_OK) continue;
    CMTM_ERR("Failure to resend port register request: port=[%d], action=[%d]!", request.port,
             static_cast<int>(request.action));
    return VOS_ERR;
  }
  return VOS_OK;
}

void CMTM_ClearPortRegisterActions() {
  const std::lock_guard lock(pending->mutex);
  pending->actions.clear();
}

}  // namespace yrn
