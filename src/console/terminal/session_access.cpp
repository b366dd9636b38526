// What other modules may ask of a session, by line index, and its history. Each call copies the
// line's session pointer under the console mutex and reads or writes the session outside it; a
// field that another task may read at the same time is atomic.

#include "console/terminal/session_access.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "console/cli/term_state.h"
#include "console/terminal/history.h"
#include "console/terminal/session.h"
#include "os/kernel/assert.h"
#include "os/kernel/tasks.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr uint32_t kBuildCfgBit = 0x1;

char* new_history_text() {
  auto* text = static_cast<char*>(VOS_Malloc_X(kMemHistoryText, kExecCmdBufSize));
  if (text != nullptr) text[0] = '\0';
  return text;
}

void free_history_texts(char** texts, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (texts[i] != nullptr) VOS_Free_X(texts[i]);
  }
  VOS_Free_X(texts);
}

char** new_history_array(uint32_t size) {
  auto* texts = static_cast<char**>(VOS_Malloc_X(kMemHistoryArray, sizeof(char*) * size));
  if (texts != nullptr) std::fill_n(texts, size, nullptr);
  return texts;
}

// Under the session's history lock.
uint32_t alloc_history(ExecSession& session) {
  session.ulHistoryPos = 0;
  if (session.ulHistorySize == 0) {
    session.ppszHistory = nullptr;
    return 0;
  }
  if (session.ppszHistory != nullptr) return 0;
  char** texts = new_history_array(session.ulHistorySize);
  if (texts == nullptr) return 1;
  for (uint32_t i = 0; i < session.ulHistorySize; ++i) {
    texts[i] = new_history_text();
    if (texts[i] == nullptr) {
      free_history_texts(texts, session.ulHistorySize);
      return 1;
    }
  }
  session.ppszHistory = texts;
  return 0;
}

}  // namespace

ExecSession* EXEC_GetSession(uint32_t line) { return line_session(line).get(); }

uint32_t EXEC_GetUserLevel(uint32_t line) {
  if (line == kCfgFileTerminal) return kCfgFileUserLevel;
  const auto session = line_session(line);
  return session ? session->ulUserLevel.load() : kNoSessionUserLevel;
}

uint32_t EXEC_SetUserLevel(uint32_t line, uint32_t level) {
  const auto session = line_session(line);
  if (!session || level >= kNoSessionUserLevel) return kExecNoSession;
  session->ulUserLevel = level;
  return kExecOk;
}

uint32_t EXEC_SetPromptLen(uint32_t line, uint32_t length) {
  const auto session = line_session(line);
  if (!session) return kExecNoSession;
  session->ulPromptLen = length;
  return kExecOk;
}

uint32_t EXEC_IsConsole(uint32_t line) {
  const auto session = line_session(line);
  return session && session->ulTermKind == kTermConsole ? 1 : 0;
}

uint32_t EXEC_GetLanguage(uint32_t line) {
  const uint32_t language = EXEC_GetLangId(line);
  return language <= kExecChinese ? language : kExecEnglish;
}

uint32_t EXEC_GetLangId(uint32_t line) {
  const auto session = line_session(line);
  return session ? session->ulLanguage.load() : kExecEnglish;
}

uint32_t EXEC_SetLanguage(uint32_t line, uint32_t language) {
  const auto session = line_session(line);
  if (!session) return kExecNoSession;
  session->ulLanguage = language;
  if (language > kExecThirdLanguage) return kExecNoSession;
  session->pstTexts = &EXEC_GetTextTablesByLang(language);
  EXEC_IcTerminal(line, kExecIcLanguage, 0);
  return kExecOk;
}

uint32_t EXEC_GetSelfLine() {
  TaskId self = kNoTask;
  if (VOS_T_GetSelfID(self) != 0 || self == kNoTask) return kCfgFileTerminal;
  for (const LineTypeRow& row : g_astLineType) {
    uint32_t walked = 0;
    for (const Line* line = row.first; line != nullptr && walked < row.count;
         line = line->pstNext, ++walked) {
      const auto session = line_session(line->ulLineIndex);
      if (session && session->ulTaskId == self) return line->ulLineIndex;
    }
  }
  return kCfgFileTerminal;
}

uint32_t EXEC_GetSelfLanguage() {
  const uint32_t line = EXEC_GetSelfLine();
  return line == kCfgFileTerminal ? kExecEnglish : EXEC_GetLangId(line);
}

void EXEC_StopLine(uint32_t line) { EXEC_Control(line, kExecStopCode); }

uint32_t EXEC_SetBuildCfgFlag(uint32_t line, uint32_t on) {
  const auto session = line_session(line);
  if (!session) return kExecNoSession;
  if (on != 0) {
    session->ulSessFlags |= kBuildCfgBit;
  } else {
    session->ulSessFlags &= ~kBuildCfgBit;
  }
  return kExecOk;
}

