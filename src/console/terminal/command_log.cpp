#include "console/terminal/command_log.h"

#include <initializer_list>

#include "base/format.h"
#include "console/terminal/session.h"
#include "console/terminal/session_access.h"
#include "host/immortal.h"
#include "log/info_center.h"
#include "os/error.h"
#include "os/kernel/assert.h"
#include "os/kernel/tasks.h"
#include "os/memory/allocate.h"
#include "os/mutex.h"
#include "os/system_time.h"

namespace yrn {
namespace {

constexpr const char* kEntryFormat =
    "%02d/%02d/%04d %02d:%02d:%02d %4s   %-16s%-32s\r\n  Cmd:%.*s\r\n";
constexpr const char* kUnknownTask = "***";
constexpr const char* kUnknown = "**";  // a peer or user

struct CommandLog {
  OsalMutex mutex;
  CmdLogNode* pstCmdLog = nullptr;  // where a search starts: the oldest entry once all are used
};

Immortal<CommandLog> g_log;

// Who ran a command, as the log and its item name it.
struct Origin {
  ObjectName task;
  std::string_view peer;
  std::string_view user;
};

// A terminal without session has neither peer nor user.
Origin origin_of(const ExecSession* session) {
  Origin origin{ObjectName(kUnknownTask), kUnknown, kUnknown};
  if (session != nullptr && session->szPeerAddr[0] != '\0') origin.peer = session->szPeerAddr;
  if (session != nullptr && session->szUserName[0] != '\0') origin.user = session->szUserName;
  TaskId self = kNoTask;
  ObjectName name;
  if (VOS_T_GetSelfID(self) == VOS_OK && VOS_T_GetName(self, name) == VOS_OK) origin.task = name;
  return origin;
}

// Also a chain that is not yet closed into a ring.
void free_nodes(CmdLogNode* first) {
  for (CmdLogNode* node = first; node != nullptr;) {
    CmdLogNode* next = node->pstNext == first ? nullptr : node->pstNext;
    if (node->pszText != nullptr) VOS_Free_X(node->pszText);
    VOS_Free_X(node);
    node = next;
  }
}

CmdLogNode* make_ring() {
  CmdLogNode* first = nullptr;
  CmdLogNode* last = nullptr;
  for (uint32_t made = 0; made < kCmdLogSize; ++made) {
    auto* node = static_cast<CmdLogNode*>(VOS_Malloc_X(kMemCmdLog, sizeof(CmdLogNode)));
    if (!VOS_Assert_X(node != nullptr)) {
      free_nodes(first);
      return nullptr;
    }
    *node = {last, nullptr, nullptr};
    (last ? last->pstNext : first) = node;
    last = node;
  }
  first->pstPrev = last;
  last->pstNext = first;
  return first;
}

// The first unused node from the search start, or else the oldest, whose text is written over.
// Null when memory ran out.
CmdLogNode* take_node(CommandLog& log) {
  CmdLogNode* node = log.pstCmdLog;
  for (uint32_t looked = 0; looked < kCmdLogSize; ++looked, node = node->pstNext) {
    if (node->pszText != nullptr) continue;
    node->pszText = static_cast<char*>(VOS_Malloc_X(kMemCmdLog, kCmdLogTextSize));
    return node->pszText ? node : nullptr;
  }
  node = log.pstCmdLog;
  log.pstCmdLog = node->pstNext;
  return node;
}

void write_entry(char* text, const Origin& origin, std::string_view command) {
  VOS_DATE_S date;
  VOS_TIME_S time;
  uint32_t milliseconds = 0;
  if (!VOS_Assert_X(VOS_GetLocalTime(date, time, milliseconds) == VOS_OK)) {
    date = {};
    time = {};
  }
  VOS_nsprintf(text, kCmdLogTextSize, kEntryFormat, date.month, date.day, date.year, time.hour,
               time.minute, time.second, origin.task.c_str(), std::string(origin.peer).c_str(),
               std::string(origin.user).c_str(), static_cast<int>(command.size()), command.data());
}

}  // namespace

uint32_t EXEC_LogCommand(uint32_t line, std::string_view command) {
  const std::shared_ptr<ExecSession> held = line_session(line);
  const ExecSession* session = held.get();
  if (session != nullptr && session->ulNoLog == 1) return VOS_ERR;
  const Origin origin = origin_of(session);
  {
    const MutexLock lock(g_log->mutex);
    if (g_log->pstCmdLog == nullptr) g_log->pstCmdLog = make_ring();
    if (g_log->pstCmdLog == nullptr) return VOS_ERR;
    CmdLogNode* node = take_node(*g_log);
    if (node == nullptr) return VOS_ERR;
    write_entry(node->pszText, origin, command);
  }
  EXEC_LogCommandToIc(session, command);
  return VOS_OK;
}

void EXEC_LogCommandToIc(const ExecSession* session, std::string_view command) {
  const Origin origin = origin_of(session);
  InfoItem item = IC_CreateInfo();
  for (const std::string_view parameter : {origin.task.text(), origin.peer, origin.user, command}) {
    if (!VOS_Assert_X(add_info_text(item, parameter) == VOS_OK)) return;
  }
  IC_SendInfo(kInfoShellCmd, std::move(item));
}

std::vector<std::string> exec_command_log_texts() {
  const MutexLock lock(g_log->mutex);
  std::vector<std::string> texts;
  CmdLogNode* node = g_log->pstCmdLog;
  for (uint32_t looked = 0; node != nullptr && looked < kCmdLogSize; ++looked) {
    if (node->pszText != nullptr) texts.emplace_back(node->pszText);
    node = node->pstNext;
  }
  return texts;
}

void exec_free_command_log() {
  const MutexLock lock(g_log->mutex);
  free_nodes(g_log->pstCmdLog);
  g_log->pstCmdLog = nullptr;
}

}  // namespace yrn
