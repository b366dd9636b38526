// The handlers of the device settings, driven by the messages that the command line sends, and
// the configuration lines that they give back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/gbk.h"
#include "base/password_cipher.h"
#include "console/cli/banners.h"
#include "console/cli/clock_settings.h"
#include "console/cli/command_line.h"
#include "console/cli/device_settings.h"
#include "console/cli/device_texts.h"
#include "console/cli/super_passwords.h"
#include "console/cli/system_settings.h"
#include "console/cli/views.h"
#include "console/config_file/build_run.h"
#include "console/config_file/current_config.h"
#include "console/config_file/sections.h"
#include "console/plane/registry.h"
#include "console/terminal/lines.h"
#include "console/terminal/session_access.h"
#include "os/date_time.h"
#include "os/memory/allocate.h"
#include "os/time_zone.h"
#include "support/library/debug_sink.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn {
namespace {

constexpr uint32_t kTypedTerminal = 0;  // a line without session
constexpr uint32_t kSender = 0x1500000;

using Value = std::variant<uint32_t, std::string>;
struct Record {
  uint32_t oid;
  Value value;
};

struct Outcome {
  uint32_t result;
  uint32_t error;
  uint32_t index;
};

// Sends the records as the command line would, and answers what came back.
Outcome run(CfgMsgHandler handler, std::vector<Record> records,
            uint32_t terminal = kTypedTerminal) {
  CfgMsg* request = nullptr;
  EXPECT_EQ(CFG_CreateMsg(kSender, 0, request), 0U);
  CFG_SetMsgOpType(request, kCfgOpCommand);
  CFG_SetTermIndex(request, terminal);
  for (const Record& record : records) {
    if (const auto* number = std::get_if<uint32_t>(&record.value)) {
      EXPECT_EQ(CFG_AddMsgPara(request, 0, record.oid, kCfgParaU32, *number, 4), 0U);
    } else {
      const std::string& text = std::get<std::string>(record.value);
      EXPECT_EQ(CFG_AddMsgPara(request, 0, record.oid, kCfgParaString, bytes_of(text)), 0U);
    }
  }
  CfgMsg* reply = nullptr;
  Outcome outcome{handler(request, reply), 0, 0};
  EXPECT_NE(reply, nullptr);
  CFG_GetMsgError(reply, outcome.error, outcome.index);
  CFG_FreeMsg(reply);
  return outcome;
}

std::string field(const char* text) { return text; }

std::string built(CfmBuildRunFunc function) {
  char* text = nullptr;
  EXPECT_EQ(function("system", text), 0U);
  std::string lines = text == nullptr ? "" : text;
  if (text != nullptr) VOS_Free_X(text);
  return lines;
}

class DeviceCommands : public testing::Test {
 protected:
  static void SetUpTestSuite() { test::start_os(); }
  void SetUp() override { CLI_ResetDeviceSettings(); }
  void TearDown() override {
    CFM_SetCfgState(kCfgStateNone);
    CLI_ClearRecoverHooks();
    VOS_SetTimeZoneInfo(VOS_TIMEZONE_S{});
  }

