// The packet lines of TCP, and of UDP beside them, written to the log file by the information
// center, against the kernel's capture of the same connection; and TCP's event lines. The whole
// environment runs, with a TUN device in place of the tunnel.

#include <gmock/gmock.h>
#include <poll.h>
#include <yrn/environment.h>
#include <yrn/log.h>

#include <regex>
#include <set>
#include <thread>
#include <tuple>

#include "log/info_center.h"
#include "net/iface/stack_interface.h"
#include "net/ip/control_block.h"
#include "net/socket/debug.h"
#include "net/socket/events.h"
#include "net/tcp/stack_stream.h"
#include "net/tunnel_input.h"
#include "support/library/debug_sink.h"
#include "support/library/os_fixture.h"
#include "support/network.h"
#include "support/pattern.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace test;

// One segment as both sides write it: source port, sequence (when it takes sequence space, as the
// capture shows it), acknowledgement (when it has the flag), flags in the capture's letters and
// window.
using Segment = std::tuple<uint16_t, uint32_t, uint32_t, std::string, uint32_t>;

std::string capture_letters(const std::string& names) {
  std::string letters;
  for (const auto& [name, letter] :
       {std::pair{"SYN", "S"}, {"FIN", "F"}, {"PSH", "P"}, {"RST", "R"}, {"URG", "U"}}) {
    if (names.find(name) != std::string::npos) letters += letter;
  }
  if (names.find("ACK") != std::string::npos) letters += ".";
  return letters;
}

std::multiset<Segment> traced_segments(const std::string& log) {
  static const std::regex line(
      R"(src = 10\.9\.0\.[12]:([0-9]+), dst = [0-9.:]+,\s*seq = ([0-9]+), ack = ([0-9]+), )"
      R"((datalen = [0-9]+, )?(?:optlen = [0-9]+, )?flag =([A-Z ]*),\s*window = ([0-9]+))");
  std::multiset<Segment> segments;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
       ++it) {
    const std::string flags = capture_letters((*it)[5]);
    const bool acks = flags.find('.') != std::string::npos;
    const bool numbered = (*it)[4].matched || flags.find_first_of("SF") != std::string::npos;
    segments.emplace(std::stoul((*it)[1]), numbered ? std::stoul((*it)[2]) : 0,
                     acks ? std::stoul((*it)[3]) : 0, flags, std::stoul((*it)[6]));
  }
  return segments;
}

std::multiset<Segment> captured_segments(const std::string& dump) {
  static const std::regex line(
      R"(IP 10\.9\.0\.[12]\.([0-9]+) > [0-9.]+: Flags \[([A-Z.]+)\],(?: seq ([0-9]+)(?::[0-9]+)?,)?)"
      R"((?: ack ([0-9]+),)? win ([0-9]+))");
  std::multiset<Segment> segments;
  for (auto it = std::sregex_iterator(dump.begin(), dump.end(), line); it != std::sregex_iterator();
       ++it) {
    const std::string seq = (*it)[3];
    const std::string ack = (*it)[4];
    segments.emplace(std::stoul((*it)[1]), seq.empty() ? 0 : std::stoul(seq),
                     ack.empty() ? 0 : std::stoul(ack), (*it)[2], std::stoul((*it)[5]));
  }
  return segments;
}

// The TUN device in place of the tunnel, for the stack of the started environment.
class TunInPlaceOfTunnel {
 public:
  explicit TunInPlaceOfTunnel(const Fd& device) : device_(device) {
    tun() = device.get();
    tunnel_output().set([](ByteView packet, TunnelTraffic, uint32_t) {
      std::ignore = write(tun(), packet.data(), packet.size());
      return TunnelAnswer::kTaken;
    });
    reader_ = std::thread([this] { carry_to_stack(); });
  }
  TunInPlaceOfTunnel(const TunInPlaceOfTunnel&) = delete;
  TunInPlaceOfTunnel& operator=(const TunInPlaceOfTunnel&) = delete;
  ~TunInPlaceOfTunnel() {
    stopping_ = true;
    reader_.join();
    tunnel_output().set(nullptr);
  }

