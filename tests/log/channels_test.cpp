#include "log/channels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log/info_line.h"
#include "log/info_outputs.h"
#include "log/log_hosts.h"
#include "os/kernel/time.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

constexpr uint32_t kModule = 0x3920000;
constexpr uint32_t kLogItem = kModule | 0x1001;
constexpr uint32_t kTrapItem = kModule | 0x2001;
constexpr uint32_t kDebugItem = kModule | 0x3001;

TEST(Channels, DefaultMasksLetItemsThroughByKindAndLevel) {
  ASSERT_EQ(IC_MaskInit(), 0);
  const struct {
    uint32_t info_id;
    uint8_t level;
    uint32_t channel;
    uint32_t passes;
  } cases[] = {
      {kLogItem, 6, 2, 1},   {kLogItem, 6, 0, 0},  {kLogItem, 5, 0, 1},
      {kDebugItem, 1, 4, 0}, {kTrapItem, 5, 3, 1}, {kTrapItem, 6, 3, 0},
      {kDebugItem, 8, 0, 1}, {kLogItem, 1, 5, 0},  {kModule | 0x4001, 1, 0, 0},
      {kLogItem, 1, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << c.info_id << " level " << int{c.level} << " channel " << c.channel);
    EXPECT_EQ(IC_IsChannelPermitted(c.info_id, c.level, c.channel), c.passes);
  }
}

TEST(Channels, AModuleMaskStandsBeforeTheDefaultOneAndEitherCanGo) {
  ASSERT_EQ(IC_MaskInit(), 0);
  EXPECT_EQ(IC_SetChannelMaskKind(0, kModule, 1, kIcStateOn, 8), 0U);
  EXPECT_EQ(IC_IsChannelPermitted(kLogItem, 8, 0), 1U);
  EXPECT_EQ(IC_IsChannelPermitted(kTrapItem, 8, 0), 0U) << "a new mask takes trap on 7";
  EXPECT_EQ(IC_IsChannelPermitted(0x3930000 | 0x1001, 8, 0), 0U);
  EXPECT_EQ(IC_SetChannelMaskKind(0, kModule, 4, kIcStateOn, 8), kIcBadKind);
  EXPECT_EQ(IC_SetChannelMaskKind(10, kModule, 1, kIcStateOn, 8), 1U);

  const std::vector<IcMask> masks = channel_masks(0);
  ASSERT_EQ(masks.size(), 2);
  EXPECT_EQ(masks[0].module_id, kModule);
  EXPECT_EQ(masks[1], IC_ChannelDefaultMask(0));

  EXPECT_EQ(IC_DelChannelMask(0, kIcDefaultMaskId), 0U);
  EXPECT_EQ(IC_IsChannelPermitted(0x3930000 | 0x1001, 1, 0), 0U) << "no mask lets nothing by";
  EXPECT_EQ(IC_DelChannelMask(0, kIcDefaultMaskId), 1U);
  EXPECT_EQ(IC_DelChannelMask(10, kModule), 1U);
  EXPECT_EQ(IC_DelChannelMask(0, kModule), 0U);
  EXPECT_TRUE(channel_masks(0).empty());
}

TEST(Channels, NamesAreUniqueAlphanumericAndFoundByPrefix) {
  static const std::string kLongName(31, 'a');
  ASSERT_EQ(IC_MaskInit(), 0);
  EXPECT_EQ(IC_ChannelNoToName(6), "channel6");
  EXPECT_EQ(IC_ChannelNoToName(10), "");
  const struct {
    uint32_t channel;
    const char* name;
    uint32_t result;
  } renames[] = {
      {6, "console", kIcNameTaken},
      {6, "9lives", kIcNameBeginsWithDigit},
      {6, "log-6", kIcNameBadCharacter},
      {10, "ten", kIcNameBadCharacter},
      {6, "", kIcNameBadCharacter},
      {6, kLongName.c_str(), kIcNameBadCharacter},
      {0, "CONSOLE", 0},
      {7, "backup", 0},
  };
  for (const auto& c : renames) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IC_SetChannelName(c.channel, c.name), c.result);
  }
  EXPECT_EQ(IC_ChannelNoToName(0), "console") << "its own name keeps its case";
  EXPECT_EQ(IC_ChannelNoToName(7), "backup");

  const struct {
    const char* word;
    uint32_t number;  // 99: refused
    uint32_t check;
  } lookups[] = {
      {"log", 99, 2},     {"logb", 4, 0},     {"LOGHOST", 2, 0}, {"backup?", 7, 0},
      {"channel", 99, 2}, {"nothing", 99, 1}, {"log-", 99, 1},   {"?", 99, 1},
  };
  for (const auto& c : lookups) {
    SCOPED_TRACE(c.word);
    uint32_t number = 99;
    const std::string_view word = c.word;
    EXPECT_EQ(IC_ChannelNameToNo(word.substr(0, word.find('?')), number),
              c.number == 99 ? kIcBadChannelName : 0U);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(IC_CheckChannelName(c.word), c.check);
  }
}

