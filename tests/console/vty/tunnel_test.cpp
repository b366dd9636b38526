// The telnet server end to end: a real telnet client in the test gateway's network reaches the
// client's address through the tunnel, as any host behind the gateway could.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "abandoned_connections.h"
#include "console/config_file/sections.h"
#include "console/info_center/info_center.h"
#include "console/terminal/lines.h"
#include "console/terminal/login.h"
#include "console/terminal/session_access.h"
#include "console/vty/server.h"
#include "crowded_address.h"
#include "flood.h"
#include "os/task.h"
#include "startup/console.h"
#include "support/client/client.h"
#include "support/client/tunnel_socket.h"
#include "support/descriptor.h"
#include "support/echo_server.h"
#include "support/gateway/gateway.h"
#include "support/library/os_fixture.h"
#include "support/process.h"
#include "support/terminal.h"
#include "support/wait.h"
#include "telnet_streams.h"

namespace yrn::test {
namespace {

// Descriptors 1 and 2 lead into a pipe for as long as this lives.
class HostOutputCatcher {
 public:
  HostOutputCatcher() {
    int ends[2] = {-1, -1};
    EXPECT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    pipe_ = Fd(ends[0]);
    const Fd writer(ends[1]);
    std::fflush(nullptr);
    for (const int fd : {1, 2}) {
      saved_[fd - 1] = Fd(dup(fd));
      dup2(writer.get(), fd);
    }
  }
  HostOutputCatcher(const HostOutputCatcher&) = delete;
  HostOutputCatcher& operator=(const HostOutputCatcher&) = delete;
  ~HostOutputCatcher() { restore(); }

  // What reached either descriptor; they lead back where they did.
  std::string taken() {
    restore();
    std::string text;
    char chunk[512];
    for (ssize_t count = 0; (count = read(pipe_.get(), chunk, sizeof chunk)) > 0;) {
      text.append(chunk, static_cast<size_t>(count));
    }
    return text;
  }

 private:
  void restore() {
    std::fflush(nullptr);
    for (const int fd : {1, 2}) {
      if (saved_[fd - 1]) dup2(saved_[fd - 1].get(), fd);
      saved_[fd - 1] = Fd();
    }
  }

  Fd pipe_;
  std::array<Fd, 2> saved_;
};

class TelnetThroughTunnel : public testing::Test {
 protected:
  TelnetThroughTunnel() { EXPECT_TRUE(client.log_in(Client::login_info(gateway.port()))); }

  // The system's telnet client on a host behind the gateway, against the client's address.
  std::unique_ptr<Terminal> telnet() const {
    return gateway.network().run([] {
      return std::make_unique<Terminal>(std::vector<std::string>{"telnet", "10.77.0.100", "23"});
    });
  }

  // Hosts behind the gateway.
  FloodScene scene() const {
    return {[this] {
              return gateway.network().run(
                  [] { return connect_tcp(kFirstClientAddress, kTelnetPort); });
            },
            [this](uint16_t port) {
              return gateway.network().run([port] { return listen_tcp(port); });
            },
            kPrivateHost};
  }

  // The console started, every VTY line without login, and the server listening.
  static void start_with_open_lines() {
    ASSERT_EQ(start_console(), 0U);
    {
      const std::lock_guard lock(console_mutex());
      for (uint32_t index = kLineFirstVty; index < kLineCount; ++index) {
        LINE_GetLine(index)->ulLoginMode = kLoginNone;
      }
    }
    ASSERT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 1; }));
  }

  Client client;
  Gateway gateway;
};

TEST_F(TelnetThroughTunnel, NothingListensAfterAPlainStart) {
  const std::unique_ptr<Terminal> far = telnet();
  EXPECT_TRUE(far->await_exit()) << far->screen();
  EXPECT_NE(far->screen().find("refused"), std::string::npos) << far->screen();
  EXPECT_EQ(EXEC_GetSession(kLineFirstVty), nullptr);
  EXPECT_EQ(EXEC_GetUserLevel(kLineFirstVty), kNoSessionUserLevel);
  EXPECT_EQ(g_ulVtyListenNum.load(), 0U);
}

