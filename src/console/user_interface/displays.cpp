// The user-interface displays. Run in the executive task of the asking terminal. What a display
// shows of a line is copied in one hold of g_ulLineCfgSem, under which hot insertion and removal
// re-plug the line and the configuring commands change it, with the line's session and VTY driver
// owners (under the console mutex, inside it); it is written out after the semaphore is given back.

#include "console/user_interface/displays.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cli/command_handler.h"
#include "console/telnet/driver.h"
#include "console/terminal/command_log.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "console/terminal/session.h"
#include "console/user_interface/ranges.h"
#include "console/vty/line_types.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

// Answers the display commands for users, user interfaces and command history. The request
// handlers pick the form from the records of the message and call the LINE_Show functions with the
// asking terminal's number, which is also a line index. The line tables are made from ShownLine
// copies, taken by shown_line or shown_table, which the row helpers turn into fixed-width text. A
// Display object gathers the text and writes it when it goes out of scope, so an early return
// still sends what was put before it.
constexpr uint32_t kOidUsers = 0x1401601;
constexpr uint32_t kOidUsersAll = 0x1401602;
constexpr uint32_t kOidAllLines = 0x1401701;
constexpr uint32_t kOidTypeName = 0x1401702;
constexpr uint32_t kOidNumber = 0x1401703;
constexpr uint32_t kOidTypeAndNumber = 0x1401704;
constexpr uint32_t kOidSummary = 0x1401705;
constexpr uint32_t kOidHistoryCommand = 0x1402501;
constexpr uint32_t kOidHistoryAll = 0x1402701;

constexpr size_t kRowSize = 200;
// Location parts are signed in the record, so they are cast before the comparison; a part of -1
// becomes this value.
constexpr uint32_t kUnset = 0xFFFFFFFF;
constexpr uint32_t kAsyncModeOther = 2;
constexpr uint32_t kSummaryRowMarks = 8;
constexpr uint32_t kSummaryTtyRows = 4;

constexpr std::string_view kUsersHeader =
    "  User-Intf   Delay     Type   Ipaddress       Username \r\n";
constexpr std::string_view kAbsentHeader =
    "UI(s) not in async mode -or- with no hardware support: \r\n";

constexpr std::string_view kTableLegend[] = {
    "  +    : Current UI is active.\r\n",
    "  F    : Current UI is active and work in async mode.\r\n",
    "  Idx  : Absolute index of UIs.\r\n",
    "  Type : Type and relative index of UIs.\r\n",
    "  Privi: The privilege of UIs.\r\n",
    "  Auth : The authentication mode of UIs.\r\n",
    "  Int  : The physical location of UIs.\r\n",
    "      A: Authenticate use AAA.\r\n",
    "      L: Authenticate use local database.\r\n",
    "      N: Current UI need not authentication.\r\n",
    "      P: Authenticate use current UI's password.\r\n",
};
constexpr std::string_view kOneLineLegend[] = {
    "\r\n  +    : Current user-interface is active.\r\n",
    "  F    : Current user-interface is active and work in async mode.\r\n",
    "  Idx  : Absolute index of user-interface.\r\n",
    "  Type : Type and relative index of user-interface.\r\n",
    "  Privi: The privilege of user-interface.\r\n",
    "  Auth : The authentication mode of user-interface.\r\n",
    "  Int  : The physical location of UIs.\r\n",
    "      A: Authenticate use AAA.\r\n",
    "      L: Authenticate use local database.\r\n",
    "      N: Current user-interface need not authentication.\r\n",
    "      P: Authenticate use current UI's password.\r\n",
};
constexpr std::string_view kSummaryLegend[] = {
    "\r\n  *    : Current user-interface is active.\r\n",
    "  I    : Current user-interface is active and work in async mode.\r\n",
    "  Idx  : Absolute index of user-interface.\r\n",
    "  Type : Type and relative index of user-interface.\r\n",
    "  Privi: The privilege of user-interface.\r\n",
    "  Auth : The authentication mode of user-interface.\r\n",
    "      A: Authenticate use AAA.\r\n",
    "      L: Authenticate use local database.\r\n",
    "      N: Current user-interface need not authentication.\r\n",
    "      P: Authenticate use current UI's password.\r\n",
};
// Indexed by line type, in the order of the names in LINE_GetTypeName.
constexpr std::string_view kSummaryTypeHeads[] = {
    "\r\n  User interface type : [CON]",
    "\r\n  User interface type : [TTY]",
    "\r\n  User interface type : [AUX]",
    "\r\n  User interface type : [VTY]",
};

