#include "files/settings.h"

#include <yrn/http.h>

#include <ctime>
#include <string>
#include <string_view>

#include "base/numbers.h"
#include "files/host_calls.h"
#include "files/keys/key_service.h"
#include "files/keys/online_key.h"
#include "files/log.h"
#include "files/secure_folders.h"
#include "os/kernel/sdk_state.h"
#include "tunnel/manager/context.h"
#include "tunnel/manager/register_info.h"

namespace yrn {
namespace {

// With room for the slash that may have to be added.
constexpr size_t kMaxWorkPath = kFsmMaxPath - 1;
constexpr size_t kMaxUserName = sizeof TunnelRegisterInfo{}.user_name - 1;
constexpr size_t kMaxTerminalId = sizeof TunnelRegisterInfo{}.device_id - 1;

int32_t refuse(const char* reason) {
  DIAG_ERR("%s", reason);
  return kFsmRefused;
}

int32_t refuse_uninitialised() { return refuse("FSM not nitialized!"); }

bool is_initialised() { return LockedFsmState()->initialised; }

void take_session(const TunnelRegisterInfo& info, FsmGateway& gateway) {
  const SessionId session = tunnel().session;
  gateway.usUserID = static_cast<uint16_t>(session.low);
  gateway.usSessionID = static_cast<uint16_t>(session.high);
  gateway.port = info.server_port;
  gateway.aucGatewayAddr = field_text(info.server_url);
}

// Stores the user and the terminal and, if there is a tunnel, what it knows of the gateway.
int32_t FSM_GetModeFromCmtm(std::string_view user_name, std::string_view terminal_id) {
  const TunnelRegisterInfo info = register_info();
  const std::string_view tunnel_user = field_text(info.user_name);
  const bool online = g_ulOnlineKeyFlag;
  const bool from_tunnel = online || !tunnel_user.empty();
  if (from_tunnel && user_name != tunnel_user) {
    return refuse(online ? "Online key UserName error!" : "Input UserName Error!");
  }
  if (!from_tunnel && user_name.size() > kMaxUserName)
    return refuse("Error:: UserName is too long!");
  if (!online && terminal_id.size() > kMaxTerminalId)
    return refuse("Error:: TerminalID is too long!");

  const LockedFsmState state;
  state->ulOnlineFlag = online;
  state->gateway.aucUserAccount = user_name;
  state->gateway.aucTerminalID = online ? field_text(info.device_id) : terminal_id;
  if (from_tunnel) take_session(info, state->gateway);
  return kFsmOk;
}

void store_gateway(const FsmGatewayInfo& info) {
  const LockedFsmState state;
  FsmGateway& gateway = state->gateway;
  gateway.ipv4 = info.ipv4;
  gateway.port = info.port;
  gateway.usUserID = info.user_id;
  gateway.usSessionID = info.session_id;
  gateway.aucGatewayAddr = VOS_IpAddrToStr(info.ipv4);
}

}  // namespace

int32_t YRN_API_FileEncInitEnv(const char* work_path) {
  if (work_path == nullptr) return refuse("Param Error!");
  if (!environment_ready()) return refuse("Yrn not inited!");
  if (is_initialised()) {
    DIAG_ERR("Fsm inited!");
    return kFsmOk;
  }
  std::string root = work_path;
  if (root.empty()) return refuse("Param Error!");
  if (root.size() > kMaxWorkPath) return refuse("Error:: WorkPath is too long!");
  if (!root.ends_with('/')) root += '/';

  if (const uint32_t error = yrn_http_init()) {
    DIAG_ERR("Failed to init yrn http global %u!", error);
    return static_cast<int32_t>(error);
  }
  const LockedFsmState state;
  state->work_path = root;
  state->ulSteadyKeySet = false;
  state->initialised = true;
  return kFsmOk;
}

void YRN_API_FileEncCleanEnv() {
  if (!environment_ready()) return;
  *LockedFsmState() = {};
  yrn_http_cleanup();
}

int32_t YRN_API_FileCleanDir(const char* path) {
  if (path == nullptr) return kFsmRefused;
  if (!FSM_Tool_LibcAccess(path)) return kFsmOk;
  // With a slash at its end, the new name would lie inside the directory.
  std::string aside = path;
  aside.erase(aside.find_last_not_of('/') + 1);
  aside += '_' + std::to_string(std::time(nullptr));
  if (aside.size() <= kFsmMaxPath && FSM_Tool_LibcRename(path, aside.c_str())) return kFsmOk;
  DIAG_ERR("VelDorn_CleanAllFiles failed, failed rename %s to %s", path, aside.c_str());
  return kFsmRefused;
}

int32_t YRN_API_SetSteadyKey(const char* user_name, const char* terminal_id) {
  if (!is_initialised()) return refuse_uninitialised();
  if (user_name == nullptr || terminal_id == nullptr) return kFsmBadLength;
  if (const int32_t error = FSM_GetModeFromCmtm(user_name, terminal_id)) return error;
  if (const int32_t error = FSM_CalcSteadyKey()) {
    DIAG_ERR("Failed to calc steady key.");
    return error;
  }
  LockedFsmState()->ulSteadyKeySet = true;
  return kFsmOk;
}

int32_t YRN_API_SetFileEncMode(uint32_t mode, const FsmGatewayInfo* gateway) {
  const bool online = mode != 0;
  if (!is_initialised() || (online && gateway == nullptr)) return refuse_uninitialised();
  if (online) {
    store_gateway(*gateway);
    FsmKeyInfo identity{.index = kFsmUserKeyIndex};
    FsmKey key{};
    if (FSM_GetOnlineKey(identity, key, FsmKeyFlag::kNew) != kFsmOk) {
      LockedFsmState()->gateway = {};
      return kFsmRefused;
    }
  }
  LockedFsmState()->ulOnlineFlag = online;
  return kFsmOk;
}

int32_t YRN_API_SetFileKeyCallBack(FileKeyCallback callback) {
  if (!is_initialised()) return kFsmRefused;
  LockedFsmState()->key_callback = callback;
  return kFsmOk;
}

int32_t YRN_API_SetJudgePathCallBack(JudgePathCallback callback) {
  if (!is_initialised()) return refuse_uninitialised();
  LockedFsmState()->judge_path_callback = callback;
  return kFsmOk;
}

int32_t YRN_API_GetEncFilePath(const char* path, char* output, uint32_t size) {
  if (!is_initialised()) return refuse_uninitialised();
  if (path == nullptr || output == nullptr) return kFsmBadArgument;
  FsmHostPath host;
  if (const int32_t error = FSM_Tool_TreatFolderEnc(path, host)) return error;
  if (host.path.size() >= size) return kFsmBadLength;
  output[host.path.copy(output, size)] = '\0';
  return kFsmOk;
}

}  // namespace yrn
