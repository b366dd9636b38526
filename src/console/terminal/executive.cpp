// The executive: one task per active line, which waits for the bytes that the line's driver puts
// into the session's ring, edits them into command lines, runs them and ends the session on a stop
// event or an idle time-out. The session's task alone runs the code below; EXEC_PutInput runs in
// the driver's task, EXEC_Control and the stop of all sessions in any.
//
// A session ends inside a wait, by deleting its own task: that frees the task's name at once and
// leaves the body by unwinding, and only then does the guard of the task's entry detach the line.
// The line is therefore never free while its task name is still taken.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/scope_exit.h"
#include "console/cli/input_line.h"
#include "console/cli/prompt.h"
#include "console/cli/term_state.h"
#include "console/config_file/arriving_ports.h"
#include "console/config_file/sections.h"
#include "console/interface/support.h"
#include "console/terminal/batch_run.h"
#include "console/terminal/editor.h"
#include "console/terminal/history.h"
#include "console/terminal/line_texts.h"
#include "console/terminal/login.h"
#include "console/terminal/login_pauses.h"
#include "console/terminal/output.h"
#include "console/terminal/session.h"
#include "console/terminal/session_access.h"
#include "host/condition.h"
#include "log/debug_switches.h"
#include "log/info_line.h"
#include "log/log.h"
#include "log/terminal_records.h"
#include "os/kernel/assert.h"
#include "os/kernel/events.h"
#include "os/kernel/tasks.h"
#include "os/kernel/time.h"
#include "os/wait.h"

namespace yrn {
namespace {

constexpr uint32_t kExecPriority = 96;
constexpr size_t kTaskNameMax = 10;
constexpr uint32_t kWaitStepMs = 200;
constexpr uint32_t kRecoveryPollMs = 50;
constexpr uint32_t kMainLoopPromptLimitS = 600;
constexpr uint32_t kLoginIdleLimitMs = 600'000;
constexpr uint32_t kPassesPerPause = 10;
constexpr uint32_t kLoginTries = 3;
// The console's stop waits so long for the starts under way to attach, and then as long again for
// the sessions' tasks to end.
constexpr auto kStartPatience = std::chrono::seconds(20);
constexpr auto kJoinPatience = std::chrono::seconds(20);

constexpr const char* kNoMemory = "Failed to allocate memory!\r\n";
constexpr const char* kInitFailed = "\r\n EXEC Session Initialize failed!\r\n";
constexpr const char* kLoadingConfig = "Loading configuration now, please wait...\r\n";
constexpr const char* kAaaRefused = "\r\n% AAA authentication is not available on this system\r\n";

// The busy refusal for the reason that IFC_GetBusyState gives.
const ExecMsgRow& busy_row(uint32_t reason) {
  switch (reason) {
    case kIfcBusySlave:
      return g_astExecSessionMsg[kRowSlave];
    case kIfcBusyWarmBackup:
      return g_astExecSessionMsg[kRowWarmBackup];
    case kIfcBusyBuilding:
      return g_astExecSessionMsg[kRowBuildingCfg];
    default:
      return g_astExecSessionMsg[kRowRecovering];
  }
}

void call_attach(uint32_t line, uint32_t code, uintptr_t argument) {
  Line* record = LINE_GetLine(line);
  if (record != nullptr && record->stOps.pfAttach != nullptr) {
    record->stOps.pfAttach(line, code, argument);
  }
}

// The starts of sessions against the console's stop. A start counts from its task's creation to
// its attach to the line, where the stop's sweep finds it; the stop closes the gate and waits for
// the starts counted, so that its sweep misses none. A start that attaches once the gate is closed
// ends at once, so that none runs on after the sweep, whenever it attaches.
struct SessionGate {
  std::mutex mutex;
  Condition settled;
  bool closed = false;
  uint32_t starting = 0;
};

SessionGate& session_gate() {
  static SessionGate gate;
  return gate;
}

bool begin_start() {
  SessionGate& gate = session_gate();
  const std::lock_guard lock(gate.mutex);
  if (gate.closed) return false;
  ++gate.starting;
  return true;
}

// True when the console's stop has begun meanwhile.
bool settle_start() {
  SessionGate& gate = session_gate();
  std::unique_lock lock(gate.mutex);
  --gate.starting;
  const bool stopping = gate.closed;
  gate.settled.unlock_and_notify_all(lock);
  return stopping;
}

// A start that its task's body settles once its session is attached, or on its way out.
class CountedStart {
 public:
  CountedStart() = default;
  CountedStart(const CountedStart&) = delete;
  CountedStart& operator=(const CountedStart&) = delete;
  ~CountedStart() { settle(); }
  // True when the console's stop has begun: the session is to end.
  bool settle() {
    if (std::exchange(settled_, true)) return false;
    return settle_start();
  }