// The asking terminal's display output, gathered whole and written when the display ends: the
// terminal may wait for its reader as long as the line's idle limit, and what the display shows
// of the lines and sessions is then what it read at one time, not what changed while a page of it
// waited. A few kilobytes of the heap, for the table of lines at most.
class Display {
 public:
  explicit Display(uint32_t terminal) : terminal_(terminal) {}
  // A copy would write the gathered text a second time from its own destructor.
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  ~Display() {
    if (!text_.empty()) EXEC_OutStringToLog(terminal_, text_);
  }
  void put(std::string_view text) { text_.append(text); }
  template <size_t N>
  void put_all(const std::string_view (&texts)[N]) {
    for (std::string_view text : texts) put(text);
  }

 private:
  uint32_t terminal_;
  std::string text_;
};

// One row of a display, formatted into its 200 bytes.
[[gnu::format(printf, 1, 2)]] std::string format_row(const char* format, ...) {
  std::array<char, kRowSize> row{};
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vsnprintf(row.data(), row.size(), format, arguments);
  va_end(arguments);
  // vsnprintf gives the length that the whole row would have had, so 200 or more means that it was
  // cut. A row of 250 characters is reported and returned as its first 199, the last byte being
  // the terminator.
  VOS_Assert_X(written >= 0 && static_cast<size_t>(written) < row.size());
  return row.data();
}

// A line as a display shows it, copied at one moment.
struct ShownLine {
  uint32_t index = 0;
  uint32_t type = 0;
  uint32_t relative = 0;  // as shown: TTY numbers start at 1
  bool present = false;
  std::string name;
  std::array<int32_t, 4> location{};  // slot, card, port, subport
  uint32_t speed = 0;
  uint32_t modem = 0;
  uint32_t shell_disabled = 0;
  uint32_t privilege = 0;
  uint32_t login_mode = 0;
  uint32_t async_mode = 0;
  bool redirected = false;
  // Shared ownership keeps the session alive after the semaphore is given back, when the rows read
  // its idle time, user name and level.
  std::shared_ptr<ExecSession> session;
  std::string peer;
};

// The line's use, session and caller's address, taken at one moment, so that a row never shows
// one caller's session with the address of the next on the same line. The server fills a
// connection's address before the line holds it.
std::string address_of(const std::shared_ptr<VTYDRV>& driver) {
  if (driver == nullptr) return {};
  // The field's size bounds the search, so a full field without a terminator is not read past its
  // end.
  return {driver->szIPAddr, strnlen(driver->szIPAddr, sizeof driver->szIPAddr)};
}

// Runs inside the hold of the line semaphore, so the order is semaphore first, console mutex
// second; taking them the other way round elsewhere could deadlock. Lines of types other than VTY
// get an empty address.
void take_occupant(const Line& line, ShownLine& shown) {
  std::shared_ptr<VTYDRV> driver;
  {
    const std::lock_guard lock(console_mutex());
    shown.redirected = line.ulLineUse == kLineRedirected;
    shown.session = line.pstSession;
    if (line.ulLineType == kLineVty) driver = line.pstVtyDrv;
  }
  // Read after the mutex is released: the copied owner keeps the driver alive.
  shown.peer = address_of(driver);
}

// Under g_ulLineCfgSem.
ShownLine shown_of(const Line& line) {
  ShownLine shown;
  shown.index = line.ulLineIndex;
  shown.type = line.ulLineType;
  shown.relative = line.ulLineType == kLineTty ? line.ulRelIndex + 1 : line.ulRelIndex;
  shown.present = line.ulPresent != 0;
  shown.name.assign(line.szLineName, strnlen(line.szLineName, sizeof line.szLineName));
  shown.location = {line.ulSlot, line.ulCard, line.ulPort, line.ulSubport};
  shown.speed = line.ulSpeed;
  shown.modem = line.ulModem;
  shown.shell_disabled = line.ulShellDisable;
  shown.privilege = line.ulPrivilege;
  shown.login_mode = line.ulLoginMode;
  shown.async_mode = line.ulAsyncMode;
  take_occupant(line, shown);
  return shown;
}

// The line of the index, or nullopt (reported) without a record.
std::optional<ShownLine> shown_line(uint32_t index) {
  const LineCfgLock lock;
  const Line* line = LINE_GetLine(index);
  if (line == nullptr) return std::nullopt;
  return shown_of(*line);
}

