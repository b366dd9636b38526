// The interface-name parameter types over a name tree with a LoopBack, an Ethernet port and an E1
// board whose Serial port has channel groups only.

#include "console/interface/name_parameters.h"

#include "console_fixture.h"

#include <gtest/gtest.h>
#include <yrn/environment.h>

#include <deque>
#include <string>

#include "console/cli/help.h"
#include "console/config_file/sections.h"
#include "net/iface/creators.h"
#include "net/iface/lists.h"
#include "startup/console.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

// Runs interface names, whole, shortened or unfinished, through the checks behind the command
// line's name parameters. IFC_CheckIfName is tried first with a filter built by hand, giving a
// verdict and the help for what may follow; then the parameter types are called by operation
// number, as command element checks, and for help lists. The expected ranges and type lists depend
// on exactly the interfaces that the constructor makes, so adding one there can change many rows.
class NameParameters : public ConsoleInterfaces {
 protected:
  NameParameters() {
    EXPECT_NE(IF_CreateLoopBack(parse("LoopBack5"), 0), nullptr);
    EXPECT_NE(IF_RegByPort(port("Ethernet0/1")), nullptr);
    IFNET_S* e1 = IF_RegByPort(port("E1 0/0"));
    EXPECT_NE(e1, nullptr);
    const uint32_t slots[] = {1, 2};
    // Serial0/0:1 exists without a plain Serial0/0, which is why Serial0/0 alone counts as
    // unfinished and the help offers a colon.
    EXPECT_NE(IF_RegChanSet(&port("Serial0/0:1"), *e1, parse("Serial0/0:1"), slots, 0), nullptr);
  }
};

using ParaType = uint32_t (*)(uint32_t, IfParaCall&);

// The filter that each parameter type builds, for the core.
IFC_IF_FILTER_S filter(bool all) {
  IFC_IF_FILTER_S f;
  f.a.ulMode = kIfTypeInterface;
  f.b.ulMode = 0xFFFFFFFF;
  // This mask makes the difference between the two filters: with it, a name of a logical or
  // virtual kind that does not exist yet can be judged as one to be created; with 0, it cannot.
  f.d.ulMode = all ? kIfTypeLogical | kIfTypeVirtual : 0;
  return f;
}

// Stands both as the keyword and as the English text when nothing valid can follow.
constexpr const char* kNoSuch = " Such interface does not exist ";

struct Judged {
  bool all;
  std::string_view name;
  uint32_t verdict;
  std::string_view keyword;
  const char* english;  // null: none
};

TEST_F(NameParameters, TheCoreJudgesNamesAndSaysWhatMayFollow) {
  // Without the wider filter a range covers the numbers in use, so LoopBack offers <5-5>; with it
  // the range is that of the kind, <0-1023>. The same filter turns LoopBack6 from incomplete into
  // one to be created. A subinterface must also fit its range: 5 lies within <1-4096>, but 5000
  // does not and is wrong.
  const Judged kCases[] = {
      {false, "LoopBack5", kIfNameUsable, "<5-5>", nullptr},
      {false, "LoopBack6", kIfNameIncomplete, kNoSuch, kNoSuch},
      {true, "LoopBack6", kIfNameToBeCreated, "<0-1023>", "Dialer interface number"},
      {true, "LoopBack", kIfNameWrong, "<0-1023>", "LoopBack interface number"},
      {false, "LoopBack", kIfNameWrong, "<5-5>", "LoopBack interface number"},
      {false, "Ethernet0/1", kIfNameUsable, "<1-1>", nullptr},
      {false, "Ethernet0/", kIfNameWrong, "<1-1>", "Ethernet interface number"},
      {false, "Ethernet0", kIfNameWrong, "/", "/"},
      {false, "Ethernet0/1.5", kIfNameIncomplete, kNoSuch, kNoSuch},
      {true, "Ethernet0/1.5", kIfNameToBeCreated, "<1-4096>", "<0-1023>  Subinterface number"},
      {true, "Ethernet0/1.5000", kIfNameWrong, "<1-4096>", "<0-1023>  Subinterface number"},
      {false, "Ethernet0/1/2", kIfNameWrong, kNoSuch, kNoSuch},
      {false, "Ethernet1/0", kIfNameIncomplete, kNoSuch, kNoSuch},
      // Channel groups beside no plain port of the same number.
      {false, "Serial0/0:1", kIfNameUsable, "<1-1>", "Serial interface number"},
      {false, "Serial0/0", kIfNameWrong, ":", ":"},
      {false, "Serial0/0:", kIfNameWrong, "<1-1>", "Serial interface number"},
      {false, "Serial0/0:2", kIfNameIncomplete, kNoSuch, kNoSuch},
      {false, "Atm0", kIfNameIncomplete, kNoSuch, kNoSuch},
      {false, "Nothing0", kIfNameWrong, kNoSuch, kNoSuch},
  };
  for (const Judged& c : kCases) {
    // Made anew for each row, so that help left by one name cannot pass for that of the next.
    IfNameHelp help;
    EXPECT_EQ(IFC_CheckIfName(filter(c.all), c.name, help), c.verdict) << c.name;
    EXPECT_EQ(help.keyword, c.keyword) << c.name;
    if (c.english == nullptr) {
      EXPECT_TRUE(help.english == nullptr || std::string_view(help.english).empty()) << c.name;
    } else {
      // Ends the test on null, since the comparison below has to read the string.
      ASSERT_NE(help.english, nullptr) << c.name;
      EXPECT_STREQ(help.english, c.english) << c.name;
    }
  }
}

struct Operation {
  ParaType type;
  uint32_t op;
  // Filled only for the operation that takes a type word and a number apart; the other rows put
  // what was typed in word2.
  std::string_view word1;
  std::string_view word2;
  uint32_t result;
  std::string_view expanded;  // ops 6 and 7
};

