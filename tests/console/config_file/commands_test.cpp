// The configuration-file commands against a device kept in a file: save and its failures, reset,
// the display of the saved configuration on the debug sink, the handler's replies and the
// registration of the commands.

#include "console/config_file/commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "base/gbk.h"
#include "console/cli/command_line.h"
#include "console/cli/templates.h"
#include "console/cli/views.h"
#include "console/config_file/build_run.h"
#include "console/config_file/current_config.h"
#include "console/config_file/sections.h"
#include "console/config_file/storage.h"
#include "console/plane/registry.h"
#include "console/terminal/lines.h"
#include "log/info_registry.h"
#include "os/kernel/semaphores.h"
#include "os/memory/allocate.h"
#include "support/library/debug_sink.h"
#include "support/library/file_device.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"
#include "support/process.h"
#include "support/wait.h"

namespace yrn::test {
namespace {

constexpr uint32_t kSysname = 0x1500001;
constexpr uint32_t kBanner = 0x1500002;
constexpr const char* kPostSystem = "post-system";

// Build-run functions are plain functions without a context argument, so a test chooses their
// output through these globals before it builds or saves.
std::string g_system_text = "\r\n sysname Saved";
std::string g_post_text;

// The text comes from the pool because its taker frees it: a save run under ExpectNoPoolLeak ends
// balanced although nothing here frees what the build-run functions gave.
char* pooled(const std::string& text) {
  auto* copy = static_cast<char*>(VOS_Malloc_X(kMemStoredText, text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

uint32_t system_lines(std::string_view /*section*/, char*& text) {
  text = pooled(g_system_text);
  return 0;
}

// Atomic because a saver task raises it while the test's own task polls it.
std::atomic<int> g_post_calls{0};

// An empty g_post_text gives a null text with result 0, which the builder accepts as nothing to
// show. The call is counted first, so a waiting test learns that the build has got this far.
uint32_t post_lines(std::string_view /*section*/, char*& text) {
  ++g_post_calls;
  text = g_post_text.empty() ? nullptr : pooled(g_post_text);
  return 0;
}

// Builds the text that a save is expected to write. The maximum is kSavedLengthBytes below the
// buffer's size, which is the room the length word takes in front of a saved text.
std::string current_text() {
  std::vector<char> buffer(kCfgTextLimit, '\0');
  CfmText text{buffer.data(), 0, kCfgTextLimit - kSavedLengthBytes};
  EXPECT_EQ(CFM_BuildCfgText(text), 0U);
  return {buffer.data(), text.length};
}

std::string joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += text;
  return all;
}

class CfgFileCommands : public testing::Test {
 protected:
  // Types come before rows because CFM_RegBuildRun refuses an unknown type. Both sections are made
  // live, so a build calls system_lines and post_lines instead of looking for stored texts.
  CfgFileCommands() {
    start_os();
    CFM_InitSectionTypes();
    for (const char* type : {"system", kPostSystem}) {
      EXPECT_EQ(CFM_RegSectionType(type, "system"), 0U);
    }
    EXPECT_EQ(CFM_CreateSection(kPostSystem), 0U);
    CFM_SetSectionState(kPostSystem, kSectionLive);
    EXPECT_EQ(CFM_CreateSection("system"), 0U);
    CFM_SetSectionState("system", kSectionLive);
    EXPECT_EQ(CFM_RegBuildRun("system", kSysname, system_lines), 0U);
    EXPECT_EQ(CFM_RegBuildRun(kPostSystem, kBanner, post_lines), 0U);
    // A count of 1 makes the semaphore a lock: one writer holds the device and the next one waits.
    EXPECT_EQ(VOS_Sm_Create(nullptr, 1, 0xFFFFFFFF, kSmFifoOrder, semaphore), 0U);
    cfm_set_storage_semaphore(semaphore);
  }
  ~CfgFileCommands() override {
    // The handle is withdrawn first, so the commands are not left with one to a deleted semaphore.
    cfm_set_storage_semaphore(0);
    VOS_Sm_Delete(semaphore);
  }

  // The display of what the device holds, as the debug sink sees it.
  static std::string displayed(uint32_t expected = 0) {
    // The recorder must be in place before the call. What it took is joined because the display
    // may arrive in several pieces.
    const DebugSinkRecorder sink;
    EXPECT_EQ(CFM_DisplaySavedCfg(kCfgFileTerminal), expected);
    return joined(sink.taken());
  }

  FileDevice device;
  uint32_t semaphore = 0;
};

TEST_F(CfgFileCommands, SaveWritesTheCurrentConfigurationAndTheDisplayGivesItBack) {
  g_post_text = std::string("\r\nheader motd \x1b\x19line two\x1b\x19");
  const std::string text = current_text();
  ASSERT_NE(text.find("sysname Saved"), std::string::npos);
  // Starts after current_text, so only blocks from the save and the display count.
  const ExpectNoPoolLeak no_leak;
  EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U);
  EXPECT_EQ(device.contents(), FileDevice::saved(text));

  // The device keeps the pair 0x1b 0x19 as it was built, and only the display turns it into CR and
  // LF. The expected text is therefore converted here, after the comparison with the device.
  std::string shown = text;
  for (char& c : shown) {
    if (c == '\x1b') c = '\r';
    if (c == '\x19') c = '\n';
  }
  EXPECT_EQ(displayed(), shown);
}

TEST_F(CfgFileCommands, SaveRefusesATextThatLeavesNoRoomAndWritesNothing) {
  // What the build adds around the system text, such as separators and the end. It does not depend
  // on that text's length, so subtracting it lets the loop hit an exact total.
  const size_t frame = current_text().size() - g_system_text.size();
  // Sixteen bytes are kept back: kSavedTextLimit - 16 is the longest text that is saved, and one
  // byte more is refused with 1.
  for (const size_t total : {size_t{kSavedTextLimit - 16}, size_t{kSavedTextLimit - 15}}) {
    // The 2 is the line break in front. With a frame of 14, for example, a total of 100 takes 84
    // times 'x', as 14 + 2 + 84 = 100.
    g_system_text = "\r\n" + std::string(total - frame - 2, 'x');
    ASSERT_EQ(current_text().size(), total);
    // Emptied in each round, so a refused save shows as 0 bytes and not as the text of the round
    // before.
    device.fill("");
    const uint32_t expected = total + 16 > kSavedTextLimit ? 1 : 0;
    EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), expected) << total;
    EXPECT_EQ(device.contents().size(), expected == 0 ? total + kSavedLengthBytes : 0U) << total;
  }
  // One that the builder cannot take at all.
  g_system_text = "\r\n" + std::string(kSavedTextLimit, 'x');
  // The device is still empty from the refused round above, so a byte found here would come from
  // this save.
  EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 1U);
  EXPECT_EQ(device.contents(), "");
}

