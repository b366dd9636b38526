// The view tree that the start builds, view types and instances, and the recovery hooks.

#include "console/cli/views.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "cli_fixture.h"
#include "console/cli/device_settings.h"
#include "console/cli/system_test_items.h"
#include "console/cli/templates.h"
#include "console/config_file/sections.h"
#include "os/memory/allocate.h"

namespace yrn::test {
namespace {

class Views : public CommandLineTest {
 protected:
  Views() { EXPECT_EQ(CLI_CmdInit(), kCliOk); }
};

struct ViewTypeRow {
  const char* name;
  uint32_t kind;
  const char* parent;
  uint32_t depth;
};

constexpr ViewTypeRow kViewTypes[] = {
    {"cli_8f", 0, nullptr, 0},
    {"shell", 0, nullptr, 0},
    {"system", 1, "shell", 1},
    {"user-interface", 5, "system", 2},
    {"vrrpgroup", 5, "system", 2},
    {"e1 ", 4, "system", 2},
    {"t1 ", 4, "system", 2},
    {"ethernet", 2, "system", 2},
    {"serial", 2, "system", 2},
    {"async", 2, "system", 2},
    {"virtual-template", 2, "system", 2},
    {"gigabitethernet", 2, "system", 2},
    {"atm", 2, "system", 2},
    {"pos", 2, "system", 2},
    {"virtual-ethernet", 2, "system", 2},
    {"tunnel", 2, "system", 2},
    {"null", 2, "system", 2},
    {"loopback", 2, "system", 2},
    {"dialer", 2, "system", 2},
    {"bri", 2, "system", 2},
    {"groupE", 2, "system", 2},
    {"aux", 2, "system", 2},
    {"atm-pvc", 5, "atm", 3},
    {"hidecmd", 5, "system", 2},
};

uint32_t instance_count(const char* view_type) {
  return CLI_VectorCount(*CLI_FindCmdTemplet(view_type)->modes);
}

}  // namespace

// Also the start-up test's check of what YRN_API_InitEnv leaves.
void expect_start_up_view_tree() {
  const CliVector& table = *command_line().view_types;
  ASSERT_EQ(CLI_VectorCount(table), std::size(kViewTypes));
  for (uint32_t i = 0; i < std::size(kViewTypes); ++i) {
    const ViewTypeRow& row = kViewTypes[i];
    SCOPED_TRACE(row.name);
    const CmdTemplet& view_type = *CLI_GetCmdTemplet(i);
    EXPECT_STREQ(view_type.name, row.name);
    EXPECT_EQ(view_type.index, i);
    EXPECT_EQ(view_type.kind, row.kind);
    EXPECT_EQ(view_type.depth, row.depth);
    EXPECT_EQ(view_type.parent,
              row.parent == nullptr ? kCliNone : CLI_FindCmdTemplet(row.parent)->index);
    EXPECT_EQ(CLI_VectorCount(*view_type.records), 0U);
    const CmdElement& root = *CLI_GetCmdNode(view_type, view_type.root);
    EXPECT_EQ(CLI_VectorCount(*root.alternatives), 0U);
    EXPECT_EQ(CLI_VectorCount(*view_type.nodes), 1U);
    EXPECT_EQ(view_type.match_cache.entries->allocated, kMatchCacheSlots);
    EXPECT_EQ(view_type.disable_cache.entries->allocated, kDisableCacheSlots);
    EXPECT_EQ(view_type.bad_cache.entries->allocated, kBadCacheSlots);
  }
  EXPECT_EQ(instance_count("shell"), 2U);
  EXPECT_EQ(instance_count("system"), 1U);
  EXPECT_EQ(instance_count("user-interface"), 2U);
  EXPECT_EQ(instance_count("vrrpgroup"), 1U);
  EXPECT_EQ(instance_count("hidecmd"), 1U);
  uint32_t instances = 0;
  CLI_VectorForEach<CmdTemplet>(
      table, [&](const CmdTemplet* view_type) { instances += CLI_VectorCount(*view_type->modes); });
  EXPECT_EQ(instances, 7U);
  for (const char* name : {"visit", "monitor", "system", "user-interface", "user-interface_recover",
                           "vrrpgroup", "hidecmd"}) {
    const CmdMode* mode = CLI_FindCmdMode(name);
    ASSERT_NE(mode, nullptr) << name;
    EXPECT_EQ(mode->ifindex, kCliNone);
    EXPECT_EQ(mode->terminals, 0U);
    EXPECT_EQ(mode->parent_retry, 1U);
    EXPECT_EQ(mode->enable_map[kViewEnableMapBytes - 1], 0xFF);
  }

  uint32_t index = 0;
  ASSERT_EQ(CLI_FindSysTestItem(kDisplayDiagId, index), 0U);
  const SysTestItem& item = *CLI_GetSysTestItem(index);
  EXPECT_STREQ(item.name, "Display-Diag");
  EXPECT_STREQ(item.english_help, "Display Diagnostic-information");
  const char* commands[] = {
      "display clock",
      "display version",
      "display current-configuration",
      "display saved-configuration",
      "display interface",
      "display controller",
      "display fib %d",
      "display ip interface",
      "display ip statistics",
      "display logbuffer",
  };
  ASSERT_EQ(CLI_VectorCount(item.commands), std::size(commands));
  for (size_t i = 0; i < std::size(commands); ++i) {
    const auto& command = *CLI_VectorSlot<SysTestCmd>(item.commands, i);
    EXPECT_STREQ(command.text, commands[i]);
    EXPECT_EQ(command.formatted, i == 6 ? 1U : 0U);
    EXPECT_EQ(command.in_test_view, 0U);
  }

  const CliDeviceSettings& settings = cli_device_settings();
  EXPECT_STREQ(settings.sysname, "Brennix");
  for (uint32_t level = 0; level < kPrivilegeLevels; ++level) {
    EXPECT_EQ(settings.password_forms[level], kPasswordCipher);
    EXPECT_EQ(settings.clear_passwords[level][0], '\0');
  }
}

namespace {

TEST_F(Views, StartUpBuildsEveryViewTypeAndTheBaseInstances) { expect_start_up_view_tree(); }

TEST_F(Views, RefuseViewTypesWithoutAUsableName) {
  const uint32_t types = CLI_VectorCount(*command_line().view_types);
  EXPECT_EQ(CLI_CreateCmdTemplet(std::string(21, 'v'), nullptr, kViewOther), kCliRefused);
  EXPECT_EQ(CLI_CreateCmdTemplet("", nullptr, kViewOther), kCliRefused);
  EXPECT_EQ(CLI_CreateCmdTemplet("system", nullptr, kViewOther), kCliRefused);
  EXPECT_EQ(CLI_CreateCmdTemplet("odd", nullptr, 6), kCliRefused);
  EXPECT_EQ(CLI_VectorCount(*command_line().view_types), types);
  EXPECT_EQ(CLI_FindCmdTemplet("e1"), nullptr);
  EXPECT_NE(CLI_FindCmdTemplet("e1 "), nullptr);
  EXPECT_EQ(CLI_FindCmdTemplet("System"), nullptr);
  EXPECT_EQ(CLI_SetCmdTempletParent("atm-pvc", "nothing"), kCliRefused);

  ASSERT_EQ(CLI_CreateCmdTemplet(std::string(20, 'v'), nullptr, kViewController), kCliOk);
  const CmdTemplet& made = *CLI_FindCmdTemplet(std::string(20, 'v'));
  EXPECT_EQ(made.index, types);
  EXPECT_EQ(made.depth, 2U);
}

TEST_F(Views, TrimInstanceNamesAndReplaceAnInstanceOfAnotherInterface) {
  // No section type exists before the configuration file starts: the instance stays sectionless.
  EXPECT_EQ(CLI_CreateCmdMode("ethernet", "  Ethernet0/0\t", 0x40), kCliRefused);
  CmdTemplet& ethernet = *CLI_FindCmdTemplet("ethernet");
  const CmdMode* first = CLI_FindCmdModeInTemplet(ethernet, "ethernet0/0");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "Ethernet0/0");
  EXPECT_EQ(first->view_type, ethernet.index);
  EXPECT_EQ(CLI_FindCmdMode(" ETHERNET0/0 "), first);