// Each way's bytes of port 23 as the gateway carried them, and the segments of the library.
struct CarriedTelnet {
  std::vector<TelnetSegment> from_library;
  Bytes from_server;
  Bytes from_client;
};
CarriedTelnet carried_telnet(const Gateway& gateway) {
  const GatewayJournal journal = gateway.journal();
  CarriedTelnet carried;
  std::vector<TelnetSegment> to_library;
  for (const Bytes& packet : journal.packets) {
    if (auto segment = telnet_segment(packet, true)) carried.from_library.push_back(*segment);
  }
  for (const Bytes& packet : journal.packets_out) {
    if (auto segment = telnet_segment(packet, false)) to_library.push_back(*segment);
  }
  carried.from_server = telnet_stream(carried.from_library);
  carried.from_client = telnet_stream(to_library);
  return carried;
}

// The gateway's journal is the witness: what the host behind it received first, the type settled
// after at most two asks, no negotiation after it either way, and the library's marking.
TEST_F(TelnetThroughTunnel, RealClientSettlesItsTypeAndNothingMore) {
  gateway.change_script([](GatewayScript& script) { script.keep_traffic = true; });
  ASSERT_EQ(start_console(), 0U);
  {
    const std::lock_guard lock(console_mutex());
    LINE_GetLine(kLineFirstVty)->ulLoginMode = kLoginNone;
  }
  ASSERT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 1; }));
  const std::unique_ptr<Terminal> far = telnet();
  ASSERT_TRUE(far->await(">")) << far->screen();
  ASSERT_TRUE(eventually([&] {
    const CarriedTelnet carried = carried_telnet(gateway);
    return telnet_type_settled(carried.from_server, carried.from_client);
  }));
  far->type("display nothing\r");
  ASSERT_TRUE(far->await("Unrecognized command")) << far->screen();
  ASSERT_TRUE(far->await(">", far->screen().find("Unrecognized command"))) << far->screen();
  far->type("quit\r");
  EXPECT_TRUE(far->await_exit()) << far->screen();

  const CarriedTelnet carried = carried_telnet(gateway);
  expect_settled_negotiation(carried.from_server, carried.from_client, "display");
  size_t marked = 0;
  for (const TelnetSegment& segment : carried.from_library) {
    if ((segment.flags & TelnetSegment::kSyn) != 0) continue;
    EXPECT_EQ(segment.tos, 0xC0);
    ++marked;
  }
  EXPECT_GT(marked, 0U);
}

TEST_F(TelnetThroughTunnel, PasswordLineAdmitsOnlyItsPasswordAndRunsItsCommand) {
  // The lines as the user-interface commands would leave them: vty 0 without a password, vty 1
  // with one, an idle limit and a command to run after the login.
  ASSERT_EQ(start_console(), 0U);
  {
    const std::lock_guard lock(console_mutex());  // which the server takes before it starts a line
    Line& open = *LINE_GetLine(kLineFirstVty);
    Line& guarded = *LINE_GetLine(kLineFirstVty + 1);
    ASSERT_EQ(open.ulLoginMode, kLoginPassword);
    ASSERT_EQ(guarded.ulLoginMode, kLoginPassword);
    std::string("s3cret").copy(guarded.szPassword, sizeof guarded.szPassword - 1);
    guarded.ulPasswordEncrypt = 0;
    guarded.ulIdleMinutes = 5;
    std::string("display unknown-thing").copy(guarded.szAutoCommand, sizeof guarded.szAutoCommand);
  }
  ASSERT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
  ASSERT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 1; }));

  const std::unique_ptr<Terminal> first = telnet();
  size_t seen = 0;
  for (const char* guess : {"s3cret\r", "anything\r", "\r"}) {
    ASSERT_TRUE(first->await("Password:", seen)) << first->screen();
    seen = first->screen().size();
    first->type(guess);
    ASSERT_TRUE(first->await("Login password has not been set !", seen)) << first->screen();
  }
  EXPECT_TRUE(first->await_exit()) << "three refusals end the session\n" << first->screen();

  const std::unique_ptr<Terminal> holder = telnet();  // keeps vty 0
  ASSERT_TRUE(holder->await("Password:")) << holder->screen();
  const std::unique_ptr<Terminal> second = telnet();
  ASSERT_TRUE(second->await("Password:")) << second->screen();
  second->type("wrong\r");
  ASSERT_TRUE(second->await("Password:", second->screen().find("Password:") + 1));
  second->type("s3cret\r");
  ASSERT_TRUE(second->await("Unrecognized command")) << "the auto-execute command ran\n"
                                                     << second->screen();
  ASSERT_TRUE(second->await(">")) << second->screen();
  EXPECT_EQ(second->screen().find("s3cret"), std::string::npos) << "nothing typed is shown";
  EXPECT_EQ(second->screen().find("wrong"), std::string::npos);
  second->type("quit\r");
  EXPECT_TRUE(second->await_exit()) << second->screen();
}

