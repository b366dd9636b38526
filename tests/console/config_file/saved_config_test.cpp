// The start-up reader of the saved configuration over both layouts and a headerless text, and
// the module's line and file-name checks.

#include "console/config_file/saved_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/config_file/sections.h"
#include "support/library/file_device.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn::test {
namespace {

// What one pass over the device yields: the lines in order and the code that stopped the reading,
// which tells a normal end from an unreadable text.
struct Pass {
  std::vector<std::string> lines;
  uint32_t end;
};

// Without the reset the second pass would go on where the first one stopped instead of starting
// again at the first line.
Pass read_pass(uint32_t state) {
  CFM_SetCfgState(state);
  CFM_ResetCfgReader();
  Pass pass;
  std::string_view line;
  while ((pass.end = CFM_ReadCfgLine(line)) == kReadLineOk) pass.lines.emplace_back(line);
  return pass;
}

// Builds a 16-byte header with the length at offset 0 and the marker at offset 8, both in the
// machine's byte order, and zeros elsewhere.
std::string with_header(uint32_t length, uint32_t marker, const std::string& text) {
  std::string bytes(16, '\0');
  std::memcpy(bytes.data(), &length, 4);
  std::memcpy(bytes.data() + 8, &marker, 4);
  return bytes + text;
}

TEST(SavedConfigReader, ReadsTheSameLinesInBothPassesFromEveryLayout) {
  start_os();
  const FileDevice device;
  // The reader strips the indent of "ip address 1", drops the empty line, and returns the last
  // line although no line break follows it.
  const std::vector<std::string> lines = {"#", "interface Eth0", "ip address 1", "return"};
  const std::string text = "\r\n#\r\ninterface Eth0\r\n  ip address 1\r\n\r\nreturn";
  struct Row {
    std::string bytes;
    std::vector<std::string> lines;
    uint32_t first_end;
  };
  // The word 0x80023 is stored on a little-endian machine as 23 00 08 00. Its first byte is '#',
  // as in a headerless text, but the NUL after it shows that it is none.
  const Row rows[] = {
      {FileDevice::saved(text), lines, kReadLineEnd},
      {with_header(static_cast<uint32_t>(text.size()), 0x123, text), lines, kReadLineEnd},
      {text, lines, kReadLineEnd},  // plain text from offset 0
      {"#\r\nsysname a", {"#", "sysname a"}, kReadLineEnd},
      {with_header(0x80000, 0, "x"), {}, kReadLineUnreadable},
      {with_header(0xFFFFFFFF, 0, "x"), {}, kReadLineUnreadable},  // no save writes a negative
      {with_header(0x80023, 0, "x"), {}, kReadLineUnreadable},     // '#', then a NUL
      {"", {}, kReadLineEnd},
  };
  const ExpectNoPoolLeak no_leak;
  for (const Row& row : rows) {
    device.fill(row.bytes);
    const Pass first = read_pass(kCfgStateFirstPass);
    EXPECT_EQ(first.lines, row.lines);
    EXPECT_EQ(first.end, row.first_end);
    const Pass second = read_pass(kCfgStateSecondPass);
    EXPECT_EQ(second.lines, row.lines);
  }
  // The state outlives the test, and a pass left set would make the configuration count as busy in
  // later tests.
  CFM_SetCfgState(kCfgStateNone);
}

// A length word shorter than the text it was saved with: the line that it cuts is left out. A
// text that ends as a save ends it, with an older, longer text after it, is read whole.
TEST(SavedConfigReader, LeavesOutTheLineThatAShortLengthWordCuts) {
  start_os();
  const FileDevice device;
  const std::string text = "\r\nsysname uplink-to-core-router\r\n#\r\nreturn";
  // Only the length word changes; the text stays on the device in full. For "sysname uplink" the
  // word becomes 16, the leading line break and 14 characters, instead of 42.
  const auto cut_at = [&text](const std::string& upto) {
    const size_t length = text.find(upto) + upto.size();
    std::string bytes = FileDevice::saved(text);
    const auto word = static_cast<uint32_t>(length);
    std::memcpy(bytes.data(), &word, sizeof word);
    return bytes;
  };
  struct Row {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A CR alone completes a line, so "router\r" keeps the name. A cut "ret" is dropped, while a
  // whole "return" counts even with the "ve" of older text right behind it. A length of zero gives
  // no lines.
  const Row rows[] = {
      {cut_at("sysname uplink"), {}},
      {cut_at("router\r"), {"sysname uplink-to-core-router"}},
      {cut_at("router\r\n"), {"sysname uplink-to-core-router"}},
      {cut_at("#\r\nret"), {"sysname uplink-to-core-router", "#"}},
      {FileDevice::saved("\r\n#\r\nreturn") + "ve\r\nsysname old\r\n#\r\nreturn", {"#", "return"}},
      {std::string(4, '\0') + text, {}},
  };
  const ExpectNoPoolLeak no_leak;
  for (const Row& row : rows) {
    device.fill(row.bytes);
    EXPECT_EQ(read_pass(kCfgStateFirstPass).lines, row.lines);
    EXPECT_EQ(read_pass(kCfgStateSecondPass).lines, row.lines);
  }
  CFM_SetCfgState(kCfgStateNone);
}

TEST(SavedConfigChecks, LinesWordsAndNames) {
  // The word must stand at the very start of the line and in lower case.
  for (const char* line : {"interface Eth0", "controller E1 0/0", "channel-set 1", "vlan 2"}) {
    EXPECT_EQ(CFM_IsIfSectionCmd(line), 1U) << line;
  }
  for (const char* line : {" interface Eth0", "Interface x", "sysname a", ""}) {
    EXPECT_EQ(CFM_IsIfSectionCmd(line), 0U) << line;
  }
  EXPECT_EQ(CFM_IsIfSectionCmd(nullptr), 0U);

  const char* text = "one two three";
  // Words count from 1, and the result points into the given text rather than to a copy.
  EXPECT_EQ(CFM_GetNthWord(text, 1), text);
  EXPECT_STREQ(CFM_GetNthWord(text, 3), "three");
  EXPECT_EQ(CFM_GetNthWord(text, 4), nullptr);
  EXPECT_EQ(CFM_GetNthWord(nullptr, 1), nullptr);

  const std::string digits = "123456789";
  // 0x31C3 is the well-known check value over these nine digits for the CRC with polynomial 0x1021
  // and initial value 0.
  EXPECT_EQ(CFM_Crc16(reinterpret_cast<const uint8_t*>(digits.data()), 9), 0x31C3);

  // Zero means a batch file: the extension matches in any case, but needs a name before it.
  for (const auto& [name, result] :
       {std::pair{"run.bat", 0U}, std::pair{"RUN.BAT", 0U}, std::pair{".bat", 1U},
        std::pair{"run.cfg", 1U}, std::pair{"bat", 1U}}) {
    EXPECT_EQ(CFM_IsNotBatFile(name), result) << name;
  }
  for (const auto& [bytes, result] :
       {std::pair{"a", 0U}, std::pair{"", 0U}, std::pair{"\r", 0U}, std::pair{"\n", 0U},
        std::pair{"\t", 1U}, std::pair{"\x7f", 1U}, std::pair{"\xb0", 1U}}) {
    EXPECT_EQ(CFM_IsBadChar(bytes), result);
  }
  EXPECT_EQ(CFM_IsBadChar(nullptr), 1U);
}

}  // namespace
}  // namespace yrn::test
