// The user-interface section of the configuration, a line's settings as text, and the canonical
// command texts of the configuring handlers. The section runs in the task that asks for the
// configuration; the command builders under g_ulLineCfgSem.

#include "console/user_interface/config_text.h"
#include "console/terminal/batch_run.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/password_cipher.h"
#include "console/terminal/line_texts.h"
#include "console/terminal/lines.h"
#include "console/user_interface/ranges.h"
#include "console/user_interface/view_entry.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

// Turns line records into command text that can be replayed, and checked command values into the
// one pending text that the builders share. For the section, LINE_BuildRun goes through the line
// types; LINE_BuildTypeConfig gets a settings text per line from LINE_BuildLineConfig and folds
// neighbours with equal texts under one header. A map of saved texts, filled by
// line_keep_saved_text and completed by line_saved_text_replayed, lets a line give back its text
// as saved until its settings change. A builder overwrites what the one before it left, so its
// text has to be taken through LINE_PendingCmd before the next one runs.
constexpr uint32_t kDefaultHistorySize = 10;
constexpr uint32_t kDefaultIdleMinutes = 10;
constexpr uint32_t kDefaultSpeed = 9600;
constexpr uint32_t kDefaultScreenLength = 24;
constexpr uint32_t kDefaultWidth = 80;
constexpr uint32_t kProtocolTelnet = 1;
constexpr uint32_t kProtocolSsh = 2;

// The two idle limits are exclusive, unlike the maxima below: 35791 minutes and 59 seconds is the
// largest pair accepted, while a history size of exactly 256 passes.
constexpr uint32_t kIdleMinutesLimit = 35792;
constexpr uint32_t kIdleSecondsLimit = 60;
constexpr uint32_t kHistorySizeMax = 256;
constexpr uint32_t kPrivilegeMax = 15;
constexpr uint32_t kScreenLengthMax = 512;
constexpr size_t kAutoCommandMax = 256;
constexpr char kFirstPrintable = 33;
constexpr char kLastPrintable = 126;

// The setting's text where it differs from the default; the rows hold every value that is written.
struct CodeText {
  uint32_t code;
  const char* text;
};
// kLineFlowNone has no row, so text_of finds nothing and the section stays silent about the
// default. The tables below leave out 8 data bits, no parity and 1 stop bit in the same way.
constexpr CodeText kFlowTexts[] = {{kLineFlowSoftware, "\r\n flow-control software"},
                                   {kLineFlowHardware, "\r\n flow-control hardware"}};
constexpr CodeText kDataTexts[] = {{kLineDataFive, "\r\n databits 5"},
                                   {kLineDataSix, "\r\n databits 6"},
                                   {kLineDataSeven, "\r\n databits 7"}};
constexpr CodeText kParityTexts[] = {{kLineParityEven, "\r\n parity even"},
                                     {kLineParityMark, "\r\n parity mark"},
                                     {kLineParityOdd, "\r\n parity odd"},
                                     {kLineParitySpace, "\r\n parity space"}};
constexpr CodeText kStopTexts[] = {{kLineStopOneHalf, "\r\n stopbits 1.5"},
                                   {kLineStopTwo, "\r\n stopbits 2"}};

// The commands' own forms of every value they take.
constexpr CodeText kFlowCmds[] = {{kLineFlowNone, "\r\n flow-control none"},
                                  {kLineFlowSoftware, "\r\n flow-control software"},
                                  {kLineFlowHardware, "\r\n flow-control hardware"}};
constexpr CodeText kParityCmds[] = {{kLineParityEven, "\r\n parity even"},
                                    {kLineParityMark, "\r\n parity mark"},
                                    {kLineParityNone, "\r\n parity none"},
                                    {kLineParityOdd, "\r\n parity odd"},
                                    {kLineParitySpace, "\r\n parity space"}};
// "stopbit" replays as an abbreviation of "stopbits".
constexpr CodeText kStopCmds[] = {{kLineStopOne, "\r\n stopbit 1"},
                                  {kLineStopOneHalf, "\r\n stopbit 1.5"},
                                  {kLineStopTwo, "\r\n stopbit 2"}};
