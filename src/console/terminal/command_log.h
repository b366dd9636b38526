// The command log: the last 200 commands that any terminal executed, each with its time, its task
// and the terminal's peer and user, also sent to the information center as item 0x1419003. It
// runs in the task that executes the command (an executive or the configuration file's task) and
// keeps its ring under a lock of its own, taken inside none other.
//
// A command reaches the log as the command line passes it on, with every password word already
// replaced by "******".

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal/lines.h"

namespace yrn {

inline constexpr uint32_t kCmdLogSize = 200;
inline constexpr size_t kCmdLogTextSize = 384;
inline constexpr uint32_t kMemCmdLog = 0x1410001;
inline constexpr uint32_t kInfoShellCmd = 0x1419003;

// A node of the ring; the text is null until the node is used.
struct CmdLogNode {
  CmdLogNode* pstPrev;
  char* pszText;
  CmdLogNode* pstNext;
};

// Logs a command of the line's terminal (999 included): 0, or 1 when the line's session logs
// nothing or memory ran out.
uint32_t EXEC_LogCommand(uint32_t line, std::string_view command);

// Sends the command to the information center, with the task, peer and user as the log has them.
void EXEC_LogCommandToIc(const ExecSession* session, std::string_view command);

// The texts of the log, the oldest first.
std::vector<std::string> exec_command_log_texts();

// Frees the ring and its texts; the next command makes it anew.
void exec_free_command_log();

}  // namespace yrn
