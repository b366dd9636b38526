// The access settings of the user-interface view. Runs in the typing terminal's task; every
// handler holds g_ulLineCfgSem while it builds the pending text and changes its lines.

#include "console/user_interface/access_settings.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "base/password_cipher.h"
#include "base/scope_exit.h"
#include "console/cli/command_handler.h"
#include "console/cli/term_state.h"
#include "console/cli/views.h"
#include "console/terminal/cli_states.h"
#include "console/terminal/line_texts.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "console/terminal/prompts.h"
#include "console/terminal/text_tables.h"
#include "console/user_interface/config_text.h"
#include "console/user_interface/ranges.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

constexpr uint32_t kRangeNameByte = 0x01;
// The limit is inclusive: 255 characters pass and 256 are refused.
constexpr size_t kTextParameterMax = 255;
constexpr size_t kProtocolRangeNameMax = 39;
// Returned when an overlong record or a lock that was not obtained stops the command. A refusal
// explained to the user by a message returns 0 instead.
constexpr uint32_t kRefused = 1;

// Rows of the line text table.
constexpr size_t kRowPasswordLength = 5;
// These numbers are positions in kLineEnglish and kLineChinese, so a text inserted there before
// them shifts them all.
constexpr size_t kRowWrongCipher = 7;
constexpr size_t kRowOnlyVty = 15;
constexpr size_t kRowProtocolFailed = 16;
constexpr size_t kRowAuthModeFailed = 17;

// OIDs by command.
constexpr uint32_t kOidAuthNone = 0x1400202;
// None of these may end in byte 01, since the handlers test for the range name first and would
// take such a record for one.
constexpr uint32_t kOidAuthPassword = 0x1400204;
constexpr uint32_t kOidAuthUndo = 0x1400205;
constexpr uint32_t kOidPasswordForm = 0x1400302;
constexpr uint32_t kOidPasswordText = 0x1400303;
constexpr uint32_t kOidPasswordUndo = 0x1400304;
constexpr uint32_t kOidShellUndo = 0x1400402;
constexpr uint32_t kOidPrivilegeLevel = 0x1400702;
constexpr uint32_t kOidPrivilegeUndo = 0x1400703;
constexpr uint32_t kOidAutoText = 0x1401402;
constexpr uint32_t kOidAutoUndo = 0x1401403;
constexpr uint32_t kOidLockableUndo = 0x1401502;
constexpr uint32_t kOidProtocolAll = 0x1402802;
constexpr uint32_t kOidProtocolTelnet = 0x1402803;
constexpr uint32_t kOidProtocolSsh = 0x1402804;

// Only the low byte counts: 0x1400201 and 0x1402801 would both be range names, whatever the
// command.
bool is_range_name(uint32_t oid) { return (oid & 0xFF) == kRangeNameByte; }

void write_row(uint32_t terminal, size_t row) {
  // The set follows the language of the terminal that typed the command, not of the lines being
  // configured. The span does not check the row, which must be below 19.
  EXEC_OutString(terminal, EXEC_GetTextTables(terminal)[kExecLineTexts][row]);
}

// A string record, or nullopt (refused at its index) when it is longer than the command takes.
std::optional<std::string> text_record(const CommandRecords& records, uint32_t at, CfgMsg* reply,
                                       size_t limit = kTextParameterMax) {
  std::string text = records.text_at(at);
  // The assertion hands back its condition, so an overlong text is both reported and refused in
  // the reply; the caller then has only to return.
  if (!VOS_Assert_X(text.size() <= limit)) {
    CLI_RefuseRecord(reply, at);
    return std::nullopt;
  }
  return text;
}

void read_range(const CommandRecords& records, uint32_t at, LineRange& range) {
  VOS_Assert_X(LINE_ParseRangeName(records.text_at(at), range) == 0);
}

// The value is untyped, so it must point to what the setter reads: a uint32_t for numbers, an
// int32_t for the password form, a terminated string for texts. It must stay valid until the walk
// ends.
void walk(const LineRange& range, uint32_t terminal, LineSetter setter, const void* value) {
  LINE_ForEachInRange(range.ulLineTypeIndex, range.ulFirstNumber, range.ulLastNumber, terminal,
                      setter, value);
}