  EXPECT_EQ(CLI_CreateCmdMode("ethernet", "ETHERNET0/0", 0x40), kCliOk);
  EXPECT_EQ(CLI_FindCmdModeInTemplet(ethernet, "ethernet0/0"), first);
  EXPECT_EQ(CLI_VectorCount(*ethernet.modes), 1U);

  CLI_CreateCmdMode("ethernet", "ETHERNET0/0", 0x80);
  EXPECT_EQ(CLI_VectorCount(*ethernet.modes), 1U);
  const CmdMode* second = CLI_FindCmdModeInTemplet(ethernet, "ethernet0/0");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->ifindex, 0x80U);
  EXPECT_STREQ(second->name, "ETHERNET0/0");

  EXPECT_EQ(CLI_CreateCmdMode("ethernet", " \t ", 0x40), kCliRefused);
  EXPECT_EQ(CLI_CreateCmdMode("ethernet", std::string(81, 'n'), 0x40), kCliRefused);
  EXPECT_EQ(CLI_CreateCmdMode("ether", "x", 0x40), kCliRefused);
  EXPECT_EQ(CLI_CreateCmdMode(std::string(21, 'e'), "x", 0x40), kCliRefused);
  EXPECT_EQ(CLI_FindCmdMode(std::string(81, 'n')), nullptr);
}