TEST_F(NameParameters, OperationsCheckExpandAndRefuseAmbiguity) {
  // Type words match by their beginning and in either case, and numbers lose leading zeros:
  // eth00/01 becomes Ethernet0/1. A beginning shared by two types is refused, so Virtual fails
  // where Virtual-T passes. The 28-digit number must be refused, as must operation 8.
  const Operation kCases[] = {
      {IFC_IfNameParaType, kIfParaExpandName, "", "loop5", 0, "LoopBack5"},
      {IFC_IfNameParaType, kIfParaExpandName, "", "eth00/01", 0, "Ethernet0/1"},
      {IFC_IfNameParaType, kIfParaExpandName, "", "in0", 1, ""},    // InLoopBack is hidden
      {IFC_IfNameParaTypeAll, kIfParaExpandName, "", "v1", 1, ""},  // two virtual types
      {IFC_IfNameParaTypeAll, kIfParaExpandTypeWord, "", "virtual-e", 0, "Virtual-Ethernet"},
      {IFC_ControllerParaType, kIfParaExpandName, "", "e1 0/0", 0, "E1 0/0"},
      {IFC_IfNameParaTypeAll, kIfParaCheckTypeWord, "", "Virtual", 1, ""},
      {IFC_IfNameParaTypeAll, kIfParaCheckTypeWord, "", "Virtual-T", 0, ""},
      {IFC_IfNameParaType, kIfParaCheckTypeWord, "", "Virtual-T", 1, ""},  // none made
      {IFC_IfNameParaType, kIfParaCheckWholeName, "", "Eth", 1, ""},
      {IFC_IfNameParaType, kIfParaCheckWholeName, "", "eth0/1", 0, ""},
      {IFC_IfNameParaType, kIfParaCheckWholeName, "", "loopback6", 1, ""},
      {IFC_IfNameParaTypeAll, kIfParaCheckWholeName, "", "loopback6", 0, ""},
      {IFC_IfNameParaType, kIfParaCheckWholeName, "", "serial0/0:1", 0, ""},
      {IFC_IfNameParaType, kIfParaCheckTypeAndNumber, "loop", "5", 0, ""},
      {IFC_IfNameParaType, kIfParaCheckTypeAndNumber, "loop", "7", 1, ""},
      {IFC_IfNameParaType, kIfParaCheckTypeAndNumber, "loop",
       std::string_view("0123456789012345678901234567"), 1, ""},
      {IFC_IfNameParaType, kIfParaNothing, "", "", 0, ""},
      {IFC_IfNameParaType, 8, "", "", 1, ""},
  };
  for (const Operation& c : kCases) {
    // Zeroed for each row, so a refused expansion is expected to leave an empty string here.
    std::array<char, 48> out{};
    IfParaCall call{c.word1, c.word2, &out, nullptr};
    EXPECT_EQ(c.type(c.op, call), c.result) << c.op << " " << c.word2;
    if (c.op == kIfParaExpandName || c.op == kIfParaExpandTypeWord) {
      EXPECT_STREQ(out.data(), std::string(c.expanded).c_str()) << c.word2;
    }
  }
}

TEST_F(NameParameters, CommandElementsCheckThroughTheParameterTypes) {
  EXPECT_EQ(IFC_CheckWholeNameElement<IFC_IfNameParaType>("loopback5", nullptr, nullptr), 0U);
  EXPECT_EQ(IFC_CheckWholeNameElement<IFC_IfNameParaType>("loopback77", nullptr, nullptr), 1U);
  EXPECT_EQ(IFC_CheckWholeNameElement<IFC_IfNameParaType>(nullptr, nullptr, nullptr), 1U);
  EXPECT_EQ(IFC_CheckTypeWordElement<IFC_ControllerParaType>("e1", nullptr, nullptr), 0U);
  EXPECT_EQ(IFC_CheckTypeWordElement<IFC_ControllerParaType>("eth", nullptr, nullptr), 1U);
  // The number 5 is in use, but no type word comes with it, so the check refuses it. The extra
  // parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((IFC_CheckNumberElement<IFC_IfNameParaType, 0x1711306>("5", nullptr, nullptr)), 1U);
}

TEST_F(NameParameters, HelpListsTheTypesAndTheNumbersThatMayFollow) {
  CliVector* help = nullptr;
  // The call gets the address of the list pointer, through which the parameter type hands back the
  // list it builds.
  IfParaCall call{"", "?", nullptr, &help};
  ASSERT_EQ(IFC_IfNameParaType(kIfParaHelpName, call), 0U);
  ASSERT_NE(help, nullptr);
  std::vector<std::string> keywords;
  for (size_t i = 0; i < help->used; ++i) {
    keywords.emplace_back(static_cast<CmdHelpItem*>(help->slots[i])->keyword);
  }
  // The order is part of the check. E1 is missing although the board exists, since controllers
  // have a parameter type of their own, and the hidden InLoopBack is left out too.
  EXPECT_EQ(keywords, (std::vector<std::string>{"Ethernet", "Serial", "NULL", "LoopBack"}));
  // The test frees each list it receives, and does so before the pointer is reused for the next
  // one.
  CLI_FreeHelpList(help);

  IfParaCall number{"loop", "?", nullptr, &help};
  ASSERT_EQ(IFC_IfNameParaType(kIfParaHelpNumber, number), 0U);
  ASSERT_NE(help, nullptr);
  // LoopBack5 is the only loopback made, so the numbers on offer run from 5 to 5.
  EXPECT_STREQ(static_cast<CmdHelpItem*>(help->slots[0])->keyword, "<5-5>");
  CLI_FreeHelpList(help);
}

}  // namespace
}  // namespace yrn::test