// Every line of the table in index order; a missing record is reported and left out.
std::vector<ShownLine> shown_table() {
  std::vector<ShownLine> lines;
  const LineCfgLock lock;
  // One hold covers the whole table, so the rows agree with each other. A skipped record makes the
  // vector shorter, so a position in it need not equal the line index; use the index field.
  for (uint32_t index = 0; index < kLineCount; ++index) {
    const Line* line = LINE_GetLine(index);
    if (line == nullptr) {
      VOS_Assert_X(false);
      continue;
    }
    lines.push_back(shown_of(*line));
  }
  return lines;
}

std::string idle_text(const ExecSession& session) {
  // 3,725,000 ms is 3725 seconds and gives 01:02:05. The hours have at least two digits and are
  // not wrapped into days: 360,000 seconds gives 100:00:00.
  const uint32_t seconds = session.ulIdleMs.load() / 1000;
  return format_row("%.2u:%.2u:%.2u", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string_view active_mark(const ShownLine& line) {
  // Two characters wide, as the blank mark is, so the columns after it stay in line. The caller
  // decides whether the line is active; a console line gets the plus sign whatever its async mode.
  return line.async_mode == kAsyncModeOther && line.type != kLineCon ? "F " : "+ ";
}

std::string_view modem_text(uint32_t modem) {
  switch (modem) {
    case 1:
      return "in";
    case 2:
      return "out";
    case 3:
      return "inout";
    default:
      return "-";
  }
}

std::string_view auth_text(uint32_t mode) {
  switch (mode) {
    case kLoginNone:
      return "N";
    case kLoginPassword:
      return "P";
    case kLoginAaa:
      return "A";
    default:
      return "";
  }
}

// The location of a present TTY line: its defined slot, card and port, such as 2/0/15 or 15.
std::string station_text(const ShownLine& line) {
  // Slot 2, card 0 and port 15 give 2/0/15. An undefined slot or card is left out with its slash,
  // so port 15 alone gives 15, while an undefined port becomes a single dash. Parts above 99 turn
  // into two dashes, which keeps the text within the 8 characters of its column. The subport isn't
  // shown.
  if (line.type != kLineTty || !line.present) return "-";
  std::string text;
  for (const int32_t part : {line.location[0], line.location[1]}) {
    const auto value = static_cast<uint32_t>(part);
    if (value == kUnset) continue;
    text += value > 99 ? std::string("--") : std::to_string(value);
    text += '/';
  }
  const auto port = static_cast<uint32_t>(line.location[2]);
  if (port == kUnset) {
    text += '-';
  } else {
    text += port > 99 ? std::string("--") : std::to_string(port);
  }
  return text;
}

std::string users_row(const ShownLine& line, const std::string& idle, const std::string& peer,
                      const std::string& user) {
  // The widths follow kUsersHeader: the 2 characters of the mark and the first three fields make
  // 14, where Delay starts. The empty string fills the Type column. A change of width needs the
  // same change in the header.
  return format_row("%-4u%-4s%-4u%-10s%-7s%-16s%-20s\r\n", line.index,
                    LINE_GetTypeName(line.type).c_str(), line.relative, idle.c_str(), "",
                    peer.c_str(), user.c_str());
}

std::string table_row(const ShownLine& line) {
  const std::string speed = line.type == kLineVty ? "    " : std::to_string(line.speed);
  // With a session and an enabled shell the row shows the user's present level; otherwise it shows
  // the level configured for the line.
  const uint32_t privilege = line.session != nullptr && line.shell_disabled == 0
                                 ? line.session->ulUserLevel.load()
                                 : line.privilege;
  return format_row("%-5u%-4s%-5u%-11s%-6s%-6d%-6s%-8s\r\n", line.index,
                    LINE_GetTypeName(line.type).c_str(), line.relative, speed.c_str(),
                    std::string(modem_text(line.modem)).c_str(), static_cast<int>(privilege),
                    std::string(auth_text(line.login_mode)).c_str(), station_text(line).c_str());
}

std::string table_header() {
  // The leading empty field leaves room for the mark that comes before a row. The next three
  // fields take 14 characters together, as the first three of table_row do, though split
  // differently.
  return format_row("%-2s%-5s%-5s%-4s%-11s%-6s%-6s%-6s%-8s\r\n", "", "Idx", "Type", "", "Tx/Rx",
                    "Modem", "Privi", "Auth", "Int");
}

// Each line of the table that exists, in index order; VTY lines beyond the maximum end the walk.
template <typename Visit>
void each_listed_line(const std::vector<ShownLine>& lines, Visit&& visit) {
  uint32_t vty_lines = 0;
  for (const ShownLine& line : lines) {
    // The count goes up for absent VTY lines too. With a maximum of 5 the sixth VTY line ends the
    // walk, and whatever follows it in the table is not visited.
    if (line.type == kLineVty && vty_lines++ >= g_ulMaxVtyUser.load()) return;
    visit(line);
  }
}

// The runs of TTY lines without hardware, "%d  " or "%d-%d  " each; a run open at the end closes
// at the last TTY line with CR LF. The TTY lines stand in the table in the order of their list.
std::string absent_tty_runs(const std::vector<ShownLine>& lines) {
  std::string text;
  bool open = false;
  uint32_t start = 0;
  const auto close = [&text](uint32_t first, uint32_t last) {
    text += std::to_string(first);
    if (first < last) text.append("-").append(std::to_string(last));
    text += "  ";
  };
  for (const ShownLine& line : lines) {
    if (line.type != kLineTty) continue;
    if (!line.present) {
      if (!open) start = line.index;
      open = true;
    } else if (open) {
      // The run ends one index before the present line, which relies on TTY indexes following one
      // another without a gap.
      close(start, line.index - 1);
      open = false;
    }
  }
  if (open) {
    // No present line is left to end the run, so kLineTtyCount serves as the index of the last TTY
    // line.
    close(start, kLineTtyCount);
    text += "\r\n";
  }
  return text;
}

}  // namespace

std::string LINE_GetTypeName(uint32_t type) {
  static constexpr const char* kNames[] = {"CON", "TTY", "AUX", "VTY"};
  if (type >= kLineTypes) {
    VOS_Assert_X(false);
    return {};
  }
  return kNames[type];
}

// Gives false just for a type name that is not known. A name that can't be parsed as a range gives
// true with kLineBadIndex, so a caller must be ready for an index without a line.
bool LINE_IndexOfTypedLine(const std::string& type_name, uint32_t number, uint32_t& index) {
  std::string name;
  if (!type_name.empty()) {
    const LineTypeRecord* type = LINE_FindType(type_name.c_str());
    if (type == nullptr) return false;
    // Puts the pieces back into the form that LINE_ParseRangeName reads: number 7 without a type
    // gives "ui7", and with a type the name from the type's record stands between "ui-" and the
    // number.
    name = "ui-" + std::string(type->szName) + std::to_string(number);
  } else {
    name = "ui" + std::to_string(number);
  }
  VOS_Assert_X(name.size() <= kLineRangeNameMax);
  LineRange range;
  if (LINE_ParseRangeName(name, range) != 0) {
    index = kLineBadIndex;
    return true;
  }
  index = range.ulLineTypeIndex == kLineAbsolute
              ? range.ulFirstNumber
              : LINE_GetAbsIndex(range.ulLineTypeIndex, range.ulFirstNumber);
  return true;
}

uint32_t LINE_CfgDisplayUsers(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    // The form for all users wins if both records are there. The plain form needs to be the single
    // record; other requests print nothing and still return 0.
    if (records.has(kOidUsersAll)) {
      LINE_ShowAllUsers(records.terminal());
    } else if (records.has(kOidUsers) && records.count() == 1) {
      LINE_ShowUsers(records.terminal());
    }
    return 0U;
  });
}