 private:
  static std::atomic<int>& tun() {
    static std::atomic<int> fd = -1;
    return fd;
  }
  void carry_to_stack() const {
    std::array<uint8_t, 2048> buffer{};
    while (!stopping_) {
      pollfd readable{device_.get(), POLLIN, 0};
      if (poll(&readable, 1, 20) <= 0) continue;
      const ssize_t size = read(device_.get(), buffer.data(), buffer.size());
      if (size > 0 && buffer[0] >> 4 == 4) QUE_InputFromTunnel(View(buffer).first(size));
    }
  }

  const Fd& device_;
  std::atomic<bool> stopping_ = false;
  std::thread reader_;
};

TEST(TcpTraces, PacketLinesOfOneSocketAgreeWithTheKernelsCapture) {
  isolate_network();
  const Fd device = open_tun_device(kPeerAddress, 24);
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  const TempDir logs;
  ASSERT_EQ(YRN_API_SetLogParam(logs.path().c_str(), YRN_LOG_DEBUG), 0U);
  ASSERT_EQ(IP_SetVirtualIfAddr(kStackAddress, kStackMask), 0U);
  const TunInPlaceOfTunnel bridge(device);
  Process capture("tcpdump -i tun0 -n -S -l tcp 2>&1");
  ASSERT_TRUE(
      eventually([&] { return capture.output().find("listening on") != std::string::npos; }));

  // The kernel closes first, so that every segment reaches the socket while it has its
  // descriptor, by which the filter knows it.
  run_in_task([&] {
    const Fd listener = listen_tcp();
    const int32_t fd = open_stream();
    {
      const GlobalSection section;
      SOCK_DebugFilter(kFilterAdd, g_stack_debug.g_stTcpPktDebugFilter, socket_caller(),
                       static_cast<uint32_t>(fd));
      g_stack_debug.g_ulTcpDebugFlag = kTcpDebugPackets;
    }
    ASSERT_EQ(connect_to_peer(fd, local_port(listener)), 0);
    Fd far = accept_tcp(listener);
    EXPECT_EQ(send_bytes(fd, pattern(3000)), 3000);
    EXPECT_EQ(receive_up_to(far, 3000).size(), 3000U);
    far.reset();
    EXPECT_EQ(receive_result(fd), 0);

    std::string log;
    EXPECT_TRUE(eventually([&] {
      IC_RequestLogFlush();
      log = read_file(logs / "a_quor_ic_log.txt");
      const auto captured = captured_segments(capture.output());
      return captured.size() >= 9 && traced_segments(log) == captured;
    })) << log
        << capture.output();
    SOCK_DebugAllOff();
    EXPECT_EQ(SOCK_Close(fd), 0);
  });
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

// UDP's packet lines name the socket of each datagram that passes the filter and give its ends
// and length from the headers.
TEST(UdpTraces, PacketLinesNameTheSocketAndTheEnds) {
  isolate_network();
  const Fd device = open_tun_device(kPeerAddress, 24);
  ASSERT_EQ(YRN_API_InitEnv(), 0U);
  const TempDir logs;
  ASSERT_EQ(YRN_API_SetLogParam(logs.path().c_str(), YRN_LOG_DEBUG), 0U);
  ASSERT_EQ(IP_SetVirtualIfAddr(kStackAddress, kStackMask), 0U);
  const TunInPlaceOfTunnel bridge(device);
  const Fd far = bind_udp(5000);
  run_in_task([&] {
    const int32_t fd = SOCK_Socket(kAfInet, kSockDgram, 0);
    const SockAddrIn name = stack_endpoint(0, 4000);
    ASSERT_EQ(SOCK_Bind(fd, &name, sizeof name), 0);
    {
      const GlobalSection section;
      SOCK_DebugFilter(kFilterAdd, g_stack_debug.g_stUdpDebugFilter, socket_caller(),
                       static_cast<uint32_t>(fd));
      g_stack_debug.g_ulUdpDebugFlag = 1;
    }
    const SockAddrIn to = stack_endpoint(kPeerAddress, 5000);
    EXPECT_EQ(SOCK_SendTo(fd, "hello", 5, 0, &to, sizeof to), 5);
    std::array<uint8_t, 16> buffer{};
    const sockaddr_in back = endpoint(kStackAddress, 4000);
    ASSERT_EQ(recv(far.get(), buffer.data(), buffer.size(), 0), 5);
    ASSERT_EQ(sendto(far.get(), "hi!", 3, 0, reinterpret_cast<const sockaddr*>(&back), sizeof back),
              3);
    EXPECT_EQ(SOCK_Recv(fd, buffer.data(), buffer.size(), 0), 3);

    const std::string socket =
        "task = [A-Za-z0-9]*\\([0-9]+\\), socketid = " + std::to_string(fd) + ",\r\n";
    std::string log;
    EXPECT_TRUE(eventually([&] {
      IC_RequestLogFlush();
      log = read_file(logs / "a_quor_ic_log.txt");
      return log.find("datalen = 3") != std::string::npos;
    })) << log;
    EXPECT_THAT(log, testing::ContainsRegex(
                         "[0-9]+: Output: " + socket +
                         "src = 10\\.9\\.0\\.2:4000, dst = 10\\.9\\.0\\.1:5000, datalen = 5"));
    EXPECT_THAT(log, testing::ContainsRegex(
                         "[0-9]+: Input: " + socket +
                         "src = 10\\.9\\.0\\.1:5000, dst = 10\\.9\\.0\\.2:4000, datalen = 3"));
    SOCK_DebugAllOff();
    SOCK_Close(fd);
  });
  EXPECT_EQ(YRN_API_CleanEnv(), 0U);
}

// Event lines name the state changes of the one socket whose pair is in the filter, and the
// resets that answer a segment of no connection.
TEST(TcpTraces, EventLinesFollowTheStatesOfOneSocket) {
  const KernelPeer kernel;
  const DebugSinkRecorder reported;
  run_in_task([&] {
    const Fd listener = listen_tcp();
    const int32_t fd = open_stream();
    const int32_t other = open_stream();
    {
      const GlobalSection section;
      SOCK_DebugFilter(kFilterAdd, g_stack_debug.g_stTcpEvtDebugFilter, socket_caller(),
                       static_cast<uint32_t>(fd));
      g_stack_debug.g_ulTcpDebugFlag = kTcpDebugEvents;
    }
    ASSERT_EQ(connect_to_peer(other, local_port(listener)), 0);
    ASSERT_EQ(connect_to_peer(fd, local_port(listener)), 0);
    Fd first = accept_tcp(listener);
    Fd far = accept_tcp(listener);
    far.reset();
    first.reset();
    EXPECT_EQ(receive_result(fd), 0);
    // A segment to a port without listener is answered with a reset.
    const Fd refused = connect_tcp(kStackAddress, 9);
    EXPECT_FALSE(refused);
    SOCK_DebugAllOff();
    SOCK_Close(fd);
    SOCK_Close(other);
  });
  std::string lines;
  for (const std::string& line : reported.taken()) lines += line;
  const std::string heading = "task = [A-Za-z0-9]*\\([0-9]+\\), socketid = [0-9]+,\r\nstate ";
  EXPECT_THAT(lines, testing::ContainsRegex(heading + "Closed changed to Syn_Sent\r\n"));
  EXPECT_THAT(lines, testing::ContainsRegex(heading + "Syn_Sent changed to Established\r\n"));
  EXPECT_THAT(lines, testing::ContainsRegex(heading + "Established changed to Close_Wait\r\n"));
  EXPECT_THAT(lines, testing::HasSubstr(": Sending RST to 10.9.0.1:"));
  // The other socket's connection made no line.
  size_t established = 0;
  for (size_t at = 0; (at = lines.find("changed to Established", at)) != std::string::npos; ++at) {
    ++established;
  }
  EXPECT_EQ(established, 1U);
}

}  // namespace
}  // namespace yrn