 private:
  bool settled_ = false;
};

// Detaches the line when the task leaves its body, however it leaves it.
class LineHold {
 public:
  explicit LineHold(uint32_t line) : line_(line) {}
  LineHold(const LineHold&) = delete;
  LineHold& operator=(const LineHold&) = delete;
  ~LineHold() { call_attach(line_, kLineDetach, 0); }

 private:
  uint32_t line_;
};

// Ends the task: the name goes first, then the unwinding detaches the line.
[[noreturn]] void delete_self() {
  VOS_T_Delete(kSelf);
  VOS_Assert_X(false);  // only a thread that is no task gets here
  throw std::bad_alloc();
}

std::string task_name(const Line& line) {
  const uint32_t number = line.ulLineType == kLineTty ? line.ulRelIndex + 1 : line.ulRelIndex;
  std::string name = line_name(line).substr(0, 2);
  name += std::to_string(number);
  VOS_Assert_X(name.size() <= kTaskNameMax);
  return name;
}

uint32_t EXEC_ResetSession(ExecSession& session) {
  TaskId self = kNoTask;
  VOS_Assert_X(VOS_T_GetSelfID(self) == 0);
  session.ulTaskId = self;
  session.thread = VOS_GetCurrentTaskHandle();
  session.aucInRing[0] = 0;
  session.ulInRead = 0;
  session.ulInWrite = 0;
  session.szOutBuf[0] = '\0';
  session.ulOutLen = 0;
  session.szCmdBuf[0] = '\0';
  session.ulMaxInput = kExecCmdBufSize;
  session.ulEscState = session.ulCursor = session.ulPromptLen = 0;
  session.ulIdleMs = session.ulIdleCredit = 0;
  session.ulLanguage = kExecEnglish;
  session.pstTexts = &EXEC_GetTextTablesByLang(kExecEnglish);
  session.lReserved = -1;
  exec_set_user_name(session, "");
  session.szPassword[0] = '\0';
  session.ulCtrlC = session.ulNoBreak = session.ulBreakCheck = 0;
  session.ulYesNoChosen = session.ulLoginReported = 0;
  session.ulNoLog = session.ulOwnerOutputOnly = 0;
  session.ulSessFlags = session.ulStopped = 0;
  session.szClipboard[0] = '\0';
  session.ulClipBegin = session.ulClipEnd = kExecClipUnset;
  session.ulAppFlag = 0;
  return 0;
}

uint32_t EXEC_InitSession(ExecSession& session, const Line& line) {
  switch (line.ulLineType) {
    case kLineCon:
      session.ulTermKind = kTermConsole;
      break;
    case kLineTty:
      session.ulTermKind = line.ulViaModem != 0 ? kTermModem : kTermTty;
      break;
    case kLineAux:
      session.ulTermKind = line.ulViaModem != 0 ? kTermModem : kTermAux;
      break;
    default:
      session.ulTermKind = kTermVty;
      session.szPeerAddr[0] = '\0';
      call_attach(session.ulLineIndex, kLinePeerAddress,
                  reinterpret_cast<uintptr_t>(session.szPeerAddr));
      session.szPeerAddr[sizeof session.szPeerAddr - 1] = '\0';
      break;
  }
  const uint32_t login_mode = line_setting(line, &Line::ulLoginMode);
  session.ulInputState = login_mode == kLoginNone       ? kInputCommand
                         : login_mode == kLoginPassword ? kInputPassword
                                                        : kInputUserName;
  session.ulOwnerOutputOnly = 1;
  session.ulStopped = 0;
  if (EXEC_StartHistory(session, line_setting(line, &Line::ulHistorySize)) != 0) return 1;
  session.ulUserLevel = line_setting(line, &Line::ulPrivilege);
  session.pstCliState = CLI_CreateTermState(session.ulLineIndex);
  if (session.pstCliState == nullptr) {
    EXEC_FreeHistory(session);
    return 1;
  }
  return 0;
}

// Counts the other lines that carry a session.
uint32_t EXEC_CountOtherSessions(uint32_t line) {
  uint32_t count = 0;
  for (uint32_t index = 0; index < kLineCount; ++index) {
    if (index != line && line_session(index)) ++count;
  }
  return count;
}

void EXEC_FreeSession(ExecSession& session) {
  VOS_Assert_X(CLI_DeleteTermState(session.pstCliState) == 0);
  session.pstCliState = nullptr;
  EXEC_FreeHistory(session);
  if (EXEC_CountOtherSessions(session.ulLineIndex) == 0) IC_UndoDebuggingAll();
}

// The end of a session: its reports, its state, then the task.
[[noreturn]] void end_session(ExecSession& session) {
  session.ulStopped = 1;
  const uint32_t line = session.ulLineIndex;
  if (Line* record = LINE_GetLine(line); record != nullptr) {
    end_batch_run(*record);
    EXEC_Greeting(session);
    EXEC_IcTerminal(line, kExecIcDelete, 0);
    EXEC_ReportLogin(session, kInfoShellLogout);
  }
  EXEC_FreeSession(session);
  delete_self();
}

// Waits for the configuration to be recovered; a stop on the way ends the session.
void EXEC_WaitConfigRecovered(ExecSession& session) {
  bool told = false;
  while (CFM_IsRecoverFinished() == 0) {
    if (!told) {
      EXEC_OutString(session.ulLineIndex, kLoadingConfig);
      told = true;
    }
    if ((wait_for_any_event(kExecEvStop, kRecoveryPollMs) & kExecEvStop) != 0) {
      end_session(session);
    }
  }
}

// Waits until the library's clock reaches `end_ms`: false when a stop came first.
bool pause_until(uint64_t end_ms) {
  for (uint64_t now = VOS_Tm_MsecSinceStart(); now < end_ms; now = VOS_Tm_MsecSinceStart()) {
    const auto step = static_cast<uint32_t>(std::min<uint64_t>(end_ms - now, kWaitStepMs));
    if ((wait_for_any_event(kExecEvStop, step) & kExecEvStop) != 0) return false;
  }
  return true;
}

// The login of a line with a password: three tries within one limit, however slowly the answers
// come. Each refusal is reported and costs a pause. A telnet session's pause belongs to its peer's
// address, which waits it out before each password prompt, on this connection or any other, as
// every telnet prompt waits out the spacing of all refusals; a client that hangs up meanwhile
// frees its line at once. Other lines pause themselves. False when the session must end.
bool log_in(ExecSession& session, const Line& line) {
  const uint32_t login_mode = line_setting(line, &Line::ulLoginMode);
  if (login_mode == kLoginNone) return true;
  if (login_mode != kLoginPassword) {
    EXEC_OutString(session.ulLineIndex, kAaaRefused);
    return false;
  }
  const bool remote = session.ulTermKind == kTermVty;
  const std::string_view peer(session.szPeerAddr);
  session.answer_deadline_ms = VOS_Tm_MsecSinceStart() + kExecLoginLimitMs;
  const ScopeExit no_deadline([&session] { session.answer_deadline_ms = 0; });
  for (uint32_t tries = 0; tries < kLoginTries; ++tries) {
    if (remote && !pause_until(login_pause_end_ms(peer))) return false;
    const uint32_t result = EXEC_Login(session);
    if (result == kLoginAccepted) return true;
    if (result == kLoginTimedOut) {
      EXEC_LoginTimeoutMsg(session);
      return false;
    }
    if (result != kLoginRefused) return false;
    EXEC_ReportLoginFailure(session);
    const uint64_t now = VOS_Tm_MsecSinceStart();
    if (remote) {
      charge_login_pause(peer, now);
    } else if (!pause_until(now + kLoginFailurePauseMs)) {
      return false;
    }
  }
  return false;
}

void EXEC_AutoExecute(uint32_t line) {
  const Line* record = LINE_GetLine(line);
  const std::shared_ptr<ExecSession> session = line_session(line);
  if (record == nullptr || !session || session->ulOwnerOutputOnly != 0 ||
      session->pstCliState == nullptr) {
    return;
  }
  // Copied whole: a command of another task may set it meanwhile.
  const LineTextCopy command(record->szAutoCommand);
  if (command.empty()) return;
  CLI_SetInputLine(line, command.c_str());
  CLI_ProcessInputLine(*session->pstCliState);
  EXEC_Control(line, kExecStopCode);
}

void EXEC_IdleTimeout(ExecSession& session) {
  session.ulIdleMs = 0;
  EXEC_Control(session.ulLineIndex, kExecStopCode);
}

void run_line(ExecSession& session) {
  const CfmTypedLine typed(session.pstCliState->view_name);
  uint32_t reason = IFC_GetBusyState();
  if (reason == kIfcBusyNone && typed.refused()) reason = kIfcBusyRun;
  if (reason == kIfcBusyNone) {
    CLI_ProcessInputLine(*session.pstCliState);
  } else {
    EXEC_OutText(session.ulLineIndex, &busy_row(reason));
  }
  session.ulStopped = 0;
}

[[noreturn]] void main_loop(ExecSession& session) {
  uint32_t passes = 0;
  for (;;) {
    if (EXEC_WaitCmdInput(session) != 0) {
      const uint64_t now = VOS_Tm_MsecSinceStart();
      uint32_t elapsed = 0;
      if (session.ulIdleMs == 0) {
        elapsed = session.ulIdleCredit + kWaitStepMs;
        session.ulIdleCredit = 0;
      } else {
        elapsed = static_cast<uint32_t>(
            std::min<uint64_t>(EXEC_MsecDiff(session.ullLastIdleReading, now), UINT32_MAX));
      }
      session.ullLastIdleReading = now;
      if (EXEC_IdleCheck(session, kMainLoopPromptLimitS, elapsed) != 0) EXEC_IdleTimeout(session);
      passes = 0;
      continue;
    }
    session.ulIdleMs = 0;
    session.ulIdleCredit = 0;
    session.ullLastIdleReading = VOS_Tm_MsecSinceStart();
    if (EXEC_EditLine(session) == 0) run_line(session);
    if (++passes % kPassesPerPause == 0) VOS_T_Delay(1);
  }
}

// Takes the stop events without waiting: true when a stop came.
bool stop_requested() {
  uint32_t received = 0;
  VOS_Ev_Read(kExecEvStop | kExecEvIgnored, received, kVosAnyEvent | kVosNoWait);
  return (received & kExecEvStop) != 0;
}

// The common part of the three waits, once no stop came.
uint32_t wait_for_input(ExecSession& session) {
  if (exec_ring_waiting(session) != 0) return 0;
  const uint32_t got = wait_for_any_event(kExecEvInput | kExecEvStop, kWaitStepMs);
  if ((got & kExecEvStop) != 0) VOS_Ev_Write(session.ulTaskId, kExecEvStop);  // for the next look
  return (got & kExecEvInput) != 0 || exec_ring_waiting(session) != 0 ? 0 : 1;
}

uint32_t prompt_wait(ExecSession& session) {
  if (stop_requested()) {
    VOS_Ev_Write(session.ulTaskId, kExecEvStop);
    return 2;
  }
  return wait_for_input(session);
}

// The idle limit of the session's state; none when the command state has lost its line, which
// counts as the limit reached.
std::optional<uint64_t> idle_limit_ms(const ExecSession& session, uint32_t prompt_limit_seconds) {
  switch (session.ulInputState.load()) {
    case kInputPrompt:
    case kInputFixedLength:
      return uint64_t{prompt_limit_seconds} * 1000;
    case kInputCommand: {
      const Line* line = LINE_GetLine(session.ulLineIndex);
      if (line == nullptr) {
        VOS_Assert_X(false);
        return std::nullopt;
      }
      return uint64_t{LINE_IdleSeconds(*line)} * 1000;
    }
    default:
      return kLoginIdleLimitMs;
  }
}

}  // namespace

uint32_t EXEC_Control(uint32_t line, uint32_t code) {
  if (code == kExecStart) return EXEC_CreateTask(line);
  if (code == kExecStopCode) return EXEC_StopTask(line);
  return code;
}

uint32_t EXEC_CreateTask(uint32_t line) {
  const Line* record = LINE_GetLine(line);
  if (record == nullptr) return 1;
  const std::string name = task_name(*record);
  if (!begin_start()) return 1;
  TaskId task = kNoTask;
  const uint32_t result = VOS_T_Create(name.c_str(), kExecPriority, 0, 0, {line, 0, 0, 0},
                                       EXEC_TaskEntry, nullptr, task);
  if (result != 0) settle_start();
  return result;
}

uint32_t EXEC_StopTask(uint32_t line) {
  const Line* record = LINE_GetLine(line);
  const std::shared_ptr<ExecSession> session = line_session(line);
  if (record == nullptr || !session) return 1;
  VOS_Assert_X(VOS_Ev_Write(session->ulTaskId, kExecEvStop) == 0);
  if (line_setting(*record, &Line::ulLockable) == 1) {
    VOS_Ev_Write(session->ulTaskId, kExecEvLockStop);
  }
  return 0;
}

void EXEC_TaskEntry(uintptr_t index, uintptr_t /*unused*/, uintptr_t /*unused*/,
                    uintptr_t /*unused*/) {
  const auto line = static_cast<uint32_t>(index);
  CountedStart start;
  const Line* record = LINE_GetLine(line);
  if (record == nullptr) return;
  const LineHold hold(line);
  std::shared_ptr<ExecSession> session;
  try {
    session = std::make_shared<ExecSession>();
  } catch (const std::bad_alloc&) {
    line_transmit_text(line, kNoMemory);
    delete_self();
  }
  session->ulLineIndex = line;
  EXEC_ResetSession(*session);
  call_attach(line, kLineAttach, reinterpret_cast<uintptr_t>(session.get()));
  if (start.settle()) delete_self();
  EXEC_WaitConfigRecovered(*session);
  if (EXEC_InitSession(*session, *record) != 0) {
    line_transmit_text(line, kInitFailed);
    delete_self();
  }
  EXEC_IcTerminal(line, kExecIcAdd, 0);
  if (session->ulTermKind == kTermVty) EXEC_OutString(line, EXEC_RightsNotice(line));
  session->lReserved = -1;
  const bool logged_in = log_in(*session, *record);
  std::memset(session->szPassword, 0, sizeof session->szPassword);
  if (!logged_in) end_session(*session);
  session->login_done = true;
  if (line_setting(*record, &Line::ulLoginMode) != kLoginNone) {
    EXEC_ReportLogin(*session, kInfoShellLogin);
  }
  session->ulOwnerOutputOnly = 0;
  session->ulInputState = kInputCommand;
  EXEC_AutoExecute(line);
  CLI_ShowPrompt(line);
  main_loop(*session);
}

uint32_t exec_ring_waiting(const ExecSession& session) {
  const uint32_t write = session.ulInWrite.load(std::memory_order_acquire);
  const uint32_t read = session.ulInRead.load(std::memory_order_relaxed);
  return write >= read ? write - read : write + kExecRingSize - read;
}

bool exec_ring_take(ExecSession& session, uint8_t& byte) {
  const uint32_t read = session.ulInRead.load(std::memory_order_relaxed);
  if (session.ulInWrite.load(std::memory_order_acquire) == read) return false;
  const uint32_t next = (read + 1) % kExecRingSize;
  byte = session.aucInRing[next];
  // Taken bytes leave nothing behind, a typed password least of all. The writer stores into this
  // slot only once the release below has given it back.
  session.aucInRing[next] = 0;
  session.ulInRead.store(next, std::memory_order_release);
  return true;
}

uint32_t EXEC_PutInput(uint32_t line, const uint8_t* data, uint32_t length) {
  const Line* record = LINE_GetLine(line);
  if (length == 0 || data == nullptr || record == nullptr ||
      line_setting(*record, &Line::ulPresent) == 0) {
    return 1;
  }
  const std::shared_ptr<ExecSession> session = line_session(line);
  if (!session) return 1;
  const uint32_t read = session->ulInRead.load(std::memory_order_acquire);
  uint32_t write = session->ulInWrite.load(std::memory_order_relaxed);
  const uint32_t waiting = write >= read ? write - read : write + kExecRingSize - read;
  const uint32_t room = kExecRingSize - 1 - waiting;
  if (room == 0) return 2;
  const uint32_t stored = std::min(length, room);
  for (uint32_t i = 0; i < stored; ++i) {
    write = (write + 1) % kExecRingSize;
    session->aucInRing[write] = data[i];
    if (data[i] == 3 && session->ulNoBreak.load() != 1) session->ulCtrlC.store(1);
  }
  session->ulInWrite.store(write, std::memory_order_release);
  return 0;
}

uint32_t EXEC_ReadInputRing(uint32_t line, uint8_t* buffer, uint32_t capacity, uint32_t& count) {
  const std::shared_ptr<ExecSession> session = line_session(line);
  count = 0;
  if (!session || exec_ring_waiting(*session) == 0) return 1;
  uint8_t byte = 0;
  while (count < capacity && exec_ring_take(*session, byte)) buffer[count++] = byte;
  return 0;
}

uint32_t EXEC_WaitCmdInput(ExecSession& session) {
  if (stop_requested()) {
    if (LINE_GetLine(session.ulLineIndex) == nullptr) {
      session.ulStopped = 1;
      return 1;
    }
    end_session(session);
  }
  return wait_for_input(session);
}

uint32_t EXEC_WaitInput(ExecSession& session) { return prompt_wait(session); }

uint32_t EXEC_WaitInputYN(ExecSession& session) { return prompt_wait(session); }

uint32_t EXEC_IdleCheck(ExecSession& session, uint32_t prompt_limit_seconds, uint32_t elapsed_ms) {
  const std::optional<uint64_t> limit = idle_limit_ms(session, prompt_limit_seconds);
  if (!limit) return 1;
  if (*limit == 0) return 0;
  if (session.ulIdleMs >= *limit) return 1;
  session.ulIdleMs = static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{session.ulIdleMs.load()} + elapsed_ms, UINT32_MAX));
  return 0;
}

