// What the information center holds once the environment has started.

#include <gtest/gtest.h>
#include <yrn/environment.h>

#include "log/channels.h"
#include "log/debug_switches.h"
#include "log/info_buffers.h"
#include "log/info_line.h"
#include "log/info_outputs.h"
#include "log/log_hosts.h"
#include "log/terminal_records.h"
#include "os/kernel/semaphores.h"

namespace yrn {
namespace {

// Takes the environment through a full start and clean-up, where the buffer tests assemble the
// parts by hand. The checks in between depend on no log call having been made since the start.
TEST(InfoCenterStart, TheEnvironmentLeavesDefaultChannelsAndTheRestartEntryAlone) {
  ASSERT_EQ(YRN_API_InitEnv(), 0U);

  // The row's position is the channel number, so the trap buffer is 3 and the log buffer 4. The
  // first pair of a mask concerns logs and the second traps: {0, 5} in row 4 lets logs through up
  // to level 5.
  const struct {
    const char* name;
    IcMask mask;
  } channels[] = {
      {"console", {kIcDefaultMaskId, {{{0, 5}, {0, 8}, {0, 8}}}}},
      {"monitor", {kIcDefaultMaskId, {{{0, 5}, {0, 8}, {0, 8}}}}},
      {"loghost", {kIcDefaultMaskId, {{{0, 7}, {0, 8}, {1, 8}}}}},
      {"trapbuffer", {kIcDefaultMaskId, {{{1, 7}, {0, 5}, {1, 8}}}}},
      {"logbuffer", {kIcDefaultMaskId, {{{0, 5}, {1, 8}, {1, 8}}}}},
      {"snmpagent", {kIcDefaultMaskId, {{{1, 8}, {0, 5}, {1, 8}}}}},
      {"channel6", {kIcDefaultMaskId, {{{0, 8}, {0, 8}, {1, 8}}}}},
      {"channel7", {kIcDefaultMaskId, {{{0, 8}, {0, 8}, {1, 8}}}}},
      {"channel8", {kIcDefaultMaskId, {{{0, 8}, {0, 8}, {1, 8}}}}},
      {"channel9", {kIcDefaultMaskId, {{{0, 8}, {0, 8}, {1, 8}}}}},
  };
  for (uint32_t number = 0; number < kIcChannels; ++number) {
    SCOPED_TRACE(number);
    EXPECT_EQ(IC_ChannelNoToName(number), channels[number].name);
    // The size is asserted before the first mask is read, because an empty list would make the
    // index invalid.
    ASSERT_EQ(channel_masks(number).size(), 1);
    EXPECT_EQ(channel_masks(number)[0], channels[number].mask);
  }
  EXPECT_EQ(console_channel(), 0U);
  EXPECT_EQ(monitor_channel(), 1U);
  EXPECT_EQ(timestamp_form(InfoKind::kDebug), TimestampForm::kBoot);
  EXPECT_EQ(timestamp_form(InfoKind::kLog), TimestampForm::kDate);
  EXPECT_EQ(timestamp_form(InfoKind::kTrap), TimestampForm::kDate);

  std::vector<IcBufEntry> entries;
  walk_log_buffer([&entries](const IcBufEntry& entry) {
    entries.push_back(entry);
    return true;
  });
  // The restart entry has level 7 although channel 4 stops logs at 5, so it is in the buffer
  // regardless of that limit.
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].level, 7);
  EXPECT_STREQ(entries[0].module_name.data(), "IC");
  EXPECT_EQ(entries[0].mnemonic, "SYS_RESTART");
  EXPECT_EQ(log_buffer_state().actual_size, kIcBufferSize);
  EXPECT_EQ(trap_buffer_state().current, 0U);
  EXPECT_EQ(trap_buffer_state().maximum_size, kIcBufferSize);
  EXPECT_TRUE(terminal_records().empty());
  for (const IcLogHost& host : log_hosts()) EXPECT_FALSE(host.in_use);
  EXPECT_TRUE(registered_outputs().empty());

  // The semaphore is looked up before and after the clean-up: its presence shows that the start
  // created it, and its absence that the task's exit ran.
  uint32_t logb = 0;
  EXPECT_EQ(VOS_Sm_GetID("LOGB", logb), 0U);
  ASSERT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_EQ(VOS_Sm_GetID("LOGB", logb), kSmUnknown) << "the INFO task's exit deletes it";
}

}  // namespace
}  // namespace yrn