// The old length word must not outlive a failed save, or the display could take a half-written
// text for a configuration. Its four bytes are zero afterwards, which reads as no configuration.
TEST_F(CfgFileCommands, AFailedWriteLeavesTheDeviceWithoutConfiguration) {
  device.fill(FileDevice::saved("\r\nold configuration"));
  FileDevice::fail_writes(1);
  const ExpectNoPoolLeak no_leak;
  EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 1U);
  EXPECT_EQ(device.contents().substr(0, 4), std::string(4, '\0'));
  EXPECT_EQ(displayed(), "");
}

TEST_F(CfgFileCommands, ASaveWaitsForTheDeviceWhileAnotherWriterHoldsIt) {
  // The test plays the other writer and takes the only unit before the saver starts.
  ASSERT_EQ(VOS_Sm_P(semaphore, kVosWait), 0U);
  g_post_calls = 0;
  // The 2 is neither success nor the 1 of a failed save, so a result that was never written is
  // noticed.
  std::atomic<uint32_t> result{2};
  TestTask saver([&] { result = CFM_SaveCfg(kCfgFileTerminal); });
  // Past the last builder the next wait is the semaphore's.
  ASSERT_TRUE(eventually([] { return g_post_calls > 0; }));
  saver.wait_until_blocked();
  // The text is built before the semaphore is taken, but nothing may reach the device until the
  // saver holds it.
  EXPECT_EQ(device.contents(), "");
  EXPECT_EQ(VOS_Sm_V(semaphore), 0U);
  saver.join();
  EXPECT_EQ(result, 0U);
  EXPECT_EQ(device.contents(), FileDevice::saved(current_text()));
}