// The lines of the range by absolute index; false ends the visit. The indices rise with the
// numbers, so a visit that meets a missing line may stop there.
template <typename Visit>
void each_line(uint32_t type, uint32_t first, uint32_t last, Visit&& visit) {
  // The counter has 64 bits so that the loop ends even when last is 0xFFFFFFFF; a 32-bit one would
  // wrap to 0 and never pass it.
  for (uint64_t n = first; n <= last; ++n) {
    const auto number = static_cast<uint32_t>(n);
    // An absolute number already is the line index; a number within a type has to be translated
    // first.
    const uint32_t index = type == kLineAbsolute ? number : LINE_GetAbsIndex(type, number);
    if (!visit(LINE_GetLine(index))) return;
  }
}

// A range check's missing record: reported, and the range refused.
bool missing(const Line* line) {
  if (line != nullptr) return false;
  VOS_Assert_X(false);
  return true;
}

// A range check over VTY or absolute ranges: 1 when a line is missing or refused; a typed range
// of another type gives `other_type`.
template <typename Refuses>
uint32_t check_lines(uint32_t type, uint32_t first, uint32_t last, uint32_t other_type,
                     Refuses&& refuses) {
  // A typed range of another type is answered without visiting a line. This lets each check decide
  // whether such a range is harmless (0) or out of the question (1).
  if (type != kLineAbsolute && type != kLineVty) return other_type;
  uint32_t refused = 0;
  each_line(type, first, last, [&](const Line* line) {
    if (missing(line) || refuses(*line)) refused = 1;
    return refused == 0;
  });
  return refused;
}

// For the number setters only; the value of a text setter is the string itself.
uint32_t value_of(const void* value) { return *static_cast<const uint32_t*>(value); }

// A trace line: the head, the line's index, the middle and the new value.
struct TraceText {
  const char* head;
  const char* middle;
};

// With index 3, value 1 and the login mode texts this gives "User-interface index = 3  new
// loginmode is 1", between line breaks.
std::string trace(const TraceText& text, uint32_t index, uint32_t value) {
  return std::string(text.head)
      .append(std::to_string(index))
      .append(text.middle)
      .append(std::to_string(value))
      .append("\r\n");
}

constexpr const char* kIndexHead = "\r\nUser-interface index = ";
constexpr const char* kIndexHeadZh = "\r\n用户界面索引 = ";

// The setters that store one number and trace it.
template <uint32_t Line::*Field>
uint32_t set_number(uint32_t index, uint32_t terminal, uint32_t value, const TraceText& english,
                    const TraceText& chinese) {
  uint32_t answer = kLineWalkOn;
  // When no line comes back, answer tells the walk whether to go on or stop, so it must be
  // returned as it is.
  Line* line = LINE_LineToSet(index, terminal, answer);
  if (line == nullptr) return answer;
  // The line's session and the VTY task read the settings meanwhile.
  set_line_setting(*line, Field, value);
  LINE_TraceSetter(terminal, trace(english, index, value), trace(chinese, index, value));
  return kLineWalkOn;
}

// The field function yields the array inside the line, and size is that whole array's size. Unlike
// set_number this writes no trace line, so a password is not echoed.
uint32_t set_text(uint32_t index, uint32_t terminal, const void* value, char* (*field)(Line&),
                  size_t size) {
  uint32_t answer = kLineWalkOn;
  Line* line = LINE_LineToSet(index, terminal, answer);
  if (line == nullptr) return answer;
  // A login or a session's start copies the text meanwhile: it is set whole.
  set_line_text(field(*line), size, static_cast<const char*>(value));
  return kLineWalkOn;
}

