// The command line's tables, made as at start-up but without the view tree, for the tests of
// command registration.

#pragma once

#include <gtest/gtest.h>

#include "console/cli/command_line.h"
#include "console/cli/elements.h"
#include "console/cli/views.h"
#include "support/library/os_fixture.h"

namespace yrn::test {

inline constexpr CliMessageRow kHelp[] = {
    {0, "Display information", "显示信息", ""},
    {1, "Another help", "另一个帮助", ""},
};

class CommandLineTest : public testing::Test {
 protected:
  CommandLineTest() {
    start_os();
    EXPECT_EQ(CLI_CreateTables(), kCliOk);
    elements = CLI_VectorInit(1);
  }
  ~CommandLineTest() override { CLI_FreeCmdElementVec(elements); }

  uint32_t define(std::string_view text, uint32_t oid = kCliNone, uint32_t help_index = 0) {
    return CLI_DefineCmdElement(text, oid, kCliNone, kCliNone, nullptr, nullptr, kCliNone, kCliNone,
                                kCliNone, kHelp, help_index, *elements);
  }
  CmdElement* element(size_t position) const {
    return CLI_VectorSlot<CmdElement>(*elements, position - 1);
  }
  static uint32_t descriptor_count() { return CLI_VectorCount(*command_line().word_descs); }

  CliVector* elements = nullptr;
};

}  // namespace yrn::test
