// The displays of the current configuration on the debug sink: the part of a view that "display
// this" chooses, the section dump, the filtered display on a line without session, the handler
// that runs them, and the configuration type's help.

#include "console/config_file/displays.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/cli/help.h"
#include "console/config_file/build_run.h"
#include "console/config_file/commands.h"
#include "console/config_file/current_config.h"
#include "console/config_file/sections.h"
#include "console/plane/registry.h"
#include "console/terminal/lines.h"
#include "os/memory/allocate.h"
#include "support/library/debug_sink.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn::test {
namespace {

// The section dump prints these identifiers in hexadecimal without a prefix, so 0x1500001 shows up
// there as 1500001. A changed value has to be changed in the expected dump as well.
constexpr uint32_t kSysname = 0x1500001;
constexpr uint32_t kHeader = 0x1500002;
constexpr uint32_t kPrivilege = 0x1500003;
constexpr uint32_t kInterfaces = 0x500000;
constexpr uint32_t kAtm = 0x600000;

// Gives the text a block of its own from the pool, one byte longer than the text because
// string_view::copy writes no terminator. The caller passes the block on and does not free it.
char* pooled(std::string_view text) {
  auto* copy = static_cast<char*>(VOS_Malloc_X(kMemStoredText, text.size() + 1));
  text.copy(copy, text.size());
  copy[text.size()] = '\0';
  return copy;
}

uint32_t sysname_lines(std::string_view /*section*/, char*& text) {
  text = pooled("\r\n sysname Brennix");
  return 0;
}
// The two trailing bytes come out as a line break in "display this", but as they are in the
// section dump. The single \x1b that ends the privilege text has no \x19 after it and stays
// unchanged in both displays.
uint32_t header_lines(std::string_view /*section*/, char*& text) {
  text = pooled("\r\n header\x1b\x19");
  return 0;
}
uint32_t privilege_lines(std::string_view /*section*/, char*& text) {
  text = pooled("\r\n privilege\x1b");
  return 0;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += text;
  return all;
}

// The values go into the message before the texts, whatever the order at the call.
// CFM_DisplayThisCfg and CFM_DisplayCurrentCfg leave the request to the test, which frees it; for
// CFM_CfgMsgProc the test frees only the reply.
CfgMsg* request_with(std::initializer_list<std::pair<uint32_t, std::string>> texts,
                     std::initializer_list<std::pair<uint32_t, uint32_t>> values = {}) {
  CfgMsg* request = nullptr;
  EXPECT_EQ(CFG_CreateMsg(kCfgModuleCommandLine, 0, request), 0U);
  CFG_SetMsgOpType(request, 2);
  CFG_SetTermIndex(request, kCfgFileTerminal);
  for (const auto& [oid, value] : values) {
    EXPECT_EQ(CFG_AddMsgPara(request, 0, oid, kCfgParaU32, value, 4), 0U);
  }
  for (const auto& [oid, text] : texts) {
    // The length counts the terminating NUL, so a text of 80 characters travels as 81 bytes.
    EXPECT_EQ(
        CFG_AddMsgPara(request, 0, oid, kCfgParaString, bytes_at(text.c_str(), text.size() + 1)),
        0U);
  }
  return request;
}

// system (live), Ethernet0/1 and Ethernet0/2 (stored), Atm1 (stored, one row empty) and
// post-system (live, two rows whose texts carry the bytes that stand for CR and LF).
class CfgDisplays : public testing::Test {
 protected:
  static void SetUpTestSuite() { start_os(); }

