// The executive's session of an active line and the calls that start, feed and stop it. One task
// per session runs the editor and the command line; the line's driver task feeds the input ring,
// which has one writer and one reader and needs no lock. The line owns the session through a
// shared pointer set under the console mutex (console/terminal/lines.h); other tasks copy it there
// and read only the atomic fields below, or write through EXEC_OutString.

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "console/terminal/lines.h"
#include "console/terminal/text_tables.h"

namespace yrn {

struct CliTermState;

inline constexpr uint32_t kMemExecSession = 0x1410232;
inline constexpr uint32_t kExecRingSize = 2048;
inline constexpr uint32_t kExecOutBufSize = 1024;
inline constexpr uint32_t kExecCmdBufSize = 256;
inline constexpr uint32_t kExecClipUnset = 257;
inline constexpr size_t kExecUserNameSize = 33;
inline constexpr size_t kExecPasswordSize = 17;

enum ExecTermKind : uint32_t {
  kTermConsole = 0,
  kTermTty = 1,
  kTermAux = 2,
  kTermVty = 3,
  kTermModem = 4,
};

enum ExecInputState : uint32_t {
  kInputUserName = 0,
  kInputPassword = 1,
  kInputCommand = 2,
  kInputPrompt = 3,
  kInputFixedLength = 4,
};

// Events of an executive task.
inline constexpr uint32_t kExecEvSessionEnd = 1;  // Ctrl-]; nothing waits for it
inline constexpr uint32_t kExecEvStop = 2;
inline constexpr uint32_t kExecEvWritable = 16;  // the VTY server: the socket has room
inline constexpr uint32_t kExecEvIgnored = 32;
inline constexpr uint32_t kExecEvInput = 64;
inline constexpr uint32_t kExecEvLockStop = 256;

// EXEC_Control codes.
inline constexpr uint32_t kExecStart = 0;
inline constexpr uint32_t kExecStopCode = 1;

struct ExecSession : std::enable_shared_from_this<ExecSession> {
  // The clipboard may hold a password cut from a command line, and outlives every line typed.
  ~ExecSession() { explicit_bzero(szClipboard, sizeof szClipboard); }