TEST_F(TelnetThroughTunnel, EnvironmentEndsWithTwoSessionsOpen) {
  start_with_open_lines();
  if (HasFatalFailure()) return;
  const std::unique_ptr<Terminal> first = telnet();
  const std::unique_ptr<Terminal> second = telnet();
  {
    HostOutputCatcher host_output;
    ASSERT_TRUE(first->await(">")) << first->screen();
    ASSERT_TRUE(second->await(">")) << second->screen();
    first->type("display nothing\r");
    ASSERT_TRUE(first->await("Unrecognized")) << first->screen();
    EXPECT_EQ(host_output.taken(), "") << "the terminal service writes nothing to the host";
  }
  ASSERT_NE(line_session(kLineFirstVty), nullptr);
  ASSERT_NE(line_session(kLineFirstVty + 1), nullptr);

  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
  EXPECT_EQ(vty_task_id(), kNoTask);
  EXPECT_EQ(live_task_count(), 0U) << "every executive and the VTY task were joined";
  EXPECT_TRUE(first->await_exit()) << first->screen();
  EXPECT_TRUE(second->await_exit()) << second->screen();
}

// The information center writes to a telnet session that asked for it: an item as one line with
// its stamp, the system name and its module, level and mnemonic; neither a typed command's item
// nor a hidden one.
TEST_F(TelnetThroughTunnel, ASessionWithMonitorAndLoggingOnGetsTheInformationItems) {
  ASSERT_EQ(start_console(), 0U);
  {
    const std::lock_guard lock(console_mutex());
    LINE_GetLine(kLineFirstVty)->ulLoginMode = kLoginNone;
    LINE_GetLine(kLineFirstVty)->ulPrivilege = 1;  // the terminal switches are monitor commands
  }
  ASSERT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 1; }));
  const std::unique_ptr<Terminal> far = telnet();
  ASSERT_TRUE(far->await(">")) << far->screen();
  for (const char* line : {"terminal monitor", "terminal logging"}) {
    const size_t before = far->screen().size();
    far->type(std::string(line) + "\r");
    ASSERT_TRUE(far->await("is on", before)) << far->screen();
  }
  constexpr uint32_t kLogItem = 0x3921001;
  constexpr uint32_t kHiddenBit = 0x8000;
  constexpr uint32_t kTypedCommandItem = 0x1411002;
  run_in_task([] {
    IC_OutputToTerminals(kTypedCommandItem, "SHELL", 0, 5, "CMD", "", "typed line");
    IC_OutputToTerminals(kLogItem | kHiddenBit, "MOD", 0, 5, "HIDDEN", "", "hidden text");
    IC_OutputToTerminals(kLogItem, "MOD", 0, 5, "MNEM", "", "text");
  });
  ASSERT_TRUE(far->await(" Brennix MOD/5/MNEM:text")) << far->screen();
  const std::string& screen = far->screen();
  const size_t at = screen.find(" Brennix MOD/5/MNEM:text");
  const size_t mark = screen.rfind("%", at);
  ASSERT_NE(mark, std::string::npos) << screen;
  EXPECT_EQ(screen.substr(mark, at - mark).find('\n'), std::string::npos) << screen;
  EXPECT_EQ(screen.find("typed line"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("hidden text"), std::string::npos) << screen;
  far->type("quit\r");
  EXPECT_TRUE(far->await_exit()) << far->screen();
}