TEST_F(Views, GiveAnInterfaceViewASectionInTheStateOfItsInterface) {
  CFM_InitSectionTypes();
  ASSERT_EQ(CFM_RegSectionType("Ethernet", "ethernet"), 0U);
  ASSERT_EQ(CFM_CreateSection("Ethernet9/9"), 0U);
  const uint32_t fresh_state = CFM_FindSection("Ethernet9/9")->state;
  ASSERT_NE(fresh_state, kSectionLive);

  constexpr uint32_t kOtherSlot = 1U << 26;
  ASSERT_EQ(CLI_CreateCmdMode("ethernet", "Ethernet0/0", kCliNone), kCliOk);
  ASSERT_EQ(CLI_CreateCmdMode("ethernet", "Ethernet0/1", 0x80), kCliOk);
  ASSERT_EQ(CLI_CreateCmdMode("ethernet", "Ethernet1/0", kOtherSlot | 0x80), kCliOk);
  EXPECT_EQ(CFM_FindSection("Ethernet0/0")->state, kSectionLive);
  EXPECT_EQ(CFM_FindSection("Ethernet0/1")->state, kSectionLive);
  EXPECT_EQ(CFM_FindSection("Ethernet1/0")->state, fresh_state);

  // A second view of the same name finds the section there and keeps its instance.
  EXPECT_EQ(CLI_CreateCmdMode("ethernet", "Ethernet0/0", kCliNone), kCliOk);
  ASSERT_EQ(CLI_DeleteCmdMode("ethernet", "ethernet0/0"), kCliOk);
  EXPECT_EQ(CFM_FindSection("Ethernet0/0"), nullptr);
  EXPECT_NE(CFM_FindSection("Ethernet0/1"), nullptr);
}

UserAccessInfor* add_record(CmdMode& mode, uint32_t terminal, const char* previous) {
  auto* record =
      static_cast<UserAccessInfor*>(VOS_Malloc_X(kCliMemAccessInfo, sizeof(UserAccessInfor)));
  *record = UserAccessInfor{.terminal = terminal};
  std::strcpy(record->previous_view, previous);
  CLI_VectorSet(*mode.access, record);
  return record;
}