// Records are applied in order and a later one overrides an earlier one. The range name has to
// come before an undo record, which looks at the range's type.
uint32_t auth_mode(const CommandRecords& records, CfgMsg* /*reply*/) {
  LineRange range;
  uint32_t mode = kLoginNone;
  for (uint32_t at = 0; at < records.count(); ++at) {
    const uint32_t oid = records.oid(at);
    if (is_range_name(oid)) {
      read_range(records, at, range);
      // A command that brings nothing but the range ends with the password mode.
      mode = kLoginPassword;
    } else if (oid == kOidAuthNone) {
      mode = kLoginNone;
    } else if (oid == kOidAuthPassword) {
      mode = kLoginPassword;
    } else if (oid == kOidAuthUndo) {
      // An undo record with another value means that the command was not undone, and leaves the
      // mode alone.
      if (records.value_at(at) != 1) continue;
      // An absolute range keeps the password mode; a typed one takes its type's default.
      const uint32_t type = range.ulLineTypeIndex;
      // Undo on a typed console or AUX range gives no authentication, on a typed VTY range the
      // password mode.
      if (type != kLineAbsolute)
        mode = type == kLineCon || type == kLineAux ? kLoginNone : kLoginPassword;
    } else {
      VOS_Assert_X(false);
    }
  }
  // Taken only after the records are read, and held until the return, so that the pending text and
  // the changed lines belong to the same command.
  const LineCfgLock lock;
  if (!lock.held()) return kRefused;
  LINE_BuildAuthModeCmd(mode);
  // The mode set here is none or password, while SSH needs the AAA mode (see LINE_CheckSshAuth).
  // One SSH line in the range therefore refuses the whole command before any line is changed.
  if (LINE_CheckSshProtocol(range.ulLineTypeIndex, range.ulFirstNumber, range.ulLastNumber) != 0) {
    write_row(records.terminal(), kRowAuthModeFailed);
    return 0U;
  }
  walk(range, records.terminal(), LINE_SetLoginMode, &mode);
  return 0U;
}

bool printable_password(std::string_view text) {
  // Codes 33 to 126 pass; the blank (32), DEL (127) and bytes of 128 and above, such as those of
  // GBK characters, do not. An empty text would pass, so the caller tests for that itself.
  return std::ranges::all_of(text, [](char c) { return c >= 33 && c <= 126; });
}

// Settles the password completely before touching a line, so a refused text leaves the whole range
// as it was. The lines receive the clear password even when a cipher text was typed.
uint32_t password(const CommandRecords& records, CfgMsg* reply) {
  LineRange range;
  int32_t form = kLinePasswordUnset;
  std::string text;
  ClearPassword clear{};
  // The typed password lives here only as long as the command.
  const ScopeExit wipe([&] {
    // Covers the capacity, not the size: an undo has cleared the text by then, which sets its size
    // to 0 but does not overwrite the characters.
    explicit_bzero(text.data(), text.capacity());
    explicit_bzero(clear.data(), clear.size());
  });
  uint32_t undo = 0;
  for (uint32_t at = 0; at < records.count(); ++at) {
    const uint32_t oid = records.oid(at);
    if (is_range_name(oid)) {
      read_range(records, at, range);
    } else if (oid == kOidPasswordForm) {
      form = static_cast<int32_t>(records.value_at(at));
    } else if (oid == kOidPasswordText) {
      std::optional<std::string> typed = text_record(records, at, reply);
      if (!typed) return kRefused;
      text = std::move(*typed);
    } else if (oid == kOidPasswordUndo) {
      undo = records.value_at(at);
    } else {
      VOS_Assert_X(false);
    }
  }
  const uint32_t terminal = records.terminal();
  const LineCfgLock lock;
  if (!lock.held()) return kRefused;
  // Comes before the undo clears the text, so the command is built from the records as typed.
  LINE_BuildPasswordCmd(undo, form, text);
  // An empty text skips both branches below, clear stays all zeros, and the walk stores an empty
  // password.
  if (undo == 1) text.clear();
  // A cipher text is 24 characters; a shorter text given as cipher is taken as the password as
  // it stands, and one that is neither does not fit the line.
  const bool whole_cipher = form == kLinePasswordCipher && text.size() == kPasswordCipherLength;
  // Both conditions are needed: 24 characters in another form are an overlong password, and 10
  // characters in cipher form are treated as a plain password.
  if (whole_cipher) {
    if (VOS_PasswordDecryptEx(text, clear) != 0) {
      write_row(terminal, kRowWrongCipher);
      return 0U;
    }
  } else if (!text.empty()) {
    // Also catches a damaged cipher text, for example one of 20 characters.
    if (text.size() > kPasswordLength) {
      write_row(terminal, kRowPasswordLength);
      return 0U;
    }
    // A blank or control character would give a cipher text that does not replay.
    if (!printable_password(text)) {
      EXEC_OutString(
          terminal,
          CLI_InLanguage(terminal,
                         "\r\n% The password must have 1 to 16 visible characters and no blank\r\n",
                         "\r\n% 密码必须由1到16个可见字符组成，且不含空格\r\n"));
      return 0U;
    }
    // For a text of exactly kPasswordLength characters strncpy adds no terminator; the end then
    // comes from the zeros that clear was created with.
    std::strncpy(clear.data(), text.c_str(), kPasswordLength);
  }
  // Form and password are two walks under the one lock, so another command cannot change the range
  // between them.
  walk(range, terminal, LINE_SetPasswordForm, &form);
  walk(range, terminal, LINE_SetPassword, clear.data());
  return 0U;
}