// A host behind the gateway floods its session: the others behind it are still served, and so is
// a connection of the library's own through the tunnel.
TEST_F(TelnetThroughTunnel, AFloodLeavesTheOtherClientsAndTheTunnelsOtherTrafficServed) {
  start_with_open_lines();
  if (HasFatalFailure()) return;
  expect_others_served_during_a_flood(scene(), false);
}

TEST_F(TelnetThroughTunnel, ClientsThatLeaveDuringAFloodFreeTheirLinesAtOnce) {
  start_with_open_lines();
  if (HasFatalFailure()) return;
  expect_leaving_clients_to_free_their_lines_during_a_flood(scene());
}

// Hosts behind the gateway: the crowd at the first address and the operator at a second, with
// every VTY line asking for one password.
class CrowdThroughTunnel : public TelnetThroughTunnel {
 protected:
  static constexpr uint32_t kOperatorHost = ipv4(10, 77, 0, 2);
  static constexpr const char* kPassword = "0perat0r";

  void SetUp() override {
    gateway.network().run(
        [] { must_run("ip address add " + dotted(kOperatorHost) + "/24 dev tun0"); });
    ASSERT_EQ(start_console(), 0U);
    {
      const std::lock_guard lock(console_mutex());
      for (uint32_t index = kLineFirstVty; index < kLineCount; ++index) {
        Line& line = *LINE_GetLine(index);
        ASSERT_EQ(line.ulLoginMode, kLoginPassword);
        std::string(kPassword).copy(line.szPassword, sizeof line.szPassword - 1);
        line.ulPasswordEncrypt = 0;
      }
    }
    ASSERT_TRUE(eventually([] { return CFM_GetCfgState() == kCfgStateRecovered; }));
    ASSERT_TRUE(eventually([] { return g_ulVtyListenNum.load() == 1; }));
  }

  CrowdScene crowd_scene() const {
    return {[this] {
              return gateway.network().run(
                  [] { return connect_tcp(kFirstClientAddress, kTelnetPort); });
            },
            [this] {
              return gateway.network().run(
                  [] { return connect_tcp(kFirstClientAddress, kTelnetPort, kOperatorHost); });
            },
            kPassword,
            [this] {
              return gateway.network().run([] {
                return run_command("ping -c 1 -W 3 -q " + dotted(kFirstClientAddress)).status == 0;
              });
            },
            [] {
              constexpr size_t kEchoed = 1000;
              return timed_echo(kEchoPort, kEchoed).has_value();
            }};
  }

