// The command line's table of typed lines and what each gives, shared by the proofs that type
// them on terminal 999 and those that type them on a session: a test module's command words and
// templates in the system view and one interface view, the records each line sends or the report
// of its failure with the caret's column, the help items that "?" offers and the line that TAB
// completes. The module's templates are installed at level 2.

#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/cli/command_line.h"
#include "console/cli/elements.h"
#include "console/cli/help.h"
#include "console/cli/input_line.h"
#include "console/cli/parameter_types.h"
#include "console/cli/templates.h"
#include "console/cli/text_values.h"
#include "console/cli/view_changes.h"
#include "console/cli/views.h"
#include "support/library/recording_terminal.h"

namespace yrn::test {

inline constexpr uint32_t kDirect = 0x1E00000;
inline constexpr uint32_t kQueued = 0x1E10000;
inline constexpr uint32_t kNone = kCliNone;

inline constexpr CliMessageRow kTestHelp[] = {{0, "Test module command", "测试模块命令", ""}};

struct Word {
  const char* text;
  uint32_t oid = kNone;
  uint32_t rule = kNone;
  uint32_t normal = kNone;
  uint32_t undo = kNone;
};
// Numbered from 1 as the templates name them.
inline const Word kWords[] = {
    {"tmod"},                                          // 1
    {"speed"},                                         // 2
    {"INTEGER<1-100>", kDirect | 1},                   // 3
    {"duplex"},                                        // 4
    {"ENUM<half full >", kDirect | 2},                 // 5
    {"name"},                                          // 6
    {"TEXT", kDirect | 3},                             // 7
    {"address"},                                       // 8
    {"X.X.X.X", kDirect | 4},                          // 9
    {"H-H-H", kDirect | 5},                            // 10
    {"N.H-H-H", kDirect | 6},                          // 11
    {"when"},                                          // 12
    {"YYYY/MM/DD", kDirect | 7},                       // 13
    {"HH:MM:SS", kDirect | 8},                         // 14
    {"key"},                                           // 15
    {"STRING<1-8>", kDirect | 9},                      // 16
    {"HEX<0-FF>", kDirect | 10},                       // 17
    {"undo"},                                          // 18
    {"mode", kDirect | 11, kCmdSendAlways, 1, 2},      // 19
    {"fast", kDirect | 12, kCmdSendNormalOnly, 1, 1},  // 20
    {"slow", kDirect | 13, kCmdSendUndoOnly, 2, 2},    // 21
    {"vlan"},                                          // 22
    {"INTEGER<1-4094>", kDirect | 14},                 // 23
    {"port"},                                          // 24
    {"INTEGER<0-7>", kDirect | 15},                    // 25
    {"queued"},                                        // 26
    {"INTEGER<1-9>", kQueued | 1},                     // 27
    {"spare", kDirect | 16},                           // 28
    {"enter"},                                         // 29
    {"speak", kDirect | 17},                           // 30
    {"label"},                                         // 31
    {"auto", kDirect | 18},                            // 32
    {"mask"},                                          // 33
    {"X.X.X.X/M", kDirect | 19},                       // 34
};
inline const char* const kTemplates[] = {
    "$1 $2 $3 [ $4 $5 ]",
    "$1 $6 $7",
    "$1 $8 $9 $10 $11",
    "$1 $12 $13 $14",
    "$1 $15 $16 $17",
    "[ $18 ] $1 $19 { $20 | $21 } *",
    "$1 $22 { $23 } &<1-3>",
    "$1 $24 { $25 } #<1-2>",
    "$26 $27",
    "$1 $28",
    "$1 $30",
    "$1 $31 { $32 | $16 }",
    "$1 $33 $34",
};

// The interface view that "tmod enter" leads into, below the system view.
inline constexpr const char* kChildView = "Ethernet0/0";

inline uint32_t enter_child_view(CliVector** /*words*/, uint32_t terminal) {
  CLI_EnterCmdMode(terminal, kChildView);
  return 1;
}

inline void install_test_module() {
  CliVector* elements = CLI_VectorInit(1);
  for (const Word& word : kWords) {
    ASSERT_EQ(CLI_DefineCmdElement(word.text, word.oid, kNone, kNone, nullptr, nullptr, word.rule,
                                   word.normal, word.undo, kTestHelp, 0, *elements),
              kCliOk)
        << word.text;
  }
  for (const char* text : kTemplates) {
    EXPECT_EQ(CLI_InstallCmd("system", text, 2, *elements, nullptr, nullptr, 0, 0), kCliOk) << text;
  }
  EXPECT_EQ(CLI_InstallCmd("system", "$1 $29", 2, *elements, nullptr, enter_child_view, 0, 0),
            kCliOk);
  // The child view knows two commands of its own that begin alike.
  for (const char* text : {"$1 $28", "$1 $30"}) {
    EXPECT_EQ(CLI_InstallCmd("ethernet", text, 2, *elements, nullptr, nullptr, 0, 0), kCliOk);
  }
  CLI_FreeCmdElementVec(elements);
  EXPECT_EQ(CLI_CreateCmdMode("ethernet", kChildView, kNone), kCliOk);
}

using Records = std::vector<PlaneRecord>;

inline std::string bytes(std::initializer_list<uint8_t> list) { return {list.begin(), list.end()}; }

struct LineRow {
  const char* view;  // where the line is typed
  const char* line;
  Records records;                       // what the test module received
  std::optional<uint32_t> failure = {};  // the reported result, with the caret's column
  size_t column = 0;
  const char* view_after = nullptr;  // null: where it was typed
  bool parent_retry = false;         // retried in the view the terminal came from
};

inline const std::vector<LineRow>& line_rows() {
  static const std::vector<LineRow> rows = {
      // Abbreviations, the optional group and the parameter types.
      {"system", "tmod speed 10", {{kDirect | 1, 0, "10"}}},
      {"system", "TM SP 100 du full", {{kDirect | 1, 0, "100"}, {kDirect | 2, 0, "1"}}},
      {"system", "tmod speed 10 duplex", {}, kGradeIncomplete, 21},
      {"system", "tmod speed 101", {}, kGradeWrongParameter, 11},
      {"system", "tmod speed 007", {{kDirect | 1, 0, "7"}}},
      {"system", "tmod speed 7a", {}, kGradeWrongParameter, 11},
      {"system", "tmod bogus", {}, kGradeUnrecognized, 5},
      {"system", "tmod speed 10 duplex Half", {}, kGradeWrongParameter, 21},  // ENUM keeps case
      {"system", "tmod speed 10 duplex half more", {}, kGradeTooManyParameters, 26},
      {"system",
       "tmod address 10.1.2.3 00e0-fc01-0203 1.2-3-4",
       {{kDirect | 4, 4, std::to_string(0x0A010203)},
        {kDirect | 5, 5, bytes({0x00, 0xe0, 0xfc, 0x01, 0x02, 0x03})},
        {kDirect | 6, 5, bytes({0, 0, 0, 1, 0, 2, 0, 3, 0, 4})}}},
      {"system", "tmod address 10.1.2 0-0-0 1.2-3-4", {}, kGradeWrongParameter, 13},
      {"system",
       "tmod when 2024/02/29 23:59:59",
       {{kDirect | 7, 5, "2024/02/29"}, {kDirect | 8, 5, "23:59:59"}}},
      {"system", "tmod when 2023/02/29 23:59:59", {}, kGradeWrongParameter, 10},
      {"system", "tmod key abc 1F", {{kDirect | 9, 5, "abc"}, {kDirect | 10, 5, "1F"}}},
      {"system", "tmod key abcdefghi 1F", {}, kGradeWrongParameter, 9},
      {"system",
       "tmod key a 00000000000ff",
       {{kDirect | 9, 5, "a"}, {kDirect | 10, 5, "00000000000ff"}}},
      {"system", "tmod key a fg", {}, kGradeWrongParameter, 11},
      {"system", "tmod key \"abcdefg\" 1", {}, kGradeWrongParameter, 9},  // the quotes count
      {"system", "tmod key ab\xe9 1", {}, kGradeWrongParameter, 9},
      // A keyword, typed in full or begun, beats a parameter that takes the word too.
      {"system", "tmod label auto", {{kDirect | 18, 5, "auto"}}},
      {"system", "tmod label aut", {{kDirect | 18, 5, "auto"}}},
      {"system", "tmod label autos", {{kDirect | 9, 5, "autos"}}},
      // No word is an address with a mask length.
      {"system", "tmod mask 10.0.0.0/8", {}, kGradeWrongParameter, 10},
      // TEXT takes the rest of the line as typed; quotes stay in words.
      {"system", "tmod name Hello  World ", {{kDirect | 3, 5, "Hello  World"}}},
      {"system", "tmod name speed 10", {{kDirect | 3, 5, "speed 10"}}},
      {"system", "tmod key \"a b\" ff", {{kDirect | 9, 5, "\"a b\""}, {kDirect | 10, 5, "ff"}}},
      // A TAB inside the line separates words as a blank does.
      {"system", "tmod\tspeed\t7", {{kDirect | 1, 0, "7"}}},
      {"system", "tmod name a\tb", {{kDirect | 3, 5, "a\tb"}}},
      // The undo form and the keyword values of each form; "*" takes one or both keywords.
      {"system", "tmod mode fast", {{kDirect | 11, 0, "1"}, {kDirect | 12, 0, "1"}}},
      {"system", "tmod mode fast slow", {{kDirect | 11, 0, "1"}, {kDirect | 12, 0, "1"}}},
      {"system", "undo tmod mode slow", {{kDirect | 11, 0, "2"}, {kDirect | 13, 0, "2"}}},
      {"system", "un tm mo f s", {{kDirect | 11, 0, "2"}, {kDirect | 13, 0, "2"}}},
      // Repeated groups.
      {"system",
       "tmod vlan 10 20 30",
       {{kDirect | 14, 0, "10"}, {kDirect | 14, 0, "20"}, {kDirect | 14, 0, "30"}}},
      {"system", "tmod vlan 10 20 30 40", {}, kGradeTooManyParameters, 19},
      // Under "#" a value given again replaces the earlier one; under "&" each is sent.
      {"system", "tmod port 1 2", {{kDirect | 15, 0, "2"}}},
      // The queue-mode module answers from its own task.
      {"system", "queued 4", {{kQueued | 1, 0, "4"}}},
      // An ambiguous word fails the line only when it leaves more than one complete command.
      {"system", "tmod sp", {}, kGradeAmbiguous, 5},
      {"system", "tmod spe", {{kDirect | 17, 5, "speak"}}},
      {"system", "tmod spa", {{kDirect | 16, 5, "spare"}}},
      {"system", "bogus", {}, kGradeUnrecognized, 0},
      // The command line's own commands move the terminal between views.
      {"monitor", "system-view", {}, {}, 0, "system"},
      {"system", "quit", {}, {}, 0, "monitor"},
      {"system", "tmod enter", {}, {}, 0, kChildView},
      {kChildView, "return", {}, {}, 0, "monitor"},
      {kChildView, "quit", {}, {}, 0, "system"},
      {"monitor", "tmod speed 10", {}, kGradeUnrecognized, 0},
      {kChildView, "tmod spa", {{kDirect | 16, 5, "spare"}}},
      // An ambiguous line is reported at once, without trying the views above.
      {kChildView, "tmod sp", {}, kGradeAmbiguous, 5},
      // A command of every view, but not where the view switched it off.
      {"system", "_hidecmd", {}, {}, 0, "hidecmd"},
      {"monitor", "_hidecmd", {}, kGradeUnrecognized, 0},
      // A line that fails below the system view is tried again in the views the terminal came
      // from; it stays where the line succeeded.
      {kChildView, "tmod speed 9", {{kDirect | 1, 0, "9"}}, {}, 0, "system", true},
      {kChildView, "sysname retried", {}, {}, 0, "system", true},
      {kChildView, "bogus", {}, kGradeUnrecognized, 0, kChildView, true},
      // The report is the first view's.
      {kChildView, "quit extra", {}, kGradeTooManyParameters, 5, kChildView, true},
  };
  return rows;
}

// The help items that "?" at the end of the line offers, sorted as they are shown, or the result
// of a help that failed.
struct Help {
  uint32_t result;
  std::vector<std::string> items;
  bool operator==(const Help&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Help& help) {
  out << help.result << ":";
  for (const std::string& item : help.items) out << " " << item;
  return out;
}

struct HelpRow {
  const char* view;
  const char* line;
  Help help;
};
inline const std::vector<HelpRow>& help_rows() {
  static const std::vector<HelpRow> rows = {
      {"system",
       "tmod ?",
       {kGradeIncomplete,
        {"address", "enter", "key", "label", "mask", "mode", "name", "port", "spare", "speak",
         "speed", "vlan", "when"}}},
      {"system", "TMOD SP?", {kGradeIncomplete, {"spare", "speak", "speed"}}},
      {"system", "tmod speed ?", {kGradeIncomplete, {"INTEGER<1-100>"}}},
      {"system", "tmod speed 10 ?", {kGradeKeywordExact, {"duplex", "<cr>"}}},
      {"system", "tmod vlan 10 ?", {kGradeKeywordExact, {"INTEGER<1-4094>", "<cr>"}}},
      {"system", "tmod name x ?", {kGradeText, {"TEXT", "<cr>"}}},  // TEXT goes on taking words
      {"system",
       "undo ?",
       {kGradeIncomplete,
        {"command-privilege", "header", "hotkey", "ifindex", "info-center", "interface", "ip",
         "set", "super", "sysname", "tcp", "tmod", "user-interface"}}},
      {"monitor", "sys?", {kGradeIncomplete, {"system-view"}}},
      {"system", "bogus ?", {kGradeUnrecognized, {}}},
      {"system", "tmod speed 200 ?", {kGradeWrongParameter, {}}},
  };
  return rows;
}

struct TabRow {
  const char* view;
  const char* typed;
  const char* completed;
};
inline const std::vector<TabRow>& tab_rows() {
  static const std::vector<TabRow> rows = {
      {"system", "tm\t", "tmod "},
      {"system", "TMOD SPEE\t", "TMOD speed "},
      {"system", "tmod speed 1\t", "tmod speed 1"},
      {"monitor", "sys\t", "system-view "},
      {"monitor", "bogus\t", "bogus"},
  };
  return rows;
}

}  // namespace yrn::test