// Unlike the other handlers this one acts while it reads the records: the range must come before
// the undo record, and without an undo record nothing changes and the answer is 0.
uint32_t shell(const CommandRecords& records, CfgMsg* /*reply*/) {
  LineRange range;
  std::optional<LineCfgLock> lock;
  for (uint32_t at = 0; at < records.count(); ++at) {
    const uint32_t oid = records.oid(at);
    if (is_range_name(oid)) {
      read_range(records, at, range);
    } else if (oid == kOidShellUndo) {
      // The lock is taken once, however many undo records come.
      if (!lock) lock.emplace();
      if (!lock->held()) return kRefused;
      // The flag goes unchanged into ulShellDisable: 1 turns the shell off, 0 turns it on again.
      const uint32_t undo = records.value_at(at);
      LINE_BuildShellCmd(undo);
      walk(range, records.terminal(), LINE_SetShell, &undo);
    } else {
      VOS_Assert_X(false);
    }
  }
  return 0U;
}

// The commands that take one number (or its undo) and walk one setter.
struct NumberCommand {
  // Compared with each record's OID after the range test; kNoRecord for a command that carries no
  // number.
  uint32_t value_oid;
  uint32_t undo_oid;
  uint32_t plain;   // the value without its record
  uint32_t undone;  // the value of the undo form
  // Gets the undo flag and the final value, so for an undone command it sees the undone value, not
  // the typed one.
  uint32_t (*build)(uint32_t undo, uint32_t value);
  LineSetter setter;
};

// Shared by the privilege and lockable commands. Without any record but the range it stores the
// plain value.
uint32_t number_command(const CommandRecords& records, const NumberCommand& command) {
  LineRange range;
  uint32_t value = command.plain;
  uint32_t undo = 0;
  for (uint32_t at = 0; at < records.count(); ++at) {
    const uint32_t oid = records.oid(at);
    if (is_range_name(oid)) {
      read_range(records, at, range);
    } else if (oid == command.value_oid) {
      value = records.value_at(at);
    } else if (oid == command.undo_oid) {
      undo = records.value_at(at);
      // Replaces a number read before it. An undo value other than 1 leaves the number in force.
      if (undo == 1) value = command.undone;
    } else {
      VOS_Assert_X(false);
    }
  }
  const LineCfgLock lock;
  if (!lock.held()) return kRefused;
  command.build(undo, value);
  walk(range, records.terminal(), command.setter, &value);
  return 0U;
}

constexpr uint32_t kNoRecord = 0;
// The undone value is a marker, not a level: LINE_SetPrivilege turns it into the default of each
// line it visits.
constexpr NumberCommand kPrivilege{
    kOidPrivilegeLevel,    kOidPrivilegeUndo,      0,
    kLineDefaultPrivilege, LINE_BuildPrivilegeCmd, LINE_SetPrivilege};