uint32_t EXEC_PromptIdleCheck(ExecSession& session, uint32_t limit_seconds) {
  return EXEC_IdleCheck(session, limit_seconds, kWaitStepMs);
}

uint64_t EXEC_MsecDiff(uint64_t old_reading, uint64_t new_reading) {
  return new_reading >= old_reading ? new_reading - old_reading : 0;
}

void EXEC_IcTerminal(uint32_t line, uint32_t operation, uint32_t argument) {
  IcTermInfoReq request;
  request.terminal = line;
  const std::shared_ptr<ExecSession> session = line_session(line);
  switch (operation) {
    case kExecIcAdd: {
      if (!session) return;
      static constexpr std::array<uint8_t, 5> kKinds = {1, 2, 4, 3, 5};
      request.operation = static_cast<uint8_t>(IcTermOperation::kAdd);
      request.kind = kKinds[std::min<uint32_t>(session->ulTermKind, kTermModem)];
      request.output_on = 1;
      request.language = kIcEnglish;
      break;
    }
    case kExecIcDelete:
      request.operation = static_cast<uint8_t>(IcTermOperation::kDelete);
      break;
    case kExecIcSwitch:
      request.operation = static_cast<uint8_t>(IcTermOperation::kModify);
      request.changes = kIcTermOutput;
      request.output_on = argument == 0 ? 1 : 0;
      break;
    case kExecIcLanguage:
      if (!session) return;
      request.operation = static_cast<uint8_t>(IcTermOperation::kModify);
      request.changes = kIcTermLanguage;
      request.language = session->ulLanguage == kExecChinese ? kIcChinese : kIcEnglish;
      break;
    default:
      return;
  }
  VOS_Assert_X(IC_SetTerminalInfo(request) == 0);
}

