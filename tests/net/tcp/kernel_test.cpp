// TCP against the Linux kernel.

#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include <atomic>
#include <chrono>
#include <future>
#include <list>
#include <set>
#include <thread>
#include <vector>

#include "net/tcp/connection.h"
#include "net/tcp/stack_stream.h"
#include "os/memory/level.h"
#include "packet/low_memory.h"
#include "support/closed_uploads.h"
#include "support/library/os_fixture.h"
#include "support/wait.h"

namespace yrn {
namespace {

using namespace test;

constexpr uint16_t kPort = 7000;
constexpr size_t kMegabyte = 1 << 20;

template <typename Work>
auto in_background(Work work) {
  // The policy forces a thread of its own. By default the work might be put off until get(), and a
  // send whose reader had not started could wait for room for ever.
  return std::async(std::launch::async, std::move(work));
}

// Both ends of a connection that the stack has opened.
struct Connection {
  // The initializer of fd has run before this body. The connect can finish before accept is
  // called, because the kernel completes handshakes for a listening socket by itself.
  Connection() {
    const Fd listener = listen_tcp();
    EXPECT_EQ(connect_to_peer(fd, local_port(listener)), 0);
    far = accept_tcp(listener);
  }

  // The reader has to run beside the send: data larger than the buffers of both ends would
  // otherwise leave the send waiting.
  void expect_upload(const Bytes& data) const {
    auto received = in_background([&] { return receive_up_to(far, data.size()); });
    EXPECT_EQ(send_bytes(fd, data), data.size());
    EXPECT_EQ(digest_of(received.get()), digest_of(data));
  }

  void expect_download(const Bytes& data) const {
    auto sent = in_background([&] { return send_all(far, data); });
    EXPECT_EQ(digest_of(receive_bytes(fd, data.size())), digest_of(data));
    EXPECT_TRUE(sent.get());
  }

  // The kernel closes first, so the stack has no time to wait out.
  void expect_orderly_close() {
    far.reset();
    // Zero shows that the kernel's FIN has arrived. A close before that could cross with it and
    // leave the stack in the waiting state after all.
    EXPECT_EQ(receive_result(fd), 0);
    EXPECT_EQ(SOCK_Close(fd), 0);
  }