TEST(Channels, AWalkOverTheMasksGoesOnPastOnesRemovedMeanwhile) {
  test::start_os();
  ASSERT_EQ(IC_MaskInit(), 0);
  for (uint32_t module = 1; module <= 3; ++module) {
    ASSERT_EQ(IC_SetChannelMask(1, IC_ModuleDefaultMask(module << 16)), 0U);
  }
  std::vector<uint32_t> seen;
  EXPECT_TRUE(walk_channel_masks(1, [&seen](const IcMask& mask) {
    seen.push_back(mask.module_id);
    if (seen.size() == 1) {
      IC_DelChannelMask(1, 0x10000);
      IC_DelChannelMask(1, 0x20000);
    }
    return true;
  }));
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x10000, 0x30000, kIcDefaultMaskId}));
  EXPECT_FALSE(walk_channel_masks(10, [](const IcMask&) { return true; }));
}

TEST(Channels, ADefaultNameComesBackOnlyWhileNoOtherChannelHasIt) {
  ASSERT_EQ(IC_MaskInit(), 0);
  ASSERT_EQ(IC_SetChannelName(0, "x"), 0U);
  ASSERT_EQ(IC_SetChannelName(6, "console"), 0U);
  EXPECT_EQ(IC_RestoreChannelName(0), kIcNameTaken);
  EXPECT_EQ(IC_ChannelNoToName(0), "x");
  ASSERT_EQ(IC_RestoreChannelName(6), 0U);
  EXPECT_EQ(IC_RestoreChannelName(0), 0U);
  EXPECT_EQ(IC_ChannelNoToName(0), "console");
  EXPECT_EQ(IC_RestoreChannelName(10), kIcNameBadCharacter);
}

TEST(LogHosts, AReAddResetsWhatItDoesNotNameAndTheLaterFreeRecordIsTaken) {
  IC_LogHostInit();
  ASSERT_EQ(IC_AddLogHost(0x0A010101, false, 0, false, 0, true, 5), 0U);
  ASSERT_EQ(IC_AddLogHost(0x0A010101, true, kIcChinese, false, 0, false, 0), 0U);
  std::array<IcLogHost, kIcLogHosts> hosts = log_hosts();
  EXPECT_TRUE(hosts[3].in_use) << "the later free record";
  EXPECT_EQ(hosts[3].channel, kLogHostChannel);
  EXPECT_EQ(hosts[3].language, kIcChinese);
  for (uint32_t address = 2; address <= 4; ++address) {
    EXPECT_EQ(IC_AddLogHost(0x0A010100 + address, false, 0, true, 152, false, 0), 0U);
  }
  EXPECT_EQ(IC_AddLogHost(0x0A010105, false, 0, false, 0, false, 0), kIcLogHostsFull);
  EXPECT_EQ(IC_DelLogHost(0x0A010109), kIcLogHostUnknown);
  EXPECT_EQ(IC_DelLogHost(0x0A010102), 0U);
  EXPECT_EQ(IC_AddLogHost(0x0A010105, false, 0, false, 0, false, 0), 0U);
  hosts = log_hosts();
  EXPECT_EQ(hosts[0].facility, 152U);
}

struct Delivered {
  static inline std::vector<std::string> lines;
  static void take(const char* line) { lines.emplace_back(line); }
};