TEST_F(Views, DeleteAnInstanceWithItsNamesakeAndHandOnWhereItsTerminalsCameFrom) {
  CLI_CreateCmdMode("ethernet", "Ethernet0/1", 0x40);
  CLI_CreateCmdMode("serial", "Serial0/0", 0x41);
  ASSERT_EQ(CLI_CreateCmdMode("cli_8f", "ethernet0/1", kCliNone), kCliOk);
  CmdMode& deleted = *CLI_FindCmdMode("Ethernet0/1");
  CmdMode& serial = *CLI_FindCmdMode("Serial0/0");
  add_record(deleted, 3, "system");
  const UserAccessInfor* relinked = add_record(serial, 3, "ethernet0/1");
  const UserAccessInfor* other_terminal = add_record(serial, 4, "Ethernet0/1");

  char name[] = " Ethernet0/1 ";
  EXPECT_EQ(CLI_DeleteCmdMode("ethernet", name), kCliOk);
  EXPECT_STREQ(name, " Ethernet0/1 ");
  EXPECT_EQ(CLI_FindCmdMode("Ethernet0/1"), nullptr);
  EXPECT_EQ(CLI_VectorCount(*CLI_FindCmdTemplet("cli_8f")->modes), 0U);
  EXPECT_STREQ(relinked->previous_view, "system");
  EXPECT_STREQ(other_terminal->previous_view, "Ethernet0/1");

  EXPECT_EQ(CLI_DeleteCmdMode("ethernet", "Ethernet0/1"), kCliRefused);
  EXPECT_EQ(CLI_DeleteCmdMode("serial", "Serial0/9"), kCliRefused);
  EXPECT_EQ(CLI_DeleteCmdMode("nothing", "Serial0/0"), kCliRefused);
  EXPECT_EQ(CLI_DeleteCmdMode("serial", "Serial0/0"), kCliOk);
}

TEST_F(Views, InstallACommandIntoEveryViewTypeOfAKind) {
  for (const char* word : {"display", "ip", "version"}) ASSERT_EQ(define(word), kCliOk);
  ASSERT_EQ(CLI_InstallCmdInKind(kEveryViewKind, "$1 $2", 0, *elements, nullptr, nullptr, 0, 0),
            kCliOk);
  ASSERT_EQ(CLI_InstallCmdInKind(kViewInterface, "$1 $3", 0, *elements, nullptr, nullptr, 0, 0),
            kCliOk);
  uint32_t interface_types = 0;
  CLI_VectorForEach<CmdTemplet>(*command_line().view_types, [&](const CmdTemplet* view_type) {
    const uint32_t commands = CLI_VectorCount(*view_type->records);
    const bool every = kEveryViewType == view_type->name;
    interface_types += view_type->kind == kViewInterface ? 1 : 0;
    EXPECT_EQ(commands, every || view_type->kind == kViewInterface ? 1U : 0U) << view_type->name;
  });
  EXPECT_EQ(interface_types, 15U);
  EXPECT_EQ(CLI_InstallCmdInKind(kViewInterface, "$0", 0, *elements, nullptr, nullptr, 0, 0),
            kCliRefused);
  EXPECT_EQ(CLI_InstallCmdInKind(kViewProtocol, "$1", 0, *elements, nullptr, nullptr, 0, 0),
            kCliOk);
}

