// The information center's texts: the member of both language sets that it owns, its help and its
// question, whose Chinese twins must leave in GBK that converts back to their source and take the
// arguments of their English text.

#include "console/info_center/texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "console/info_center/info_center.h"
#include "console/terminal/text_tables.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn {
namespace {

std::vector<std::string> conversions_of(const std::string& format) {
  static const std::regex conversion("%[-+ #0]*[0-9]*(\\.[0-9]+)?[a-zA-Z%]");
  std::vector<std::string> found;
  for (std::sregex_iterator it(format.begin(), format.end(), conversion), end; it != end; ++it) {
    found.push_back(it->str());
  }
  return found;
}

TEST(InfoCenterTexts, BothSetsHoldThemAndTheTwinsTakeTheSameArguments) {
  const auto english = EXEC_GetTextTablesByLang(kExecEnglish)[kExecInfoTexts];
  const auto chinese = exec_chinese_sources()[kExecInfoTexts];
  ASSERT_EQ(english.size(), kIcTextCount);
  ASSERT_EQ(chinese.size(), kIcTextCount);
  EXPECT_EQ(english.data()[kIcTextCount], nullptr);
  EXPECT_STREQ(english[kIcTextDebuggingOn], "\r\n% Current terminal debugging is on\r\n");
  EXPECT_STREQ(english[kIcTextChannel], "Channel number : %u , Channel name : %s\r\n");
  EXPECT_STREQ(english[kIcTextUnavailableInterface], "\r\n   Error: unavailable interface");
  // The log buffer's header is formatted; the others are written as they stand.
  for (size_t i = kIcTextMaxSize; i <= kIcTextCurrent; ++i) {
    EXPECT_EQ(conversions_of(chinese[i]), conversions_of(english[i])) << i;
    EXPECT_FALSE(conversions_of(english[i]).empty()) << i;
  }
}

TEST(InfoCenterTexts, ChineseTwinsConvertBackFromGbk) {
  std::vector<std::string> sources;
  for (const char* text : exec_chinese_sources()[kExecInfoTexts]) sources.emplace_back(text);
  for (const char* text : ic_chinese_help_texts()) sources.emplace_back(text);
  std::string all;
  for (const std::string& source : sources) {
    const std::string gbk = exec_gbk_text(source.c_str());
    EXPECT_NE(gbk, source);
    all += gbk + std::string(1, '\0');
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
  EXPECT_THAT(converted, testing::ElementsAreArray(sources));
}

}  // namespace
}  // namespace yrn