void exec_open_sessions() {
  SessionGate& gate = session_gate();
  const std::lock_guard lock(gate.mutex);
  gate.closed = false;
}

void exec_stop_all_sessions() {
  uint32_t unattached = 0;
  {
    SessionGate& gate = session_gate();
    std::unique_lock lock(gate.mutex);
    gate.closed = true;
    wait_until(lock, gate.settled, MonotonicClock::now() + kStartPatience,
               [&gate] { return gate.starting == 0; });
    unattached = gate.starting;
  }
  if (unattached != 0) {
    ZANTO_WARN(
        "The console's stop found %u session start(s) not attached after %u s; each ends "
        "as it attaches.",
        unattached, static_cast<uint32_t>(kStartPatience.count()));
  }
  std::vector<std::pair<uint32_t, uintptr_t>> threads;
  for (uint32_t line = 0; line < kLineCount; ++line) {
    const std::shared_ptr<ExecSession> session = line_session(line);
    if (!session) continue;
    threads.emplace_back(line, session->thread);
    EXEC_Control(line, kExecStopCode);
  }
  const Deadline joined_by = MonotonicClock::now() + kJoinPatience;
  std::string running;
  for (const auto& [line, thread] : threads) {
    while (task_thread_is_alive(thread) && MonotonicClock::now() < joined_by) {
      sleep_for(std::chrono::milliseconds(1));
    }
    if (task_thread_is_alive(thread)) running.append(" ").append(std::to_string(line));
  }
  if (!running.empty()) {
    ZANTO_WARN(
        "The console's stop found the sessions of lines%s still running %u s after it "
        "stopped them.",
        running.c_str(), static_cast<uint32_t>(kJoinPatience.count()));
  }
}

}  // namespace yrn
