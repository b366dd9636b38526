/*
 * Starts the diagnostic services and then serves the mailbox that the exported calls post to. Each
 * request runs to its end before the next is taken, with a report bound to the callback that came
 * with it. One DiagnoseTask holds the mailbox and the summary timer, which start-up, the loop and
 * the exit function share.
 */
#include "diagnostics/task.h"

#include "diagnostics/ping.h"
#include "diagnostics/settings_file.h"
#include "diagnostics/traceroute.h"
#include "host/immortal.h"
#include "log/log.h"
#include "os/environment.h"
#include "os/error.h"
#include "os/kernel/ipc.h"
#include "os/kernel/service_tasks.h"
#include "os/kernel/timers.h"
#include "traffic/capture.h"
#include "traffic/statistics.h"
#include "traffic/summary.h"

namespace yrn {
namespace {

constexpr uint32_t kQueueCapacity = 128;

struct DiagnoseTask {
  IpcMailbox mailbox;
  SockTimer summary_timer;
};
Immortal<DiagnoseTask> task;

bool Diagnose_Init() {
  if (!task->mailbox.open(kIpcDiagnose, "DIAGNOSE", kQueueCapacity)) return false;
  Diagnose_InitStatistic();
  if (Diagnose_InitLog() != VOS_OK) return false;
  // Follows the start of the log, because reading the settings writes to the log and may change
  // its level and directory.
  Diagnose_ReadCfgFile();
  if (CAPT_Init() != VOS_OK) {
    DIAG_ERR("Cap packet init was failed. ");
    return false;
  }
  const TimerCallback show_summary = [](uintptr_t) { Diagnose_ShowStatisticCallBack(); };
  if (!task->summary_timer.start(kSummaryPeriodMs, kTimerPeriodic, show_summary)) {
    DIAG_ERR("Failed to create show statistic timer!");
    return false;
  }
  return true;
}

void Diagnose_Main(const IpcMessage& message) {
  // A message of any other size becomes a zeroed request. Its type matches no case, so it ends at
  // the warning, and its null callback is not called.
  const bool is_request = message.bytes().size() == sizeof(DiagnoseRequest);
  const auto request = is_request ? load<DiagnoseRequest>(message.data()) : DiagnoseRequest{};
  const DiagnoseReport report(request.callback);
  switch (request.type) {
    case DiagnoseType::kPing:
      return Diagnose_Ping(request.address, request.size, report);
    case DiagnoseType::kTraceroute:
      return Diagnose_Traceroute(request.address, report);
  }
  DIAG_WARN(" Receive unknown message!");
}

}  // namespace

void Diagnose_TaskEntry() {
  if (!join_start_chain(Diagnose_Init, OnFailure::kEndProcess)) return;
  while (!VOS_IsExiting()) {
    const IpcMessage message = task->mailbox.receive();
    // Tested again because the exit may have begun while the task waited in receive().
    if (message && !VOS_IsExiting()) Diagnose_Main(message);
  }
}

void Diagnose_TaskEntryExit() {
  task->mailbox.close();
  stop_rate_timer();
  task->summary_timer.stop();
}

}  // namespace yrn