  void SetUp() override {
    // The order matters: a section can be created only once its type is registered, and the row
    // texts below need the section to exist.
    CFM_InitSectionTypes();
    for (const char* type : {"system", "ethernet", "atm", "vlan", "post-system"}) {
      ASSERT_EQ(CFM_RegSectionType(type, type), 0U);
    }
    // The live sections get their text from these functions, while the stored types register none
    // and are given their text further down.
    ASSERT_EQ(CFM_RegBuildRun("system", kSysname, sysname_lines), 0U);
    ASSERT_EQ(CFM_RegBuildRun("ethernet", kInterfaces, nullptr), 0U);
    ASSERT_EQ(CFM_RegBuildRun("atm", kAtm, nullptr), 0U);
    ASSERT_EQ(CFM_RegBuildRun("atm", kAtm | 1, nullptr), 0U);
    ASSERT_EQ(CFM_RegBuildRun("post-system", kHeader, header_lines), 0U);
    ASSERT_EQ(CFM_RegBuildRun("post-system", kPrivilege, privilege_lines), 0U);
    for (const char* name : {"system", "post-system"}) {
      ASSERT_EQ(CFM_CreateSection(name), 0U);
      CFM_SetSectionState(name, kSectionLive);
    }
    // Ethernet0/2 is created before Ethernet0/1, yet the displays show 0/1 first, so the expected
    // texts also check that the list is sorted by name.
    for (const char* name : {"Ethernet0/2", "Ethernet0/1", "Atm1"}) {
      ASSERT_EQ(CFM_CreateSection(name), 0U);
    }
    // Each block now belongs to the section and is freed with it. The second atm row, kAtm | 1, is
    // given no text: "display this" skips it and the dump prints NULL for it.
    CFM_ReplaceBuildRun("Ethernet0/1", kInterfaces, pooled("\r\n mtu 1400"));
    CFM_ReplaceBuildRun("Ethernet0/2", kInterfaces, pooled("\r\n shutdown"));
    CFM_ReplaceBuildRun("Atm1", kAtm, pooled("\r\n pvc 1/32"));
  }

  void TearDown() override {
    for (const char* name : {"system", "Ethernet0/1", "Ethernet0/2", "Atm1", "post-system"}) {
      CFM_DeleteSection(name);
    }
  }

