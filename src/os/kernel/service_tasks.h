// The service tasks: their table, and the two chains that order their start and their end.
//
// At start an event travels down the table, so that each task initialises alone and in order; a
// second one then sends them all into their loops. At exit each task leaves its loop and returns
// from its entry, and when the last has done so, the exit functions run in table order.
//
// A service task therefore reads:
//
//   void Some_TaskEntry() {
//     join_start_chain(Some_Init);
//     while (!VOS_IsExiting()) serve(wait_for_any_event(kEventExit | kSomeWork));
//   }

#pragma once

#include <cstdint>
#include <span>

#include "os/environment.h"
#include "os/task.h"

namespace yrn {

enum class Service : uint8_t { kInfo, kSock, kCswm, kCmtm, kVsock, kDiag, kWlog };

// The task's id, from before its initialisation on; 0 when it was not created.
uint32_t service_task_id(Service service);

// For the service tasks themselves.

// kEndProcess holds only for the first failure. A later one may just follow from it, and the
// application is about to be told.
enum class OnFailure { kFailStartup, kEndProcess };

// Waits for the caller's turn, runs `init`, counts the task as running, passes the turn on and
// waits until all have had theirs. Gives what `init` gave; false also fails the start-up.
bool join_start_chain(bool (*init)(), OnFailure on_failure = OnFailure::kFailStartup);

// For the task that starts them.

struct ServiceTask {
  Service service;
  const char* name;
  void (*entry)();
  void (*exit)();
};

// Creates the tasks in order, and hands their table to the exit path of the OS layer. A task that
// cannot be created fails the start-up and is left out.
void create_service_tasks(std::span<const ServiceTask> tasks);
// Returns when every task has initialised.
void run_start_chain();
// Sends the tasks into their loops and reports the start-up as ready or failed.
void release_service_tasks();

// The table.

// The task after the given one; after the last, the task that runs the start chain.
uint32_t ZEP_GetNextInitTask(uint32_t task);
// The task after the given one; 0 after the last.
uint32_t ZEP_GetNextExitTask(uint32_t task);
uint32_t ZEP_GetFirstStartupTask();
bool ZEP_IsStartupTask(uint32_t task);
void ZEP_ClearTaskIds();

// The exit.

// Writes the exit event to every service task.
void wake_service_tasks_for_exit();

// Counts the tasks that have not left their entry. The step down to 0 starts the exit chain.
void ZEP_AdjustRunningThreads(int32_t delta);

}  // namespace yrn