  // A plain number, so the end of a Connection does not close it; that is left to each test.
  int32_t fd = open_stream();
  Fd far;
};

// This is byte 13 of the TCP header behind an IP header of 20 bytes, so it holds only for packets
// without IP options. The window, at 14, is read as sent, with no scaling applied.
uint8_t flags_of(View packet) { return packet[33]; }
uint32_t window_of(View packet) { return get_be(packet, 34, 2); }

// Other tasks may still be freeing blocks after a close has returned, so the count is awaited.
// Fewer blocks than before are as wrong as more.
void expect_pool_back_at(uint32_t blocks) {
  EXPECT_TRUE(eventually([&] { return pool_blocks_in_use() == blocks; }))
      << pool_blocks_in_use() << " blocks, not " << blocks;
}

TEST(TcpWithKernel, Carries64MegabytesEachWayAcrossTheWrapWithoutRetransmitting) {
  const KernelPeer kernel(Pace::kNoTimers);
  run_in_task([] {
    const uint32_t blocks = pool_blocks_in_use();
    // This start lies 1 MiB below the top of the number space, so the wrap to zero comes early in
    // the 64 MiB of the upload.
    g_tcp->iss = UINT32_MAX - kMegabyte;
    g_tcp->iss_secret.reset();
    Connection connection;
    connection.expect_upload(pattern(64 * kMegabyte, 1));
    connection.expect_download(pattern(64 * kMegabyte, 2));
    connection.expect_orderly_close();
    expect_pool_back_at(blocks);
  });
  const TCPSTAT_S count = snapshot(g_stTcpStat);
  EXPECT_EQ(count.ulSndRexmitPack, 0);
  EXPECT_EQ(count.ulSndByte, 64 * kMegabyte);
  EXPECT_EQ(count.ulRcvOoPack, 0);
  EXPECT_GT(count.ulPredDat, count.ulRcvPack / 2);
}

TEST(TcpWithKernel, TransferSurvivesLossDuplicationAndReordering) {
  KernelPeer kernel(Pace::kHurried);
  run_in_task([&] {
    const uint32_t blocks = pool_blocks_in_use();
    // Puts the step past INT32_MAX, where sequence numbers change sign, in the middle of the 1 MiB
    // upload.
    g_tcp->iss = INT32_MAX - kMegabyte / 2;
    g_tcp->iss_secret.reset();
    Connection connection;
    // Set only once the connection stands, so the handshake is spared, but the close is not.
    kernel.set_faults({.drop = 0.02, .duplicate = 0.03, .reorder = 0.05});
    connection.expect_upload(pattern(kMegabyte, 1));
    connection.expect_download(pattern(kMegabyte, 2));
    connection.expect_orderly_close();
    expect_pool_back_at(blocks);
  });
  const TCPSTAT_S count = snapshot(g_stTcpStat);
  // Without these counts, a run in which no fault had struck would pass too.
  EXPECT_GT(count.ulSndRexmitPack, 0);
  EXPECT_GT(count.ulRcvOoPack, 0);
  EXPECT_GT(count.ulRcvDupPack, 0);
}

TEST(TcpWithKernel, RecoversFromALostSynAndALostFinOfEachSide) {
  KernelPeer kernel(Pace::kHurried);
  std::set<std::pair<Way, uint8_t>> lost;
  // The mask reduces a SYN with ACK to a SYN. emplace reports true only for a pair it has not held
  // before, so the first SYN and the first FIN each way are lost and their repeats pass. Two kinds
  // in two directions make the 4 expected below.
  kernel.lose_if([&](Way way, View packet) {
    const uint8_t control = flags_of(packet) & (kSyn | kFin);
    return control != 0 && lost.emplace(way, control).second;
  });
  run_in_task([] {
    Connection connection;
    connection.expect_upload(pattern(3000));
    connection.expect_orderly_close();
    EXPECT_TRUE(eventually([] { return snapshot(g_stTcpStat).ulClosed == 1; }));
  });
  // The function refers to lost, so it is taken off before lost is read and before it goes out of
  // scope.
  kernel.lose_if(nullptr);
  EXPECT_EQ(lost.size(), 4);
  EXPECT_EQ(snapshot(g_stTcpStat).ulTimeoutDrop, 0);
}

// Loses the first segment that opens a closed window.
class LostWindowUpdate {
 public:
  // Watches the direction in which the closing receiver sends. Once a window of zero has passed,
  // the next packet with a window above zero is lost. The exchange comes last, so lost is set only
  // by that packet, and as it yields the earlier value, no second one is dropped. The function
  // keeps this, so the destructor has to take it off.
  LostWindowUpdate(KernelPeer& kernel, Way way) : kernel_(kernel) {
    kernel.lose_if([this, way](Way taken, View packet) {
      if (taken != way) return false;
      if (window_of(packet) == 0) closed = true;
      return closed && window_of(packet) != 0 && !lost.exchange(true);
    });
  }
  ~LostWindowUpdate() { kernel_.lose_if(nullptr); }

  std::atomic<bool> closed{false};
  std::atomic<bool> lost{false};

