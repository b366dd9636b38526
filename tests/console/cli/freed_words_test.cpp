// Every block in which the command line kept a typed line or one of its words is wiped before it
// goes back to the pool, and a shorter line leaves nothing of a longer one: a password typed on
// a command line stays only where its handler keeps it.

#include <gtest/gtest.h>

#include <mutex>
#include <string_view>
#include <vector>

#include "console/cli/command_message.h"
#include "console/cli/device_settings.h"
#include "console/cli/words.h"
#include "console/plane/message.h"
#include "os/memory/allocate.h"
#include "support/process_memory.h"
#include "typed_terminal.h"

namespace yrn::test {
namespace {

constexpr std::string_view kPassword = "Qv7Lm2Xc9Rt4Bn";
constexpr std::string_view kAccepted = "super password level 2 simple Qv7Lm2Xc9Rt4Bn";
constexpr std::string_view kRefused = "super password level 2 simple Qv7Lm2Xc9Rt4Bn extra";

// The tags of the freed blocks that still held the password.
struct Freed {
  std::mutex mutex;
  std::vector<uint32_t> holding;
};
Freed& freed() {
  static Freed value;
  return value;
}

// Looks into every block of the command line's words, records and states as the pool takes it
// back. A word's copy begins its block.
uint32_t inspect(void*& block) {
  const uint32_t info = VOS_Mem_GetInfo(block);
  size_t size = 0;
  switch (info) {
    case kCliMemWord:
      size = kPassword.size();
      break;
    case kCliMemParaWord:
      size = sizeof(CmdParaWord);
      break;
    case kCliMemTermState:
      size = sizeof(CliTermState);
      break;
    case kMemCfgMessage:
      size = kCfgMsgStep;
      break;
    default:
      return 1;
  }
  if (memory_holds(block, size, kPassword)) {
    const std::lock_guard lock(freed().mutex);
    freed().holding.push_back(info);
  }
  return 1;
}

class FreedWords : public TypedOnCfgTerminal {
 protected:
  FreedWords() { memory_hooks.free.set(inspect); }
  ~FreedWords() override { memory_hooks.free.set(nullptr); }

  void load_and_run(std::string_view line) {
    run_in_task([line, this] {
      CLI_SetInputLine(kCfgFileTerminal, line);
      CLI_ProcessInputLine(state);
    });
  }
};

TEST_F(FreedWords, NoFreedBlockAndNoShorterLineHoldsATypedPassword) {
  enter("system");
  load_and_run(kAccepted);
  {
    const std::lock_guard lock(cli_device_settings_mutex());
    EXPECT_EQ(cli_device_settings().clear_passwords[2].data(), kPassword) << "where it is kept";
  }
  load_and_run(kRefused);
  load_and_run("return");
  EXPECT_EQ(std::string_view(state.input_line, sizeof state.input_line).find(kPassword),
            std::string_view::npos)
      << "left behind a shorter line";
  // A session that ends on a password line frees the state with it.
  run_in_task([] {
    CLI_SetInputLine(kCfgFileTerminal, kRefused);
    EXPECT_EQ(EXEC_DeleteCfgFileState(), 0U);
  });
  const std::lock_guard lock(freed().mutex);
  EXPECT_TRUE(freed().holding.empty()) << testing::PrintToString(freed().holding);
}

}  // namespace
}  // namespace yrn::test
