// Command templates and their installation into a view type's command tree. A template names the
// elements of an element vector as $1, $2 ..., groups them with "[ ]" and "{ | }", and repeats a
// group with "*", "#<a-b>" or "&<a-b>". Installation works on copies of the elements and merges
// the new sequence into the tree, so that commands with the same first words share their nodes.
// It runs in the task that registers a module's commands, before terminals use the view.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/cli/elements.h"
#include "console/cli/vector.h"
#include "console/cli/views.h"
#include "console/plane/registry.h"

namespace yrn {

inline constexpr uint32_t kCliMemCmdRecord = 0x01500253;

inline constexpr uint32_t kCmdLevelMax = 3;
inline constexpr uint32_t kEveryViewKind = 0xFFFFFFFF;  // installs into "cli_8f" alone

// Answers 0 to let the command run, with the words that it would send and the terminal.
using CmdPreCheck = uint32_t (*)(CliVector** words, uint32_t terminal);
// Gives the reply to a request in place of the owning module.
using CmdReplyHandler = CfgMsgHandler;

struct CmdRecord {
  CliVector* extended;  // of ExtendCmdElement, or null
  uint32_t level;
  uint32_t index;
  CmdPreCheck pre_check;
  uint32_t wait;
  CmdReplyHandler reply;
  uint32_t flag;
};

// 0 installed, kCliRefused otherwise; a refusal leaves the tree as it was.
uint32_t CLI_InstallCmd(std::string_view view_type, std::string_view text, uint32_t level,
                        const CliVector& elements, CliVector* extended, CmdPreCheck pre_check,
                        uint32_t wait, uint32_t flag);
uint32_t CLI_InstallCmdWithReply(std::string_view view_type, std::string_view text, uint32_t level,
                                 const CliVector& elements, CliVector* extended,
                                 CmdPreCheck pre_check, uint32_t wait, CmdReplyHandler reply,
                                 uint32_t flag);
// Into every view type of the kind, in table order, stopping at the first refusal.
uint32_t CLI_InstallCmdInKind(uint32_t kind, std::string_view text, uint32_t level,
                              const CliVector& elements, CliVector* extended, CmdPreCheck pre_check,
                              uint32_t wait, uint32_t flag);
uint32_t CLI_InstallCmdWithReplyInKind(uint32_t kind, std::string_view text, uint32_t level,
                                       const CliVector& elements, CliVector* extended,
                                       CmdPreCheck pre_check, uint32_t wait, CmdReplyHandler reply,
                                       uint32_t flag);

inline constexpr uint32_t kElementsSame = 15;
inline constexpr uint32_t kElementsTwoTexts = 4;
inline constexpr uint32_t kElementsDiffer = 0;
uint32_t CLI_CompareElements(const CmdElement& a, const CmdElement& b);

// Every word sequence that the tree accepts from the node: a vector of paths, each a vector of
// element nodes. Null when memory is short. Free it with CLI_FreeCmdPaths.
CliVector* CLI_ExpandCmdPaths(uint32_t start, uint32_t view_type);
void CLI_FreeCmdPaths(CliVector* paths);

// How many installed commands of the view type accept the path (elements in order): 0, 1, or 2
// for several (also when two different TEXT elements stand at one position).
uint32_t CLI_CountMatchingCmds(const CliVector& path, uint32_t view_type);

// Turns the tree back into templates: one token vector (of char texts) per installed command.
uint32_t CLI_UncompileCmdTree(uint32_t root, CliVector& commands, uint32_t view_type);
void CLI_FreeUncompiled(CliVector& commands);
uint32_t CLI_GetGroupRepeatMark(const CmdElement& group, uint32_t view_type);

// The listing of a view type's commands, one line per command: "\r\n" and each token after a
// blank.
std::vector<std::string> CLI_CmdTemplateLines(const CmdTemplet& view_type);
// Writes the view type's commands as display output, paged, and counts them: 0, or 1 for an
// unknown view type, no memory or a tree without commands. With `print` 0 it only counts. Once
// the user ends the paging the listing stops and the count goes on.
uint32_t CLI_ShowCmdTemplates(std::string_view view_type, uint32_t terminal, uint32_t& count,
                              uint32_t print);

}  // namespace yrn