// A handle of 0 means that there is no semaphore, and both commands then fail with 1 without
// writing. The write count is compared with its earlier value, as it need not start at 0.
TEST_F(CfgFileCommands, SaveAndResetFailWithoutTheStorageSemaphore) {
  cfm_set_storage_semaphore(0);
  const int writes = FileDevice::writes();
  EXPECT_EQ(CFM_SaveCfg(kCfgFileTerminal), 1U);
  EXPECT_EQ(CFM_ResetSavedCfg(kCfgFileTerminal), 1U);
  EXPECT_EQ(FileDevice::writes(), writes);
}

TEST_F(CfgFileCommands, ResetClearsTheSavedConfiguration) {
  device.fill(FileDevice::saved("\r\nsysname Old"));
  EXPECT_EQ(displayed(), "\r\nsysname Old");
  EXPECT_EQ(CFM_ResetSavedCfg(kCfgFileTerminal), 0U);
  EXPECT_EQ(displayed(), "");
  // A reset reports a failed device write with a code of its own, whereas a save in the same
  // position answers plain 1.
  FileDevice::fail_writes(1);
  EXPECT_EQ(CFM_ResetSavedCfg(kCfgFileTerminal), kCfmDeviceWriteFailed);
}

// Lays out the length in bytes 0 to 3 and the marker in bytes 8 to 11, both in the machine's own
// byte order, with zeros elsewhere.
std::string header(uint32_t length, uint32_t marker) {
  std::string bytes(kSavedHeaderBytes, '\0');
  std::memcpy(bytes.data(), &length, 4);
  std::memcpy(bytes.data() + 8, &marker, 4);
  return bytes;
}

TEST_F(CfgFileCommands, TheDisplayReadsBothLayoutsAndShowsNothingForNoText) {
  struct Row {
    std::string bytes;
    std::string shown;
  };
  // With the marker the text follows the whole header; without it the text follows the length word
  // directly. A length of all ones, a length equal to kSavedTextLimit and an empty device each
  // count as no text, and the display still returns 0.
  const Row rows[] = {
      {header(5, kSavedHeaderMarker) + "hello", "hello"},
      {FileDevice::saved("\r\nplain"), "\r\nplain"},
      {header(0xFFFFFFFF, 0) + "ignored", ""},
      {header(kSavedTextLimit, 0), ""},
      {"", ""},
  };
  for (const Row& row : rows) {
    device.fill(row.bytes);
    EXPECT_EQ(displayed(), row.shown);
  }
}

// A save cut short: the length word names more than the device holds. The display shows what was
// read, not what the pool's block held before.
TEST_F(CfgFileCommands, TheDisplayOfADeviceCutShortShowsOnlyWhatWasRead) {
  constexpr uint32_t kNamed = 300;
  const std::string held = "\r\nsysname Kept\r\ninterface LoopBack1";
  for (int round = 0; round < 3; ++round) {
    // Leaves a freed block full of 'L' in the pool. If the display is handed it again and relies
    // on the length word, the letters show up in its output.
    auto* earlier = static_cast<char*>(VOS_Malloc_X(kMemSaveBuffer, kNamed + 1));
    ASSERT_NE(earlier, nullptr);
    std::memset(earlier, 'L', kNamed);
    earlier[kNamed] = '\0';
    VOS_Free_X(earlier);
    // Only the length word of the header is used. It names 300 bytes while 35 follow, so 265 bytes
    // have nothing on the device behind them.
    device.fill(header(kNamed, 0).substr(0, kSavedLengthBytes) + held);
    EXPECT_EQ(displayed(), held);
  }
}