constexpr CodeText kDataCmds[] = {{kLineDataFive, "\r\n databits 5"},
                                  {kLineDataSix, "\r\n databits 6"},
                                  {kLineDataSeven, "\r\n databits 7"},
                                  {kLineDataEight, "\r\n databits 8"}};
constexpr CodeText kAuthCmds[] = {{kLoginNone, "\r\n authentication-mode none "},
                                  {kLoginPassword, "\r\n authentication-mode password "},
                                  {kLoginAaa, "\r\n authentication-mode aaa "}};
constexpr CodeText kProtocolCmds[] = {{0, "\r\n protocol inbound all"},
                                      {kProtocolTelnet, "\r\n protocol inbound telnet"},
                                      {kProtocolSsh, "\r\n protocol inbound ssh"}};
// Must stay in ascending order: LINE_BuildSpeedCmd takes the first and last entries as the limits
// of the range before it searches for an exact match.
constexpr uint32_t kSpeeds[] = {300, 600, 1200, 4800, 9600, 19200, 38400, 57600, 115200, 4096000};

// A missing code is not an error here. LINE_BuildLineConfig reads null as a setting with nothing
// to write, while the command builders read it as a value to refuse.
const char* text_of(std::span<const CodeText> rows, uint32_t code) {
  const auto row = std::ranges::find(rows, code, &CodeText::code);
  return row == rows.end() ? nullptr : row->text;
}

// Built at the first call, so it depends on no order of static initialisation. Nothing here locks
// it: the caller's hold of the semaphore is what keeps two builders apart.
std::string& pending() {
  static std::string text;
  return text;
}

// Clears the pending text and writes the text, or leaves it empty for a refused value.
uint32_t write_pending(const char* text) {
  pending().clear();
  if (!VOS_Assert_X(text != nullptr)) return 1;
  pending() = text;
  return 0;
}

uint32_t write_pending(std::string text) {
  pending() = std::move(text);
  return 0;
}

// Empties the text before it reports, so that nothing of the previous command can be taken for the
// refused one.
uint32_t refuse_pending() {
  pending().clear();
  VOS_Assert_X(false);
  return 1;
}

std::string number(uint32_t value) { return std::to_string(value); }

// Indexed by line type without a check in header(); LINE_BuildTypeConfig turns away types from
// kLineTypes up before it gets there.
constexpr const char* kHeaderNames[kLineTypes] = {"con", "tty", "aux", "vty"};

// Ends right after the first number, with no line break, so that the caller can add a last number:
// "user-interface vty 0" becomes "user-interface vty 0 4" for a run.
std::string header(uint32_t type, uint32_t first) {
  return std::string("\r\nuser-interface ")
      .append(kHeaderNames[type])
      .append(" ")
      .append(number(first));
}

// The first lines of the type's list that the section covers: every one, but the VTY lines up to
// the maximum of users.
std::vector<const Line*> covered_lines(uint32_t type) {
  uint32_t count = g_astLineType[type].count;
  if (type == kLineVty) count = std::min(count, g_ulMaxVtyUser.load());
  std::vector<const Line*> lines;
  for (const Line* line = g_astLineType[type].first; line != nullptr && lines.size() < count;
       line = line->pstNext) {
    lines.push_back(line);
  }
  return lines;
}

// The saved text of a line whose port arrived after the replay, and the line's settings text once
// the text has been replayed; none until then. Under g_ulLineCfgSem.
struct KeptText {
  std::string saved;
  std::optional<std::string> replayed;
};
std::map<uint32_t, KeptText>& kept_texts() {
  static std::map<uint32_t, KeptText> texts;
  return texts;
}

// The line's saved text while its settings are still those that the text gave, or are about to;
// null once the line holds others, and the text is forgotten.
const std::string* kept_text_of(const Line& line, const std::string& settings) {
  const auto kept = kept_texts().find(line.ulLineIndex);
  if (kept == kept_texts().end()) return nullptr;
  // Without a replayed text the replay is still to finish, and the saved text stands whatever the
  // line holds. Afterwards the two settings texts must match exactly; both come from
  // LINE_BuildLineConfig, so they are worded alike.
  if (!kept->second.replayed || *kept->second.replayed == settings) return &kept->second.saved;
  // Forgetting is final: if the old settings are set again later, the line is still written from
  // its record. Building the section can therefore change this map.
  kept_texts().erase(kept);
  return nullptr;
}

}  // namespace