// Has no number record, so the value is 1 for the command and 0 for its undo.
constexpr NumberCommand kLockable{
    kNoRecord,
    kOidLockableUndo,
    1,
    0,
    [](uint32_t undo, uint32_t) { return LINE_BuildLockableCmd(undo); },
    LINE_SetLockable};

uint32_t auto_execute(const CommandRecords& records, CfgMsg* reply) {
  LineRange range;
  std::string command;
  uint32_t undo = 0;
  for (uint32_t at = 0; at < records.count(); ++at) {
    const uint32_t oid = records.oid(at);
    if (is_range_name(oid)) {
      read_range(records, at, range);
    } else if (oid == kOidAutoText) {
      const std::optional<std::string> typed = text_record(records, at, reply);
      if (!typed) return kRefused;
      command = *typed;
    } else if (oid == kOidAutoUndo) {
      undo = records.value_at(at);
    } else {
      VOS_Assert_X(false);
    }
  }
  // An empty command is how a line without automatic command is stored, so undo wins over any text
  // in the same request.
  if (undo == 1) command.clear();
  const LineCfgLock lock;
  if (!lock.held()) return kRefused;
  LINE_BuildAutoExecuteCmd(undo, command);
  // The pointer stays valid because the string is not changed again before the walk ends.
  walk(range, records.terminal(), LINE_SetAutoExecute, command.c_str());
  return 0U;
}

uint32_t protocol_inbound(const CommandRecords& records, CfgMsg* reply) {
  LineRange range;
  uint32_t value = kLineProtocolAll;
  for (uint32_t at = 0; at < records.count(); ++at) {
    const uint32_t oid = records.oid(at);
    if (is_range_name(oid)) {
      // The name is measured before it is parsed; only this command sets a tighter limit, 39
      // characters, on its range name.
      if (!text_record(records, at, reply, kProtocolRangeNameMax)) return kRefused;
      read_range(records, at, range);
    } else if (oid == kOidProtocolAll) {
      value = kLineProtocolAll;
    } else if (oid == kOidProtocolTelnet) {
      value = kLineProtocolTelnet;
    } else if (oid == kOidProtocolSsh) {
      value = kLineProtocolSsh;
    } else {
      VOS_Assert_X(false);
    }
  }
  const uint32_t terminal = records.terminal();
  const LineCfgLock lock;
  if (!lock.held()) return kRefused;
  LINE_BuildProtocolCmd(value);
  // Binds by position, so it relies on LineRange declaring the type, the first number and the last
  // number in this order.
  const auto [type, first, last] = range;
  // Comes before the SSH check, which also fails for lines that are not VTY; in this order the
  // user reads the message that fits the cause.
  if (LINE_CheckVtyRange(type, first, last) != 0) {
    write_row(terminal, kRowOnlyVty);
    return 0U;
  }
  // Every line of the range must already use AAA. With the check in auth_mode, this keeps these
  // two commands from pairing SSH with the none or password mode, whichever comes first.
  if (value == kLineProtocolSsh && LINE_CheckSshAuth(type, first, last) != 0) {
    write_row(terminal, kRowProtocolFailed);
    return 0U;
  }
  walk(range, terminal, LINE_SetProtocolInbound, &value);
  return 0U;
}

// The pre-checks' shared walk: 0 when every line of the view's range may take the command and the
// user answers Y.
struct Question {
  const char* english_head;
  const char* english_tail;
  const char* chinese_head;
  const char* chinese_tail;
};

