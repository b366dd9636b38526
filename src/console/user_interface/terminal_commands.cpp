// lock, send and free user-interface. Each runs in the typing terminal's executive task; other
// lines' sessions are copied under the console mutex and reached through their output and events,
// and their names under g_ulLineCfgSem.

#include "console/user_interface/terminal_commands.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/cli/command_handler.h"
#include "console/cli/prompt.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "console/terminal/prompts.h"
#include "console/terminal/session.h"
#include "console/terminal/session_access.h"
#include "console/user_interface/displays.h"
#include "console/user_interface/ranges.h"
#include "os/kernel/assert.h"
#include "os/kernel/events.h"

namespace yrn {
namespace {

constexpr uint32_t kOidSendAll = 0x1402001;
constexpr uint32_t kOidSendType = 0x1402002;
constexpr uint32_t kOidSendNumber = 0x1402003;
constexpr uint32_t kOidFreeType = 0x1401901;
constexpr uint32_t kOidFreeNumber = 0x1401902;

constexpr uint32_t kPasswordMax = 16;
constexpr uint32_t kPromptSeconds = 30;
constexpr uint32_t kMessageMax = 256;
constexpr size_t kFromLineMax = 60;
constexpr uint32_t kUnlockAttempts = 3;
constexpr uint32_t kLockPollMs = 100;
// Prompt flags: the secret prompts show nothing typed; the wake key ends at its one character.
constexpr uint32_t kSecretFlags = kExecPromptNoEcho | 8;
constexpr uint32_t kWakeKeyFlags = kExecPromptNoEcho | kExecPromptFixedLength;
constexpr uint32_t kMessageFlags = 8;

struct Text {
  std::string_view english;
  std::string_view chinese;
};

constexpr Text kLockRefused{" \n\r% The 'lock' command is not permitted from this terminal",
                            " \n\r% 此终端不允许使用'lock'命令"};
constexpr Text kPasswordPrompt{"\n\rPassword:", "\n\r密码:"};
constexpr Text kPasswordTimeout{"\n\r% Password:  timeout expired!", "\n\r% 密码:  超时!"};
constexpr Text kAgainPrompt{"\n\rAgain:", "\n\r再次输入:"};
constexpr Text kAgainTimeout{"\n\r% Again:  timeout expired!", "\n\r% 再次输入:  超时!"};
constexpr Text kNoMatch{"\r\nPasswords do not match.", "\r\n两次输入的密码不一致。"};
constexpr Text kLockedMark{"\t\t   locked !", "\t\t   已锁定 !"};
constexpr Text kBadPasswords{"\n\r% Bad passwords", "\n\r% 密码错误"};
constexpr Text kSendPrompt{"Enter message, end with CTRL+Z or Enter; abort with CTRL+C:",
                           "请输入消息，以CTRL+Z或回车结束，以CTRL+C放弃:"};
constexpr Text kSendTimeout{"\n\r% Message:  timeout expired!", "\n\r% 消息:  超时!"};
constexpr Text kSendQuestion{"\r\nSend message? [Y/N]", "\r\n发送消息吗? [Y/N]"};
constexpr Text kFreeOwn{"\n\r% Not allowed to clear current UI!", "\n\r% 不允许释放当前用户界面!"};
constexpr Text kFreeDone{"\r\n [OK]", "\r\n [完成]"};

void write(uint32_t terminal, const Text& text) {
  EXEC_OutString(terminal, CLI_InLanguage(terminal, text.english, text.chinese));
}

// A secret answer that lives only as long as the command and is wiped after it.
struct Secret {
  std::array<char, kPasswordMax + 1> text{};
  ~Secret() { std::memset(text.data(), 0, text.size()); }
  bool operator==(const Secret& other) const {
    return std::strncmp(text.data(), other.text.data(), text.size()) == 0;
  }
};

uint32_t ask_secret(uint32_t terminal, const Text& prompt, Secret& answer) {
  write(terminal, prompt);
  return EXEC_GetInput(terminal, answer.text, kPasswordMax, kSecretFlags, kPromptSeconds);
}

bool stopping(uint32_t terminal) { return EXEC_IsNotStopping(terminal) == 0; }

// The locked terminal: the answer of each key, until the lock password comes after Enter or the
// session is told to stop. Ctrl-C and time-outs count as wrong answers.
void hold_locked(uint32_t terminal, const Secret& password) {
  std::string screen;
  for (int i = 0; i < 10; ++i) screen += "\n\r";
  screen += CLI_InLanguage(terminal, kLockedMark.english, kLockedMark.chinese);
  for (int i = 0; i < 10; ++i) screen += "\n\r";
  for (;;) {
    if ((wait_for_any_event(kExecEvLockStop, kLockPollMs) & kExecEvLockStop) != 0) return;
    if (stopping(terminal)) return;
    EXEC_OutString(terminal, screen);
    std::array<char, 2> key{};
    const uint32_t woken = EXEC_GetInput(terminal, key, 1, kWakeKeyFlags, 0);
    if (woken == kExecPromptBroken && stopping(terminal)) return;
    if (woken != kExecAnswered || (key[0] != '\r' && key[0] != '\n')) continue;
    for (uint32_t attempt = 0; attempt < kUnlockAttempts; ++attempt) {
      Secret typed;
      const uint32_t answered = ask_secret(terminal, kPasswordPrompt, typed);
      if (answered == kExecPromptTimedOut) write(terminal, kPasswordTimeout);
      if (answered == kExecPromptBroken && stopping(terminal)) return;
      if (answered == kExecAnswered && typed == password) return;
    }
    write(terminal, kBadPasswords);
  }
}

// The line that a command's type name and number name, or nullopt for an unknown type name.
std::optional<uint32_t> named_line(const CommandRecords& records, uint32_t type_oid,
                                   uint32_t number_oid) {
  std::string type_name;
  uint32_t number = 0;
  for (uint32_t at = 0; at < records.count(); ++at) {
    if (records.oid(at) == type_oid) type_name = records.text_at(at);
    if (records.oid(at) == number_oid) number = records.value_at(at);
  }
  uint32_t index = 0;
  if (!LINE_IndexOfTypedLine(type_name, number, index)) return std::nullopt;
  return index;
}

// The message typed after the prompt, or nullopt when the user gave it up or did not confirm.
std::optional<std::string> ask_message(uint32_t terminal) {
  std::string prompt = "\r\n";
  prompt.append(CLI_InLanguage(terminal, kSendPrompt.english, kSendPrompt.chinese)).append("\r\n");
  EXEC_OutString(terminal, prompt);
  std::array<char, kMessageMax + 1> message{};
  const uint32_t answered =
      EXEC_GetInput(terminal, message, kMessageMax, kMessageFlags, kPromptSeconds);
  if (answered == kExecPromptTimedOut) write(terminal, kSendTimeout);
  if (answered != kExecAnswered) return std::nullopt;
  EXEC_OutString(terminal, "^Z");
  write(terminal, kSendQuestion);
  if (EXEC_Confirm(terminal) != 0) return std::nullopt;
  return std::string(message.data());
}

void deliver(uint32_t receiver, uint32_t sender, const std::string& from_line,
             const std::string& message) {
  if (receiver == sender) CLI_ShowPrompt(sender);
  std::string text = "\n\r\n\r***\n\r***\n\r***";
  text.append(from_line).append("***\n\r").append(message).append("\n\r\n\r");
  EXEC_OutString(receiver, text);
}

// A line's name, read under the semaphore under which hot insertion and removal set it; nullopt
// without a record.
std::optional<std::string> name_of(uint32_t index) {
  const LineCfgLock lock;
  const Line* line = LINE_GetLine(index);
  if (line == nullptr) return std::nullopt;
  return std::string(line->szLineName, strnlen(line->szLineName, sizeof line->szLineName));
}

}  // namespace

uint32_t LINE_CfgLock(CfgMsg* request, CfgMsg*& reply) {
  const uint32_t operation = CFG_GetMsgOpType(request);
  return CLI_HandleCommand(request, reply, [operation](const CommandRecords& records, CfgMsg*) {
    const uint32_t terminal = records.terminal();
    const Line* line = LINE_GetLine(terminal);
    if (line == nullptr) return 1U;
    if (operation == kCfgOpCommand && line_setting(*line, &Line::ulLockable) != 1) {
      write(terminal, kLockRefused);
      return 0U;
    }
    Secret password;
    Secret again;
    // A Ctrl-C or a stop at either question gives up the lock.
    uint32_t answered = ask_secret(terminal, kPasswordPrompt, password);
    if (answered == kExecPromptTimedOut) write(terminal, kPasswordTimeout);
    if (answered != kExecAnswered) return 0U;
    answered = ask_secret(terminal, kAgainPrompt, again);
    if (answered == kExecPromptTimedOut) write(terminal, kAgainTimeout);
    if (answered != kExecAnswered) return 0U;
    if (!(password == again)) {
      write(terminal, kNoMatch);
      return 0U;
    }
    hold_locked(terminal, password);
    return 0U;
  });
}

uint32_t LINE_CfgSend(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    const uint32_t terminal = records.terminal();
    if (records.count() == 1 && records.oid(0) == kOidSendAll) {
      LINE_SendToAll(terminal);
      return 0U;
    }
    const std::optional<uint32_t> index = named_line(records, kOidSendType, kOidSendNumber);
    if (!index) return 1U;
    if (LINE_ReportAbsentLines(terminal, *index, kLineOneLine) == 0) {
      LINE_SendToLine(*index, terminal);
    }
    return 0U;
  });
}