void LINE_ShowUsers(uint32_t terminal) {
  Display out(terminal);
  out.put("\r\n");
  out.put(kUsersHeader);
  for (const ShownLine& line : shown_table()) {
    // A line is in use if it has a session or is redirected. For a redirected one the delay and
    // user name stay blank, and the caller's address is still shown.
    if (!line.present || (line.session == nullptr && !line.redirected)) continue;
    std::string idle;
    std::string user;
    if (!line.redirected && line.session != nullptr) {
      idle = idle_text(*line.session);
      user = exec_user_name(*line.session);
    }
    // The terminal number is compared as a line index, so the mark stands on the asker's own line
    // and no other.
    const std::string_view mark = line.index == terminal ? active_mark(line) : "  ";
    out.put(mark);
    out.put(users_row(line, idle, line.peer, user));
  }
}

void LINE_ShowAllUsers(uint32_t terminal) {
  Display out(terminal);
  out.put("\r\n");
  out.put(kUsersHeader);
  // Takes in idle lines too, up to the maximum of VTY users, and marks each line that is in use,
  // where LINE_ShowUsers marks just the asker's.
  each_listed_line(shown_table(), [&out](const ShownLine& line) {
    std::string_view mark = "  ";
    std::string idle;
    std::string user;
    std::string peer;
    if (line.session != nullptr) {
      mark = active_mark(line);
      idle = idle_text(*line.session);
      user = exec_user_name(*line.session);
      peer = line.peer;
    }
    // Redirection overrides the session's mark and hides the user name, but leaves the delay and
    // address.
    if (line.redirected) {
      mark = "+ ";
      user.clear();
    }
    if (!line.present) return;
    out.put(mark);
    out.put(users_row(line, idle, peer, user));
  });
}