  test::ExpectNoPoolLeak no_leak_;
};

// --- super passwords

std::string clear_form(uint32_t level) {
  return field(cli_device_settings().clear_passwords[level].data());
}
std::string cipher_form(uint32_t level) {
  return field(cli_device_settings().cipher_passwords[level].data());
}

std::string cipher_of(const char* password) {
  PasswordCipherText text{};
  EXPECT_TRUE(VOS_PasswordEncrypt(password, text));
  return text.data();
}

TEST_F(DeviceCommands, SuperPasswordsAreKeptInBothFormsAndBadOnesChangeNothing) {
  const std::string good_cipher = cipher_of("Secret-7");
  std::string bad_cipher = good_cipher;
  bad_cipher[3] = bad_cipher[3] == 'A' ? 'B' : 'A';
  struct Case {
    const char* what;
    std::vector<Record> records;
    uint32_t error;
    std::string clear;  // afterwards, of level 2
  };
  const Case cases[] = {
      {"simple", {{0x1500201, 2U}, {0x1500202, 0U}, {0x1500203, "abc"}}, 0, "abc"},
      {"no form", {{0x1500201, 2U}, {0x1500203, "p@ss!"}}, 0, "p@ss!"},
      {"cipher of 10",
       {{0x1500201, 2U}, {0x1500202, 7U}, {0x1500203, "0123456789"}},
       0,
       "0123456789"},
      {"cipher of 24", {{0x1500201, 2U}, {0x1500202, 7U}, {0x1500203, good_cipher}}, 0, "Secret-7"},
      {"wrong cipher", {{0x1500201, 2U}, {0x1500202, 7U}, {0x1500203, bad_cipher}}, 1, "old"},
      {"17 characters",
       {{0x1500201, 2U}, {0x1500202, 7U}, {0x1500203, std::string(17, 'x')}},
       1,
       "old"},
      {"a blank", {{0x1500201, 2U}, {0x1500203, "a b"}}, 1, "old"},
      {"a byte above 127", {{0x1500201, 2U}, {0x1500203, "pa\xc8ss"}}, 1, "old"},
      {"an unknown form", {{0x1500201, 2U}, {0x1500202, 3U}, {0x1500203, "new"}}, 0, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLI_ResetDeviceSettings();
    ASSERT_EQ(run(CLI_SuperPasswordProc, {{0x1500201, 2U}, {0x1500203, "old"}}).error, 0U);
    const std::string old_cipher = cipher_form(2);
    const Outcome outcome = run(CLI_SuperPasswordProc, c.records);
    EXPECT_EQ(outcome.error, c.error);
    if (c.error != 0) {
      const auto text = std::ranges::find(c.records, 0x1500203U, &Record::oid);
      EXPECT_EQ(outcome.index, text - c.records.begin()) << "the password's record";
    }
    EXPECT_EQ(clear_form(2), c.clear);
    if (c.clear == "old") {
      EXPECT_EQ(cipher_form(2), old_cipher);
      continue;
    }
    ClearPassword back{};
    ASSERT_EQ(VOS_PasswordDecryptEx(cipher_form(2), back), 0U) << "the cipher form comes back";
    EXPECT_EQ(field(back.data()), c.clear);
  }
}

TEST_F(DeviceCommands, SuperPasswordLevelsUndoAndRecoveryHooks) {
  EXPECT_EQ(run(CLI_SuperPasswordProc, {{0x1500203, "three"}}).error, 0U);
  EXPECT_EQ(clear_form(3), "three") << "level 3 by default";

  const Outcome refused = run(CLI_SuperPasswordProc, {{0x1500201, 16U}, {0x1500203, "x"}});
  EXPECT_EQ(refused.error, 1U);
  EXPECT_EQ(refused.index, 0U);
  EXPECT_EQ(run(CLI_SuperPasswordProc, {{0x1500201, 15U}, {0x1500203, "top"}}).error, 0U);
  EXPECT_EQ(clear_form(15), "top");

  EXPECT_EQ(run(CLI_SuperPasswordProc, {{0x1500201, 3U}, {0x1500204, 1U}}).error, 0U);
  EXPECT_EQ(clear_form(3), "");
  EXPECT_EQ(cipher_form(3), "");

  CFM_SetCfgState(kCfgStateSecondPass);
  EXPECT_EQ(run(CLI_SuperPasswordProc, {{0x1500203, "replayed"}}, kCfgFileTerminal).error, 0U);
  EXPECT_EQ(clear_form(3), "replayed") << "no hook objects";
  ASSERT_EQ(CLI_RegRecoverHook([]() -> uint32_t { return 1; }), 0U);
  EXPECT_EQ(run(CLI_SuperPasswordProc, {{0x1500203, "skipped"}}, kCfgFileTerminal).error, 0U);
  EXPECT_EQ(clear_form(3), "replayed");
  CFM_SetCfgState(kCfgStateRecovered);
  EXPECT_EQ(run(CLI_SuperPasswordProc, {{0x1500203, "typed"}}).error, 0U);
  EXPECT_EQ(clear_form(3), "typed") << "hooks only speak during the replay";
}

TEST_F(DeviceCommands, ConfigurationShowsOnlyCipherLinesOfLevelsZeroToThree) {
  for (uint32_t level : {0U, 1U, 3U, 4U}) {
    const uint32_t form = level == 1 ? 7 : 0;
    ASSERT_EQ(
        run(CLI_SuperPasswordProc,
            {{0x1500201, level}, {0x1500202, form}, {0x1500203, "pw" + std::to_string(level)}})
            .error,
        0U);
  }
  const std::string lines = built(CLI_BdnSuperPassword);
  const std::string expected = "\r\n super password level 0 cipher " + cipher_form(0) +
                               "\r\n super password level 1 cipher " + cipher_form(1) +
                               "\r\n super password level 3 cipher " + cipher_form(3);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(lines.find("pw"), std::string::npos);

  // The replay gives each line's cipher back as a cipher of 24 characters.
  CLI_ResetDeviceSettings();
  const std::string start = "\r\n super password level ";
  for (size_t at = lines.find(start); at != std::string::npos; at = lines.find(start, at + 1)) {
    const uint32_t level = lines[at + start.size()] - '0';
    const std::string cipher = lines.substr(at + start.size() + 9, kPasswordCipherLength);
    EXPECT_EQ(run(CLI_SuperPasswordProc, {{0x1500201, level}, {0x1500202, 7U}, {0x1500203, cipher}},
                  kCfgFileTerminal)
                  .error,
              0U);
    EXPECT_EQ(clear_form(level), "pw" + std::to_string(level));
  }
  EXPECT_EQ(built(CLI_BdnSuperPassword), expected);

  CLI_ResetDeviceSettings();
  EXPECT_EQ(built(CLI_BdnSuperPassword), "");
}

TEST_F(DeviceCommands, SuperPasswordCheckCallback) {
  for (const auto& [word, result] : {std::pair{"", 1U},
                                     {"a", 0U},
                                     {"0123456789abcdef", 0U},
                                     {"0123456789abcdefg", 1U},
                                     {"0123456789abcdefghijklmn", 0U},
                                     {"0123456789abcdefghijklmno", 1U}}) {
    EXPECT_EQ(CLI_CheckSuperPassword(word), result) << word;
  }
}

TEST_F(DeviceCommands, NoPasswordReachesTheDebugLog) {
  const test::DebugSinkRecorder sink;
  run(CLI_SuperPasswordProc, {{0x1500201, 1U}, {0x1500203, "Sesame-Open"}});
  run(CLI_SuperPasswordProc, {{0x1500201, 2U}, {0x1500203, "with blank"}});
  run(CLI_SuperPasswordProc, {{0x1500201, 99U}, {0x1500203, "HighLevel"}});
  const std::string cipher = cipher_form(1);
  run(CLI_SuperPasswordProc, {{0x1500202, 7U}, {0x1500203, "Z" + cipher.substr(1)}});
  for (const std::string& text : sink.taken()) {
    for (const std::string& secret : {std::string("Sesame"), std::string("blank"),
                                      std::string("HighLevel"), cipher, cipher.substr(1)}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << text;
    }
  }
}

// --- system name

TEST_F(DeviceCommands, SysnameTakesItsRecordsInOrder) {
  EXPECT_EQ(field(cli_device_settings().sysname), "Brennix");
  EXPECT_EQ(run(CLI_SysnameProc, {{0x1500501, 0U}, {0x1500502, "edge-7"}}).error, 0U);
  EXPECT_EQ(field(cli_device_settings().sysname), "edge-7");
  EXPECT_EQ(built(CLI_BdnSysname), "\r\n sysname edge-7");

  const Outcome too_long =
      run(CLI_SysnameProc, {{0x1500501, 0U}, {0x1500502, std::string(31, 'n')}});
  EXPECT_EQ(too_long.error, 1U);
  EXPECT_EQ(too_long.index, 1U);
  EXPECT_EQ(run(CLI_SysnameProc, {{0x1500501, 0U}, {0x1500502, std::string(30, 'n')}}).error, 0U);
  EXPECT_EQ(field(cli_device_settings().sysname), std::string(30, 'n'));

  EXPECT_EQ(run(CLI_SysnameProc, {{0x1500501, 1U}}).error, 0U) << "the undo form";
  EXPECT_EQ(field(cli_device_settings().sysname), "Brennix");
  EXPECT_EQ(CLI_CheckSysname(""), 1U);
  EXPECT_EQ(CLI_CheckSysname("a"), 0U);
}

// --- banners

std::string header(uint32_t kind) { return cli_device_settings().headers[kind]; }

TEST_F(DeviceCommands, BannersFromTheReplayAndFromOneLine) {
  struct Case {
    const char* what;
    std::vector<Record> records;
    uint32_t terminal;
    uint32_t kind;
    std::string banner;
  };
  const Case cases[] = {
      {"login by default", {{0x1500602, "%Welcome%"}}, kTypedTerminal, 2, "Welcome"},
      {"between equal characters",
       {{0x1500601, 0U}, {0x1500602, "#a b#"}},
       kTypedTerminal,
       0,
       "a b"},
      {"replay strips without looking",
       {{0x1500601, 1U}, {0x1500602, "xline\x1b\x19more%"}},
       kCfgFileTerminal,
       1,
       "line\r\nmore"},
      {"replay of one character", {{0x1500602, "%"}}, kCfgFileTerminal, 2, ""},
      {"replay of nothing", {{0x1500602, ""}}, kCfgFileTerminal, 2, ""},
      {"cut at 1024",
       {{0x1500602, "%" + std::string(1100, 'b') + "%"}},
       kCfgFileTerminal,
       2,
       std::string(1024, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLI_ResetDeviceSettings();
    cli_device_settings().headers[c.kind] = "old";
    std::strcpy(cli_device_settings().header_files[c.kind].data(), "banner.txt");
    EXPECT_EQ(run(CLI_HeaderProc, c.records, c.terminal).error, 0U);
    EXPECT_EQ(header(c.kind), c.banner);
    EXPECT_EQ(field(cli_device_settings().header_files[c.kind].data()), "");
  }
}

TEST_F(DeviceCommands, BannerEntryThatCannotAskChangesNothing) {
  cli_device_settings().headers[2] = "old";
  for (const char* typed : {"%", "%unfinished"}) {
    EXPECT_EQ(run(CLI_HeaderProc, {{0x1500602, typed}}).error, 0U) << typed;
    EXPECT_EQ(header(2), "old") << "a line without session answers no prompt";
    EXPECT_EQ(CLI_HeaderInputText(kTypedTerminal, typed), std::nullopt);
  }
  EXPECT_EQ(CLI_HeaderInputText(kTypedTerminal, "|x\x1b\x19y|"), "%x\r\ny%");
}

TEST_F(DeviceCommands, BannerKindBoundAndUndo) {
  const Outcome refused = run(CLI_HeaderProc, {{0x1500601, 3U}, {0x1500602, "%x%"}});
  EXPECT_EQ(refused.error, 1U);
  EXPECT_EQ(refused.index, 0U);
  cli_device_settings().headers[0] = "shell banner";
  std::strcpy(cli_device_settings().header_files[0].data(), "shell.txt");
  EXPECT_EQ(run(CLI_HeaderProc, {{0x1500601, 0U}, {0x1500603, 1U}, {0x1500602, "%"}}).error, 0U);
  EXPECT_EQ(header(0), "");
  EXPECT_EQ(field(cli_device_settings().header_files[0].data()), "");
}

TEST_F(DeviceCommands, BannerLinesReplayToTheSameBanners) {
  cli_device_settings().headers[0] = "Line one\r\nLine two\r\n";
  cli_device_settings().headers[2] = "Authorised use only";
  std::strcpy(cli_device_settings().header_files[1].data(), "incoming.txt");
  const std::string lines = built(CLI_BdnHeader);
  EXPECT_EQ(lines,
            "\r\n header shell information %Line one\x1b\x19Line two\x1b\x19%"
            "\r\n header incoming file incoming.txt"
            "\r\n header login information %Authorised use only%");

  const CliDeviceSettings before = cli_device_settings();
  CLI_ResetDeviceSettings();
  for (const auto& [kind, word] : {std::pair{0U, "shell "}, {2U, "login "}}) {
    const std::string start = std::string("\r\n header ") + word + "information ";
    const size_t at = lines.find(start) + start.size();
    const std::string text = lines.substr(at, lines.find("\r\n", at) - at);
    EXPECT_EQ(run(CLI_HeaderProc, {{0x1500601, kind}, {0x1500602, text}}, kCfgFileTerminal).error,
              0U);
    EXPECT_EQ(header(kind), before.headers[kind]);
  }
}

// --- language

TEST_F(DeviceCommands, LanguageOfALineWithoutSessionStays) {
  EXPECT_EQ(run(CLI_LanguageProc, {{0x1500701, 0U}, {0x1500703, 0U}}).result, 0U);
  EXPECT_EQ(EXEC_GetLanguage(kTypedTerminal), 0U) << "no one confirmed";
}

// --- view names

TEST(DeviceViewNames, CheckCountsEqualNamesFirstAndSkipsEveryViewType) {
  test::start_os();
  ASSERT_EQ(CLI_CreateTables(), kCliOk);
  for (const auto& [name, kind] : {std::pair{"shell", kViewTop},
                                   {"system", kViewSystem},
                                   {"user-interface", kViewOther},
                                   {"cli_8f", kViewTop},
                                   {"ftp-client", kViewOther},
                                   {"sys", kViewOther}}) {
    ASSERT_EQ(CLI_CreateCmdTemplet(name, nullptr, kind), kCliOk) << name;
  }
  for (const auto& [word, result] : {std::pair{"system", 0U},
                                     {"sys", 0U},
                                     {"sy", 1U},
                                     {"shell?", 0U},
                                     {"s", 1U},
                                     {"cli_8f", 1U},
                                     {"cli", 1U},
                                     {"f", 0U},
                                     {"router", 1U}}) {
    EXPECT_EQ(CLI_CheckViewName(word), result) << word;
  }
  EXPECT_EQ(CLI_IsZero(0), 1U);
  EXPECT_EQ(CLI_IsZero(7), 0U);
}

// --- clock

TEST_F(DeviceCommands, TimezoneIsStoredShownAndCleared) {
  EXPECT_EQ(run(CLI_ClockTimezoneProc,
                {{0x1501501, "Atlantic"}, {0x1501503, 0U}, {0x1501504, "05:30:15"}})
                .error,
            0U);
  VOS_TIMEZONE_S zone = VOS_GetTimeZoneInfo();
  EXPECT_EQ(field(zone.zone_name.data()), "Atlantic");
  EXPECT_EQ(zone.zone_offset, -(5 * 3600 + 30 * 60 + 15));

  {
    const test::DebugSinkRecorder sink;
    EXPECT_EQ(CLI_ShowClock(nullptr, kTypedTerminal), 1U);
    std::string shown;
    for (const std::string& text : sink.taken()) shown += text;
    EXPECT_NE(shown.find(" Atlantic "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\nTime Zone : Atlantic minus 05:30:15"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Summer-Time"), std::string::npos) << shown;
  }

  EXPECT_EQ(run(CLI_ClockTimezoneProc, {{0x1501501, "East"}, {0x1501502, 0U}, {0x1501504, "25:00"}})
                .error,
            0U);
  EXPECT_EQ(field(VOS_GetTimeZoneInfo().zone_name.data()), "Atlantic") << "a bad offset";
  const Outcome long_name =
      run(CLI_ClockTimezoneProc,
          {{0x1501501, std::string(33, 'z')}, {0x1501502, 0U}, {0x1501504, "1"}});
  EXPECT_EQ(long_name.error, 1U);
  EXPECT_EQ(long_name.index, 0U);

  EXPECT_EQ(run(CLI_ClockTimezoneProc, {{0x1501505, 1U}}).error, 0U);
  zone = VOS_GetTimeZoneInfo();
  EXPECT_EQ(field(zone.zone_name.data()), "");
  EXPECT_EQ(zone.zone_offset, 0);
}

TEST_F(DeviceCommands, ShowClockWritesTheSummerTime) {
  VOS_TIMEZONE_S rule{};
  std::strcpy(rule.summer_name.data(), "DST");
  rule.summer_mode = SummerMode::kYearly;
  rule.yearly_kind = YearlyKind::kWeekdays;
  rule.start_date = {2024, 3, 1};
  rule.start_time = {2, 0, 0};
  rule.start_week = kLastWeekOfMonth;
  rule.start_weekday = 0;
  rule.end_date = {2024, 10, 1};
  rule.end_time = {3, 0, 0};
  rule.end_week = 1;
  rule.end_weekday = 6;
  rule.summer_offset = 3600;
  VOS_SetSummerTime(rule);
  const test::DebugSinkRecorder sink;
  CLI_ShowClock(nullptr, kTypedTerminal);
  std::string shown;
  for (const std::string& text : sink.taken()) shown += text;
  EXPECT_NE(shown.find("\r\nSummer-Time : DST repeating 02:00:00 2024 March last Sunday "
                       "03:00:00 2024 October first Saturday  01:00:00"),
            std::string::npos)
      << shown;
  VOS_SetSummerTime(VOS_TIMEZONE_S{});
}

TEST_F(DeviceCommands, ClockDatetimeChecksTheUtcYearAndLeavesTheHostClock) {
  VOS_TIMEZONE_S zone{};
  std::strcpy(zone.zone_name.data(), "West");
  zone.zone_offset = -3600;
  VOS_SetTimeZoneInfo(zone);
  const Outcome late =
      run(CLI_ClockDatetimeProc, {{0x1501101, "23:30:00"}, {0x1501102, "2099/12/31"}});
  EXPECT_EQ(late.result, 1U);
  EXPECT_EQ(late.error, 1U) << "UTC lies in 2100";
  const Outcome fine =
      run(CLI_ClockDatetimeProc, {{0x1501101, "22:30:00"}, {0x1501102, "2099/12/31"}});
  EXPECT_EQ(fine.result, 0U);
  EXPECT_EQ(fine.error, 0U) << "the refused clock setting is only written";
  for (const auto& [time, date] : {std::pair{"24:00:00", "2020/01/01"}, {"10:00", "1999/01/01"}}) {
    const Outcome bad = run(CLI_ClockDatetimeProc, {{0x1501101, time}, {0x1501102, date}});
    EXPECT_EQ(bad.result, 0U);
    EXPECT_EQ(bad.error, 0U);
  }
}

// --- texts

TEST(DeviceTexts, ChineseTextsLeaveInGbkThatConvertsBackToTheirSource) {
  std::vector<std::string> sources;
  for (const CliTextPair& pair : CLI_DeviceTexts()) sources.emplace_back(pair.chinese);
  for (const char* day : CLI_ChineseWeekdays()) sources.emplace_back(day);
  std::string all;
  for (const std::string& source : sources) all += to_gbk(source) + std::string(1, '\0');
  const test::TempDir directory;
  test::write_file(directory / "gbk", all);
  const std::string utf8 = test::must_run("iconv -f GBK -t UTF-8 " + directory / "gbk");
  std::vector<std::string> converted;
  for (size_t start = 0; start < utf8.size();) {
    const size_t end = utf8.find('\0', start);
    converted.push_back(utf8.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_THAT(converted, testing::ElementsAreArray(sources));
}

// --- the configuration file

TEST(DeviceConfiguration, SystemAndPostSystemLinesComeFromTheRegisteredRows) {
  test::start_os();
  CFM_InitSectionTypes();
  for (const char* type : {"system", "post-system"})
    ASSERT_EQ(CFM_RegSectionType(type, "system"), 0U);
  ASSERT_EQ(CLI_RegBuildRuns(), 0U);
  EXPECT_NE(CLI_RegBuildRuns(), 0U) << "a row of one id is registered once";
  CLI_ResetDeviceSettings();
  for (const char* section : {"system", "post-system"}) {
    ASSERT_EQ(CFM_CreateSection(section), 0U);
    CFM_SetSectionState(section, kSectionLive);
  }
  cli_device_settings().headers[2] = "Hello";
  std::vector<char> buffer(kCfgTextLimit, '\0');
  CfmText text{buffer.data(), 0, kCfgTextLimit};
  ASSERT_EQ(CFM_BuildCfgText(text), 0U);
  EXPECT_EQ(std::string(buffer.data(), text.length),
            "\r\n#\r\n sysname Brennix\r\n#\r\n header login information %Hello%\r\n#\r\nreturn");
  for (const char* section : {"system", "post-system"}) CFM_DeleteSection(section);
}

}  // namespace
}  // namespace yrn
