// The displays of the current configuration: all of it or a part chosen by the command's options,
// the part of the terminal's current view, the interface of that view, and the dump of every
// section. They run in the task of the terminal that asked, through the configuration-file
// module's handler, and walk the sections as the build does.

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/cli/elements.h"
#include "console/cli/vector.h"
#include "console/plane/message.h"

namespace yrn {

// OIDs of "display current-configuration"'s options.
inline constexpr uint32_t kCfmOidInterface = 0x1711305;
inline constexpr uint32_t kCfmOidIfType = 0x1711306;
inline constexpr uint32_t kCfmOidIfNumber = 0x1711307;
inline constexpr uint32_t kCfmOidIfName = 0x1711308;
inline constexpr uint32_t kCfmOidController = 0x1711309;
inline constexpr uint32_t kCfmOidControllerType = 0x171130a;
inline constexpr uint32_t kCfmOidControllerNumber = 0x171130b;
inline constexpr uint32_t kCfmOidControllerName = 0x171130c;
inline constexpr uint32_t kCfmOidConfiguration = 0x171130d;
inline constexpr uint32_t kCfmOidCfgType = 0x171130e;
inline constexpr uint32_t kCfmOidOutputFile = 0x171130f;
inline constexpr uint32_t kCfmOidFilterKind = 0x1711310;
inline constexpr uint32_t kCfmOidFilterPattern = 0x1711311;

// Streams the chosen configuration through the terminal's filtered output, which may stop it. 0,
// also when stopped; 1 for an option that does not fit, without memory or when the walk fails.
uint32_t CFM_DisplayCurrentCfg(const CfgMsg* request);
// The part of the view named by the request, through the terminal's display output. 0, or 1.
uint32_t CFM_DisplayThisCfg(const CfgMsg* request);
// The interface whose index the request carries. 1 when the index names no interface.
uint32_t CFM_DisplayThisIf(const CfgMsg* request);
// Every section with every row's text, for whoever debugs the configuration. 0, or the output's
// failure.
uint32_t CFM_DisplaySectionDetails(uint32_t terminal);

// What the type help adds to a type name, in English and Chinese (UTF-8).
inline constexpr const char* kCfgTypeHelpEnglish = " type ";
inline constexpr const char* kCfgTypeHelpChinese = " 类型 ";

// The help of the configuration type: an item for each type that has configuration and whose
// name begins with the word ("?" lists all). 0, or 1 when memory is short.
uint32_t CFM_CfgTypeHelp(const char* word, CliVector* words, CmdCandidate* context,
                         CliVector** help);

// The Chinese texts of the displays' own messages, in UTF-8.
std::vector<const char*> cfm_display_chinese_texts();

}  // namespace yrn