  // Records what one request writes to the sink and joins the pieces, so that the comparison does
  // not depend on how the display splits its output.
  static std::string this_view(const std::string& view) {
    const DebugSinkRecorder sink;
    CfgMsg* request = request_with({{kCfmOidViewName, view}});
    EXPECT_EQ(CFM_DisplayThisCfg(request), 0U);
    CFG_FreeMsg(request);
    return joined(sink.taken());
  }
};

TEST_F(CfgDisplays, DisplayThisShowsThePartOfTheView) {
  struct Row {
    std::string view;
    std::string shown;
  };
  const std::string system_part =
      "\r\n#\r\n sysname Brennix\r\n#\r\n header\r\n\r\n#\r\n privilege\x1b\r\n#\r\nreturn";
  // An empty view shows every section, and "system" in either case shows the system section
  // together with post-system. Ima-group0 shows the text of Atm1, although no section has that
  // name. A view without configuration still gets the closing "#" and "return".
  const Row rows[] = {
      {"",
       "\r\n#\r\n sysname Brennix\r\n#\r\n mtu 1400\r\n#\r\n shutdown\r\n#\r\n pvc 1/32"
       "\r\n#\r\n header\r\n\r\n#\r\n privilege\x1b\r\n#\r\nreturn"},
      {"system", system_part},
      {"SYSTEM", system_part},
      {"ethernet0/2", "\r\n#\r\n shutdown\r\n#\r\nreturn"},
      {"Ima-group0", "\r\n#\r\n pvc 1/32\r\n#\r\nreturn"},
      {"user-interface", "\r\n#\r\nreturn"},
  };
  const ExpectNoPoolLeak no_leak;
  for (const Row& row : rows) EXPECT_EQ(this_view(row.view), row.shown) << row.view;
}

TEST_F(CfgDisplays, TheSectionDumpShowsEveryRowOfEverySection) {
  // An invisible section still appears in the dump, with its rows; only the word after its name
  // changes.
  CFM_SetSectionState("Ethernet0/2", kSectionInvisible);
  const DebugSinkRecorder sink;
  const ExpectNoPoolLeak no_leak;
  EXPECT_EQ(CFM_DisplaySectionDetails(kCfgFileTerminal), 0U);
  // The row index starts again at 0 in each section, and "#" comes once per section, before its
  // first text. That is why privilege, at index 1 of post-system, follows without one here, while
  // "display this" separates the two rows.
  EXPECT_EQ(joined(sink.taken()),
            "\r\nNote:This Command and Display just for Deubug,Test not supported\r\n"
            "\r\n\r\nSection system is visible\r\nBuildRun ID :1500001,Index : 0"
            "\r\n#\r\n sysname Brennix"
            "\r\n\r\nSection Ethernet0/1 is visible\r\nBuildRun ID :500000,Index : 0"
            "\r\n#\r\n mtu 1400"
            "\r\n\r\nSection Ethernet0/2 is Invisible\r\nBuildRun ID :500000,Index : 0"
            "\r\n#\r\n shutdown"
            "\r\n\r\nSection Atm1 is visible\r\nBuildRun ID :600000,Index : 0\r\n#\r\n pvc 1/32"
            "\r\nBuildRun ID :600001,Index : 1\r\nNULL"
            "\r\n\r\nSection post-system is visible\r\nBuildRun ID :1500002,Index : 0"
            "\r\n#\r\n header\x1b\x19\r\nBuildRun ID :1500003,Index : 1\r\n privilege\x1b"
            "\r\n#\r\nreturn");
}

TEST_F(CfgDisplays, TheFilteredDisplayEndsAtOnceOnALineWithoutSessionAndRefusesLongOptions) {
  const DebugSinkRecorder sink;
  const ExpectNoPoolLeak no_leak;
  CfgMsg* request = request_with({{kCfmOidCfgType, "ethernet"}});
  EXPECT_EQ(CFM_DisplayCurrentCfg(request), 0U);
  CFG_FreeMsg(request);
  // Eighty characters are too long for the option: the call returns 1 instead of 0. Neither
  // request writes anything to the sink.
  request = request_with({{kCfmOidCfgType, std::string(80, 'e')}});
  EXPECT_EQ(CFM_DisplayCurrentCfg(request), 1U);
  CFG_FreeMsg(request);
  EXPECT_EQ(joined(sink.taken()), "");
}

TEST_F(CfgDisplays, TheHandlerShowsThisViewAfterTheOtherRecordsAndFailsAnUnknownInterface) {
  CFG_PlaneInit();
  const DebugSinkRecorder sink;
  const ExpectNoPoolLeak no_leak;
  CfgMsg* reply = nullptr;
  // Since request_with adds values first, the record that asks for this view comes before the one
  // that names it. The handler therefore has to read all records before it displays, or it would
  // not know the view is atm1.
  EXPECT_EQ(CFM_CfgMsgProc(request_with({{kCfmOidViewName, "atm1"}}, {{kCfmOidThis, 0}}), reply),
            0U);
  CFG_FreeMsg(reply);
  EXPECT_EQ(joined(sink.taken()), "\r\n#\r\n pvc 1/32\r\n#\r\nreturn");

  // No interface has the index 0x7777, so the call fails, and the reply carries the error and
  // kCfmErrorIndex for the caller to read. The reply exists on failure too and has to be freed.
  EXPECT_EQ(
      CFM_CfgMsgProc(
          request_with({}, {{kCfmOidThis, 0}, {kCfmOidThisInterface, 0}, {kCfmOidIfIndex, 0x7777}}),
          reply),
      1U);
  uint32_t error = 0;
  uint32_t index = 0;
  CFG_GetMsgError(reply, error, index);
  EXPECT_EQ(error, 1U);
  EXPECT_EQ(index, kCfmErrorIndex);
  CFG_FreeMsg(reply);
}

TEST_F(CfgDisplays, TheTypeHelpListsTheTypesWithConfigurationThatTheWordBegins) {
  struct Row {
    const char* word;
    std::vector<std::string> keywords;
  };
  // A type is listed only if it has configuration to show: vlan is registered but has no rows and
  // no section, so even its full name finds nothing.
  const Row rows[] = {
      {"?", {"system", "post-system"}},
      {"E", {}},  // interface types are not configuration types
      {"post", {"post-system"}},
      {"vlan", {}},
  };
  const ExpectNoPoolLeak no_leak;
  for (const Row& row : rows) {
    // Starts as null for each word, because a word without matches may leave no list to walk or
    // free.
    CliVector* help = nullptr;
    EXPECT_EQ(CFM_CfgTypeHelp(row.word, nullptr, nullptr, &help), 0U);
    std::vector<std::string> keywords;
    if (help != nullptr) {
      CLI_VectorForEach<CmdHelpItem>(*help, [&](const CmdHelpItem* item) {
        // The keyword is copied into a string, since the items are gone once the list is freed
        // below.
        keywords.emplace_back(item->keyword);
        std::string english(item->keyword);
        // Both help texts begin with the keyword capitalised and end with a space, as in
        // "Post-system type ".
        english[0] = static_cast<char>(std::toupper(english[0]));
        EXPECT_EQ(std::string(item->help_text), english + " type ");
        EXPECT_EQ(std::string(item->second_text), english + " 类型 ");
      });
      CLI_FreeHelpList(help);
    }
    EXPECT_EQ(keywords, row.keywords) << row.word;
  }
}

}  // namespace
}  // namespace yrn::test
