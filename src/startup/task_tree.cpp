#include "startup/task_tree.h"

#include <atomic>

#include "console/cli/views.h"
#include "console/plane/registry.h"
#include "diagnostics/task.h"
#include "files/watchlog/settings.h"
#include "files/watchlog/task.h"
#include "log/info_task.h"
#include "log/memory_warnings.h"
#include "net/iface/index_table.h"
#include "net/iface/stack_interface.h"
#include "net/sock_task.h"
#include "os/config.h"
#include "os/debug_log.h"
#include "os/kernel/assert.h"
#include "os/kernel/product.h"
#include "os/kernel/service_tasks.h"
#include "os/kernel/tasks.h"
#include "os/memory/setup.h"
#include "tunnel/link/task.h"
#include "tunnel/manager/task.h"
#include "vsock/task.h"

namespace yrn {
namespace {

// In the order of their initialisation, which is also that of their exit functions.
constexpr ServiceTask kServiceTasks[] = {
    {Service::kInfo, "INFO", IC_TaskEntry, IC_TaskExit},
    {Service::kSock, "SOCK", ZEP_SockTaskEntry, ZEP_SockTaskExit},
    {Service::kCswm, "CSWM", CSWM_TaskEntry, CSWM_TaskEntryExit},
    {Service::kCmtm, "CMTM", CMTM_TaskEntry, CMTM_TaskEntryExit},
    {Service::kVsock, "VSOCK", VSOCK_TaskEntry, VSOCK_TaskEntryExit},
    {Service::kDiag, "DIAG", Diagnose_TaskEntry, Diagnose_TaskEntryExit},
    {Service::kWlog, "WLOG", WatchLog_TaskEntry, WatchLog_UnInit},
};

constexpr uint32_t kStarterPriority = 128;
constexpr uint32_t kStartPauseMs = 5 * 200;

void fail_startup(const char* step) {
  OSAL_Printf("start-up failed: %s\r\n", step);
  ZANTO_SetEnvState(StartupState::kFailed);
}

// The steps of ZEPI that may fail without stopping the start-up record their code here.
constexpr uint32_t kPlaneInitFailed = 6;
constexpr uint32_t kCommandLineInitFailed = 7;
constinit std::atomic<uint32_t> startup_error{0};

void record_startup_error(uint32_t code, const char* step) {
  startup_error.store(code, std::memory_order_relaxed);
  OSAL_Printf("start-up step failed: %s\r\n", step);
}

void create_starter(const char* name, TaskEntry entry) {
  TaskId task = 0;
  if (VOS_T_Create(name, kStarterPriority, 0, 0, {}, entry, nullptr, task) != 0) fail_startup(name);
}

void ZEP_InitializeTask() {
  ZEP_ClearTaskIds();
  if (CFG_PlaneInit() != 0) record_startup_error(kPlaneInitFailed, "configuration plane");
  if (CLI_CmdInit() != 0) record_startup_error(kCommandLineInitFailed, "command line");
  IF_CreateStackIf();
  if (!IF_GetIfByIndex(0)) return fail_startup("stack interface");
  create_service_tasks(kServiceTasks);
  run_start_chain();
  VOS_MemRegInfoDesc();
  release_service_tasks();
}

void ZEP_Root() {
  VOS_T_Delay(kStartPauseMs);
  create_starter("ZEPI", without_arguments<ZEP_InitializeTask>);
}

}  // namespace

void ZANTO_Root() {
  vos_hooks().task_switched.set(nullptr);
  error_report_hook().set(nullptr);
  if (VOS_Start() != 0) return fail_startup("product start");
  create_starter("ZEPR", without_arguments<ZEP_Root>);
}

void ZEP_FreeCommonResource() {
  if (!VOS_Assert_X(ZEP_GetThreadCount() == 0)) return;
  VOS_MemFreePhyBlocks();
  VOS_Mem_FreePhyBlocks();
  VOS_DebugLog_X("After free all common resource\r\n");
}

}  // namespace yrn
