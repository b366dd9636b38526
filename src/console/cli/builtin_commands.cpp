// The definitions and templates of the command line's own commands.

#include "console/cli/builtin_commands.h"

#include "console/cli/availability.h"
#include "console/cli/banners.h"
#include "console/cli/builtin_texts.h"
#include "console/cli/clock_settings.h"
#include "console/cli/command_handler.h"
#include "console/cli/device_settings.h"
#include "console/cli/elements.h"
#include "console/cli/registration.h"
#include "console/cli/super_passwords.h"
#include "console/cli/system_settings.h"
#include "console/plane/registry.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

CliHelpTable common() { return cli_common_texts(); }
CliHelpTable own() { return cli_own_texts(); }

constexpr uint32_t kSuperPasswordLevel = 0x1500201;
constexpr uint32_t kSuperPasswordForm = 0x1500202;
constexpr uint32_t kSuperPasswordText = 0x1500203;
constexpr uint32_t kSuperPasswordUndo = 0x1500204;
constexpr uint32_t kPasswordSimple = 0;
constexpr uint32_t kPasswordCipher = 7;

uint32_t reg_super_password() {
  CmdRegistration r;
  r.keyword("super", own(), 3)
      .keyword("password", own(), 4)
      .keyword("level", own(), 5)
      .parameter("INTEGER<1-3>", kSuperPasswordLevel, own(), 6, 1)
      .keyword("simple", own(), 7, kSuperPasswordForm, kPasswordSimple, kPasswordSimple)
      .keyword("cipher", own(), 8, kSuperPasswordForm, kPasswordCipher, kPasswordCipher)
      .parameter("STRING<1-16>", kSuperPasswordText, own(), 9)
      .parameter("STRING", kSuperPasswordText, own(), 10, kCliNone, CLI_CheckSuperPassword,
                 CLI_HelpSuperPassword)
      .keyword("undo", common(), kCommonUndo)
      .extend(kExtendValue, kSuperPasswordUndo, 0, 1)
      .install("system", " $1 $2 [ $3 $4 ] { $5 $7 | $6 $8 }  ", 3)
      .install("system", " $9 $1 $2 [ $3 $4 ] ", 3);
  return r.result();
}

uint32_t reg_display_version() {
  CmdRegistration r;
  r.keyword("display", common(), kCommonDisplay)
      .keyword("version", own(), 76)
      .keyword("verbose", own(), 77)
      .install(kEveryViewType, " $1 $2 ", 1, CLI_ShowVersion);
  return r.result();
}

uint32_t reg_clock_datetime() {
  CmdRegistration r;
  r.keyword("clock", own(), 58)
      .keyword("datetime", own(), 73)
      .parameter("HH:MM:SS", 0x1501101, own(), 74)
      .parameter("YYYY/MM/DD", 0x1501102, own(), 75)
      .install("shell", " $1 $2 $3 $4 ", 3);
  return r.result();
}

uint32_t reg_list_antitypes_all() {
  CmdRegistration r;
  r.keyword("_list", own(), 12)
      .keyword("antitypes", own(), 14)
      .keyword("all", own(), kCliNone)
      .install(kEveryViewType, " $1 $2 $3", 0, CLI_ShowAllAntitypes);
  return r.result();
}

// "_list" and one more keyword, hidden from help by the given text.
uint32_t reg_list(std::string_view word, uint32_t row, std::string_view text,
                  std::string_view hidden, CmdPreCheck handler = nullptr) {
  CmdRegistration r;
  r.keyword("_list", own(), 12)
      .keyword(word, own(), row)
      .install(kEveryViewType, text, 0, handler)
      .hide(kEveryViewType, hidden);
  return r.result();
}

uint32_t reg_list_elements() {
  return reg_list("elements", 13, " $1 $2 ", " _list elements", CLI_ShowElements);
}
uint32_t reg_list_antitypes() {
  return reg_list("antitypes", 14, " $1 $2 ", " _list ", CLI_ShowAntitypes);
}
uint32_t reg_list_cost_memory() {
  return reg_list("cli-cost-memory", 15, " $1  $2 ", "_list  ", CLI_ShowCostMemory);
}