  std::atomic<uint32_t> ulTaskId{0};
  uint32_t ulLineIndex = 0;
  uint32_t ulTermKind = kTermConsole;
  std::atomic<uint32_t> ulInputState{kInputCommand};
  char szPeerAddr[kLinePeerAddrSize] = {};
  uint8_t aucInRing[kExecRingSize] = {};
  std::atomic<uint32_t> ulInRead{0};   // the executive's
  std::atomic<uint32_t> ulInWrite{0};  // the driver's
  char szOutBuf[kExecOutBufSize] = {};
  uint32_t ulOutLen = 0;
  // Guards the history's three fields: the session's own task and a resize from a configuring
  // task both take it. Held across no output.
  std::mutex history_mutex;
  char** ppszHistory = nullptr;
  uint32_t ulHistoryPos = 0;
  uint32_t ulHistorySize = 0;
  char szCmdBuf[kExecCmdBufSize] = {};
  uint32_t ulMaxInput = kExecCmdBufSize;
  uint32_t ulEscState = 0;
  uint32_t ulQuitSeen = 0;
  uint32_t ulCursor = 0;
  uint32_t ulPromptLen = 0;
  std::atomic<uint32_t> ulIdleMs{0};  // read by the displays of other terminals
  uint32_t ulIdleCredit = 0;
  std::atomic<uint32_t> ulLanguage{kExecEnglish};
  std::atomic<const ExecLangTexts*> pstTexts{nullptr};
  // Guards szUserName, which the session's own task writes and the displays of other terminals
  // copy; the own task reads it without the lock.
  mutable std::mutex user_name_mutex;
  char szUserName[kExecUserNameSize] = {};
  char szPassword[kExecPasswordSize] = {};
  std::atomic<uint32_t> ulUserLevel{0};
  int32_t lReserved = -1;
  CliTermState* pstCliState = nullptr;
  std::atomic<uint32_t> ulAppFlag{0};
  std::atomic<uint32_t> ulCtrlC{0};
  std::atomic<uint32_t> ulNoBreak{0};
  std::atomic<uint32_t> ulBreakCheck{0};
  uint32_t ulYesNoChosen = 0;
  std::atomic<uint32_t> ulNoLog{0};
  uint32_t ulLoginReported = 0;
  std::atomic<uint32_t> ulOwnerOutputOnly{0};
  char szClipboard[kExecCmdBufSize] = {};
  uint32_t ulClipBegin = kExecClipUnset;
  uint32_t ulClipEnd = kExecClipUnset;
  std::atomic<uint32_t> ulSessFlags{0};
  std::atomic<uint32_t> ulStopped{0};
  // Set while the session waits in a prompt that shows nothing typed: the VTY task then traces no
  // data byte of the connection.
  std::atomic<bool> no_echo{false};
  // Set once the session has logged in, at once on a line without login: the VTY server counts
  // the lines of an address that have not.
  std::atomic<bool> login_done{false};
  // While not 0, the library's milliseconds at which a prompt's answer times out however the
  // typing goes: the whole login has one limit.
  uint64_t answer_deadline_ms = 0;
  // The task's thread, which the console's stop joins.
  std::atomic<uintptr_t> thread{0};
  // Each session's own count of the lines that a filtered display has shown.
  uint32_t ulMoreShown = 0;
  uint64_t ullLastIdleReading = 0;
};

// Starts (kExecStart) or stops (kExecStopCode) the line's executive: the result of EXEC_CreateTask
// or EXEC_StopTask; other codes are given back.
uint32_t EXEC_Control(uint32_t line, uint32_t code);
// 0 created, else the task service's error; 1 for a missing line.
uint32_t EXEC_CreateTask(uint32_t line);
// Writes the stop events to the session's task: 0, or 1 without session.
uint32_t EXEC_StopTask(uint32_t line);
void EXEC_TaskEntry(uintptr_t line, uintptr_t, uintptr_t, uintptr_t);

// 0 stored, 1 no data, no present line or no session, 2 the ring is full. Run by the line's
// driver only.
uint32_t EXEC_PutInput(uint32_t line, const uint8_t* data, uint32_t length);
// Takes every waiting byte that fits: 0 and the count set, or 1 with nothing waiting or no session.
uint32_t EXEC_ReadInputRing(uint32_t line, uint8_t* buffer, uint32_t capacity, uint32_t& count);
uint32_t exec_ring_waiting(const ExecSession& session);
// Takes the next waiting byte; false when the ring is empty.
bool exec_ring_take(ExecSession& session, uint8_t& byte);

// Waits inside the executive's task: 0 input is waiting, 1 none within 200 ms; on a stop the first
// ends the session and does not return, the other two answer 2 and leave the stop for it.
uint32_t EXEC_WaitCmdInput(ExecSession& session);
uint32_t EXEC_WaitInput(ExecSession& session);
uint32_t EXEC_WaitInputYN(ExecSession& session);

// The session's user name, copied under its lock; and the name stored there, cut to its size.
std::string exec_user_name(const ExecSession& session);
void exec_set_user_name(ExecSession& session, std::string_view name);

uint32_t EXEC_IdleCheck(ExecSession& session, uint32_t prompt_limit_seconds, uint32_t elapsed_ms);
uint32_t EXEC_PromptIdleCheck(ExecSession& session, uint32_t limit_seconds);
uint64_t EXEC_MsecDiff(uint64_t old_reading, uint64_t new_reading);

// Information-center operations of a terminal.
inline constexpr uint32_t kExecIcAdd = 0;
inline constexpr uint32_t kExecIcDelete = 1;
inline constexpr uint32_t kExecIcSwitch = 2;
inline constexpr uint32_t kExecIcLanguage = 3;
void EXEC_IcTerminal(uint32_t line, uint32_t operation, uint32_t argument);

// The console's stop: from then on no session starts, and every line with a session is told to
// stop and its executive is joined. Sessions start again once the lines are built anew.
void exec_stop_all_sessions();
void exec_open_sessions();

}  // namespace yrn