// Takes the lines from the name of the terminal's current view, so it refuses in any view but
// user-interface. It changes no setting: 0 lets the command go on, 1 stops it.
uint32_t check_range(uint32_t terminal, bool own_line_refused, const Question& question) {
  const CmdMode* view = EXEC_GetCmdMode(terminal);
  if (view == nullptr || std::string_view(view->name) != "user-interface") return 1;
  const CliTermState* state = EXEC_GetCliState(terminal);
  // Without a CLI state there is no range to check, and the command is let through without a
  // question.
  if (state == nullptr) return 0;
  const std::string name = state->view_name;
  LineRange range;
  VOS_Assert_X(LINE_ParseRangeName(name, range) == 0);
  // The console is refused in any case. AUX may take the command only where both types have lines;
  // with no console lines, for example, an AUX line is refused too.
  const bool console_and_aux =
      g_astLineType[kLineCon].count != 0 && g_astLineType[kLineAux].count != 0;
  std::optional<std::string> refusal;
  each_line(range.ulLineTypeIndex, range.ulFirstNumber, range.ulLastNumber, [&](const Line* line) {
    if (line == nullptr) {
      // An empty text still counts as a refusal, because the optional then holds a value: nothing
      // readable is printed, but the answer is 1.
      refusal = "";
      return false;
    }
    const bool refused_type =
        line->ulLineType == kLineCon || (line->ulLineType == kLineAux && !console_and_aux);
    if (refused_type) {
      std::string subject = name;
      // An absolute range can mix types, so the message names the line that failed, such as
      // "user-interface 0", and not the whole range.
      if (range.ulLineTypeIndex == kLineAbsolute) {
        subject = std::string("user-interface ").append(std::to_string(line->ulLineIndex));
      }
      std::string english = "\r\n% Not support this command on ";
      std::string chinese = "\r\n% 不支持在";
      refusal = CLI_InLanguage(terminal, english.append(subject).append(" !"),
                               chinese.append(subject).append("上使用此命令！"));
      return false;
    }
    // The terminal number is a line index, so the two compare directly. Without this test a user
    // could switch off the shell of the line being typed on.
    if (own_line_refused && line->ulLineIndex == terminal) {
      refusal = CLI_InLanguage(terminal, "\r\n % Not allowed to disable current user interface!",
                               "\r\n % 不允许禁止当前用户界面！");
      return false;
    }
    return true;
  });
  if (refusal) {
    EXEC_OutString(terminal, *refusal);
    return 1;
  }
  // A terminal without session is the configuration file's, replaying what the system saved (a
  // returning port's settings): there is nobody to ask, and a refusal would lose the setting.
  if (!line_session(terminal)) return 0;
  std::string english = question.english_head;
  std::string chinese = question.chinese_head;
  EXEC_OutString(terminal,
                 CLI_InLanguage(terminal, english.append(name).append(question.english_tail),
                                chinese.append(name).append(question.chinese_tail)));
  // Turns the answer into the check's result: only a confirmation of 0 lets the command go on.
  return EXEC_Confirm(terminal) == 0 ? 0 : 1;
}

}  // namespace

uint32_t LINE_CfgAuthMode(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, auth_mode);
}

uint32_t LINE_CfgPassword(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, password);
}

uint32_t LINE_CfgShell(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, shell);
}

// The lambda adapts number_command to the handler's form. The reply is not passed on, as these
// commands have no text record to refuse.
uint32_t LINE_CfgPrivilege(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    return number_command(records, kPrivilege);
  });
}

uint32_t LINE_CfgAutoExecute(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, auto_execute);
}

uint32_t LINE_CfgLockable(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    return number_command(records, kLockable);
  });
}

uint32_t LINE_CfgProtocolInbound(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, protocol_inbound);
}

uint32_t LINE_SetLoginMode(uint32_t index, uint32_t terminal, const void* value) {
  return set_number<&Line::ulLoginMode>(index, terminal, value_of(value),
                                        {kIndexHead, "  new loginmode is "},
                                        {kIndexHeadZh, "  新的认证方式为 "});
}

// Takes the clear password as a terminated string. The size comes from the member itself, so a
// change of the array's length in Line is followed here.
uint32_t LINE_SetPassword(uint32_t index, uint32_t terminal, const void* value) {
  return set_text(
      index, terminal, value, [](Line& line) -> char* { return line.szPassword; },
      sizeof(Line::szPassword));
}

// Stores the signed value directly and writes no trace. A missing line ends the walk, since the
// indices rise and the later ones are missing as well.
uint32_t LINE_SetPasswordForm(uint32_t index, uint32_t /*terminal*/, const void* value) {
  Line* line = LINE_GetLine(index);
  if (line == nullptr) return kLineWalkStop;
  line->ulPasswordEncrypt = *static_cast<const int32_t*>(value);
  return kLineWalkOn;
}