// A save leaves what an older, longer save wrote after its own end, as a flash does. With the
// length word damaged to reach into that tail, the display shows the last save alone, as the start
// takes it; a sound word shows the same.
TEST_F(CfgFileCommands, TheDisplayShowsNothingOfAnOlderSaveThatADamagedWordReaches) {
  // This text has 58 bytes and the next one 16, so the second save leaves a tail of 42 bytes from
  // the first.
  g_system_text = "\r\n sysname Older\r\n interface LoopBack7\r\n  description gone";
  const std::string older = current_text();
  ASSERT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U);
  g_system_text = "\r\n sysname Saved";
  const std::string last = current_text();
  ASSERT_EQ(CFM_SaveCfg(kCfgFileTerminal), 0U);
  // Confirms the premise of the test: the second save overwrote the front only and the device kept
  // its size.
  ASSERT_EQ(device.contents().size(), kSavedLengthBytes + older.size());
  EXPECT_EQ(displayed(), last);
  // The damaged words reach the whole length of the older text, one byte into its tail, 20 bytes
  // into it, and past the end of the device.
  for (const size_t word : {older.size(), last.size() + 1, last.size() + 20, size_t{400}}) {
    std::string bytes = device.contents();
    const auto length = static_cast<uint32_t>(word);
    std::memcpy(bytes.data(), &length, sizeof length);
    device.fill(bytes);
    EXPECT_EQ(displayed(), last) << word;
  }
}

// Makes a request with one parameter for each oid, in the order given. CFM_CfgMsgProc takes the
// request over, so the caller does not free it.
CfgMsg* request_of(std::initializer_list<uint32_t> oids) {
  CfgMsg* request = nullptr;
  EXPECT_EQ(CFG_CreateMsg(kCfgModuleCommandLine, 0, request), 0U);
  CFG_SetMsgOpType(request, 2);
  CFG_SetTermIndex(request, kCfgFileTerminal);
  for (const uint32_t oid : oids) EXPECT_EQ(CFG_AddMsgPara(request, 0, oid, 0, 0, 4), 0U);
  return request;
}

TEST_F(CfgFileCommands, TheHandlerRunsTheActionsAndRepliesWithTheFirstError) {
  // Comes before the leak check, so blocks that the plane keeps for itself are not counted.
  CFG_PlaneInit();
  const ExpectNoPoolLeak no_leak;
  struct Row {
    std::initializer_list<uint32_t> oids;
    uint32_t error;
    std::string contents;
  };
  const std::string kept = FileDevice::saved("\r\nkept");
  device.fill(kept);
  // The rows share one device, so their order counts: the startup actions must leave the saved
  // text alone, and the confirmed reset comes last. It zeroes the four bytes of the length word
  // and leaves the text behind them.
  const Row rows[] = {
      {{kCfmOidStartup}, 0, kept},
      {{kCfmOidSystemSoftware, kCfmOidStartupCfgFile}, 0, kept},
      {{kCfmOidResetConfirmed}, 0, std::string(4, '\0') + "\r\nkept"},
  };
  for (const Row& row : rows) {
    CfgMsg* reply = nullptr;
    EXPECT_EQ(CFM_CfgMsgProc(request_of(row.oids), reply), row.error);
    uint32_t error = 0;
    uint32_t index = 0;
    CFG_GetMsgError(reply, error, index);
    EXPECT_EQ(error, row.error);
    EXPECT_EQ(device.contents(), row.contents);
    CFG_FreeMsg(reply);
  }

  // The reset comes first in the request and fails on its write. The oid after it must not replace
  // that error in the reply.
  FileDevice::fail_writes(1);
  CfgMsg* reply = nullptr;
  EXPECT_EQ(CFM_CfgMsgProc(request_of({kCfmOidResetConfirmed, kCfmOidSavedCfg}), reply),
            kCfmDeviceWriteFailed);
  uint32_t error = 0;
  uint32_t index = 0;
  CFG_GetMsgError(reply, error, index);
  EXPECT_EQ(error, kCfmDeviceWriteFailed);
  EXPECT_EQ(index, kCfmErrorIndex);
  CFG_FreeMsg(reply);
}

