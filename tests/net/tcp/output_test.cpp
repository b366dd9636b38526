// What TCP sends and when: segment sizes, congestion control, the timers and the options.

#include "net/tcp/output.h"
#include "net/iface/stack_interface.h"
#include "net/socket/events.h"
#include "net/tcp/orphans.h"
#include "net/tcp/receive_budget.h"
#include "net/tcp/script.h"
#include "net/tcp/timers.h"
#include "os/kernel/queues.h"
#include "os/timer.h"
#include "support/library/pool.h"

namespace yrn {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::IsEmpty;

// The relay setting belongs to the whole stack: it goes back to direct however a test ends.
struct DirectAfterwards {
  DirectAfterwards() = default;
  DirectAfterwards(const DirectAfterwards&) = delete;
  DirectAfterwards& operator=(const DirectAfterwards&) = delete;
  ~DirectAfterwards() { TCP_SetRelayHoldsSmallSegments(false); }
};

TEST(TcpOutput, OffersOnlyItsOwnSegmentSizeAndKeepsToIt) {
  run_script([](Script& script, ScriptedPeer& peer) {
    connect_to_peer(script.fd, Script::kFarPort);
    EXPECT_EQ(to_hex(script.segments().at(0).options), "02040550");
    script.play({kSyn | kAck, 0, 1, 65535, {}, from_hex("02040218 01030307")});
    send_bytes(script.fd, pattern(3000));
    EXPECT_THAT(script.sent(), ElementsAre("A 1 ack 1", "A 1:1361 ack 1", "A 1361:2721 ack 1",
                                           "AP 2721:3001 ack 1"));
    script.play({kAck, 1, 3001});

    // After a pause it starts slowly again.
    peer.tick(10);
    send_bytes(script.fd, pattern(3000));
    EXPECT_THAT(script.sent(), ElementsAre("A 3001:4361 ack 1"));
  });
}

TEST(TcpOutput, SmallSegmentsWaitForTheAcknowledgementUnlessToldNotTo) {
  run_script([](Script& script, ScriptedPeer&) {
    script.establish();
    for (int i = 0; i < 3; ++i) send_bytes(script.fd, pattern(100));
    EXPECT_THAT(script.sent(), ElementsAre("AP 1:101 ack 1"));
    script.play({kAck, 1, 101});
    EXPECT_THAT(script.sent(), ElementsAre("AP 101:301 ack 1"));
    set_option(script.fd, kLevelTcp, kTcpNoDelay, 1);
    send_bytes(script.fd, pattern(1));
    EXPECT_THAT(script.sent(), ElementsAre("AP 301:302 ack 1"));
  });
}

// Behind a relay that holds a small segment until its last is acknowledged, the update that gets
// through may be the last the sender sees for a delayed acknowledgement's time, and a sender that
// finds less than a third of its window open may wait for more: so each update opens that much.
TEST(TcpOutput, BehindARelayThatHoldsUpdatesEachOpensAThirdOfTheWindow) {
  constexpr uint32_t kSegment = 1360;
  constexpr uint32_t kBuffer = 65536;
  constexpr uint32_t kThird = 65535 / 3;
  const struct {
    bool relay;
    uint32_t quiet_read;  // read, it sends nothing
    uint32_t worth_read;  // read after it, the update goes
  } cases[] = {{false, kSegment, kSegment}, {true, kThird - 2 * kSegment, 2 * kSegment}};
  run_script([&](Script& script, ScriptedPeer&) {
    const DirectAfterwards direct_afterwards;
    for (const auto& test : cases) {
      SCOPED_TRACE(test.relay ? "behind a relay" : "direct");
      TCP_SetRelayHoldsSmallSegments(test.relay);
      script.reopen();
      script.establish();
      uint32_t next = 1;
      const auto arrive = [&](uint32_t bytes) {
        for (const uint32_t end = next + bytes; next < end; next += kSegment) {
          script.play({kAck, next, 1, 65535, pattern(kSegment)});
        }
      };
      // The reads earn the whole buffer first, in updates of every size.
      while (next < 2 * kBuffer) {
        arrive(4 * kSegment);
        receive_bytes(script.fd);
      }
      script.sent();
      arrive(20 * kSegment);
      EXPECT_THAT(script.sent(), IsEmpty());

      receive_bytes(script.fd, test.quiet_read);
      EXPECT_THAT(script.sent(), IsEmpty());
      receive_bytes(script.fd, test.worth_read);
      const std::vector<TcpFields> update = script.segments();
      ASSERT_EQ(update.size(), 1);
      EXPECT_EQ(update[0].ack, next);
      EXPECT_EQ(update[0].window, kBuffer - 20 * kSegment + test.quiet_read + test.worth_read);
    }
  });
}

// Behind such a relay the short segment that fills the peer's window goes at once: the relay may
// hold the rest of the window until the far end acknowledges a piece of its own, and the far end,
// which has nothing to say until the window is whole, delays that. Elsewhere it waits for room, and
// a short segment that does not fill the window, or fills one that a slow reader narrowed, waits
// everywhere.
TEST(TcpOutput, BehindARelayTheShortSegmentThatFillsThePeersWindowGoesAtOnce) {
  constexpr uint32_t kSegment = 1360;
  constexpr uint16_t kWindow = 10 * kSegment + 500;
  run_script([&](Script& script, ScriptedPeer&) {
    const DirectAfterwards direct_afterwards;
    for (const bool relay : {false, true}) {
      SCOPED_TRACE(relay ? "behind a relay" : "direct");
      TCP_SetRelayHoldsSmallSegments(relay);
      script.reopen();
      script.establish(kWindow);
      send_bytes(script.fd, pattern(20 * kSegment));
      std::vector<std::string> sent = script.sent();
      ASSERT_EQ(sent.size(), relay ? 11 : 10);
      EXPECT_EQ(sent[9], "A 12241:13601 ack 1");
      if (relay) {
        EXPECT_EQ(sent[10], "A 13601:14101 ack 1");
      }

      // With the window wide open, a short segment waits behind what is in flight.
      script.play({kAck, 1, relay ? 14101U : 13601U, 65535});
      script.sent();
      script.play({kAck, 1, 27201, 65535});
      send_bytes(script.fd, pattern(kSegment));
      send_bytes(script.fd, pattern(500));
      EXPECT_THAT(script.sent(), ElementsAre("AP 27201:28561 ack 1"));
      script.play({kAck, 1, 28561, 65535});
      EXPECT_THAT(script.sent(), ElementsAre("AP 28561:29061 ack 1"));

      // A reader that falls behind narrows the window: a short segment waits for room everywhere.
      script.play({kAck, 1, 29061, 500});
      send_bytes(script.fd, pattern(1000));
      EXPECT_THAT(script.sent(), IsEmpty());
    }
  });
}

TEST(TcpOutput, ThirdDuplicateAcknowledgementResendsOneSegmentAndHalvesTheRate) {
  run_script([](Script& script, ScriptedPeer&) {
    script.establish(8 * 1360);
    send_bytes(script.fd, pattern(20 * 1360));
    EXPECT_EQ(script.sent().size(), 8);
    for (int i = 0; i < 5; ++i) script.play({kAck, 1, 1, 8 * 1360});
    EXPECT_THAT(script.sent(), ElementsAre("A 1:1361 ack 1"));
    script.play({kAck, 1, 8 * 1360 + 1, 9 * 1360});
    EXPECT_EQ(script.sent().size(), 5);
  });
}

TEST(TcpOutput, SignatureShortensSegmentsAndTheFinStaysLast) {
  run_script([](Script& script, ScriptedPeer&) {
    script.establish(0);
    send_bytes(script.fd, pattern(1360));
    SOCK_Shutdown(script.fd, kShutSend);
    set_key(script.fd, "secret");
    script.tcb().ulSndWnd = 65535;
    TCP_Timers(script.tcb(), kPersistTimer);
    EXPECT_THAT(script.sent(), ElementsAre("A 1:1341 ack 1", "FAP 1341:1361 ack 1"));

    // Options that fill a whole segment still leave room for a byte.
    script.reopen();
    script.establish();
    set_option(script.fd, kLevelTcp, kTcpMaxSeg, 10);
    set_key(script.fd, "secret");
    send_bytes(script.fd, pattern(2));
    EXPECT_THAT(script.sent(), ElementsAre("A 1:2 ack 1", "AP 2:3 ack 1"));
  });
}

TEST(TcpTimers, UnansweredConnectEndsAfter75Seconds) {
  run_script([](Script& script, ScriptedPeer&) {
    connect_to_peer(script.fd, Script::kFarPort);
    script.sent();
    EXPECT_THAT(script.sending_ticks(149), ElementsAre(12, 60));
    EXPECT_EQ(script.error(), 0);
    EXPECT_THAT(script.sending_ticks(1), IsEmpty());
    EXPECT_EQ(script.error(), kETimedOut);
  });
}

TEST(TcpTimers, RetransmissionBacksOffAndGivesUpAtTheThirteenthExpiry) {
  run_script([](Script& script, ScriptedPeer&) {
    script.establish();  // a round trip of one tick: a time-out of 3
    send_bytes(script.fd, pattern(10));
    script.sent();
    EXPECT_THAT(script.sending_ticks(2000),
                ElementsAre(3, 9, 21, 45, 93, 189, 317, 445, 573, 701, 829, 957, 1085));
    EXPECT_EQ(script.error(), kETimedOut);
  });
}

TEST(TcpTimers, ClosedWindowIsProbedEvenWhenAnAcknowledgementWasOwed) {
  run_script([](Script& script, ScriptedPeer& peer) {
    script.establish(1360);
    send_bytes(script.fd, pattern(1362));
    script.play({kAck, 5, 1361, 0, {'x'}});
    EXPECT_THAT(script.sent(), ElementsAre("A 1:1361 ack 1", "A 1361 ack 1"));
    peer.tick(10);
    EXPECT_THAT(script.sent(), ElementsAre("A 1361:1362 ack 1"));

    // The probe's byte is taken; this older segment does not reopen the window.
    script.play({kAck, 1, 1362, 0});
    EXPECT_EQ(script.tcb().ulSndWnd, 0);
    peer.tick(10);
    EXPECT_THAT(script.sent(), ElementsAre("AP 1362:1363 ack 1"));

    // With nothing left to send, a window that stays closed is no reason to give up.
    script.play({kAck, 1, 1363, 0});
    EXPECT_THAT(script.sending_ticks(10'000), IsEmpty());
  });
}

TEST(TcpTimers, PersistGivesUpOnAPeerThatNeverAnswersItsProbes) {
  run_script([](Script& script, ScriptedPeer& peer) {
    script.establish(1360);
    send_bytes(script.fd, pattern(1361));
    script.play({kAck, 1, 1361, 0});
    script.sent();
    std::vector<std::string> sent;
    for (int tick = 0; tick < 20'000 && g_stTcpStat.ulPersistDrop == 0; ++tick) {
      peer.tick();
      std::ranges::copy(script.sent(), std::back_inserter(sent));
    }
    EXPECT_EQ(sent.size(), 18);
    EXPECT_THAT(std::span(sent).first(17), testing::Each("AP 1361:1362 ack 1"));
    EXPECT_EQ(sent.back(), "RA 1362 ack 1");
    EXPECT_EQ(g_stTcpStat.ulPersistDrop, 1);
    EXPECT_EQ(script.error(), kETimedOut);
  });
}

TEST(TcpTimers, WindowThatClosesDuringARetransmissionIsProbedForAsLongAsThePeerAnswers) {
  run_script([](Script& script, ScriptedPeer& peer) {
    script.establish();
    send_bytes(script.fd, pattern(3 * 1360));
    peer.tick(3);
    for (int answer = 0; answer < 30; ++answer) {
      script.play({kAck, 1, 2721, 0});
      script.sent();
      EXPECT_THAT(script.sending_ticks(120), testing::Not(IsEmpty()));
    }
    EXPECT_EQ(script.error(), 0);
  });
}

TEST(TcpTimers, WhatFoundNoMemoryGoesLaterAndHarmsNothing) {
  run_script([](Script& script, ScriptedPeer& peer) {
    script.establish();
    script.play({kAck, 1, 1, 65535, {'x'}});
    {
      const FailingAllocations no_memory;
      peer.tick();
    }
    EXPECT_THAT(script.sending_ticks(2000), ElementsAre(1));
    {
      const FailingAllocations no_memory;
      SOCK_Shutdown(script.fd, kShutSend);
    }
    peer.tick(3);
    EXPECT_THAT(script.sent(), ElementsAre("FA 1 ack 2"));
  });
}

// No wake may strand data that a full tunnel holds: their own persist timer sends them, at its
// first length however often it ran out while the tunnel was full. A wake that cannot start is
// reported, so that it is asked for again.
TEST(TcpTimers, DataHeldByAFullTunnelGoWithinTheirPersistTimeWhenTheWakeIsLost) {
  run_script([](Script& script, ScriptedPeer& peer) {
    script.establish();
    tunnel_is_full().set([](TunnelTraffic traffic, IpFlow flow) {
      return traffic == TunnelTraffic::kStream && flow.destination_port == Script::kFarPort;
    });
    send_bytes(script.fd, pattern(100));
    EXPECT_THAT(script.sent(), IsEmpty());
    const int16_t persist = snapshot(script.tcb().asTimer[kPersistTimer]);
    EXPECT_GT(persist, 0);
    peer.tick(3 * persist);
    EXPECT_THAT(script.sent(), IsEmpty());
    EXPECT_EQ(snapshot(script.tcb().sRxtShift), 1);

    tunnel_is_full().set(nullptr);
    timer_hooks.refuse.set([](uint32_t, uint32_t flags) { return flags == kTimerOnce; });
    EXPECT_FALSE(TCP_ResumeHeldOutput());
    timer_hooks.refuse.set(nullptr);
    const int16_t left = snapshot(script.tcb().asTimer[kPersistTimer]);
    EXPECT_THAT(script.sending_ticks(persist), ElementsAre(left));
  });
}

TEST(TcpTimers, SynThatFoundNoMemoryGoesLater) {
  run_script([](Script& script, ScriptedPeer& peer) {
    {
      const FailingAllocations no_memory;
      EXPECT_EQ(connect_to_peer(script.fd, Script::kFarPort), kEInProgress);
    }
    peer.tick(12);
    script.play({kSyn | kAck, 0, 1});
    EXPECT_THAT(script.sent(), ElementsAre("S 0", "A 1 ack 1"));
  });
}

TEST(TcpTimers, SilenceEndsAConnectionAfterItsProbes) {
  run_script([](Script& script, ScriptedPeer& peer) {
    script.establish();
    EXPECT_THAT(script.sending_ticks(15'000), ElementsAre(14'400));  // the reset
    EXPECT_EQ(script.error(), kETimedOut);

    script.reopen();
    set_option(script.fd, kSolSocket, kSoKeepAlive, 1);
    script.establish();
    EXPECT_THAT(script.sending_ticks(16'000), ElementsAre(14'400, 14'550, 14'700, 14'850, 15'000,
                                                          15'150, 15'300, 15'450, 15'600, 15'750));

    script.reopen();
    set_option(script.fd, kSolSocket, kSoKeepAlive, 1);
    ASSERT_EQ(set_option(script.fd, kSolSocket, kSoSetKeepAlive, SockKeepAlive{10, 3}), 0);
    script.establish();
    set_key(script.fd, "secret");
    peer.tick(20);
    const TcpFields probe = script.segments().at(0);
    EXPECT_EQ(probe.seq, 0);
    EXPECT_EQ(probe.window, kInitialWindowSegments * kTcpMss)
        << "what a connection not yet read offers";
    EXPECT_EQ(probe.options.size(), 20);
    EXPECT_THAT(script.sending_ticks(100), ElementsAre(20, 40, 60));
    EXPECT_EQ(script.error(), kETimedOut);
  });
}

// Only a socket with keep-alive settings of its own hears why it lost its connection.
TEST(TcpTimers, KeepAliveThatEndsAConnectionTellsAnAsynchronousSocket) {
  run_script([](Script& script, ScriptedPeer& peer) {
    uint32_t queue = 0;
    ASSERT_EQ(VOS_Que_Create(nullptr, 16, kQueBlocking, queue), 0U);
    const auto events = [&] {
      std::vector<uint16_t> all;
      for (QueueMessage words{}; VOS_Que_Read(queue, words, kVosNoWait) == 0;) {
        all.push_back(load<SOCK_ASYNMSG_S>(words.data()).event);
      }
      return all;
    };
    for (const bool own_settings : {true, false}) {
      SockAsyncRegistration registration{queue, 0, socket_caller()};
      ASSERT_EQ(SOCK_Ioctl(script.fd, kFioAsync, &registration), 0);
      set_option(script.fd, kSolSocket, kSoKeepAlive, 1);
      if (own_settings) {
        ASSERT_EQ(set_option(script.fd, kSolSocket, kSoSetKeepAlive, SockKeepAlive{10, 3}), 0);
      }
      script.establish();
      EXPECT_THAT(events(), ElementsAre(ASYN_CONNECT));
      peer.tick(own_settings ? 100 : 16'000);
      EXPECT_EQ(script.error(), kETimedOut);
      const std::vector<uint16_t> expected =
          own_settings ? std::vector{ASYN_KEEPALIVE, ASYN_CLOSE} : std::vector{ASYN_CLOSE};
      EXPECT_EQ(events(), expected) << own_settings;
      script.reopen();
      events();
    }
    VOS_Que_Delete(queue);
  });
}

// A socket shut both ways waits ten minutes and more; a closed one, which no program holds, its
// far shorter bound.
TEST(TcpTimers, WaitForThePeersFinTenMinutesWhenShutAndTheirBoundWhenClosed) {
  struct Case {
    bool closed;
    int ticks;
  };
  run_script([](Script& script, ScriptedPeer& peer) {
    for (const Case& wait : {Case{false, 1350}, Case{true, kOrphanFinWait2Ticks}}) {
      SCOPED_TRACE(wait.closed ? "closed" : "shut both ways");
      script.reopen();
      script.establish();
      const uint32_t closed_before = g_stTcpStat.ulClosed;
      if (wait.closed) {
        SOCK_Close(script.fd);
      } else {
        SOCK_Shutdown(script.fd, kShutBoth);
      }
      script.play({kAck, 1, 2});
      peer.tick(wait.ticks - 1);
      EXPECT_EQ(g_stTcpStat.ulClosed, closed_before);
      peer.tick();
      EXPECT_EQ(g_stTcpStat.ulClosed, closed_before + 1);
    }
  });
}

TEST(TcpOptions, AreCheckedAndReadBack) {
  run_script([](Script& script, ScriptedPeer&) {
    const int32_t fd = script.fd;
    EXPECT_EQ(set_option(fd, kLevelTcp, kTcpNoDelay, uint8_t{1}), kEInval);
    EXPECT_EQ(set_option(fd, kLevelTcp, kTcpNoDelay, 1), 0);
    EXPECT_EQ(get_option(fd, kLevelTcp, kTcpNoDelay), 4);
    for (const int size : {0, -1, 1400}) {
      EXPECT_EQ(set_option(fd, kLevelTcp, kTcpMaxSeg, size), kENoProtoOpt);
    }
    EXPECT_EQ(set_option(fd, kLevelTcp, kTcpMaxSeg, 536), 0);
    EXPECT_EQ(get_option(fd, kLevelTcp, kTcpMaxSeg), 536);
    EXPECT_EQ(SOCK_SetSockOpt(fd, kLevelTcp, kTcpForeignAddr, nullptr, 0), kENoProtoOpt);
    EXPECT_EQ(set_key(fd, std::string(256, 'k')), kEInval);
    EXPECT_EQ(set_key(fd, std::string(255, 'k')), 0);
    EXPECT_EQ(get_option(fd, kLevelTcp, kTcpMd5Key), kENoProtoOpt);
    EXPECT_EQ(get_option(fd, kLevelIp, kIpTtl), 255);
  });
}

TEST(TcpOptions, ForeignAddressKeepsAListenerForOneHost) {
  run_script([](Script& script, ScriptedPeer&) {
    SOCK_Listen(script.fd, 1);
    ASSERT_EQ(set_option(script.fd, kLevelTcp, kTcpForeignAddr, swap32(kPeerAddress + 9)), 0);
    script.play({kSyn, 0});
    ASSERT_EQ(set_option(script.fd, kLevelTcp, kTcpForeignAddr, swap32(kPeerAddress)), 0);
    script.play({kSyn, 0});
    EXPECT_THAT(script.sent(), ElementsAre("RA 1001 ack 1", "SA 0 ack 1"));
  });
}

}  // namespace
}  // namespace yrn