// Replaces an earlier entry for the same line, its record of a finished replay included, so a port
// that arrives again starts from the unreplayed state.
void line_keep_saved_text(const Line& line, std::string_view text) {
  kept_texts()[line.ulLineIndex] = KeptText{std::string(text), std::nullopt};
}

void line_saved_text_replayed(const Line& line) {
  const auto kept = kept_texts().find(line.ulLineIndex);
  // The first call after a replay counts. A later one is ignored, since it would take settings
  // changed in the meantime for those of the saved text.
  if (kept == kept_texts().end() || kept->second.replayed) return;
  std::string settings;
  LINE_BuildLineConfig(&line, settings);
  kept->second.replayed = std::move(settings);
}

std::string& LINE_PendingCmd() { return pending(); }

// An empty result stands for each kind of failure: an empty or overlong password, a character out
// of range, or a failed encryption. Callers test for empty and don't learn which.
std::string LINE_CipherOf(std::string_view password) {
  if (password.empty() || password.size() > kPasswordLength) return {};
  // Bytes above 127 fail too: they are negative where char is signed and above 126 where it isn't.
  const bool printable = std::ranges::all_of(
      password, [](char c) { return c >= kFirstPrintable && c <= kLastPrintable; });
  if (!printable) return {};
  PasswordCipherText cipher{};
  if (!VOS_PasswordEncrypt(std::string(password).c_str(), cipher)) return {};
  return cipher.data();
}

// Clears the text first, so an absent line gives 0 with an empty text. LINE_BuildTypeConfig
// compares these texts to find lines with equal settings, and kept_text_of to find changes, so a
// new setting added here takes part in both comparisons.
uint32_t LINE_BuildLineConfig(const Line* line, std::string& text) {
  text.clear();
  if (line == nullptr) return 1;
  if (line->ulPresent == 0) return 0;
  const bool vty = line->ulLineType == kLineVty;
  if (!vty && line->ulLoginMode == kLoginPassword) text += "\r\n authentication-mode password";
  if (vty && line->ulLoginMode == kLoginNone) text += "\r\n authentication-mode none";
  // Written whatever its value, so the text of a present line is never empty. LINE_BuildTypeConfig
  // relies on this to tell a run of present lines from a run of absent ones.
  text.append("\r\n user privilege level ").append(number(line->ulPrivilege));
  if (line->ulShellDisable == 1) text += "\r\n undo shell";
  if (const LineTextCopy password(line->szPassword); !password.empty()) {
    const std::string cipher = LINE_CipherOf(password.c_str());
    if (VOS_Assert_X(!cipher.empty()))
      text.append("\r\n set authentication password cipher ").append(cipher);
  }
  if (const LineTextCopy command(line->szAutoCommand); !command.empty()) {
    text.append("\r\n auto-execute command ").append(command.c_str());
  }
  if (line->ulHistorySize != kDefaultHistorySize) {
    text.append("\r\n history-command max-size ").append(number(line->ulHistorySize));
  }
  // The two numbers form one command, so a difference in either writes both: 10 minutes and 30
  // seconds gives "idle-timeout 10 30", and 10 minutes and 0 seconds gives nothing.
  if (line->ulIdleMinutes != kDefaultIdleMinutes || line->ulIdleSeconds != 0) {
    text.append("\r\n idle-timeout ")
        .append(number(line->ulIdleMinutes))
        .append(" ")
        .append(number(line->ulIdleSeconds));
  }
  // The element type of the list is deduced from the first pair, which is why it is spelled out
  // and the others are plain braces.
  for (const auto& [rows, code] :
       {std::pair{std::span<const CodeText>(kFlowTexts), line->ulFlowControl},
        {kDataTexts, line->ulDatabits},
        {kParityTexts, line->ulParity},
        {kStopTexts, line->ulStopbits}}) {
    if (const char* setting = text_of(rows, code)) text += setting;
  }
  if (line->ulSpeed != kDefaultSpeed) text.append("\r\n speed ").append(number(line->ulSpeed));
  // During a batch run on the line, the length it runs with is not the configured one.
  const uint32_t screen = configured_screen_length(*line);
  if (screen != kDefaultScreenLength) text.append("\r\n screen-length ").append(number(screen));
  if (line->ulWidth != kDefaultWidth) text.append("\r\n width ").append(number(line->ulWidth));
  if (line->ulProtocolInbound == kProtocolTelnet) text += "\r\n protocol inbound telnet";
  if (line->ulProtocolInbound == kProtocolSsh) text += "\r\n protocol inbound ssh";
  if (line->ulRedirect == 1) text += "\r\n redirect";
  return 0;
}

