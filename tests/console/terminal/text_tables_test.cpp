/*
 * Checks the terminal's text tables in English and Chinese and the choice between them. The
 * Chinese sources are UTF-8 and leave the program as GBK, so the tests compare three sets:
 * English, the Chinese sources and their GBK form. They check table lengths, null entries,
 * matching printf conversions and the way back from GBK to UTF-8. The remaining tests cover
 * message rows, which hold both languages side by side, and the conversion function itself.
 */
#include "console/terminal/text_tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "console/terminal/lines.h"
#include "console/terminal/login.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn {
namespace {

using testing::ElementsAreArray;

// Expected number of texts in each table, indexed by ExecTextTable; a text added to one language
// only makes the length check fail.
constexpr size_t kLengths[kExecTextTables] = {19, 29, 14, 30, 10};

// The conversions of a printf format, in order.
std::vector<std::string> conversions_of(const std::string& format) {
  // Matches flags, width, precision and one final letter or percent sign, so \"%.8x\" is found
  // whole and \"%%\" counts as a conversion too. The expression is static and is built on the
  // first call only.
  static const std::regex conversion("%[-+ #0]*[0-9]*(\\.[0-9]+)?[a-zA-Z%]");
  std::vector<std::string> found;
  for (std::sregex_iterator it(format.begin(), format.end(), conversion), end; it != end; ++it) {
    found.push_back(it->str());
  }
  return found;
}

TEST(TerminalTexts, EveryLineWithoutSessionGetsTheEnglishSet) {
  const ExecLangTexts& english = EXEC_GetTextTablesByLang(kExecEnglish);
  for (const uint32_t line : {0U, 48U, 49U, kCfgFileTerminal}) {
    // Addresses are compared, not contents: the line must get the very same set.
    EXPECT_EQ(&EXEC_GetTextTables(line), &english);
  }
  EXPECT_EQ(&EXEC_GetTextTablesByLang(kExecThirdLanguage), &english);
  EXPECT_EQ(&EXEC_GetTextTablesByLang(7), &english);
  EXPECT_NE(&EXEC_GetTextTablesByLang(kExecChinese), &english);

  EXPECT_STREQ(english[kExecLineTexts][5],
               "\r\n% Password length should be less than 17 bytes\r\n");
  EXPECT_STREQ(english[kExecLineTexts][18], "\r\n% Only TTY and AUX can support redirect \r\n");
  EXPECT_STREQ(english[kExecCfgFileTexts][7],
               "\r\nSave the current configuration to the device successfully.");
  EXPECT_STREQ(english[kExecCfgFileTexts][13],
               "\r\nFlash memory is not enough to complete configfile protection, \r\nare you "
               "sure?[Y/N]");
  EXPECT_STREQ(english[kExecIfAddrTexts][29], "");
}

TEST(TerminalTexts, BothSetsHaveTheSameTablesAndTheLineTextsEndInANull) {
  for (const ExecLangTexts* set :
       {&EXEC_GetTextTablesByLang(kExecEnglish), &EXEC_GetTextTablesByLang(kExecChinese),
        &exec_chinese_sources()}) {
    for (size_t table = 0; table < kExecTextTables; ++table) {
      const auto texts = (*set)[static_cast<ExecTextTable>(table)];
      ASSERT_EQ(texts.size(), kLengths[table]) << table;
      for (const char* text : texts) EXPECT_NE(text, nullptr) << table;
    }
    // Reads the element just behind the span, where the line texts carry a closing null for code
    // that walks them without a length.
    EXPECT_EQ((*set)[kExecLineTexts].data()[kExecLineTextCount], nullptr);
  }
}

// The configuration file and the scheduled reboot format their texts: a twin that printf reads
// differently from its English text would print garbage or crash.
TEST(TerminalTexts, TwinsTakeTheSameArguments) {
  const ExecLangTexts& english = EXEC_GetTextTablesByLang(kExecEnglish);
  const ExecLangTexts& chinese = exec_chinese_sources();
  for (size_t i = 0; i < kExecCfgFileTextCount; ++i) {
    EXPECT_EQ(conversions_of(chinese[kExecCfgFileTexts][i]),
              conversions_of(english[kExecCfgFileTexts][i]))
        << i;
  }
  for (const size_t i : {3, 9}) {  // the reboot texts that are formats
    EXPECT_EQ(conversions_of(chinese[kExecRebootTexts][i]),
              conversions_of(english[kExecRebootTexts][i]))
        << i;
    // The count guards against two texts that agree only because neither holds a conversion.
    EXPECT_EQ(conversions_of(english[kExecRebootTexts][i]).size(), 8U) << i;
  }
  for (const size_t i : {kRowAvailable, kRowVtyNote}) {  // the login texts that are formats
    EXPECT_EQ(conversions_of(g_astLoginMsg[i].chinese), conversions_of(g_astLoginMsg[i].english));
  }
  EXPECT_EQ(conversions_of(g_astLoginMsg[kRowVtyNote].english),
            (std::vector<std::string>{"%u", "%u"}));
  EXPECT_EQ(conversions_of(english[kExecCfgFileTexts][12]),
            (std::vector<std::string>{"%s", "%.8x"}));
}

TEST(TerminalTexts, ChineseTextsLeaveInGbkThatConvertsBackToTheirSource) {
  const ExecLangTexts& gbk = EXEC_GetTextTablesByLang(kExecChinese);
  const ExecLangTexts& sources = exec_chinese_sources();
  std::string all;
  std::vector<std::string> expected;
  for (const ExecTextTable table : {kExecLineTexts, kExecCfgFileTexts, kExecRebootTexts}) {
    for (size_t i = 0; i < gbk[table].size(); ++i) {
      // GBK and UTF-8 encode Chinese characters differently, so equal bytes would mean that the
      // text was never converted.
      EXPECT_NE(std::string(gbk[table][i]), sources[table][i]) << table << " " << i;
      // A NUL closes each text, so that one run of iconv can convert them together and the result
      // can still be split. It is added as a one-character string because appending the literal
      // \"\\0\" would add nothing.
      all += gbk[table][i] + std::string(1, '\0');
      expected.emplace_back(sources[table][i]);
    }
  }
  for (const std::span<const ExecMsgRow> rows : {std::span<const ExecMsgRow>(g_astExecSessionMsg),
                                                 std::span<const ExecMsgRow>(g_astLoginMsg)}) {
    for (const ExecMsgRow& row : rows) {
      // The rows keep their Chinese as UTF-8, so they are converted here, while the tables above
      // already come as GBK.
      all += exec_gbk_text(row.chinese) + std::string(1, '\0');
      expected.emplace_back(row.chinese);
    }
  }
  const test::TempDir directory;
  test::write_file(directory / "gbk", all);
  const std::string utf8 = test::must_run("iconv -f GBK -t UTF-8 " + directory / "gbk");
  std::vector<std::string> converted;
  for (size_t start = 0; start < utf8.size();) {
    const size_t end = utf8.find('\0', start);
    converted.push_back(utf8.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_THAT(converted, ElementsAreArray(expected));
}

// The notice is a frame of five lines of 57 bytes with their line ends, in either language.
TEST(TerminalTexts, BothRightsNoticesAreFramesOfFiveLinesOf57Bytes) {
  const ExecMsgRow& row = g_astLoginMsg[kRowRightsNotice];
  for (const std::string& notice :
       {std::string(row.english), std::string(exec_gbk_text(row.chinese))}) {
    ASSERT_TRUE(notice.starts_with("\r\n"));
    std::vector<std::string> lines;
    // Starts at 2 to step over the leading line end, then cuts at each following one.
    for (size_t start = 2; start < notice.size();) {
      const size_t end = notice.find("\r\n", start);
      // This must end the test: with no line end found, end + 2 would wrap round to 1 and the loop
      // would start over.
      ASSERT_NE(end, std::string::npos);
      lines.push_back(notice.substr(start, end - start));
      start = end + 2;
    }
    ASSERT_EQ(lines.size(), 5U);
    // 55 stars and the two bytes of the line end make the 57 bytes of a frame line.
    EXPECT_EQ(lines.front(), std::string(55, '*'));
    EXPECT_EQ(lines.back(), std::string(55, '*'));
    for (const std::string& line : lines) {
      EXPECT_EQ(line.size() + 2, 57U) << line;  // a GBK character is two bytes and two columns
      EXPECT_EQ(line.front(), '*');
      EXPECT_EQ(line.back(), '*');
    }
  }
}

TEST(TerminalTexts, ARowGivesItsEnglishToALineWithoutSession) {
  static constexpr ExecMsgRow kRow = {108, "\r\n System is in slave status",
                                      "\r\n 系统处在备用状态", " "};
  EXPECT_STREQ(EXEC_GetText(kCfgFileTerminal, &kRow), kRow.english);
  EXPECT_STREQ(EXEC_GetText(0, &kRow), kRow.english);
  EXPECT_EQ(EXEC_GetText(0, nullptr), nullptr);
}

TEST(TerminalTexts, AGbkTextIsMadeOnceForEachSource) {
  static constexpr const char* kModule = "模块";
  const char* gbk = exec_gbk_text(kModule);
  // Two characters of three UTF-8 bytes each become two GBK characters of two bytes each.
  EXPECT_STREQ(gbk, "\xC4\xA3\xBF\xE9");
  // The same pointer comes back, so a second call makes no new copy and the first result stays
  // valid.
  EXPECT_EQ(exec_gbk_text(kModule), gbk);
  EXPECT_STREQ(exec_gbk_text("plain"), "plain");
}

}  // namespace
}  // namespace yrn
