// The configuration-file task: it replays the saved configuration in two passes on pseudo-terminal
// 999, reaches state 12 and then replays the sections that other tasks post to "CFMQ", until it is
// asked to end. The texts that it would print for a person go to the debug log.

#include "console/config_file/task.h"

#include <atomic>
#include <cstring>
#include <string>
#include <utility>

#include "console/cli/input_line.h"
#include "console/cli/view_changes.h"
#include "console/config_file/build_run.h"
#include "console/config_file/commands.h"
#include "console/config_file/saved_config.h"
#include "console/config_file/sections.h"
#include "console/config_file/storage.h"
#include "console/plane/registry.h"
#include "console/plane/vector.h"
#include "console/terminal/lines.h"
#include "console/terminal/session_access.h"
#include "net/iface/creators.h"
#include "net/iface/index_table.h"
#include "net/iface/lists.h"
#include "os/debug_log.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"
#include "os/kernel/queues.h"
#include "os/kernel/semaphores.h"
#include "os/memory/allocate.h"
#include "os/task.h"

namespace yrn {
namespace {

constexpr uint32_t kCfmTaskPriority = 128;
constexpr uint32_t kRestEveryLines = 11;
constexpr uint32_t kRestMs = 1;
constexpr uint32_t kBusyLimitMs = 2000;
constexpr uint32_t kBusyRestMs = 100;
constexpr uint32_t kNoLimit = 0xFFFFFFFF;

// A record of this kind asks the task to end.
constexpr uintptr_t kEndTask = 0xFFFFFFFF;

struct ReplayPost {
  uintptr_t kind;
  CfmPostRecord* record;
  uintptr_t unused_1;
  uintptr_t unused_2;
};
static_assert(QueueRecord<ReplayPost>);

struct CfmTask {
  std::atomic<CliTermState*> terminal{nullptr};
  std::atomic<TaskId> task{kNoTask};
  // Made before the task, so that a stop that comes before the task runs finds it.
  std::atomic<uint32_t> queue{0};
  uintptr_t thread = kNoThreadHandle;
  uint32_t ended = 0;  // released as the task's last act
};

constinit CfmTask g_task;

void rest_now_and_then(uint32_t& executed) {
  if (++executed % kRestEveryLines == 0) VOS_T_Delay(kRestMs);
}

// A line too long for the command line is reported and not run: a cut line would run as another
// command. Its text is not shown, as it may hold a password.
void replay_line(CliTermState& terminal, std::string_view line) {
  if (line.size() > kCfmReplayLineMax) {
    const std::string report = "\r\nA saved line of " + std::to_string(line.size()) +
                               " characters fails to recover configuration: it is longer than " +
                               std::to_string(kCfmReplayLineMax) + ".";
    CFM_LogInfo(report);
    VOS_DebugLog_X("%s", report.c_str());
    return;
  }
  cfm_run_line(terminal, line);
}

// Gives the reader's last answer.
uint32_t replay_pass(CliTermState& terminal, uint32_t state) {
  CFM_SetCfgState(state);
  CFM_ResetCfgReader();
  uint32_t executed = 0;
  std::string_view line;
  uint32_t read = kReadLineOk;
  while ((read = CFM_ReadCfgLine(line)) == kReadLineOk) {
    if (state == kCfgStateFirstPass && CFM_IsIfSectionCmd(std::string(line).c_str()) == 0) {
      continue;
    }
    const CfmReplayedLine replayed(line, cfm_line_indent());
    replay_line(terminal, line);
    rest_now_and_then(executed);
  }
  return read;
}

// A refused configuration has been reported by the reader in place of the " OK!".
void replay_saved_configuration(CliTermState& terminal) {
  VOS_DebugLog_X(" \r\nZEP is initializing configuration, please wait...");
  const uint32_t start = CFM_GetTickMs();
  bool refused = false;
  if (CFM_RunRecoverChecks() == 1) {
    refused = replay_pass(terminal, kCfgStateFirstPass) == kReadLineUnreadable;
    replay_pass(terminal, kCfgStateSecondPass);
  }
  CFM_AddRecoverTime(CFM_GetTickMs() - start);
  if (!refused) VOS_DebugLog_X(" OK!\r\n");
  VOS_DebugLog_X(" \r\nPress ENTER to get started.\r\n");
  CFM_SetCfgState(kCfgStateRecovered);
}

// --- Replays of single sections ---

// The lines of a stored text, each run with a pause for busier tasks.
void replay_text(CliTermState& terminal, char* text, uint32_t& executed) {
  const char* cursor = text;
  while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r' || *cursor == '\n') ++cursor;
  while (*cursor != '\0') {
    const char* end = std::strstr(cursor, "\r\n");
    const char* lone_lf = std::strchr(cursor, '\n');
    VOS_Assert_X(lone_lf == nullptr || (end != nullptr && lone_lf == end + 1));
    const std::string_view line =
        end == nullptr ? std::string_view(cursor) : std::string_view(cursor, end - cursor);
    replay_line(terminal, line);
    VOS_T_DelayIfBusy(kBusyLimitMs, kBusyRestMs);
    rest_now_and_then(executed);
    if (end == nullptr) break;
    cursor = end + 2;
  }
}

struct RowText {
  char* text = nullptr;  // taken out of the section's slot, or a copy of it
  bool more = false;     // the type has rows from this one on
};

// Takes the text of a row out of the section, unless the row is passed over. A section taken over
// keeps its texts, which stay its configuration until they have all run: the replay runs a copy.
RowText take_row_text(std::string_view name, uint32_t kind, const CfmPostRecord& record,
                      uint32_t row) {
  const GlobalSection hold;
  uint32_t index = 0;
  CfmSection* section = CFM_FindSection(name);
  if (section == nullptr || CFM_FindSectionType(name, index) != 0) return {};
  const CfmSectionType* type = CFM_GetSectionType(index);
  if (type == nullptr || row >= type->build_runs->used) return {};
  RowText taken{nullptr, true};
  const CfmBuildRun* build_run = build_run_at(*type, row);
  if (build_run == nullptr || row >= section->module_texts.used) return taken;
  char*& text = section->module_texts.slots[row];
  const bool skipped =
      row < section->module_states.used && section->module_states.slots[row] == kModuleSkipped;
  if (text == nullptr || section->state == kSectionInvisible || skipped) return taken;
  if (kind == kReplayOneModule && build_run->module_id != record.module_id) return taken;
  CFM_SetSectionReplaying(*section, 1);
  CFM_SetCfgRun(record.owner, kind == kReplayOneModule ? record.module_id : kCfgNoOwner);
  char* copy = nullptr;
  if (section->taking_over != 0 && CFM_TextAppend(copy, text) == 0) {
    taken.text = copy;
  } else {
    // Short of memory, the text is taken out: the replay still runs all of it.
    taken.text = std::exchange(text, nullptr);
  }
  return taken;
}

void end_section_replay(std::string_view name) {
  CFM_SetCfgRun(kCfgNoOwner, kCfgNoOwner);
  const GlobalSection hold;
  if (CfmSection* section = CFM_FindSection(name)) CFM_SetSectionReplaying(*section, 0);
}

bool is_servable(uint32_t kind, const CfmPostRecord& record, std::string& name) {
  if (kind != kReplayAllModules && kind != kReplayOneModule) return false;
  const size_t length = strnlen(record.section.data(), record.section.size());
  if (length >= kSectionNameSize) return false;
  name.assign(record.section.data(), length);
  uint32_t index = 0;
  const GlobalSection hold;
  return CFM_FindSectionType(name, index) == 0 && CFM_FindSection(name) != nullptr;
}

// The board of the section's interface; 0 for a section that is no interface's.
uint32_t section_slot(const std::string& name) {
  const GlobalSection hold;
  const IFNET_S* ifnet = IF_GetIfByName(name);
  return ifnet != nullptr ? IF_GetSlotByIfIndex(ifnet->if_ulIfIndex) : 0;
}

// A board that leaves cuts the replay of its interface's section short.
void serve_post(CliTermState& terminal, uint32_t kind, CfmPostRecord* record) {
  if (!VOS_Assert_X(record != nullptr)) return;
  if (!VOS_Assert_X(record->done != nullptr)) {
    VOS_Free_X(record);
    return;
  }
  std::string name;
  if (!VOS_Assert_X(is_servable(kind, *record, name))) return record->done(record, 1);
  const uint32_t start = CFM_GetTickMs();
  CLI_EnterCmdMode(kCfgFileTerminal, "system");
  const uint32_t slot = section_slot(name);
  uint32_t executed = 0;
  for (uint32_t row = 0; IF_IsSlotPresent(slot) != 0; ++row) {
    const RowText taken = take_row_text(name, kind, *record, row);
    if (!taken.more) break;
    if (taken.text == nullptr) continue;
    // The commands run rebuild the section's texts; those of a section taken over are rebuilt
    // once all have run.
    char* text = taken.text;
    replay_text(terminal, text, executed);
    VOS_Free_X(text);
  }
  CFM_AddRecoverTime(CFM_GetTickMs() - start);
  // A replayed line may have left the terminal anywhere; it waits in "system" for the next.
  CLI_EnterCmdMode(kCfgFileTerminal, "system");
  record->done(record, 0);
  end_section_replay(name);
}

// Replay requests left in the queue when the task ends fail.
void fail_queued(uint32_t queue) {
  ReplayPost post{};
  while (VOS_Que_Read(queue, post, kVosNoWait) == 0) {
    if (post.kind != kEndTask && post.record != nullptr && post.record->done != nullptr) {
      post.record->done(post.record, 1);
    }
  }
}

uint32_t serve_queue(CliTermState& terminal, uint32_t queue) {
  for (;;) {
    ReplayPost post{};
    const uint32_t result = VOS_Que_Read(queue, post, kVosWait);
    if (result != 0) return result;
    if (post.kind == kEndTask) return 0;
    serve_post(terminal, static_cast<uint32_t>(post.kind), post.record);
  }
}

void set_up() {
  VOS_Assert_X(CFG_RegModule(kCfgModuleConfigFile, 0, 0, 0, CFM_CfgMsgProc) == 0);
  uint32_t semaphore = 0;
  VOS_Assert_X(VOS_Sm_Create(nullptr, 1, kNoLimit, kSmFifoOrder, semaphore) == 0);
  cfm_set_storage_semaphore(semaphore);
}

void tear_down(uint32_t queue) {
  CFG_UnregModule(kCfgModuleConfigFile);
  if (queue != 0) {
    fail_queued(queue);
    VOS_Que_Delete(queue);
  }
  const uint32_t semaphore = cfm_storage_semaphore();
  cfm_set_storage_semaphore(0);
  if (semaphore != 0) VOS_Sm_Delete(semaphore);
  cfm_free_cfg_reader();
}

void task_body(uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  CFM_TaskEntry();
  VOS_Sm_V(g_task.ended);
}

}  // namespace

void cfm_run_line(CliTermState& state, std::string_view line) {
  state.terminal = kCfgFileTerminal;
  state.language = EXEC_GetLangId(kCfgFileTerminal);
  state.privilege = EXEC_GetUserLevel(kCfgFileTerminal);
  const size_t length = line.size() > kCliLineMax ? kCliLineMax : line.size();
  std::memcpy(state.input_line, line.data(), length);
  state.input_line[length] = '\0';
  CLI_ProcessInputLine(state);
}

uint32_t CFM_TaskEntry() {
  CliTermState* terminal = g_task.terminal.load();
  if (terminal == nullptr) return 1;
  const uint32_t queue = g_task.queue.load();
  set_up();
  replay_saved_configuration(*terminal);
  const uint32_t result = queue == 0 ? kQueBadId : serve_queue(*terminal, queue);
  tear_down(queue);
  return result;
}

uint32_t cfm_start_task(CliTermState& terminal) {
  if (g_task.task.load() != kNoTask) return 1;
  if (VOS_Sm_Create(nullptr, 0, kNoLimit, kSmFifoOrder, g_task.ended) != 0) return 1;
  uint32_t queue = 0;
  if (VOS_Que_Create(kCfmQueueName, kCfmQueueLength, kQueBlocking, queue) != 0) {
    VOS_Sm_Delete(g_task.ended);
    return 1;
  }
  g_task.queue.store(queue);
  g_task.terminal.store(&terminal);
  TaskId id = kNoTask;
  if (VOS_CreateTask("CFM", id, task_body, kCfmTaskPriority) != 0) {
    VOS_Que_Delete(queue);
    g_task.queue.store(0);
    VOS_Sm_Delete(g_task.ended);
    g_task.terminal.store(nullptr);
    return 1;
  }
  g_task.thread = VOS_GetSysTaskID(id);
  g_task.task.store(id);
  return 0;
}

void cfm_stop_task() {
  const TaskId id = g_task.task.load();
  if (id == kNoTask) return;
  // The write fails when the task has given its queue up already.
  VOS_Que_Write(g_task.queue.load(), ReplayPost{kEndTask, nullptr, 0, 0}, kVosWait);
  VOS_Sm_P(g_task.ended, kVosWait);
  // The semaphore is the body's last act; the thread leaves right after it.
  while (task_thread_is_alive(g_task.thread)) VOS_T_Delay(kRestMs);
  VOS_Sm_Delete(g_task.ended);
  g_task.ended = 0;
  g_task.thread = kNoThreadHandle;
  g_task.terminal.store(nullptr);
  g_task.queue.store(0);
  g_task.task.store(kNoTask);
}

bool cfm_in_task() {
  const TaskId id = g_task.task.load();
  return id != kNoTask && VOS_GetCurrentTaskID() == id;
}

}  // namespace yrn