uint32_t LINE_SetShell(uint32_t index, uint32_t terminal, const void* value) {
  return set_number<&Line::ulShellDisable>(index, terminal, value_of(value),
                                           {kIndexHead, "  EXEC enable = "},
                                           {kIndexHeadZh, "  EXEC禁止 = "});
}

uint32_t LINE_SetPrivilege(uint32_t index, uint32_t terminal, const void* value) {
  uint32_t level = value_of(value);
  // Resolved line by line because an absolute range can cover several types: undo over the console
  // and some VTY lines gives the console 3 and the others 0. A missing line gets 0 here and is
  // then dealt with in set_number.
  if (level == kLineDefaultPrivilege) {
    const Line* line = LINE_GetLine(index);
    level = line != nullptr && line->ulLineType == kLineCon ? 3 : 0;
  }
  return set_number<&Line::ulPrivilege>(index, terminal, level,
                                        {kIndexHead, "   user interface privilege = "},
                                        {kIndexHeadZh, "   用户界面优先级 = "});
}

// An empty string removes the line's automatic command.
uint32_t LINE_SetAutoExecute(uint32_t index, uint32_t terminal, const void* value) {
  return set_text(
      index, terminal, value, [](Line& line) -> char* { return line.szAutoCommand; },
      sizeof(Line::szAutoCommand));
}

uint32_t LINE_SetLockable(uint32_t index, uint32_t terminal, const void* value) {
  return set_number<&Line::ulLockable>(index, terminal, value_of(value),
                                       {kIndexHead, "  Lock enable = "},
                                       {kIndexHeadZh, "  允许锁定 = "});
}

uint32_t LINE_SetProtocolInbound(uint32_t index, uint32_t terminal, const void* value) {
  return set_number<&Line::ulProtocolInbound>(
      index, terminal, value_of(value),
      {"\r\nUser interface index = ", "  Transport input mode = "},
      {kIndexHeadZh, "  传输输入方式 = "});
}

// Typed ranges other than VTY pass with 0, so console and AUX ranges can change their login mode
// freely. Absolute ranges are examined line by line.
uint32_t LINE_CheckSshProtocol(uint32_t type, uint32_t first, uint32_t last) {
  return check_lines(type, first, last, 0,
                     [](const Line& line) { return line.ulProtocolInbound == kLineProtocolSsh; });
}

// A typed range of another type fails at once. The test of each line matters for absolute ranges,
// where a single line of another type fails the whole range.
uint32_t LINE_CheckVtyRange(uint32_t type, uint32_t first, uint32_t last) {
  return check_lines(type, first, last, 1,
                     [](const Line& line) { return line.ulLineType != kLineVty; });
}

// A missing line, a line of another type and a VTY line without AAA all give the same 1, so the
// caller cannot tell them apart from the answer.
uint32_t LINE_CheckSshAuth(uint32_t type, uint32_t first, uint32_t last) {
  return check_lines(type, first, last, 1, [](const Line& line) {
    return line.ulLineType != kLineVty || line.ulLoginMode != kLoginAaa;
  });
}

// Refuses when the range contains the line being typed on, since that line would lose its shell.
// The words are not needed: the range comes from the view.
uint32_t LINE_CheckUndoShell(CliVector** /*words*/, uint32_t terminal) {
  return check_range(
      terminal, true,
      {"\r\n% Disable ", " , are you sure ? [Y/N] ", "\r\n% 禁止 ", " ，确定吗？[Y/N] "});
}

// Lets the user's own line through and relies on the question, which warns that the system can no
// longer be configured from these lines.
uint32_t LINE_CheckAutoExecute(CliVector** /*words*/, uint32_t terminal) {
  return check_range(terminal, false,
                     {"\r\n% You won't configure system through ", ", [Y/N] ", "\r\n% 将不能通过 ",
                      " 配置系统，[Y/N] "});
}

}  // namespace yrn
