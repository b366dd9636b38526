// The tables that the whole command line shares, made by CLI_CmdInit at start-up and kept to the
// end of the process.

#pragma once

#include "console/cli/vector.h"
#include "os/mutex.h"

namespace yrn {

struct CommandLine {
  CliVector* view_types = nullptr;  // of CmdTemplet, by view type index
  CliVector* word_descs = nullptr;  // of CmdWordDesc, never freed
  CliVector* privileges = nullptr;  // the command-privilege records
  CliVector* notices = nullptr;     // texts written before a terminal's next prompt
  // Over commands being installed, the instance and access-record vectors, and later the
  // matcher's caches and use counters. Inside it only the pool is used: never a section, a
  // prompt, a handler or terminal output.
  OsalMutex mutex;
};

CommandLine& command_line();

}  // namespace yrn
