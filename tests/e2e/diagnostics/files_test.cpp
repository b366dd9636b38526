// What an operator finds on the disk: logs and captures, asked for by call or by the settings file.

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <yrn/diagnostics.h>
#include <yrn/statistics.h>

#include <filesystem>

#include "support/client/client.h"
#include "support/client/tunnel_socket.h"
#include "support/echo_server.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn::test {
namespace {

namespace fs = std::filesystem;
using testing::AllOf;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

constexpr const char* kLastNotice = "API clean environment !";
constexpr const char* kAnError = "Ping callback pointer is NULL.";
constexpr const char* kADebugLine = "Message length of tracert is 12. ";

uint32_t ignore_text(const char* /*text*/) { return 0; }

// The one capture file of a directory, as tcpdump reads it.
std::string dump_capture(const std::string& directory) {
  return must_run("tcpdump -nvv -r - < " + directory + "/*.cap");
}

class DiagnosticFiles : public TunnelTest {
 protected:
  testing::AssertionResult log_in_without_log_callback() {
    TunnelRegisterInfo info = login_info();
    info.log_callback = nullptr;
    return client.log_in(info);
  }

  void log_an_error_and_a_debug_line() {
    YRN_API_Ping(0, 0, nullptr);
    ASSERT_EQ(YRN_API_Traceroute(htonl(kPrivateHost), ignore_text), 0U);
  }

  void echo_and_end_the_tunnel() {
    const EchoServer server(gateway.network());
    const Bytes data(1001, 'x');
    EXPECT_EQ(TunnelSocket::connected_to(kEchoPort).echo(data), data);
    EXPECT_EQ(YRN_API_DestroyTunnel(), 0U);
  }

  const TempDir dir;
};

TEST_F(DiagnosticFiles, TheCallbackGetsItsLevelsAndDebugLinesGoToTheirFile) {
  ASSERT_TRUE(log_in());
  log_an_error_and_a_debug_line();
  ASSERT_EQ(YRN_API_SetLogParam(dir.path().c_str(), YRN_LOG_ERR), 0U);
  YRN_API_SetNetState(77);
  ASSERT_EQ(YRN_API_SetLogParam(dir.path().c_str(), YRN_LOG_DEBUG), 0U);
  YRN_API_SetNetState(78);
  log_an_error_and_a_debug_line();
  ASSERT_EQ(YRN_API_CleanEnv(), 0U);

  EXPECT_THAT(client.log(), ContainsRegex("UE-SeC [-0-9]+ [0-9:]+ Level\\[NOTICE] magic\\[[0-9]+]:"
                                          "API set netstate\\[78]!\n"));
  EXPECT_THAT(client.log(), AllOf(Not(HasSubstr("netstate[77]")), Not(HasSubstr(kADebugLine))));
  EXPECT_EQ(client.count_in_log(kAnError), 2U);
  EXPECT_THAT(read_file(dir / "debug_quor_ic_log.txt"), HasSubstr(kADebugLine));
  EXPECT_THAT(read_file(dir / "a_quor_ic_log.txt"), Not(HasSubstr(kAnError)));
}

TEST_F(DiagnosticFiles, WithoutACallbackTheLogReachesTheDiskToItsLastLine) {
  const std::string logs = dir / "new/nested";
  ASSERT_EQ(YRN_API_SetLogParam(logs.c_str(), YRN_LOG_DEBUG), 0U);
  ASSERT_TRUE(log_in_without_log_callback());
  log_an_error_and_a_debug_line();
  ASSERT_EQ(YRN_API_CleanEnv(), 0U);

  const std::string log = read_file(logs + "/a_quor_ic_log.txt");
  const std::string debug_log = read_file(logs + "/debug_quor_ic_log.txt");
  EXPECT_THAT(log, AllOf(HasSubstr(kAnError), HasSubstr(kLastNotice), Not(HasSubstr(kADebugLine))));
  EXPECT_THAT(debug_log, HasSubstr(kADebugLine));
  EXPECT_THAT(log + debug_log, Not(HasSubstr(login_info().password)));
}

TEST_F(DiagnosticFiles, TcpdumpFindsTheHandshakeWithRightChecksums) {
  ASSERT_EQ(YRN_API_SetCapPktParam(1, dir.path().c_str()), 0U);
  ASSERT_TRUE(log_in());
  echo_and_end_the_tunnel();

  const auto segment = [](const std::string& ends, const std::string& flags) {
    return ends + ": Flags \\[" + flags + "], cksum 0x[0-9a-f]+ \\(correct\\).*";
  };
  const std::string out = "10.77.0.100.[0-9]+ > 10.77.0.1.7";
  const std::string in = "10.77.0.1.7 > 10.77.0.100.[0-9]+";
  const std::string dump = dump_capture(dir.path());
  EXPECT_THAT(dump, ContainsRegex(segment(out, "S") + segment(in, "S\\.") + segment(out, "\\.")));
  EXPECT_THAT(dump, AllOf(HasSubstr("length 1001"), Not(HasSubstr("incorrect")),
                          Not(HasSubstr("bad cksum"))));
}

// The next test runs this one again, beside a settings file.
TEST_F(DiagnosticFiles, TrafficIsCountedWithoutBeingAskedFor) {
  ASSERT_TRUE(log_in_without_log_callback());
  echo_and_end_the_tunnel();
  const StatisticInfo statistics = client.statistics();
  EXPECT_EQ(statistics.logins, 1U);
  EXPECT_EQ(statistics.bytes_received, 1001U);
}

// On a copy of this program, since the other test programs share its folder, and without the
// privilege to write to any file.
TEST(SettingsFile, AReadOnlyOneBesideTheProgramTakesEffectUpToItsByte1023) {
  const TempDir dir;
  fs::copy_file("/proc/self/exe", dir / "program");
  std::string settings = "LogLevel=4\r\nLogPath=\"" + dir / "logs" + "\"\r\n" +
                         "CapSwitch=1\r\nCapFilePath=\"" + dir / "captures" + "\"\r\n";
  settings.resize(1023, ' ');
  write_file(dir / "YRN_Client_Cfg.ini", settings + "StatisticSwitch=0" + std::string(4000, ' '));
  fs::permissions(dir / "YRN_Client_Cfg.ini", fs::perms::owner_read);

  must_run("setpriv --bounding-set -dac_override --inh-caps -dac_override " + dir / "program" +
           " --gtest_filter=*.TrafficIsCountedWithoutBeingAskedFor");
  EXPECT_THAT(read_file(dir / "logs/a_quor_ic_log.txt"), HasSubstr(kLastNotice));
  EXPECT_THAT(read_file(dir / "logs/debug_quor_ic_log.txt"), HasSubstr("Level[DEBUG]"));
  EXPECT_THAT(dump_capture(dir / "captures"), HasSubstr("Flags [S.]"));
}

}  // namespace
}  // namespace yrn::test
