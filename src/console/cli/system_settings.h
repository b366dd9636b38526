// The command line's settings of the whole device that have no file of their own: the system name,
// the terminal's language and the check of a view name, with the lines that the current
// configuration shows of them and the registration of every such line with the configuration
// file. Handlers run in the task of the terminal that typed the command.

#pragma once

#include <cstdint>
#include <string_view>

#include "console/cli/candidates.h"
#include "console/cli/vector.h"
#include "console/plane/message.h"

namespace yrn {

inline constexpr uint32_t kOidSysnameDefault = 0x1500501;
inline constexpr uint32_t kOidSysnameText = 0x1500502;

inline constexpr uint32_t kOidLanguageQuestion = 0x1500701;
inline constexpr uint32_t kOidLanguageEnglish = 0x1500702;
inline constexpr uint32_t kOidLanguageChinese = 0x1500703;
inline constexpr uint32_t kOidLanguageThird = 0x1500704;

inline constexpr uint32_t kCliMemConfigLine = 0x1500001;

// The build-run rows of the command line, each a module id of its own under 0x1500000.
inline constexpr uint32_t kBuildRunSysname = 0x1500001;
inline constexpr uint32_t kBuildRunSuperPassword = 0x1500002;
inline constexpr uint32_t kBuildRunParserCache = 0x1500003;
inline constexpr uint32_t kBuildRunHeader = 0x1500004;

// In record order: the default record resets the name to "Brennix", the text record sets it. A name
// of more than 30 characters is refused.
uint32_t CLI_SysnameProc(CfgMsg* request, CfgMsg*& reply);
// 0 for 1 to 30 characters, else 1.
uint32_t CLI_CheckSysname(std::string_view word);
// The same as the check of the name word.
uint32_t CLI_CheckSysname(const char* word, CliVector* words, CmdCandidate* context);
// "\r\n sysname NAME". 0, or 1 when memory is short.
uint32_t CLI_BdnSysname(std::string_view section, char*& text);

// Asks for a confirmation and changes the terminal's language, in record order.
uint32_t CLI_LanguageProc(CfgMsg* request, CfgMsg*& reply);

// 0 when the word, without a trailing '?', names exactly one view type other than "cli_8f": the
// one of that name, or the only one whose name begins with it.
uint32_t CLI_CheckViewName(std::string_view word);
uint32_t CLI_CheckViewName(const char* word, CliVector* words, CmdCandidate* context);
// For "?", every view type but "cli_8f" with a description of its kind; for a partial word, the
// view types whose names begin with it.
uint32_t CLI_HelpViewName(const char* word, CliVector* words, CmdCandidate* context,
                          CliVector** help);

// 1 for 0, else 0.
uint32_t CLI_IsZero(uint32_t value);

// The text of current-configuration lines, allocated for the caller; null for no lines. 0, or 1
// when memory is short.
uint32_t CLI_MakeConfigLines(std::string_view lines, char*& text);

// Registers the lines of "system" (system name, super passwords, parser cache) and of "post-system"
// (banners) with the configuration file, once its section types exist. 0, or the first failure.
uint32_t CLI_RegBuildRuns();

}  // namespace yrn