  // A new connection of the library's own that echoes the bytes: the connect's wait, or nothing
  // when either failed or went beyond the patience of a scene.
  static std::optional<double> timed_echo(uint16_t port, size_t bytes) {
    try {
      const TunnelSocket socket;
      const auto began = std::chrono::steady_clock::now();
      if (socket.connect_within(kConnectPatience, port) != 0) return std::nullopt;
      const double wait = seconds_since(began);
      const YRN_TimeVal patience{kConnectPatience.count(), 0};
      socket.set_option(YRN_SO_RCVTIMEO, patience);
      socket.set_option(YRN_SO_SNDTIMEO, patience);
      const Bytes data = pattern(bytes);
      if (socket.echo(data) != data) return std::nullopt;
      return wait;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  // Every telnet user's place but one held by a session of the operator's address that has logged
  // in.
  std::vector<Fd> hold_all_lines_but_one() const {
    std::vector<Fd> holders;
    const std::atomic<bool> never{false};
    while (holders.size() + 1 < g_ulMaxVtyUser.load()) {
      Fd holder = crowd_scene().connect_operator();
      std::string seen;
      EXPECT_TRUE(await_text(holder, "Password:", never, seen)) << seen;
      EXPECT_TRUE(send_all(holder, to_bytes(std::string(kPassword) + "\r")));
      EXPECT_TRUE(await_text(holder, ">", never, seen)) << seen;
      holders.push_back(std::move(holder));
    }
    return holders;
  }

  // Gives the crowd that many addresses of the network, which it calls from in turn; without them
  // it calls from the network's first. Neither the operator's nor the library's is among them.
  void add_crowd_addresses(size_t addresses) {
    crowd_addresses_.clear();
    std::string commands;
    for (uint32_t address = kOperatorHost + 1; crowd_addresses_.size() < addresses; ++address) {
      if (address == kFirstClientAddress) continue;
      crowd_addresses_.push_back(address);
      commands += "address add " + dotted(address) + "/24 dev tun0\n";
    }
    gateway.network().run([&] { must_run("printf '" + commands + "' | ip -batch -"); });
  }

  // With a crowd from the addresses added, if any, and a new connection elsewhere among the figures
  // judged.
  CrowdScene let_go_scene() const {
    CrowdScene scene = crowd_scene();
    if (!crowd_addresses_.empty()) {
      scene.connect_crowd = [this, next = std::make_shared<std::atomic<size_t>>(0)] {
        const uint32_t source = crowd_addresses_[next->fetch_add(1) % crowd_addresses_.size()];
        return gateway.network().run(
            [source] { return connect_tcp(kFirstClientAddress, kTelnetPort, source); });
      };
    }
    scene.connect_elsewhere = [] {
      constexpr size_t kEchoed = 1 << 20;
      return timed_echo(kElsewherePort, kEchoed);
    };
    return scene;
  }

  // The segments with a FIN that match never arrive, either way.
  void lose_fins(const std::function<bool(const Ipv4View&)>& which) {
    gateway.change_script([&](GatewayScript& script) {
      script.faults.lost = [which](View packet) {
        const Ipv4View ip{packet};
        return ip.tcp_fin() && which(ip);
      };
    });
  }
  // The crowd's, towards the console.
  void lose_the_crowds_fins() {
    lose_fins([](const Ipv4View& ip) {
      return ip.destination_port() == kTelnetPort && ip.source() != kOperatorHost;
    });
  }

  // Beside an application that lets its connections go, with the operator judged.
  void expect_the_stack_to_serve_beside_an_application(const AbandonPlan& plan) {
    const CrowdScene scene = let_go_scene();
    expect_the_stack_to_serve_beside(
        scene, [&] { return std::make_unique<AbandoningApplication>(gateway.network(), plan); },
        true, false);
  }

  static constexpr uint16_t kElsewherePort = 9007;
  const EchoServer echo_server{gateway.network()};
  const EchoServer elsewhere_server{gateway.network(), kElsewherePort};

 private:
  std::vector<uint32_t> crowd_addresses_;
};

// A host behind the gateway with a second address logs in beside five clients of the first that
// guess and five that stay silent.
TEST_F(CrowdThroughTunnel, AnOperatorGetsInBesideAnAddressThatGuessesOrStaysSilent) {
  expect_an_operator_to_get_in_beside_a_crowd(crowd_scene());
}

// Storms of connections that the server refuses and closes, each of which the stack keeps for a
// while after its close: nothing that one address does may shut out the rest of the network.
constexpr CrowdMix kClosers{.closing = 8};
constexpr CrowdMix kGuessersAndSilent{.guessing = Crowd::kEach, .silent = Crowd::kEach};

TEST_F(CrowdThroughTunnel, ClosersThatCallAgainAtOnceLeaveTheStackServingOthers) {
  expect_the_stack_to_serve_beside_a_crowd(crowd_scene(), kClosers, true, false);
}

TEST_F(CrowdThroughTunnel, GuessersAndSilentClientsThatCallAgainAtOnceLeaveTheStackServingOthers) {
  expect_the_stack_to_serve_beside_a_crowd(crowd_scene(), kGuessersAndSilent, true, false);
}

// The crowd meets the full server; the closers free at once a line that they happen to take, which
// the operator calls for again at once.
TEST_F(CrowdThroughTunnel, ClosersBesideLoggedInLinesLeaveTheStackServingOthers) {
  const std::vector<Fd> holders = hold_all_lines_but_one();
  if (HasFailure()) return;
  expect_the_stack_to_serve_beside_a_crowd(crowd_scene(), kClosers, true, true);
}

// A silent client that takes the last line keeps it until the server lets it go, so the operator
// is not judged here; the rest of the network is.
TEST_F(CrowdThroughTunnel, GuessersAndSilentClientsBesideLoggedInLinesLeaveTheStackServingOthers) {
  const std::vector<Fd> holders = hold_all_lines_but_one();
  if (HasFailure()) return;
  expect_the_stack_to_serve_beside_a_crowd(crowd_scene(), kGuessersAndSilent, false, true);
}

// Connections that programs have let go while a peer or a lost segment keeps them open, for two
// minutes each: however many, they may not take the stack from the rest of the network.

TEST_F(CrowdThroughTunnel, ConnectionsClosedWithBytesUnsentToAServerThatNeverReadsLetOthersIn) {
  expect_the_stack_to_serve_beside_an_application(
      {Abandon::kWithBytesUnsent, 3000, std::chrono::milliseconds(40)});
}

TEST_F(CrowdThroughTunnel, ConnectionsClosedFirstToAServerThatNeverClosesLetOthersIn) {
  expect_the_stack_to_serve_beside_an_application(
      {Abandon::kClosingFirst, 6000, std::chrono::milliseconds(20)});
}

TEST_F(CrowdThroughTunnel, ConnectionsWhoseFinIsNeverAcknowledgedLetOthersIn) {
  lose_fins([](const Ipv4View& ip) {
    return ip.destination_port() == AbandoningApplication::kServerPort;
  });
  expect_the_stack_to_serve_beside_an_application(
      {Abandon::kAfterTheServer, 6000, std::chrono::milliseconds(20)});
}

// A crowd from one address or from many that reads the console's refusal, which closes first,
// and calls again at once; the operator holds all lines but one, as in the closers' scene.
class RefusedCrowd : public CrowdThroughTunnel, public testing::WithParamInterface<size_t> {
 protected:
  void SetUp() override {
    CrowdThroughTunnel::SetUp();
    if (HasFatalFailure()) return;
    if (GetParam() > 1) add_crowd_addresses(GetParam());
  }

  void expect_others_served_beside(const CrowdMix& mix) {
    const std::vector<Fd> holders = hold_all_lines_but_one();
    if (HasFailure()) return;
    const CrowdScene scene = let_go_scene();
    expect_the_stack_to_serve_beside(
        scene, [&] { return std::make_unique<Crowd>(scene, mix); }, true, true);
  }
};

// Callers who find the last line at its login wait for it in turn, and each turn of the crowd's
// costs a session's start and end, which a sanitizer's build makes that many times slower: there
// the crowd is as many times smaller, so that the operator waits behind as long a queue.
constexpr int kRefusedCrowdAtFullSpeed = 8;
constexpr int kRefusedCrowdLeast = 2;
constexpr int kRefusedCrowd =
    std::max(kRefusedCrowdLeast, kRefusedCrowdAtFullSpeed / kSanitizerSlowdown);

TEST_P(RefusedCrowd, ThatNeverClosesLetsOthersIn) {
  expect_others_served_beside({.keeping = kRefusedCrowd});
}

TEST_P(RefusedCrowd, WhoseFinsAreLostLetsOthersIn) {
  lose_the_crowds_fins();
  expect_others_served_beside({.leaving = kRefusedCrowd});
}

INSTANTIATE_TEST_SUITE_P(Addresses, RefusedCrowd, testing::Values(1, 200),
                         [](const testing::TestParamInfo<size_t>& run) {
                           return "From" + std::to_string(run.param);
                         });

}  // namespace
}  // namespace yrn::test
