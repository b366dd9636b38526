// The exported calls. They run in the caller's thread, and only check and post.

#include <yrn/diagnostics.h>

#include "diagnostics/report.h"
#include "diagnostics/task.h"
#include "log/log.h"
#include "net/ip/header.h"
#include "os/error.h"
#include "os/kernel/environment_hold.h"
#include "os/kernel/ipc.h"
#include "os/memory/allocate.h"
#include "tunnel/manager/context.h"

namespace yrn {
namespace {

constexpr uint32_t kLastClassCAddress = 0xDFFFFFFF;
// The length that the log gives for a traceroute request, as its message layout counts it: a head
// of type, zero byte and body length, then four bytes each of address and callback.
constexpr uint32_t kTracertMessageLength = 12;

bool Diagnose_IsInvalidIpAddr(uint32_t address) {
  return is_zero_net(address) || is_loopback_net(address) || static_cast<uint8_t>(address) == 0 ||
         address >= kLastClassCAddress;
}

// Tells the application why not.
bool may_start(const DiagnoseRequest& request) {
  const DiagnoseReport report(request.callback);
  const bool is_ping = request.type == DiagnoseType::kPing;
  if (Diagnose_IsInvalidIpAddr(request.address)) {
    report.say("IP address is invalid!\n");
    DIAG_ERR("IP address is invalid.");
  } else if (is_ping && (request.size < YRN_PING_MIN_SIZE || request.size > YRN_PING_MAX_SIZE)) {
    report.say("The packetsize is not in the limit of [20--8100].\n");
    DIAG_ERR("The packetsize is not in the limit of [20--8100]. ");
  } else if (!tunnel_online()) {
    report.say("Client is not online!\n");
  } else {
    // The tunnel may still end before the task gets to the request; the probe socket's own login
    // check then makes the run fail.
    return true;
  }
  // A refusal reaches the application as two callback calls, the reason and then this closing
  // line, both in the caller's thread before the exported call returns.
  report.say(is_ping ? kPingFailed : kTracertFailed);
  return false;
}

enum class Posting { kDone, kNoMemory, kNotSent };

Posting post(const DiagnoseRequest& request) {
  IpcMessage message = IPC_AllocMsg(sizeof request, kMemDiagnose);
  if (!message) return Posting::kNoMemory;
  // The struct is stored whole, and Diagnose_Main() takes a message as a request only if it has
  // exactly this size, so both sides must agree on the layout of DiagnoseRequest.
  store(message.data(), request);
  const uint32_t result =
      IPC_Send(kIpcDiagnose, kIpcOwnNode, kIpcDiagnose, kIpcSynchronous, message, sizeof request);
  return result == VOS_OK ? Posting::kDone : Posting::kNotSent;
}

}  // namespace

extern "C" uint32_t YRN_API_Ping(uint32_t address, uint32_t size, DiagnoseResultCallback callback) {
  // Taken first and kept until the return, so the logging, the checks and the posting below all
  // run under the hold.
  const EnvironmentHold environment;
  if (!environment) return VOS_ERR;
  // Tested before may_start(), which calls the callback as soon as it refuses a request.
  if (!callback) {
    DIAG_ERR("Ping callback pointer is NULL.");
    return VOS_ERR;
  }
  const DiagnoseRequest request{DiagnoseType::kPing, swap32(address), size, callback};
  if (!may_start(request)) return VOS_ERR;

  const Posting posting = post(request);
  // Success means that the request was posted, not that a host answered; the results come through
  // the callback from the DIAG task.
  if (posting == Posting::kDone) return VOS_OK;
  DIAG_ERR("%s", posting == Posting::kNoMemory ? "Failed to allocate message memory. "
                                               : "Failed to send Ping IPC message.");
  DiagnoseReport(callback).say(kPingFailed);
  return VOS_ERR;
}

extern "C" uint32_t YRN_API_Traceroute(uint32_t address, DiagnoseResultCallback callback) {
  const EnvironmentHold environment;
  if (!environment) return VOS_ERR;
  if (!callback) {
    DIAG_ERR("Traceroute callback pointer is NULL. ");
    return VOS_ERR;
  }
  // The size is 0 because may_start() tests it only for a ping.
  const DiagnoseRequest request{DiagnoseType::kTraceroute, swap32(address), 0, callback};
  if (!may_start(request)) return VOS_ERR;

  DIAG_DEBUG("Message length of tracert is %u. ", kTracertMessageLength);
  const Posting posting = post(request);
  if (posting == Posting::kDone) return VOS_OK;
  DIAG_ERR("%s", posting == Posting::kNoMemory ? "Failed to allocate message memory."
                                               : "Failed to send tracert IPC message.");
  return VOS_ERR;
}

}  // namespace yrn
