#include "traffic/capture.h"

#include <sys/resource.h>

#include <csignal>
#include <thread>

#include "os/memory/level.h"
#include "os/memory/pool_ptr.h"
#include "packet/low_memory.h"
#include "packet/mbuf.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wire.h"
#include "traffic/counters.h"
#include "traffic/sources.h"
#include "traffic_fixture.h"

namespace yrn {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr size_t kFileHeader = 24;
constexpr size_t kRecordOverhead = 30;

class Capture : public test::TrafficTest {
 protected:
  void SetUp() override {
    TrafficTest::SetUp();
    ASSERT_EQ(YRN_API_SetCapPktParam(1, captures_.c_str()), 0);
  }

  static test::Bytes datagram(size_t payload) {
    return test::udp_packet({0x0A000001, 4000, 0x0A000002, 4001}, test::pattern(payload));
  }
  static uint32_t capture_packet(const test::Bytes& bytes) {
    return Diagnose_API_Cappacket(*MBUF_CreateByCopyBuffer(0, bytes, MbufType{}, kMemDiagnose));
  }
  fs::path the_file() const { return fs::directory_iterator(captures_)->path(); }

  test::TempDir dir_;
  std::string captures_ = dir_ / "new/captures/";
};

TEST_F(Capture, TcpdumpReadsTheFile) {
  test::Bytes padded = datagram(12);
  padded.resize(100);
  EXPECT_EQ(Diagnose_API_CapPktEx(padded), 0);
  EXPECT_EQ(Diagnose_API_CapPktEx(ByteView(padded).first(3)), 1);
  EXPECT_EQ(capture_packet(datagram(5000)), 0);
  EXPECT_EQ(YRN_API_SetCapPktParam(0, nullptr), 0);
  EXPECT_EQ(capture_packet(datagram(1)), 1);
  ASSERT_EQ(Diagnose_API_WriteCapFile(), 0);

  EXPECT_THAT(the_file().filename().string(),
              testing::MatchesRegex("yrn_2[0-9]{3}-[0-9]+-[0-9]+__[0-9]+_[0-9]+_[0-9]+.cap"));
  EXPECT_EQ(fs::status(the_file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::file_size(the_file()), kFileHeader + 2 * kRecordOverhead + 40 + 5028);
  const std::string dump = test::must_run("tcpdump -nevv -r - < " + the_file().string());
  EXPECT_THAT(dump, HasSubstr("30:30:30:30:31:36 > 38:38:34:39:64:61, ethertype IPv4"));
  EXPECT_THAT(dump, HasSubstr("10.0.0.1.4000 > 10.0.0.2.4001: [udp sum ok] UDP, length 12"));
  EXPECT_THAT(dump, HasSubstr("[udp sum ok] UDP, length 5000"));
}

TEST_F(Capture, RacingThreadsFillExactly2048RecordsAndNothingLeaks) {
  const uint32_t blocks = pool_blocks_in_use();
  std::atomic<int> stored = 0;
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int n = 0; n < 1000; ++n) stored += capture_packet(datagram(12)) == 0 ? 1 : 0;
    });
  }
  threads.clear();
  EXPECT_EQ(stored, 2048);
  EXPECT_EQ(Diagnose_API_WriteCapFile(), 0);
  EXPECT_EQ(fs::file_size(the_file()), kFileHeader + 2048 * (kRecordOverhead + 40));
  EXPECT_EQ(pool_blocks_in_use(), blocks);
}

TEST_F(Capture, TunnelsThatEndWithinASecondEachKeepTheirFile) {
  for (int tunnel = 0; tunnel < 3; ++tunnel) {
    capture_packet(datagram(12));
    EXPECT_EQ(Diagnose_API_WriteCapFile(), 0);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(captures_), {}), 3);
}

TEST_F(Capture, NothingIsKeptDuringTeardownAndNoEmptyFileIsMade) {
  g_traffic_sources.is_tunnel_restoring.set([] { return true; });
  EXPECT_EQ(capture_packet(datagram(1)), 1);
  EXPECT_EQ(Diagnose_API_WriteCapFile(), 1);
  EXPECT_TRUE(fs::is_empty(captures_));
}

TEST_F(Capture, LowMemoryStopsTrafficButNotProbes) {
  init_low_memory_thresholds();
  std::vector<PoolBlock> ballast;
  while (!Diagnose_IsMemoryLow(capture_memory_threshold()))
    ballast.emplace_back(kMemDiagnose, 50000);
  EXPECT_EQ(capture_packet(datagram(1)), 1);
  EXPECT_EQ(g_counters.capture_drops.get(), 1);
  EXPECT_EQ(Diagnose_API_CapPktEx(datagram(1)), 0);
}

TEST_F(Capture, FailedWritesAreReportedAndEmptyTheList) {
  capture_packet(datagram(12));
  capture_packet(datagram(12));
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{kFileHeader + kRecordOverhead + 40, RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &limit);
  const uint32_t result = Diagnose_API_WriteCapFile();
  limit.rlim_cur = RLIM_INFINITY;
  setrlimit(RLIMIT_FSIZE, &limit);
  EXPECT_EQ(result, 1);
  EXPECT_THAT(test::take_log_messages(),
              ElementsAre(HasSubstr("this packet in queue is 1."), "Write cap file over."));

  capture_packet(datagram(12));
  fs::remove_all(captures_);
  EXPECT_EQ(Diagnose_API_WriteCapFile(), 1);
  EXPECT_EQ(Diagnose_API_WriteCapFile(), 1);
  EXPECT_THAT(test::take_log_messages(), ElementsAre("Failed to create cap file. "));
}

TEST_F(Capture, BadSettingsChangeNothing) {
  EXPECT_EQ(YRN_API_SetCapPktParam(2, captures_.c_str()), 1);
  EXPECT_EQ(YRN_API_SetCapPktParam(1, nullptr), 1);
  EXPECT_EQ(YRN_API_SetCapPktParam(1, std::string(128, 'd').c_str()), 1);
  EXPECT_EQ(YRN_API_SetCapPktParam(1, "/dev/null"), 1);
  EXPECT_THAT(test::take_log_messages(),
              ElementsAre("The cap switch is illegal.", HasSubstr("is NULL"), HasSubstr("is over"),
                          "Cap file path is invalid."));
  EXPECT_EQ(capture_packet(datagram(1)), 0);
  EXPECT_EQ(Diagnose_API_WriteCapFile(), 0);
  EXPECT_FALSE(fs::is_empty(captures_));
}

}  // namespace
}  // namespace yrn