uint32_t reg_debugging_cmdline() {
  CmdRegistration r;
  r.keyword("undo", common(), kCommonUndo)
      .keyword("_debugging", common(), kCommonDebugging)
      .keyword("cmdline", own(), 17)
      .keyword("config-message", own(), 18, 0x1500401, 1, 0)
      .keyword("visible-commands", own(), 19, 0x1500402, 0, 1)
      .extend(kExtendValue, 0x1500403, 0, 1)
      .install("hidecmd", " [ $1 ] $2 $3 { $4 | $5 } ", 0);
  return r.result();
}

uint32_t reg_super() {
  CmdRegistration r;
  r.keyword("super", own(), 31)
      .parameter("INTEGER<0-3>", 0x1500302, own(), 32, 1)
      .extend(kExtendValue, 0x1500301, 1, 1)
      .install("shell", " $1 [ $2 ] ", 0);
  return r.result();
}

uint32_t reg_system_view() {
  CmdRegistration r;
  r.keyword("system-view", own(), 46).install("shell", " $1 ", 2, CLI_SysViewCheck);
  return r.result();
}

// In every view type below "shell" that exists now; a view type made later has no "quit".
uint32_t reg_quit_views() {
  CmdRegistration r;
  r.keyword("quit", common(), kCommonQuit)
      .install_in_kinds(kViewSystem, kViewOther, " $1 ", 2, CLI_QuitCmd);
  return r.result();
}

uint32_t reg_quit_user_view() {
  CmdRegistration r;
  r.keyword("quit", common(), kCommonQuit).install("shell", " $1 ", 0, CLI_QuitUserView);
  return r.result();
}

uint32_t reg_return() {
  CmdRegistration r;
  r.keyword("return", own(), 50)
      .install_in_kinds(kViewSystem, kViewOther, " $1 ", 2, CLI_ReturnCmd);
  return r.result();
}

uint32_t reg_sysname() {
  CmdRegistration r;
  r.keyword("sysname", own(), 33)
      .parameter("TEXT", 0x1500502, own(), 34, 1, CLI_CheckSysname)
      .keyword("undo", common(), kCommonUndo)
      .extend(kExtendValue, 0x1500501, 0, 1)
      .install("system", " $1 $2 ", 2)
      .install("system", " $3 $1 ", 2);
  return r.result();
}

uint32_t reg_language_mode() {
  CmdRegistration r;
  r.keyword("language-mode", own(), 27, 0x1500701, 0, 0)
      .keyword("english", own(), 28, 0x1500702, 0, 0)
      .keyword("chinese", own(), 29, 0x1500703, 0, 0)
      .install("shell", " $1 { $2 | $3 } ", 0);
  return r.result();
}

// The banner is given as text after its kind; the undo form clears it.
uint32_t reg_header() {
  CmdRegistration r;
  r.keyword("undo", common(), kCommonUndo)
      .keyword("header", own(), 35)
      .keyword("shell", own(), 36, 0x1500601, kHeaderShell, kHeaderShell)
      .keyword("incoming", own(), 37, 0x1500601, kHeaderIncoming, kHeaderIncoming)
      .keyword("login", own(), 38, 0x1500601, kHeaderLogin, kHeaderLogin)
      .parameter("TEXT", 0x1500602, own(), 40, 1)
      .keyword("information", own(), 43)
      .extend(kExtendValue, 0x1500603, 0, 1)
      .install("system", " $1 $2 { $3 | $5 } ", 2)
      .install("system", " $2 { $3 | $5 } $7 $6 ", 2, CLI_HeaderInput);
  return r.result();
}

uint32_t reg_command_privilege() {
  CmdRegistration r;
  r.keyword("command-privilege", own(), 51)
      .keyword("level", own(), 53)
      .parameter("INTEGER<0-3>", 0x1500802, own(), 54)
      .keyword("view", own(), 79)
      .parameter("STRING", 0x1500801, own(), 52, kCliNone, CLI_CheckViewName, CLI_HelpViewName)
      .parameter("TEXT", 0x1500804, own(), 56, 1)
      .keyword("undo", common(), kCommonUndo, 0x1500803, kCliNone, kCliNone)
      .install("system", " $1 $2  $3 $4  $5 $6 ", 3)
      .install("system", " $7 $1 $4  $5 $6 ", 3);
  return r.result();
}

