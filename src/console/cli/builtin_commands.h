// The command line's own commands: moving between views, privilege, passwords, system name,
// banners, language and clock, the version, the parser cache, the listings of the command trees
// and the diagnostic information. CLI_RegCmds defines and installs them into the view types of the
// start-up view tree and registers the command line with the configuration plane; it runs once,
// in the task that starts the console, after CLI_CmdInit. The handlers run in the task of the
// terminal whose line is sent.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/cli/templates.h"
#include "console/cli/vector.h"
#include "console/plane/message.h"

namespace yrn {

inline constexpr uint32_t kOidSysViewLevel = 0x1500101;
inline constexpr uint32_t kOidDiagAll = 0x1501a01;
inline constexpr uint32_t kOidDiagModule = 0x1501a02;
inline constexpr uint32_t kOidDiagViewInstance = 0x1501a03;
inline constexpr uint32_t kOidDiagViewName = 0x1501a04;

// The command of a request: bits 8 to 15 of its last OID.
constexpr uint32_t cli_command_of_oid(uint32_t oid) { return (oid >> 8) & 0xFF; }

inline constexpr uint32_t kCliUnknownCommand = 5;  // the error of a command that nothing handles

// 0, or 1 when a command could not be installed or the module not registered; the other
// commands are installed all the same.
uint32_t CLI_RegCmds();
// Built but left out of CLI_RegCmds.
uint32_t CLI_RegParserCacheCmd();
uint32_t CLI_RegResetParserCacheCmd();
uint32_t CLI_RegDisplayParserCmd();

// The command line's module handler: dispatches by the command of the request's last OID.
uint32_t CLI_CfgMsgProc(CfgMsg* request, CfgMsg*& reply);
// "system-view": level 4 enters the system view, levels 1 to 3 are refused with a text.
uint32_t CLI_SysViewProc(CfgMsg* request, CfgMsg*& reply);
// The direct handler of "system-view": adds the level record 4 unless one was given. 0, or 1 when
// memory is short.
uint32_t CLI_SysViewCheck(CliVector** words, uint32_t terminal);
// "quit" below the user view: back to the view from which the terminal entered this one, or to
// "system". "return": to the user view from which the terminal entered "system". Both 1.
uint32_t CLI_QuitCmd(CliVector** words, uint32_t terminal);
uint32_t CLI_ReturnCmd(CliVector** words, uint32_t terminal);
// "quit" in the user view: ends the terminal's line, and its next prompt is not shown. 1.
uint32_t CLI_QuitUserView(CliVector** words, uint32_t terminal);
// "_hidecmd": enters the developer's hidden view "hidecmd" with a warning. 1.
uint32_t CLI_EnterHideCmd(CliVector** words, uint32_t terminal);
// Help for "quit", naming the view that it leaves: for "?" or a beginning of "quit". 1 for any
// other word, or for a terminal that stands in no view.
uint32_t CLI_HelpQuit(const char* word, CliVector* words, CmdCandidate* context, CliVector** help);
// "_debugging cmdline": the verbose switch of command messages and the hide switch of help.
uint32_t CLI_DebugCmdlineProc(CfgMsg* request, CfgMsg*& reply);
// "parser cache", "reset parser cache" and "display parser": the switch, the displays, the clear.
uint32_t CLI_ParserCacheProc(CfgMsg* request, CfgMsg*& reply);
// "display diagnostic-information [ MODULE ]".
uint32_t CLI_DiagInfoProc(CfgMsg* request, CfgMsg*& reply);

// The version banner, its four lines each ended by `line_end`, within `budget` bytes: a line that
// would not fit is reported and left out.
std::string CLI_BuildVersionText(std::string_view line_end, size_t budget);
// "display version": the banner as display output. 1.
uint32_t CLI_ShowVersion(CliVector** words, uint32_t terminal);

// "_list elements": the listing below for the view type in which the terminal stands. 1.
uint32_t CLI_ShowElements(CliVector** words, uint32_t terminal);
// "_list elements" for a view type: every node of its tree, paged, and the totals. 1.
uint32_t CLI_ShowViewElements(uint32_t terminal, const CmdTemplet& view_type);

// The number of commands installed in a view type, as the path listing counts them without
// printing them; 0 for one that holds none or cannot be listed.
uint32_t CLI_CountCmdAntitypes(uint32_t terminal, const CmdTemplet& view_type);
// "_list antitypes": the commands of the view type in which the terminal stands, paged. 1.
uint32_t CLI_ShowAntitypes(CliVector** words, uint32_t terminal);
// "_list antitypes all": the same for every view type in turn, asking between two whether to go
// on; a view type that cannot be listed ends it. 1.
uint32_t CLI_ShowAllAntitypes(CliVector** words, uint32_t terminal);
// "_list cli-cost-memory": for each view type its nodes and commands, then the totals and the
// memory that nodes and word descriptors take. 1.
uint32_t CLI_ShowCostMemory(CliVector** words, uint32_t terminal);

// 0 when exactly one diagnostic module other than the all-modules entry has a name that begins with
// the word, ignoring case; else 1, also for a word of 20 characters or more.
uint32_t CLI_CheckDiagModule(const char* word, CliVector* words, CmdCandidate* context);
// For "?", every diagnostic module but the all-modules entry and "<cr>"; for a partial word, the
// modules whose names begin with it, ignoring case. Nothing for a word of 20 characters or more.
uint32_t CLI_HelpDiagModule(const char* word, CliVector* words, CmdCandidate* context,
                            CliVector** help);

}  // namespace yrn
