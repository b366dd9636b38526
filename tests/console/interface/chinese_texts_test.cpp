// Every Chinese twin of the interface texts leaves as GBK that converts back to its source.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "base/gbk.h"
#include "console/interface/commands.h"
#include "console/interface/name_parameters.h"
#include "net/iface/information_tables.h"
#include "net/iface/messages.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn {
namespace {

// Gathers the Chinese side of the interface tables, converts each text with to_gbk and sends them
// all through one run of iconv, so that a converter outside the program judges the bytes. Sources
// and results keep the same order, which lets the two lists be compared element by element.
TEST(InterfaceTexts, ChineseTwinsConvertBackFromGbk) {
  std::vector<std::string> sources;
  for (uint32_t row = 0; row < kIfMsgRows; ++row) {
    const IfMessage message = IF_Message(row);
    if (!message.chinese.empty()) sources.emplace_back(message.chinese);
  }
  for (const CliMessageRow& row : IFC_IfHelpTable()) sources.emplace_back(row.chinese);
  for (const CliMessageRow& row : IFC_CmdMsgTable()) sources.emplace_back(row.chinese);
  for (const CliMessageRow& row : IFC_HandlerTexts()) sources.emplace_back(row.chinese);
  for (const auto table : {IF_LogInfoTable(), IF_TrapInfoTable()}) {
    for (const InfoDesc& row : table) sources.emplace_back(row.chinese);
  }
  for (const bool traps : {false, true}) sources.emplace_back(IF_IcRegFailText(traps).chinese);
  ASSERT_GT(sources.size(), 50U);
  std::string all;
  for (const std::string& source : sources) {
    const std::string gbk = to_gbk(source);
    // Both finds give npos for a text without a question mark; one that has its own passes only if
    // as many bytes precede it in both encodings.
    EXPECT_EQ(gbk.find('?'), source.find('?')) << source;  // no character that GBK lacks
    all += gbk + std::string(1, '\0');
  }
  const test::TempDir directory;
  test::write_file(directory / "gbk", all);
  const std::string utf8 = test::must_run("iconv -f GBK -t UTF-8 " + directory / "gbk");
  std::vector<std::string> converted;
  // The NUL after the last text is needed too: without it find gives npos, and end + 1 wraps to 0.
  for (size_t start = 0; start < utf8.size();) {
    const size_t end = utf8.find('\0', start);
    converted.push_back(utf8.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_THAT(converted, testing::ElementsAreArray(sources));
}

}  // namespace
}  // namespace yrn