uint32_t LINE_CfgDisplayUserInterface(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    bool all = false;
    bool summary = false;
    std::string type_name;
    uint32_t number = 0;
    // The continue branches skip the last statement of the loop, which clears the choice of all
    // lines. A type or number after that record therefore turns the request into one for a single
    // line, while summary can be combined with either.
    for (uint32_t at = 0; at < records.count(); ++at) {
      switch (records.oid(at)) {
        case kOidAllLines:
          all = true;
          continue;
        case kOidSummary:
          summary = true;
          continue;
        case kOidTypeName:
          type_name = records.text_at(at);
          break;
        case kOidNumber:
          number = records.value_at(at);
          break;
        case kOidTypeAndNumber:
          if (LINE_SplitTypeNumber(records.text_at(at).c_str(), type_name, number) != 0) {
            type_name.clear();
          }
          break;
        default:
          break;
      }
      all = false;
    }
    const uint32_t terminal = records.terminal();
    if (all) {
      summary ? LINE_ShowSummary(terminal) : LINE_ShowAllLines(terminal);
      return 0U;
    }
    uint32_t index = 0;
    if (!LINE_IndexOfTypedLine(type_name, number, index)) return 1U;
    if (summary) {
      LINE_ShowOneSummary(index, terminal);
    } else if (LINE_ReportAbsentLines(terminal, index, kLineOneLine) == 0) {
      LINE_ShowOneLine(index, terminal);
    }
    return 0U;
  });
}

void LINE_ShowAllLines(uint32_t terminal) {
  Display out(terminal);
  out.put("\r\n");
  out.put(table_header());
  // One copy serves both the rows and the list of absent lines, so a line plugged in meanwhile
  // can't appear in both.
  const std::vector<ShownLine> lines = shown_table();
  each_listed_line(lines, [&out](const ShownLine& line) {
    const bool active = line.session != nullptr || line.redirected;
    if (!line.present) return;
    out.put(active ? active_mark(line) : "  ");
    out.put(table_row(line));
  });
  if (g_astLineType[kLineTty].first == nullptr) {
    VOS_Assert_X(false);
    // The rows gathered so far are still written by the Display's destructor, without the legend.
    return;
  }
  if (const std::string absent = absent_tty_runs(lines); !absent.empty()) {
    out.put(kAbsentHeader);
    out.put(absent);
  }
  out.put_all(kTableLegend);
}

void LINE_ShowOneLine(uint32_t index, uint32_t terminal) {
  const std::optional<ShownLine> line = shown_line(index);
  if (!line) return;
  Display out(terminal);
  out.put("\r\n");
  out.put(table_header());
  // An absent line leaves the header and the legend with no row between them.
  if (line->present) {
    out.put(line->session != nullptr ? active_mark(*line) : "  ");
    out.put(table_row(*line));
  }
  out.put_all(kOneLineLegend);
}

void LINE_ShowOneSummary(uint32_t index, uint32_t terminal) {
  const std::optional<ShownLine> line = shown_line(index);
  if (!line) {
    VOS_Assert_X(false);
    return;
  }
  Display out(terminal);
  std::string text = format_row("\r\n\t%4u: ", index);
  if (line->session != nullptr) {
    text.append("U \r\n\r\n")
        .append("    1 character mode users.\t(U)")
        .append("\r\n    1 total UIs in use. ");
  } else {
    text.append("X \r\n\r\n").append("    1 UIs never used.\t\t(X)");
  }
  out.put(text);
  // An absent line ends after the usage part; name and location are shown for a present line.
  if (!line->present) return;
  out.put(format_row("\r\n    UI's name: %s", line->name.c_str()));
  if (line->type != kLineTty) return;
  static constexpr const char* kNames[] = {"slot", "card", "port", "subport"};
  int defined = 0;
  // Adds 1 for each defined part: slot 2, card 0, port 15 and no subport give a dimension of 3,
  // and the loop below then prints three numbers.
  for (const int32_t value : line->location) defined += static_cast<uint32_t>(value) != kUnset;
  out.put(format_row("\r\n    UI's Dimension is: %d ", defined));
  for (size_t at = 0; at < line->location.size(); ++at) {
    const int32_t value = line->location[at];
    if (static_cast<uint32_t>(value) == kUnset) continue;
    out.put(format_row("\r\n    UI's %s number is: %d ", kNames[at], value));
  }
}