// No session is open, so there is nobody to ask and each call returns a nonzero code. The software
// confirmation, given a null name, answers 2 and the others 1.
TEST_F(CfgFileCommands, ConfirmationsWithoutSessionSendNothing) {
  CliVector* words = nullptr;
  EXPECT_EQ(CFM_SaveConfirm(&words, kCfgFileTerminal), 1U);
  EXPECT_EQ(CFM_ResetConfirm(&words, 3), 1U);
  EXPECT_EQ(CFM_StartupSoftConfirm(3, nullptr), 2U);
  EXPECT_EQ(CFM_StartupCfgConfirm(3, "vrp.cfg"), 1U);
}

using Commands = std::vector<std::string>;

// Turns a view's command tree back into text, one string for each command. Each token gets a space
// in front, which is why the expected strings start with one. The view must exist, because the
// found pointer is dereferenced at once.
Commands uncompiled(const char* name) {
  const CmdTemplet& view_type = *CLI_FindCmdTemplet(name);
  CliVector* vector = CLI_VectorInit(1);
  EXPECT_EQ(CLI_UncompileCmdTree(view_type.root, *vector, view_type.index), kCliOk);
  Commands commands;
  CLI_VectorForEach<CliVector>(*vector, [&](const CliVector* tokens) {
    std::string line;
    CLI_VectorForEach<char>(*tokens, [&](const char* token) { line += " " + std::string(token); });
    commands.push_back(line);
  });
  // The token vectors inside go first, and only then the vector that holds them.
  CLI_FreeUncompiled(*vector);
  CLI_VectorFree(vector);
  return commands;
}

TEST(CfgFileCommandRegistration, InstallsEachCommandInItsViews) {
  start_os();
  // The views have to exist before CFM_RegCmd can put commands into them.
  ASSERT_EQ(CLI_CmdInit(), kCliOk);
  EXPECT_EQ(CFM_RegCmd(), kCliOk);
  EXPECT_EQ(uncompiled("shell"),
            (Commands{" save", " startup system-software STRING<5-56>",
                      " startup saved-configuration STRING<4-56>", " reset saved-configuration"}));
  EXPECT_EQ(uncompiled("system"), Commands{" execute STRING<1-256>"});
  EXPECT_EQ(uncompiled("hidecmd"), Commands{" display section-details"});
  // This view is checked by count and membership, which leaves the order of its commands open,
  // while the comparisons above fix it.
  const Commands every = uncompiled("cli_8f");
  EXPECT_EQ(every.size(), 4U);
  for (const char* command :
       {" display saved-configuration", " display this", " display startup"}) {
    EXPECT_NE(std::find(every.begin(), every.end(), command), every.end()) << command;
  }
}

TEST(CfgFileCommandInfo, RegistersTheModulesInformationUnderItsName) {
  start_os();
  IC_InitModuleList();
  EXPECT_EQ(CFM_RegInfo(), 0U);
  const auto module = IC_FindModule(kCfgModuleConfigFile);
  // Asserted because the lines below read through the value; the table's size is asserted for the
  // same reason before its first entry is read.
  ASSERT_TRUE(module.has_value());
  EXPECT_STREQ(module->name.data(), "CFM");
  ASSERT_EQ(module->tables[0].size(), 1U);
  EXPECT_EQ(module->tables[0][0].info_id, kCfmInfoLog);
  EXPECT_STREQ(module->tables[0][0].mnemonic, "CFM_LOG");
}

TEST(CfgFileCommandTexts, ChineseTextsConvertFromGbkBackToTheirSource) {
  std::string all;
  std::string expected;
  for (const char* text : cfm_chinese_texts()) {
    // The line feed after each text keeps neighbours apart in the one file that iconv, as an
    // independent decoder, converts back.
    all += to_gbk(text) + '\n';
    expected += std::string(text) + '\n';
  }
  const TempDir directory;
  write_file(directory / "gbk", all);
  EXPECT_EQ(must_run("iconv -f GBK -t UTF-8 " + directory / "gbk"), expected);
}

}  // namespace
}  // namespace yrn::test