uint32_t reg_display_clock() {
  CmdRegistration r;
  r.keyword("display", common(), kCommonDisplay)
      .keyword("clock", own(), 57)
      .install(kEveryViewType, " $1 $2 ", 1, CLI_ShowClock);
  return r.result();
}

uint32_t reg_hidecmd() {
  CmdRegistration r;
  r.keyword("_hidecmd", own(), 78)
      .install(kEveryViewType, " $1 ", 2, CLI_EnterHideCmd)
      .disable_in("monitor", "_hidecmd")
      .hide(kEveryViewType, "_hidecmd");
  return r.result();
}

uint32_t reg_clock_timezone() {
  CmdRegistration r;
  r.keyword("clock", own(), 58)
      .keyword("timezone", own(), 59)
      .parameter("STRING<1-32>", 0x1501501, own(), 60)
      .keyword("add", own(), 61, 0x1501502)
      .keyword("minus", own(), 62, 0x1501503)
      .parameter("HH:MM:SS", 0x1501504, own(), 63)
      .keyword("undo", common(), kCommonUndo)
      .extend(kExtendValue, 0x1501505, 0, 1)
      .install("shell", " $1 $2 $3 { $4 | $5 } $6 ", 3)
      .install("shell", " $7 $1 $2 ", 3);
  return r.result();
}

uint32_t reg_diagnostic_information() {
  CmdRegistration r;
  r.keyword("display", own(), 0)
      .keyword("diagnostic-information", own(), 1, kOidDiagAll)
      .parameter("STRING<1-20>", kOidDiagModule, own(), 2, kCliNone, CLI_CheckDiagModule,
                 CLI_HelpDiagModule)
      .extend(kExtendViewName, kOidDiagViewInstance)
      .extend(kExtendPromptName, kOidDiagViewName)
      .install(kEveryViewType, " $1 $2 [ $3 ] ", 1);
  return r.result();
}

}  // namespace

uint32_t CLI_RegParserCacheCmd() {
  CmdRegistration r;
  r.keyword("undo", common(), kCommonUndo)
      .keyword("parser", own(), 20)
      .keyword("cache", own(), 21, 0x1501201, 1, 0)
      .install("system", " [ $1 ] $2 $3 ", 2);
  return r.result();
}

uint32_t CLI_RegResetParserCacheCmd() {
  CmdRegistration r;
  r.keyword("reset", own(), 22)
      .keyword("parser", own(), 20)
      .keyword("cache", own(), 21)
      .extend(kExtendValue, 0x1501204, 0, 1)
      .install("shell", " $1  $2 $3 ", 2);
  return r.result();
}

uint32_t CLI_RegDisplayParserCmd() {
  CmdRegistration r;
  r.keyword("display", common(), kCommonDisplay)
      .keyword("parser", own(), 20)
      .keyword("statistic", own(), 24, 0x1501202)
      .keyword("_verbose", own(), 25, 0x1501203)
      .install(kEveryViewType, " $1 $2 $3 ", 1)
      .install("hidecmd", " $1 $2 $4 ", 0);
  return r.result();
}

uint32_t CLI_RegCmds() {
  constexpr uint32_t (*kRegistrations[])() = {
      reg_super_password,
      reg_display_version,
      reg_clock_datetime,
      reg_list_antitypes_all,
      reg_list_elements,
      reg_list_antitypes,
      reg_list_cost_memory,
      reg_debugging_cmdline,
      reg_super,
      reg_system_view,
      reg_quit_views,
      reg_quit_user_view,
      reg_return,
      reg_sysname,
      reg_language_mode,
      reg_header,
      reg_command_privilege,
      reg_display_clock,
      reg_hidecmd,
      reg_clock_timezone,
      reg_diagnostic_information,
  };
  // A command that could not be installed leaves the others usable.
  uint32_t result = kCliOk;
  for (const auto registration : kRegistrations) {
    if (registration() != kCliOk) result = kCliRefused;
  }
  if (!VOS_Assert_X(CFG_RegModule(kCliModuleId, 0, 0, 0, CLI_CfgMsgProc) == 0)) {
    result = kCliRefused;
  }
  return result;
}

}  // namespace yrn