TEST(Outputs, RegistrationRefusesBadAndReservedNamesAndFindsTheExactOneFirst) {
  static const std::string kLongName(21, 'a');
  static const std::string kLongDescription(31, 'd');
  test::start_os();
  ASSERT_EQ(IC_OutInit(), 0U);
  auto english = [] { return uint32_t{kIcEnglish}; };
  const struct {
    const char* name;
    const char* description;
    uint32_t channel;
    uint32_t result;
  } registrations[] = {
      {"abc", "first", 0, 0},        {"ab", "second", 4, 0},
      {"LogHost", "reserved", 0, 1}, {kLongName.c_str(), "long", 0, 1},
      {"ABC", "again", 0, 1},        {"d", kLongDescription.c_str(), 0, 1},
      {"e", "tenth", 10, 1},         {nullptr, "null", 0, 1},
  };
  for (const auto& c : registrations) {
    SCOPED_TRACE(c.name ? c.name : "null");
    EXPECT_EQ(IC_RegOutput(c.name, c.description, english, c.channel, Delivered::take), c.result);
  }
  EXPECT_EQ(IC_FindOutput("ab")->description, "second");
  EXPECT_EQ(IC_FindOutput("a")->description, "first");
  EXPECT_FALSE(IC_FindOutput("x"));
  EXPECT_EQ(IC_UnregOutput("a"), 1U) << "a prefix unregisters nothing";
  EXPECT_EQ(IC_UnregOutput("AB"), 0U);
  ASSERT_EQ(registered_outputs().size(), 1);
  EXPECT_EQ(registered_outputs()[0].name, "abc");
}

TEST(Outputs, AnItemReachesTheOutputsWhoseChannelLetsItThroughAsOneLine) {
  test::start_os();
  ASSERT_EQ(IC_MaskInit(), 0);
  ASSERT_EQ(IC_OutInit(), 0U);
  info_system_name.set([] { return std::string("Brennix"); });
  auto english = [] { return uint32_t{kIcEnglish}; };
  auto chinese = [] { return uint32_t{kIcChinese}; };
  ASSERT_EQ(IC_RegOutput("english", "", english, 0, Delivered::take), 0U);
  ASSERT_EQ(IC_RegOutput("chinese", "", chinese, 0, Delivered::take), 0U);
  ASSERT_EQ(IC_RegOutput("buffer", "", english, 4, Delivered::take), 0U);

  Delivered::lines.clear();
  IC_OutputInfo(kLogItem, "SOCKET", 0, 5, "MNEM", "zh", "en");
  ASSERT_EQ(Delivered::lines.size(), 3);
  EXPECT_THAT(Delivered::lines[0],
              testing::MatchesRegex(
                  "\r\n%[A-Z][a-z][a-z] [ 1-3][0-9] [0-9:]{8} 2[0-9]{3} Brennix SOCKET/5/MNEM:en"));
  EXPECT_THAT(
      Delivered::lines[1],
      testing::MatchesRegex("\r\n%2[0-9]{3}/[0-9]+/[0-9]+ [0-9:]{8} Brennix SOCKET/5/MNEM:zh"));

  Delivered::lines.clear();
  set_timestamp_form(InfoKind::kDebug, TimestampForm::kBoot);
  IC_OutputInfo(kDebugItem, "SOCKET", 3, 8, "DBG", "zh", "en");
  ASSERT_EQ(Delivered::lines.size(), 2) << "channel 4 takes no debug item";
  EXPECT_THAT(Delivered::lines[0],
              testing::MatchesRegex("\r\n\\*0\\.[0-9]+ Brennix SOCKET/8/DBG:Slot=3;en"));
  EXPECT_EQ(month_abbreviation(13), std::string("Jan"));

  // An output that goes away while the one before it writes is not written to.
  static const OutputFunction unregister_next = [](const char* line) {
    Delivered::take(line);
    IC_UnregOutput("victim");
  };
  ASSERT_EQ(IC_OutInit(), 0U);
  ASSERT_EQ(IC_RegOutput("first", "", english, 0, unregister_next), 0U);
  ASSERT_EQ(IC_RegOutput("victim", "", english, 0, Delivered::take), 0U);
  ASSERT_EQ(IC_RegOutput("last", "", english, 0, Delivered::take), 0U);
  Delivered::lines.clear();
  IC_OutputInfo(kLogItem, "SOCKET", 0, 5, "MNEM", "zh", "en");
  EXPECT_EQ(Delivered::lines.size(), 2);
}

}  // namespace
}  // namespace yrn
