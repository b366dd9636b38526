// The tests' count of held descriptors, while the environment's threads run: it sees a descriptor
// kept or lost, and is not upset by the files that a thread holds only for a moment.

#include "support/client/held_descriptors.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <gmock/gmock.h>
#include <yrn/yrnapi.h>

#include <future>

#include "support/descriptor.h"
#include "support/temp_dir.h"

namespace yrn::test {
namespace {

using testing::HasSubstr;

constexpr std::chrono::milliseconds kShortPatience{200};

Fd open_file(const std::string& path, int flags = O_RDONLY) {
  return Fd(open(path.c_str(), flags | O_CLOEXEC, 0600));
}

class HeldDescriptorCount : public testing::Test {
 protected:
  HeldDescriptorCount() { EXPECT_EQ(YRN_API_InitEnv(), 0U); }
  ~HeldDescriptorCount() override { EXPECT_EQ(YRN_API_CleanEnv(), 0U); }
};

TEST_F(HeldDescriptorCount, SeesASocketKeptAndADescriptorLost) {
  Fd pipe_end;
  {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    pipe_end = Fd(ends[0]);
    close(ends[1]);
  }
  const HeldDescriptors held;
  Fd kept(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_TRUE(kept);
  const testing::AssertionResult with_socket = held.given_back(kShortPatience);
  EXPECT_FALSE(with_socket);
  const std::string counts = std::to_string(held.at_start() + 1) + " descriptors held, " +
                             std::to_string(held.at_start()) + " at the start";
  EXPECT_THAT(with_socket.message(), HasSubstr(counts));
  EXPECT_THAT(with_socket.message(),
              HasSubstr("new or changed: " + std::to_string(kept.get()) + " socket:["));
  kept.reset();
  EXPECT_TRUE(held.given_back());

  pipe_end.reset();
  const testing::AssertionResult without_pipe = held.given_back(kShortPatience);
  EXPECT_FALSE(without_pipe);
  EXPECT_THAT(without_pipe.message(), HasSubstr("gone or changed:"));
  EXPECT_THAT(without_pipe.message(), HasSubstr(" pipe:["));

  // One kept while another is lost leaves the count as it was: the sets still differ.
  kept = Fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_TRUE(kept);
  const testing::AssertionResult swapped = held.given_back(kShortPatience);
  EXPECT_FALSE(swapped);
  EXPECT_THAT(swapped.message(),
              HasSubstr("new or changed: " + std::to_string(kept.get()) + " socket:["));
  EXPECT_THAT(swapped.message(), HasSubstr(" pipe:["));
}

// The count at the start leaves out a file that closes later, and the check at the end waits
// until such a file is closed.
TEST_F(HeldDescriptorCount, WaitsOutTheFilesThatAThreadHoldsForAMoment) {
  Fd load = open_file("/proc/loadavg");
  ASSERT_TRUE(load);
  std::future<HeldDescriptors> counting =
      std::async(std::launch::async, [] { return HeldDescriptors(); });
  EXPECT_EQ(counting.wait_for(kShortPatience), std::future_status::timeout);
  load.reset();
  const HeldDescriptors held = counting.get();
  EXPECT_TRUE(held.given_back());

  const TempDir logs;
  Fd log = open_file(logs / "a_quor_ic_log.txt", O_WRONLY | O_CREAT);
  ASSERT_TRUE(log);
  const testing::AssertionResult while_open = held.given_back(kShortPatience);
  EXPECT_FALSE(while_open);
  EXPECT_THAT(while_open.message(), HasSubstr("no quiet moment came"));
  log.reset();
  EXPECT_TRUE(held.given_back());
}

}  // namespace
}  // namespace yrn::test