void LINE_ShowSummary(uint32_t terminal) {
  Display out(terminal);
  uint32_t used = 0;
  uint32_t unused = 0;
  for (uint32_t type = 0; type < kLineTypes; ++type) {
    const LineTypeRow& row = g_astLineType[type];
    if (row.count == 0) continue;
    out.put(kSummaryTypeHeads[type]);
    if (row.first == nullptr) {
      VOS_Assert_X(false);
      continue;
    }
    out.put(format_row("\r\n\t%4u:", row.first->ulLineIndex));
    std::string marks;
    uint32_t k = 1;
    uint32_t rows = 0;
    // Marks come in groups of four. For types other than TTY they gather into a single row: ten
    // lines without sessions give "XXXX XXXX XX".
    for (const Line* line = row.first; line != nullptr; line = line->pstNext, ++k) {
      if (line_session(line->ulLineIndex) != nullptr) {
        marks += 'U';
        ++used;
      } else {
        marks += 'X';
        ++unused;
      }
      if (k % 4 == 0) marks += ' ';
      if (type != kLineTty || k != kSummaryRowMarks) continue;
      // TTY lines come eight to a row, each row headed by its first index.
      k = 0;
      // The mark count restarts at 0 because the loop's own step makes it 1 for the next line.
      ++rows;
      out.put(marks);
      marks.clear();
      // After the fourth row no further head is written, as it would stand empty when the type has
      // 32 lines. The head takes the next index to be this one plus 1.
      if (rows < kSummaryTtyRows) out.put(format_row("\r\n\t%4u:", line->ulLineIndex + 1));
    }
    out.put(marks);
  }
  out.put(format_row("\r\n\r\n %4u character mode users.\t(U) ", used));
  out.put(format_row("\r\n %4u UI never used.\t\t(X) ", unused));
  out.put(format_row("\r\n %4u total UI in use", used));
  out.put_all(kSummaryLegend);
}

uint32_t LINE_CfgDisplayHistoryCommand(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    records.report_strays({kOidHistoryCommand});
    LINE_ShowSessionHistory(records.terminal());
    return 0U;
  });
}

void LINE_ShowSessionHistory(uint32_t terminal) {
  const std::shared_ptr<ExecSession> session = line_session(terminal);
  if (session == nullptr) return;
  // Copied under the history lock, since a resize from a configuring terminal may free the array,
  // and written outside it.
  std::vector<std::string> texts;
  {
    const std::lock_guard lock(session->history_mutex);
    if (session->ppszHistory == nullptr) return;
    // The size is read under the same lock as the array, so the two belong together even if a
    // resize is waiting. Null and empty entries are skipped.
    for (uint32_t entry = 0; entry < session->ulHistorySize; ++entry) {
      const char* text = session->ppszHistory[entry];
      if (text != nullptr && text[0] != '\0') texts.emplace_back(text);
    }
  }
  Display out(terminal);
  for (const std::string& text : texts) {
    out.put("\r\n  ");
    out.put(text);
  }
}

uint32_t LINE_CfgDisplayHistory(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, [](const CommandRecords& records, CfgMsg*) {
    records.report_strays({kOidHistoryAll});
    LINE_ShowCmdLog(records.terminal());
    return 0U;
  });
}

void LINE_ShowCmdLog(uint32_t terminal) {
  // A terminal without a session gets nothing, not even the heading.
  if (line_session(terminal) == nullptr) return;
  Display out(terminal);
  out.put("\r\n  ");
  out.put("Date       Time      User  Command");
  // The newest first, as the ring is walked back from its last entry.
  const std::vector<std::string> texts = exec_command_log_texts();
  for (auto entry = texts.rbegin(); entry != texts.rend(); ++entry) {
    if (entry->empty()) continue;
    out.put("\r\n  ");
    out.put(*entry);
  }
}

}  // namespace yrn
