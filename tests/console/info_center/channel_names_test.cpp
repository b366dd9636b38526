// The channel names' lines of the current configuration: replayed one by one from the default
// names, as a fresh start does, they give every channel its name back, also where names were
// swapped, passed round or changed in case only.

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "console/info_center/info_center.h"
#include "log/channels.h"
#include "support/library/os_fixture.h"

namespace yrn::test {
namespace {

struct Rename {
  uint32_t channel;
  const char* name;
};

std::array<std::string, kIcChannels> names() {
  std::array<std::string, kIcChannels> all;
  for (uint32_t channel = 0; channel < kIcChannels; ++channel) {
    all[channel] = IC_ChannelNoToName(channel);
  }
  return all;
}

// Runs each "info-center channel N name X" line as its handler does; every one must be taken.
void replay(const std::string& text) {
  std::istringstream lines(text);
  for (std::string word; lines >> word;) {
    ASSERT_EQ(word, "info-center");
    uint32_t channel = 0;
    std::string channel_word;
    std::string name_word;
    std::string name;
    lines >> channel_word >> channel >> name_word >> name;
    ASSERT_EQ(channel_word + name_word, "channelname");
    EXPECT_EQ(IC_SetChannelName(channel, name), 0U) << channel << " " << name << " in " << text;
  }
}

// Before the information center fills its table every name is empty: nothing to write, at once.
TEST(ChannelNameLines, AnUnfilledTableWritesNone) {
  start_os();
  std::string text;
  EXPECT_EQ(IC_ChannelNameBuildRun(text), 0U);
  EXPECT_EQ(text, "");
}

TEST(ChannelNameLines, ReplayFromTheDefaultsToTheSameNames) {
  start_os();
  const std::vector<std::vector<Rename>> cases = {
      {},
      {{6, "spare"}, {0, "channel6"}},             // a default name taken by another
      {{0, "x"}, {1, "console"}, {0, "monitor"}},  // a swap
      {{0, "a"}, {1, "b"}, {2, "c"}, {0, "monitor"}, {1, "loghost"}, {2, "console"}},  // a ring
      {{0, "x"}, {0, "CONSOLE"}},                                 // the case alone
      {{9, "spare0"}, {0, "x"}, {1, "console"}, {0, "monitor"}},  // the spare name is taken
      {{0, "x"},
       {1, "console"},
       {0, "monitor"},
       {3, "y"},
       {4, "trapbuffer"},
       {3, "logbuffer"},
       {7, "z"},
       {5, "channel7"}},
  };
  for (const std::vector<Rename>& renames : cases) {
    ASSERT_EQ(IC_MaskInit(), 0);
    for (const Rename& rename : renames) {
      ASSERT_EQ(IC_SetChannelName(rename.channel, rename.name), 0U) << rename.name;
    }
    const std::array<std::string, kIcChannels> wanted = names();
    std::string text;
    ASSERT_EQ(IC_ChannelNameBuildRun(text), 0U);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.empty(), renames.empty());

    ASSERT_EQ(IC_MaskInit(), 0);
    replay(text);
    EXPECT_EQ(names(), wanted);
    std::string again;
    ASSERT_EQ(IC_ChannelNameBuildRun(again), 0U);
    EXPECT_EQ(again, text);
  }
}

}  // namespace
}  // namespace yrn::test