uint32_t LINE_BuildTypeConfig(uint32_t type, std::string& text) {
  text.clear();
  if (type >= kLineTypes) return 1;
  const std::vector<const Line*> lines = covered_lines(type);
  if (lines.empty()) return 1;
  std::vector<std::string> texts(lines.size());
  // A port that arrived after the replay gives back its line's saved text, under the line's own
  // header, for as long as the line holds what that text set.
  std::vector<bool> kept(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    LINE_BuildLineConfig(lines[k], texts[k]);
    // An absent line's text is empty, which would not match the settings recorded after its
    // replay, and kept_text_of would then throw its saved text away.
    if (lines[k]->ulPresent == 0) continue;
    if (const std::string* saved = kept_text_of(*lines[k], texts[k])) {
      texts[k] = *saved;
      kept[k] = true;
    }
  }
  // A line whose port is away keeps its settings as pending text, and they stay in the
  // configuration, under the line's own header, until the port gives them back.
  const auto pending_of = [&lines](size_t k) {
    const Line& line = *lines[k];
    return line.ulPresent == 0 && line.pszPending != nullptr ? std::string_view(line.pszPending)
                                                             : std::string_view();
  };
  // Lines that must not join a run. An absent line's own text is empty, so without this a line
  // with pending text would merge with absent neighbours and its pending text would be lost.
  const auto alone = [&](size_t k) { return kept[k] || !pending_of(k).empty(); };
  const uint32_t base = type == kLineTty ? 1 : 0;  // TTY numbers start at 1
  for (size_t start = 0; start < lines.size();) {
    size_t end = start + 1;
    while (end < lines.size() && texts[end] == texts[start] && !alone(start) && !alone(end)) {
      ++end;
    }
    const auto first = static_cast<uint32_t>(start) + base;
    // The end is one past the run, hence the minus 1: positions 2 to 4 of the TTY list have start
    // 2 and end 5, and are written as 3 and 5.
    const auto last = static_cast<uint32_t>(end - 1) + base;
    if (end - start == 1) {
      const Line* line = LINE_GetLine(LINE_GetAbsIndex(type, first));
      // The 1 makes LINE_BuildRun drop this type's part altogether, with what was already added to
      // the text.
      if (!VOS_Assert_X(line != nullptr)) return 1;
      if (line->ulPresent != 0) text.append(header(type, first)).append(texts[start]);
      if (!pending_of(start).empty()) text.append(header(type, first)).append(pending_of(start));
    } else if (!texts[start].empty()) {
      text.append(header(type, first)).append(" ").append(number(last)).append(texts[start]);
    } else if (type == kLineVty) {
      text.append(header(type, first)).append(" ").append(number(last));
    }
    // A run of absent TTY lines has no present stretch to name: it adds nothing.
    start = end;
  }
  return 0;
}