uint32_t EXEC_GetBuildCfgInfo(std::string& view_name, uint32_t& flag) {
  flag = 0;
  const auto session = line_session(EXEC_GetSelfLine());
  if (!session) return kExecOk;
  if (session->pstCliState == nullptr) return kExecNoSession;
  view_name = session->pstCliState->view_name;
  flag = session->ulSessFlags & kBuildCfgBit;
  return kExecOk;
}

uint32_t EXEC_GetTaskId(uint32_t line) {
  const auto session = line_session(line);
  return session ? session->ulTaskId.load() : 0;
}

uint32_t EXEC_IsNotStopping(uint32_t line) {
  const auto session = line_session(line);
  return session && session->ulStopped == 1 ? 0 : 1;
}

uint32_t EXEC_SetAppFlag(uint32_t line, uint32_t value) {
  const auto session = line_session(line);
  if (!session) return kExecNoSession;
  session->ulAppFlag = value;
  return kExecOk;
}

uint32_t EXEC_GetAppFlag(uint32_t line) {
  const auto session = line_session(line);
  return session ? session->ulAppFlag.load() : 0;
}

uint32_t EXEC_ClearAppFlag(uint32_t line) { return EXEC_SetAppFlag(line, 0); }

void EXEC_SetNoBreak(uint32_t line, uint32_t on) {
  const auto session = line_session(line);
  if (session) session->ulNoBreak = on;
}

uint32_t EXEC_SetNoLog(uint32_t line, uint32_t on) {
  VOS_Assert_X(on <= 1);
  const auto session = line_session(line);
  if (!session) return kExecNoSession;
  session->ulNoLog = on;
  return kExecOk;
}

uint32_t EXEC_AddHistory(uint32_t line, std::string_view command) {
  if (line == kCfgFileTerminal) return kExecNoSession;
  const auto session = line_session(line);
  if (!session || session->ulNoLog == 1) return kExecNoSession;
  const std::lock_guard lock(session->history_mutex);
  if (session->ulHistorySize == 0 || session->ppszHistory == nullptr) return kExecNoSession;
  char** texts = session->ppszHistory;
  const uint32_t size = session->ulHistorySize;
  uint32_t slot = 0;
  while (slot < size && texts[slot][0] != '\0') ++slot;
  if (slot == size) {
    char* oldest = texts[0];
    std::move(texts + 1, texts + size, texts);
    texts[size - 1] = oldest;
    slot = size - 1;
  }
  const size_t length = std::min(command.size(), size_t{kExecCmdBufSize - 1});
  std::memcpy(texts[slot], command.data(), length);
  texts[slot][length] = '\0';
  session->ulHistoryPos = slot + 1;
  return kExecOk;
}

uint32_t EXEC_AllocHistory(ExecSession& session) {
  const std::lock_guard lock(session.history_mutex);
  return alloc_history(session);
}

uint32_t EXEC_StartHistory(ExecSession& session, uint32_t size) {
  const std::lock_guard lock(session.history_mutex);
  if (session.ppszHistory != nullptr) return 0;
  session.ulHistorySize = size;
  return alloc_history(session);
}

uint32_t EXEC_FreeHistory(ExecSession& session) {
  const std::lock_guard lock(session.history_mutex);
  if (session.ppszHistory != nullptr) {
    free_history_texts(session.ppszHistory, session.ulHistorySize);
  }
  session.ppszHistory = nullptr;
  session.ulHistoryPos = 0;
  return 0;
}

uint32_t EXEC_SetHistorySize(uint32_t line, uint32_t size) {
  const auto session = line_session(line);
  if (!session) return 0;
  const std::lock_guard lock(session->history_mutex);
  if (size == session->ulHistorySize) return 0;
  size = std::min(size, kExecHistoryMax);
  const uint32_t old_size = session->ulHistorySize;
  char** old_texts = session->ppszHistory;
  const uint32_t old_position = session->ulHistoryPos;
  uint32_t used = 0;
  while (old_texts != nullptr && used < old_size && old_texts[used][0] != '\0') ++used;
  // The newest used entries move to the front of the new array, the oldest first.
  const uint32_t kept = std::min(used, size);
  session->ppszHistory = nullptr;
  session->ulHistorySize = size;
  const uint32_t made = alloc_history(*session);
  if (made == 0) {
    for (uint32_t i = 0; i < kept; ++i) {
      std::memcpy(session->ppszHistory[i], old_texts[used - kept + i], kExecCmdBufSize);
    }
    session->ulHistoryPos = size > old_size ? old_position : kept;
  } else {
    session->ulHistorySize = 0;
  }
  if (old_texts != nullptr) free_history_texts(old_texts, old_size);
  return made;
}

std::string exec_user_name(const ExecSession& session) {
  const std::lock_guard lock(session.user_name_mutex);
  return {session.szUserName, strnlen(session.szUserName, sizeof session.szUserName)};
}

void exec_set_user_name(ExecSession& session, std::string_view name) {
  const std::lock_guard lock(session.user_name_mutex);
  const size_t length = std::min(name.size(), sizeof session.szUserName - 1);
  std::memcpy(session.szUserName, name.data(), length);
  session.szUserName[length] = '\0';
}

}  // namespace yrn