void LINE_SendToAll(uint32_t terminal) {
  const std::optional<std::string> message = ask_message(terminal);
  const std::optional<std::string> sender = name_of(terminal);
  if (!message || !sender) return;
  std::string from = "Message from ";
  from.append(*sender).append(" to all terminals:\n\r");
  VOS_Assert_X(from.size() <= kFromLineMax);
  for (uint32_t index = 0; LINE_GetLine(index) != nullptr; ++index) {
    if (line_session(index) != nullptr) deliver(index, terminal, from, *message);
  }
}

void LINE_SendToLine(uint32_t index, uint32_t terminal) {
  const std::optional<std::string> message = ask_message(terminal);
  const std::optional<std::string> receiver = name_of(index);
  const std::optional<std::string> sender = name_of(terminal);
  if (!message || !receiver || !sender) return;
  if (line_session(index) == nullptr) return;
  std::string from = "Message from ";
  from.append(*sender).append(" to ").append(*receiver).append("\n\r");
  VOS_Assert_X(from.size() <= kFromLineMax);
  deliver(index, terminal, from, *message);
}

uint32_t LINE_CfgFreeUserInterface(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    const uint32_t terminal = records.terminal();
    const std::optional<uint32_t> index = named_line(records, kOidFreeType, kOidFreeNumber);
    if (!index) return 1U;
    if (LINE_ReportAbsentLines(terminal, *index, kLineOneLine) == 0) {
      LINE_FreeLine(*index, terminal);
    }
    return 0U;
  });
}

void LINE_FreeLine(uint32_t index, uint32_t terminal) {
  if (index == terminal) {
    write(terminal, kFreeOwn);
    return;
  }
  const std::optional<std::string> name = name_of(index);
  if (!name) return;
  std::string question = CLI_InLanguage(terminal, "\r\nAre you sure to free user-interface ",
                                        "\r\n确定要释放用户界面 ");
  question.append(*name).append(" \r\n[Y/N] ");
  EXEC_OutString(terminal, question);
  if (EXEC_Confirm(terminal) != 0) return;
  const std::shared_ptr<ExecSession> session = line_session(index);
  if (session == nullptr) return;
  session->ulStopped = 1;
  VOS_Assert_X(VOS_Ev_Write(session->ulTaskId, kExecEvSessionEnd) == 0);
  EXEC_Control(index, kExecStopCode);
  write(terminal, kFreeDone);
}

}  // namespace yrn