uint32_t LINE_BuildRun(std::string_view section, char*& text) {
  text = nullptr;
  if (section != "user-interface") return 0;
  // The configuring handlers and hot insertion change the lines under this semaphore.
  const LineCfgLock lock;
  std::string all;
  // Goes ahead of the line headers, so that a replay in order has set the maximum before it
  // reaches VTY lines beyond the default one.
  if (g_ulMaxVtyUser.load() != kLineDefaultMaxVty) {
    all.append("\r\nuser-interface maximum-vty ").append(number(g_ulMaxVtyUser.load()));
  }
  for (uint32_t type = 0; type < kLineTypes; ++type) {
    if (g_astLineType[type].count == 0) continue;
    std::string part;
    // A type that fails is left out, and the others still go into the section.
    if (LINE_BuildTypeConfig(type, part) == 0) all += part;
  }
  if (all.empty()) return 0;
  auto* copy = static_cast<char*>(VOS_Malloc_X(kLineMemConfigText, all.size() + 1));
  if (!VOS_Assert_X(copy != nullptr)) return 1;
  std::memcpy(copy, all.c_str(), all.size() + 1);
  text = copy;
  return 0;
}

uint32_t LINE_BuildAuthModeCmd(uint32_t mode) { return write_pending(text_of(kAuthCmds, mode)); }

uint32_t LINE_BuildPasswordCmd(uint32_t undo, int32_t form, std::string_view password) {
  if (undo == 1) return write_pending("\r\n undo set authentication password");
  // Cleared here because the returns of 1 below go past write_pending and would leave the previous
  // command's text.
  pending().clear();
  if (form == kLinePasswordCipher && password.size() == kPasswordCipherLength) {
    ClearPassword clear{};
    // Decrypted just to prove that the cipher text is valid; what is written is the text as it was
    // given.
    if (VOS_PasswordDecryptEx(password, clear) != 0) return 1;
    return write_pending(std::string("\r\n set authentication password cipher ").append(password));
  }
  // A shorter text given as cipher is the password itself.
  if (form != kLinePasswordSimple && form != kLinePasswordUnset && form != kLinePasswordCipher) {
    return 1;
  }
  // A password given in clear is kept as its cipher text, so no pending text holds it.
  const std::string cipher = LINE_CipherOf(password);
  if (cipher.empty()) return 1;
  return write_pending(std::string("\r\n set authentication password cipher ").append(cipher));
}

uint32_t LINE_BuildShellCmd(uint32_t undo) {
  if (undo > 1) return refuse_pending();
  return write_pending(undo == 1 ? "\r\n undo shell " : "\r\n shell ");
}

uint32_t LINE_BuildIdleTimeoutCmd(uint32_t undo, uint32_t minutes, uint32_t seconds) {
  // Checked before the undo form, so an undo has to come with values in range too, or it is
  // refused. The history, privilege, speed and screen-length builders keep the same order.
  if (minutes >= kIdleMinutesLimit || seconds >= kIdleSecondsLimit) return refuse_pending();
  if (undo == 1) return write_pending("\r\n undo idle-timeout");
  return write_pending(std::string("\r\n idle-timeout ")
                           .append(number(minutes))
                           .append(" ")
                           .append(number(seconds)));
}

uint32_t LINE_BuildHistorySizeCmd(uint32_t undo, uint32_t size) {
  if (size > kHistorySizeMax) return refuse_pending();
  if (undo == 1) return write_pending("\r\n undo history-command max-size");
  return write_pending(std::string("\r\n history-command max-size ").append(number(size)));
}

uint32_t LINE_BuildPrivilegeCmd(uint32_t undo, uint32_t level) {
  if (level > kPrivilegeMax) return refuse_pending();
  if (undo == 1) return write_pending("\r\n undo user privilege level");
  return write_pending(std::string("\r\n user privilege level ").append(number(level)));
}

uint32_t LINE_BuildSpeedCmd(uint32_t undo, uint32_t speed) {
  // There are two ways to fail: 200 lies outside 300 to 4096000 and is reported, while 2400 lies
  // inside but is not in the list and gives 1 quietly. The undo form comes between the two checks,
  // so it passes with 2400.
  if (speed < kSpeeds[0] || speed > kSpeeds[std::size(kSpeeds) - 1]) return refuse_pending();
  if (undo == 1) return write_pending("\r\n undo speed");
  if (std::ranges::find(kSpeeds, speed) == std::end(kSpeeds)) {
    pending().clear();
    return 1;
  }
  return write_pending(std::string("\r\n speed ").append(number(speed)));
}