 private:
  KernelPeer& kernel_;
};

TEST(TcpWithKernel, ResumesSendingAfterTheKernelsReaderStopsAndItsUpdateIsLost) {
  KernelPeer kernel(Pace::kHurried);
  run_in_task([&] {
    const Fd listener = listen_tcp(kPort);
    const int small = 8192;
    // Set on the listener because accepted sockets inherit it, and the window is offered during
    // the handshake, before accept.
    setsockopt(listener.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const int32_t fd = open_stream();
    ASSERT_EQ(connect_to_peer(fd, kPort), 0);
    const Fd far = accept_tcp(listener);
    const LostWindowUpdate update(kernel, Way::kToStack);
    const Bytes data = pattern(200'000);
    // Starts to read only after the window has closed and the stack has probed it. The update that
    // the reading brings is lost, so the stack has to learn of the room by probing on.
    auto received = in_background([&] {
      EXPECT_TRUE(eventually([&] { return update.closed && snapshot(g_stTcpStat).ulSndProbe; }));
      return receive_up_to(far, data.size());
    });
    EXPECT_EQ(send_bytes(fd, data), data.size());
    EXPECT_EQ(digest_of(received.get()), digest_of(data));
    EXPECT_TRUE(update.lost);
  });
}

TEST(TcpWithKernel, ResumesReceivingAfterItsReaderStopsAndItsUpdateIsLost) {
  KernelPeer kernel(Pace::kHurried);
  run_in_task([&] {
    const Connection connection;
    const LostWindowUpdate update(kernel, Way::kToKernel);
    const Bytes data = pattern(kMegabyte);
    auto sent = in_background([&] { return send_all(connection.far, data); });
    // Nothing is read until the stack has announced a full buffer. The read below then opens the
    // window, and as that update is lost, it is the kernel that has to ask again.
    EXPECT_TRUE(eventually([&] { return update.closed.load(); }));
    Bytes received(65536);
    EXPECT_EQ(SOCK_Recv(connection.fd, received.data(), received.size(), kMsgWaitAll), 65536);
    put(received, receive_bytes(connection.fd, data.size() - received.size()));
    EXPECT_EQ(digest_of(received), digest_of(data));
    EXPECT_TRUE(update.lost);
  });
}

TEST(TcpWithKernel, ReportsRefusalAndResetAndResetsWithLingerZero) {
  const KernelPeer kernel;
  run_in_task([] {
    EXPECT_EQ(connect_to_peer(open_stream(), kPort), -62);
    // Now the other way: the kernel connects to a port where the stack has no listener.
    EXPECT_FALSE(connect_tcp(kStackAddress, kPort));

    Connection reset_by_kernel;
    reset_connection(std::move(reset_by_kernel.far));
    EXPECT_EQ(receive_result(reset_by_kernel.fd), -54);

    const Connection reset_by_stack;
    // Lingering switched on with zero seconds makes the close a reset instead of a FIN, and the
    // kernel's read fails with ECONNRESET rather than returning the end of the stream.
    ASSERT_EQ(set_option(reset_by_stack.fd, kSolSocket, kSoLinger, SockLinger{1, 0}), 0);
    EXPECT_EQ(SOCK_Close(reset_by_stack.fd), 0);
    char byte = 0;
    EXPECT_EQ(recv(reset_by_stack.far.get(), &byte, 1, 0), -1);
    EXPECT_EQ(errno, ECONNRESET);
  });
}

TEST(TcpWithKernel, EitherHalfClosesWhileTheOtherCarriesOn) {
  const KernelPeer kernel;
  run_in_task([] {
    const Bytes data = pattern(200'000);
    Connection stack_first;
    EXPECT_EQ(SOCK_Shutdown(stack_first.fd, kShutSend), 0);
    EXPECT_TRUE(receive_up_to(stack_first.far).empty());
    stack_first.expect_download(data);
    stack_first.expect_orderly_close();

    const Connection kernel_first;
    shutdown(kernel_first.far.get(), SHUT_WR);
    EXPECT_EQ(receive_result(kernel_first.fd), 0);
    // With no limit given, this reads to the end of the stream, so it finishes only with the
    // stack's FIN, which has to follow everything sent before the close.
    auto received = in_background([&] { return receive_up_to(kernel_first.far); });
    EXPECT_EQ(send_bytes(kernel_first.fd, data), data.size());
    EXPECT_EQ(SOCK_Close(kernel_first.fd), 0);
    EXPECT_EQ(digest_of(received.get()), digest_of(data));
  });
}

TEST(TcpWithKernel, EightTasksClose200ConnectionsUnderTraffic) {
  const KernelPeer kernel(Pace::kHurried);
  const Bytes data = pattern(20'000);
  const auto close_while_both_send = [&](int round) {
    const Connection connection;
    EXPECT_TRUE(send_all(connection.far, data));
    EXPECT_EQ(send_bytes(connection.fd, data), data.size());
    EXPECT_EQ(receive_bytes(connection.fd, 1000), Bytes(data.begin(), data.begin() + 1000));
    // The stack's program has read 1,000 of 20,000 bytes, so the connection is closed with data
    // unread. In each task 13 of the 25 rounds are even and close by a reset; the rest close in
    // the ordinary way.
    if (round % 2 == 0) set_option(connection.fd, kSolSocket, kSoLinger, SockLinger{1, 0});
    EXPECT_EQ(SOCK_Close(connection.fd), 0);
  };
  const uint32_t blocks = pool_blocks_in_use();
  std::list<TestTask> tasks;
  for (int i = 0; i < 8; ++i) {
    tasks.emplace_back([&] {
      for (int round = 0; round < 25; ++round) close_while_both_send(round);
    });
  }
  for (TestTask& task : tasks) task.join();
  tasks.clear();
  expect_pool_back_at(blocks);
  EXPECT_EQ(snapshot(g_stTcpStat).ulClosed, 200);
}

TEST(TcpWithKernel, TwoHundredUploadsThatFillTheirBuffersInAnOutageAllFinish) {
  KernelPeer kernel(Pace::kHurried);
  run_in_task([&] {
    const Bytes data = pattern(65536);
    const std::vector<Connection> connections(200);
    std::vector<int32_t> taken;
    {
      // While this is held, the stack takes in no acknowledgement, so no send buffer empties and
      // all 200 stay filled at the same time.
      const GlobalSection no_acknowledgements;
      for (const Connection& connection : connections) {
        uint32_t on = 1;
        SOCK_Ioctl(connection.fd, kFioNbio, &on);
        // Without blocking, the send takes what fits and returns the count, from which the rest is
        // sent later. One that waited for room would never return inside this section.
        taken.push_back(SOCK_Send(connection.fd, data.data(), data.size(), 0));
        ASSERT_GT(taken.back(), 0);
      }
      ASSERT_FALSE(Diagnose_IsMemoryLow(packet_memory_threshold()));
      // Or a caller that waits for room would spin.
      EXPECT_EQ(SOCK_Watch(connections.back().fd, kWritable), 0);
    }
    for (size_t i = connections.size(); i-- > 0;) {
      uint32_t off = 0;
      SOCK_Ioctl(connections[i].fd, kFioNbio, &off);
      const Bytes rest(data.begin() + taken[i], data.end());
      auto received = in_background([&] { return receive_up_to(connections[i].far, data.size()); });
      EXPECT_EQ(send_bytes(connections[i].fd, rest), rest.size());
      ASSERT_TRUE(received.get() == data);
    }
  });
}

// Connections closed with bytes unsent to a server that reads nothing: the kernel answers every
// probe of the shut window, yet each gives up, and meanwhile they leave the pool clear of tight.
TEST(TcpWithKernel, ConnectionsClosedWithBytesUnsentToAServerThatReadsNothingAllGo) {
  constexpr int kConnections = 100;
  const KernelPeer kernel(Pace::kHurried);
  run_in_task([&] {
    const uint32_t blocks = pool_blocks_in_use();
    const Fd listener = listen_tcp(kPort);
    const int small = 4096;
    setsockopt(listener.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // Keeps the kernel's ends open and unread. If one were closed, its connection would end for
    // that reason and not because the stack gives up.
    std::vector<Fd> servers;
    const Bytes chunk = pattern(16384);
    for (int n = 0; n < kConnections; ++n) {
      const int32_t fd = open_stream();
      ASSERT_EQ(connect_to_peer(fd, kPort), 0) << n;
      servers.push_back(accept_tcp(listener));
      uint32_t on = 1;
      SOCK_Ioctl(fd, kFioNbio, &on);
      // Goes on until nothing more fits, so the close that follows finds the send buffer full.
      while (send_bytes(fd, chunk) > 0) {
      }
      ASSERT_EQ(SOCK_Close(fd), 0);
      ASSERT_FALSE(is_memory_tight()) << "after " << n + 1;
    }
    expect_pool_back_at(blocks);
    Connection fresh;
    fresh.expect_upload(pattern(1000));
    fresh.expect_orderly_close();
  });
}

// A span of the stack's time at the hurried pace.
std::chrono::milliseconds hurried(std::chrono::seconds stack_time) {
  // Scales by ticks: 3 s are 3000 ms, or 6 ticks of 500 ms, which gives 6 times kHurriedTick.
  // Multiplying before dividing keeps parts of a tick.
  constexpr std::chrono::milliseconds kTick{500};
  return std::chrono::duration_cast<std::chrono::milliseconds>(stack_time) * kHurriedTick.count() /
         kTick.count();
}

// A server that the stack never reaches again gives up reading after this long.
Fd with_reading_patience(Fd server) {
  // These are real seconds, not hurried ones. When they run out the read ends short and the
  // comparison fails, instead of the test hanging.
  const timeval patience{30, 0};
  setsockopt(server.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  return server;
}

// Counts the resets that the stack sends, and loses every packet of a port, both ways, while told.
struct WireWatch {
  explicit WireWatch(KernelPeer& kernel) {
    kernel.lose_if([this](Way way, View packet) {
      // Comes before the look at the port, so a reset that is then lost is counted as well.
      if (way == Way::kToKernel && (flags_of(packet) & kRst) != 0) ++resets;
      // Picks the kernel's port in both directions: the destination, at 22, on the way to the
      // kernel and the source, at 20, on the way back. A silent_port of 0 matches no connection,
      // so nothing is lost.
      const uint16_t port = get_be(packet, way == Way::kToKernel ? 22 : 20, 2);
      return port == silent_port.load();
    });
  }
  std::atomic<int> resets{0};
  std::atomic<uint16_t> silent_port{0};
};

// Uploads that their programs close at once, to servers that pause and then read everything: not a
// byte is lost and no connection is reset, while the pool is far from tight.
TEST(TcpWithKernel, UploadsClosedAtOnceToServersThatReadOnlyAfterAPauseArriveWhole) {
  KernelPeer kernel(Pace::kHurried);
  WireWatch watch(kernel);
  run_in_task([&] {
    const Fd listener = listen_tcp(kPort);
    for (const ClosedUploads& uploads : kClosedUploads) {
      SCOPED_TRACE(uploads.name);
      const Bytes data = pattern(uploads.bytes, uploads.count);
      std::vector<Fd> servers;
      for (size_t n = 0; n < uploads.count; ++n) {
        const int32_t fd = open_stream();
        if (uploads.send_buffer != 0) set_option(fd, kSolSocket, kSoSndBuf, uploads.send_buffer);
        ASSERT_EQ(connect_to_peer(fd, kPort), 0) << n;
        servers.push_back(with_reading_patience(accept_tcp(listener)));
        // A blocking send returns as soon as the buffer holds it all.
        EXPECT_EQ(send_bytes(fd, data), static_cast<int32_t>(data.size()));
        EXPECT_EQ(SOCK_Close(fd), 0);
      }
      EXPECT_FALSE(is_memory_tight());
      std::this_thread::sleep_for(hurried(std::chrono::seconds(3)));
      std::vector<std::future<Bytes>> received;
      for (const Fd& server : servers) {
        // All servers read at once, so none has to pause longer because another is still busy.
        received.push_back(in_background([&server] { return receive_up_to(server); }));
      }
      for (std::future<Bytes>& server : received) {
        const Bytes got = server.get();
        EXPECT_EQ(got.size(), data.size());
        EXPECT_EQ(digest_of(got), digest_of(data));
      }
      EXPECT_EQ(watch.resets.load(), 0);
    }
  });
}

// A server that reads nothing for a minute after the close, the kernel answering every probe of its
// shut window; and one whose path goes silent both ways for 40 s after the close, beside a
// connection that its program still holds: every byte arrives, and nothing is reset.
TEST(TcpWithKernel, UploadsClosedAtOnceOutwaitAShutWindowAndASilentPathAsHeldOnesDo) {
  // The upload fits the send buffer below, so a blocking send returns though no server reads, and
  // the close comes while bytes still wait.
  constexpr size_t kUpload = 200 * 1024;
  constexpr uint32_t kSendBuffer = 256 * 1024;
  constexpr uint16_t kSilentPort = kPort + 1;
  KernelPeer kernel(Pace::kHurried);
  WireWatch watch(kernel);
  run_in_task([&] {
    const Bytes data = pattern(kUpload);
    const auto upload = [&](const Fd& listener) {
      const int32_t fd = open_stream();
      set_option(fd, kSolSocket, kSoSndBuf, kSendBuffer);
      EXPECT_EQ(connect_to_peer(fd, local_port(listener)), 0);
      Fd server = with_reading_patience(accept_tcp(listener));
      EXPECT_EQ(send_bytes(fd, data), static_cast<int32_t>(kUpload));
      return std::pair{fd, std::move(server)};
    };
    const Fd unread_listener = listen_tcp();
    auto [unread, unread_server] = upload(unread_listener);
    ASSERT_EQ(SOCK_Close(unread), 0);

    const Fd silent_listener = listen_tcp(kSilentPort);
    auto [held, held_server] = upload(silent_listener);
    auto [closed, closed_server] = upload(silent_listener);
    // Set before the close, so that the FIN and the bytes still waiting meet the silence. It
    // touches only the two connections of this port; the unread one has another.
    watch.silent_port = kSilentPort;
    ASSERT_EQ(SOCK_Close(closed), 0);
    // The held connection sends no FIN before the end of the test, so its reader needs the size as
    // a limit. The closed one is read to the end of its stream, which also needs the FIN to
    // arrive.
    auto held_received = in_background([&] { return receive_up_to(held_server, kUpload); });
    auto closed_received = in_background([&] { return receive_up_to(closed_server); });
    std::this_thread::sleep_for(hurried(std::chrono::seconds(40)));
    watch.silent_port = 0;
    // Together with the 40 s of silence this makes the minute in which the first server reads
    // nothing.
    std::this_thread::sleep_for(hurried(std::chrono::seconds(20)));
    const Bytes unread_received = receive_up_to(unread_server);

    EXPECT_EQ(digest_of(unread_received), digest_of(data)) << "after a shut window";
    EXPECT_EQ(digest_of(closed_received.get()), digest_of(data)) << "closed, after a silence";
    EXPECT_EQ(digest_of(held_received.get()), digest_of(data)) << "held, after a silence";
    EXPECT_EQ(watch.resets.load(), 0);
    EXPECT_EQ(SOCK_Close(held), 0);
  });
}

TEST(TcpWithKernel, UrgentBytesPassBothWays) {
  const KernelPeer kernel;
  run_in_task([] {
    const Connection connection;
    ASSERT_EQ(send(connection.far.get(), "ab!", 3, MSG_OOB), 3);
    ASSERT_TRUE(send_all(connection.far, to_bytes("cd")));
    char byte = 0;
    EXPECT_TRUE(eventually([&] { return SOCK_Recv(connection.fd, &byte, 1, kMsgOob) == 1; }));
    EXPECT_EQ(byte, '!');
    // The urgent byte can be taken only once, and the stream read next runs on without it.
    EXPECT_EQ(SOCK_Recv(connection.fd, &byte, 1, kMsgOob), kEWouldBlock);
    EXPECT_EQ(to_text(receive_bytes(connection.fd, 4)), "abcd");

    EXPECT_EQ(send_bytes(connection.fd, to_bytes("ef?"), kMsgOob), 3);
    EXPECT_EQ(to_text(receive_up_to(connection.far, 2)), "ef");
    EXPECT_EQ(recv(connection.far.get(), &byte, 1, MSG_OOB), 1);
    EXPECT_EQ(byte, '?');
  });
}

TEST(TcpWithKernel, ScalingAndTimestampsWorkWhenSwitchedOn) {
  const KernelPeer kernel;
  run_in_task([] {
    // Comes before the connection, since both options are agreed on in the SYNs.
    g_tcp->settings.do_rfc1323 = true;
    const Connection connection;
    connection.expect_upload(pattern(kMegabyte, 1));
    connection.expect_download(pattern(kMegabyte, 2));
    const GlobalSection section;
    const TCPCB& tcb = *INPCB_GetFirst(g_tcp->pcbs).inp_pPpcb;
    EXPECT_EQ(tcb.ucRcvScale, 1);
    EXPECT_TRUE(tcb.has(TF_RCVD_TSTMP));
  });
}

void set_kernel_key(const Fd& socket, std::string_view key) {
  tcp_md5sig signature{};
  // The kernel ties a key to the address of its peer, which is the stack; no port is needed.
  store(&signature.tcpm_addr, endpoint(kStackAddress, 0));
  signature.tcpm_keylen = key.size();
  std::ranges::copy(key, signature.tcpm_key);
  require(setsockopt(socket.get(), IPPROTO_TCP, TCP_MD5SIG, &signature, sizeof signature) == 0,
          "set TCP_MD5SIG");
}

TEST(TcpWithKernel, SignedConnectionNeedsTheSameKey) {
  const KernelPeer kernel(Pace::kHurried);
  const Fd listener = listen_tcp(kPort);
  set_kernel_key(listener, "secret");
  run_in_task([&] {
    const int32_t fd = open_stream();
    ASSERT_EQ(set_key(fd, "secret"), 0);
    ASSERT_EQ(connect_to_peer(fd, kPort), 0);
    const Fd far = accept_tcp(listener);
    const Bytes data = pattern(30'001);
    EXPECT_EQ(send_bytes(fd, data), data.size());
    // The kernel sends back what it has read, so signed data pass in both directions.
    EXPECT_TRUE(send_all(far, receive_up_to(far, data.size())));
    EXPECT_EQ(digest_of(receive_bytes(fd, data.size())), digest_of(data));
    EXPECT_EQ(snapshot(g_stTcpStat).ulMd5Drop, 0);

    const int32_t stranger = open_stream();
    ASSERT_EQ(set_key(stranger, "secreT"), 0);
    // The kernel drops a SYN with a wrong signature without an answer, so the attempt ends by
    // running out of time and not by a refusal.
    EXPECT_EQ(connect_to_peer(stranger, kPort), kETimedOut);
  });
}

}  // namespace
}  // namespace yrn