TEST_F(Views, MakeTheEveryViewInstanceOfAViewOnDemand) {
  CmdMode* made = CLI_GetGlobalCmdMode(" System extra");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->name, "System extra");
  EXPECT_EQ(made->view_type, CLI_FindCmdTemplet("cli_8f")->index);
  EXPECT_EQ(made->enable_map[0], 0xFF);
  EXPECT_EQ(CLI_GetGlobalCmdMode("system EXTRA "), made);
  EXPECT_NE(CLI_GetGlobalCmdMode("system"), made);
  EXPECT_EQ(CLI_VectorCount(*CLI_FindCmdTemplet("cli_8f")->modes), 2U);
  // It is no view to stand in.
  EXPECT_NE(CLI_FindCmdMode("system"), made);

  CmdMode& system = *CLI_FindCmdMode("system");
  const UserAccessInfor* record = add_record(system, 5, "monitor");
  EXPECT_EQ(CLI_GetUserAccessInfor(" SYSTEM ", 5), record);
  EXPECT_EQ(CLI_GetUserAccessInfor("system", 6), nullptr);
  EXPECT_EQ(CLI_GetUserAccessInfor("nowhere", 5), nullptr);
}

uint32_t hook_calls = 0;

TEST_F(Views, RunTheRecoveryHooksUntilOneRefuses) {
  EXPECT_EQ(CLI_RunRecoverHooks(), 1U);
  const CliRecoverHook agrees = [] {
    ++hook_calls;
    return 0U;
  };
  const CliRecoverHook refuses = [] {
    ++hook_calls;
    return 1U;
  };
  EXPECT_EQ(CLI_RegRecoverHook(agrees), kCliOk);
  EXPECT_EQ(CLI_RunRecoverHooks(), 1U);
  EXPECT_EQ(CLI_RegRecoverHook(refuses), kCliOk);
  EXPECT_EQ(CLI_RegRecoverHook(agrees), kCliOk);
  EXPECT_EQ(CLI_RegRecoverHook(agrees), kCliOk);
  EXPECT_EQ(CLI_RegRecoverHook(agrees), kCliOk);
  EXPECT_EQ(CLI_RegRecoverHook(agrees), kCliRefused);
  hook_calls = 0;
  EXPECT_EQ(CLI_RunRecoverHooks(), 0U);
  EXPECT_EQ(hook_calls, 2U);
}

TEST_F(Views, RegisterSystemTestItemsOnceEach) {
  EXPECT_EQ(CLI_AddSysTestCmd(kDisplayDiagId, "Display-Diag", "h", "h", 0, 0, "DISPLAY CLOCK"),
            kSysTestDuplicate);
  EXPECT_EQ(
      CLI_AddSysTestCmd(kDisplayDiagId, "Display-Diag", "h", "h", 0, 0, std::string(256, 'c')),
      kSysTestBadArgument);
  uint32_t id = 0;
  EXPECT_EQ(CLI_FindSysTestItemByName("disp", id), 0U);
  EXPECT_EQ(id, kDisplayDiagId);
  EXPECT_EQ(CLI_FindSysTestItemByName("", id), 1U);
  EXPECT_EQ(CLI_FindSysTestItemByName("show", id), 1U);

  SysTestItemReg item{
      .id = 0x1234, .name = "Display-Ip", .english_help = "e", .chinese_help = "c", .count = 2};
  const std::array<SysTestCmd, 2> commands{
      {{0, 0, "display ip routing-table"}, {1, 0, "display ip routing-table"}}};
  item.commands = commands.data();
  EXPECT_EQ(CLI_RegSysTestItem(&item), 0U);
  EXPECT_EQ(CLI_RegSysTestItem(&item), 1U);
  EXPECT_EQ(CLI_RegSysTestItem(nullptr), 1U);
  EXPECT_EQ(CLI_SysTestItemExists(0x9999, "display-ip"), 1U);
  EXPECT_EQ(CLI_SysTestItemExists(0x9999, "Other"), 0U);
  EXPECT_EQ(CLI_FindSysTestItemByName("display-", id), 1U);
  uint32_t index = 0;
  ASSERT_EQ(CLI_FindSysTestItem(0x1234, index), 0U);
  EXPECT_EQ(CLI_VectorCount(CLI_GetSysTestItem(index)->commands), 1U);
}

}  // namespace
}  // namespace yrn::test