namespace {

uint32_t build_code_cmd(uint32_t undo, uint32_t code, std::span<const CodeText> rows,
                        const char* undo_text) {
  const char* text = text_of(rows, code);
  // The code must have a row even for an undo, though the undo text doesn't use it.
  if (text == nullptr) return refuse_pending();
  return write_pending(undo == 1 ? undo_text : text);
}

}  // namespace

uint32_t LINE_BuildFlowControlCmd(uint32_t undo, uint32_t code) {
  return build_code_cmd(undo, code, kFlowCmds, "\r\n undo flow-control");
}

uint32_t LINE_BuildParityCmd(uint32_t undo, uint32_t code) {
  return build_code_cmd(undo, code, kParityCmds, "\r\n undo parity");
}

uint32_t LINE_BuildStopbitsCmd(uint32_t undo, uint32_t code) {
  return build_code_cmd(undo, code, kStopCmds, "\r\n undo stopbit");
}

uint32_t LINE_BuildDatabitsCmd(uint32_t undo, uint32_t code) {
  return build_code_cmd(undo, code, kDataCmds, "\r\n undo databits");
}

uint32_t LINE_BuildScreenLengthCmd(uint32_t undo, uint32_t length) {
  if (length > kScreenLengthMax) return refuse_pending();
  if (undo == 1) return write_pending("\r\n undo screen-length");
  return write_pending(std::string("\r\n screen-length ").append(number(length)));
}

uint32_t LINE_BuildAutoExecuteCmd(uint32_t undo, std::string_view command) {
  if (command.size() > kAutoCommandMax) return refuse_pending();
  if (undo == 1) return write_pending("\r\n undo auto-execute command ");
  // The command itself would be run, not set, when the pending text is replayed.
  return write_pending(std::string("\r\n auto-execute command ").append(command));
}

uint32_t LINE_BuildLockableCmd(uint32_t undo) {
  if (undo > 1) return refuse_pending();
  return write_pending(undo == 1 ? "\r\n undo lockable" : "\r\n lockable");
}

uint32_t LINE_BuildProtocolCmd(uint32_t value) {
  const char* text = text_of(kProtocolCmds, value);
  return text == nullptr ? refuse_pending() : write_pending(text);
}

uint32_t LINE_BuildRedirectCmd(uint32_t on) {
  if (on > 1) return refuse_pending();
  return write_pending(on == 1 ? "\r\n redirect " : "\r\n undo redirect ");
}

uint32_t LINE_BuildModemCmd(uint32_t undo, uint32_t mode) {
  constexpr uint32_t kModemCallIn = 1;
  constexpr uint32_t kModemBoth = 3;
  if (mode > kModemBoth) return refuse_pending();
  if (mode == kModemCallIn) {
    return write_pending(undo == 1 ? "\r\n undo modem call-in" : "\r\n modem call-in");
  }
  if (mode == kModemBoth) {
    return write_pending(undo == 1 ? "\r\n undo modem both" : "\r\n modem both");
  }
  // Modes 0 and 2 get here. They have an undo form, which names no mode, and no set form.
  return undo == 1 ? write_pending("\r\n undo modem ") : refuse_pending();
}

uint32_t LINE_BuildAutoAnswerCmd(uint32_t on) {
  return write_pending(on != 0 ? "\r\n modem auto-answer" : "\r\n undo modem auto-answer");
}

uint32_t LINE_BuildModemTimerCmd(int32_t seconds) {
  if (seconds == -1) return refuse_pending();
  return write_pending(std::string("\r\n modem timer answer ").append(std::to_string(seconds)));
}

// The parameter hides the helper number(), hence std::to_string below. A direction other than 1
// counts as outbound, and the undo form names the direction without the list's number.
uint32_t LINE_BuildAclCmd(uint32_t undo, uint32_t direction, uint32_t number) {
  const char* way = direction == 1 ? " inbound" : " outbound";
  if (undo == 1) return write_pending(std::string("\r\n undo acl").append(way));
  return write_pending(std::string("\r\n acl ").append(std::to_string(number)).append(way));
}

}  // namespace yrn
