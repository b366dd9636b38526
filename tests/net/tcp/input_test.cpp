// What TCP makes of segments that a sound peer on a sound network would not send.

#include <iostream>
#include <random>

#include "log/info_center.h"
#include "net/ip/statistics.h"
#include "net/socket/debug.h"
#include "net/tcp/script.h"
#include "os/memory/level.h"
#include "packet/low_memory.h"
#include "support/library/pool.h"

namespace yrn {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Sequence numbers count from the peer's SYN at 0, so its first data byte is 1. The
// acknowledgement of 1 covers our SYN and nothing after it.
TcpFields text_at(uint32_t seq, std::string_view text, uint8_t flags = kAck) {
  return {flags, seq, 1, 65535, to_bytes(text)};
}

TEST(TcpInput, DataInOrderAreAcknowledgedOnceByTheFastTick) {
  run_script([](Script& script, ScriptedPeer& peer) {
    script.establish();
    script.play(text_at(1, "abc"));
    script.play(text_at(4, "def"));
    EXPECT_THAT(script.sent(), IsEmpty());
    peer.tick(2);
    EXPECT_THAT(script.sent(), ElementsAre("A 1 ack 7"));
    EXPECT_EQ(g_stTcpStat.ulPredDat, 2);
    EXPECT_EQ(to_text(receive_bytes(script.fd)), "abcdef");
  });
}

// The twelve letters take numbers 1 to 12 and the FIN takes 13. The segments cover 11 to 13, then
// 5 to 6, 8 to 10, 4 to 8 and 6, so 1 to 3 stay missing until the last one, when the
// acknowledgement jumps from 1 to 14.
TEST(TcpInput, OverlappingSegmentsOutOfOrderGiveEachByteOnceAndThenTheFin) {
  run_script([](Script& script, ScriptedPeer&) {
    script.establish();
    script.play(text_at(11, "kl", kAck | kFin));
    script.play(text_at(5, "ef"));
    script.play(text_at(8, "hij"));
    script.play(text_at(4, "defgh"));  // covers one and reaches into the next
    script.play(text_at(6, "f"));
    EXPECT_THAT(script.sent(), testing::Each("A 1 ack 1"));
    EXPECT_EQ(receive_result(script.fd), kEWouldBlock);
    script.play(text_at(1, "abcde"));
    EXPECT_THAT(script.sent(), ElementsAre("A 1 ack 14"));
    EXPECT_EQ(to_text(receive_bytes(script.fd)), "abcdefghijkl");
    EXPECT_EQ(receive_result(script.fd), 0);
  });
}

TEST(TcpInput, OverlapAroundAnUrgentByteCostsNoOtherByte) {
  // The urgent pointer counts from the segment's own number to the byte after the urgent one: 3 +
  // 2 here and 1 + 4 for the heads both give 5, so both name the '!' at number 4.
  const TcpFields urgent{kAck | kUrg, 3, 1, 65535, to_bytes("c!efg"), {}, 2};
  run_script([&](Script& script, ScriptedPeer&) {
    // The heads end just before the urgent byte, on it and one past it. That byte is taken out of
    // the stream, so the reader gets abcefg each time.
    for (const std::string_view head : {"abc", "abc!", "abc!e"}) {
      script.establish();
      script.play(urgent);
      script.play({kAck | kUrg, 1, 1, 65535, to_bytes(head), {}, 4});
      EXPECT_EQ(to_text(receive_bytes(script.fd)), "abcefg") << head;
      script.reopen();
    }
  });
}

// A letter for each sequence number, so that the order of what arrives shows.
std::string letter_at(uint32_t seq) { return std::string(1, static_cast<char>('a' + seq % 26)); }

// A peer that sends tiny segments past a gap holds no more of the pool than a window of full
// segments would, and what was kept follows the gap in order once it is filled.
TEST(TcpInput, TinySegmentsBehindAGapHoldLittleOfThePoolAndFollowItInOrder) {
  run_script([](Script& script, ScriptedPeer&) {
    script.establish();
    const uint32_t free_before = VOS_MemAvailable();
    for (uint32_t seq = 2; seq < 10'000; ++seq) script.play(text_at(seq, letter_at(seq)));
    const uint32_t held = free_before - VOS_MemAvailable();
    EXPECT_LE(held, 3 * g_tcp->settings.receive_space) << "a window of full segments and some";
    script.play(text_at(1, letter_at(1)));
    const std::string received = to_text(receive_bytes(script.fd));
    std::cout << "tiny segments behind a gap held " << held << " bytes of pool; " << received.size()
              << " bytes followed the gap\n";
    // How many bytes were kept is left open, but the acknowledgement has to agree with what the
    // reader got: n bytes delivered make it n + 1.
    EXPECT_EQ(script.sent().back(), "A 1 ack " + std::to_string(received.size() + 1));
    // A single byte would be the one that filled the gap, with nothing kept behind it.
    ASSERT_GT(received.size(), 1U);
    for (uint32_t seq = 1; seq <= received.size(); ++seq) {
      ASSERT_EQ(received.substr(seq - 1, 1), letter_at(seq)) << seq;
    }
  });
}

// What waits behind a gap goes while the pool is tight, and nothing more is kept but the segment
// that is next.
TEST(TcpInput, WhileMemoryIsTightSegmentsBehindAGapGoAndOnlyTheNextIsKept) {
  run_script([](Script& script, ScriptedPeer& peer) {
    script.establish();
    script.play(text_at(2, "b"));
    // Empty buffers use up the pool until it counts as tight. The blocks are counted after that,
    // so the fall below comes from what waited on the connection.
    PacketList ballast;
    while (!is_memory_tight()) ballast.push_back(MBUF_Create(0, 0, MbufType::kData, kMemVsock));
    const uint32_t blocks = pool_blocks_in_use();
    script.play(text_at(3, "c"));
    EXPECT_LT(pool_blocks_in_use(), blocks) << "what waited behind the gap is let go";
    // Were b still waiting, this byte would carry the acknowledgement on to 3 and the reader would
    // get ab.
    script.play(text_at(1, "a"));
    peer.tick();  // the next segment in order, with nothing queued, is acknowledged late
    EXPECT_THAT(script.sent(), ElementsAre("A 1 ack 1", "A 1 ack 1", "A 1 ack 2"));
    EXPECT_EQ(to_text(receive_bytes(script.fd)), "a");
  });
}

// Once the program has closed its socket nothing can read what fills the gap: what waits behind
// it goes with the close, not with the connection's end.
TEST(TcpInput, SegmentsBehindAGapGoWhenTheProgramCloses) {
  run_script([](Script& script, ScriptedPeer&) {
    script.establish();
    const uint32_t blocks = pool_blocks_in_use();
    for (uint32_t seq = 2; seq < 200; seq += 2) script.play(text_at(seq, "x"));
    EXPECT_GT(pool_blocks_in_use(), blocks);
    EXPECT_EQ(SOCK_Close(script.fd), 0);
    // The connection still exists, with its FIN not yet acknowledged, so it is the close that has
    // let the blocks go.
    EXPECT_EQ(script.tcb().sState, TcpState::kFinWait1);
    EXPECT_LE(pool_blocks_in_use(), blocks);
    script.play({kRst, 1});
  });
}

TEST(TcpInput, SegmentsOutOfPlaceAreAnsweredAndLeaveTheConnectionAlone) {
  struct Case {
    const char* name;
    TcpFields segment;
    std::vector<std::string> answer;
  };
  // A reset is obeyed only at the next number, 1; further on it earns an acknowledgement, from
  // which a real peer learns the right number. The data half the numbers away start 0x7FFFFFFF
  // past the next number, the largest positive signed difference, and end at 0x80000003, where the
  // difference is negative, so start and end seem to lie on opposite sides. An acknowledgement of
  // 2 covers a byte never sent and is answered; one from far back is met with silence.
  const Case cases[] = {
      {"reset in the window", {kRst, 2}, {"A 1 ack 1"}},
      {"reset before the window", {kRst, 0}, {}},
      {"reset beyond the window", {kRst, 100'000}, {"A 1 ack 1"}},
      {"repeated SYN", {kSyn | kAck, 0, 1}, {"A 1 ack 1"}},
      {"SYN in the window", {kSyn | kAck, 9, 1}, {"A 1 ack 1"}},
      {"SYN at the next number", {kSyn | kAck, 1, 1}, {"A 0 ack 5"}},  // acknowledges absolute 0
      {"keep-alive probe", {kAck, 0, 1}, {"A 1 ack 1"}},
      {"data beyond the window", text_at(70'000, "x"), {"A 1 ack 1"}},
      {"data half the numbers away", text_at(0x80000000, "xyz"), {"A 1 ack 1"}},
      {"data without ACK", text_at(1, "x", kPsh), {}},
      {"acknowledges the unsent", {kAck, 1, 2, 65535, {'x'}}, {"A 1 ack 1"}},
      {"acknowledges the ancient", {kAck, 5, 0xF0000000, 65535, {'x'}}, {}},
  };
  run_script([&](Script& script, ScriptedPeer&) {
    script.establish();
    // One connection takes all the cases in turn, so a case that moved the next number would upset
    // those after it and the reset at 1 that ends the test.
    for (const Case& each : cases) {
      script.play(each.segment);
      EXPECT_THAT(script.sent(), ElementsAreArray(each.answer)) << each.name;
      EXPECT_EQ(receive_result(script.fd), kEWouldBlock) << each.name;
    }
    script.play({kRst, 1});
    EXPECT_EQ(receive_result(script.fd), kEConnReset);
  });
}

TEST(TcpInput, OldTimestampIsRefusedUntilTheRememberedOneMayHaveWrapped) {
  const auto stamped = [](TcpFields fields, uint32_t time) {
    fields.options = from_hex("0101080a 00000000 00000000");
    set_be(fields.options, 4, 4, time);
    return fields;
  };
  run_script([&](Script& script, ScriptedPeer&) {
    script.establish();
    script.play(stamped(text_at(1, "a"), 500));
    script.play(stamped(text_at(2, "?"), 499));
    EXPECT_THAT(script.sent(), ElementsAre("A 1 ack 2"));
    EXPECT_EQ(g_stTcpStat.ulPawsDrop, 1);
    // That is 25 days in ticks of half a second, 4,320,000 of them. A timestamp clock of one
    // millisecond passes half its range in 2^31 ms, a little under 25 days, so after such a
    // silence 499 may be newer than 500.
    g_tcp->now += 25 * 24 * 3600 * 2;
    script.play(stamped(text_at(2, "b"), 499));
    EXPECT_EQ(to_text(receive_bytes(script.fd)), "ab");
  });
}

TEST(TcpInput, MalformedPacketsAreCountedAndLeaveTheConnectionAlone) {
  run_script([](Script& script, ScriptedPeer& peer) {
    script.establish();
    // This makes 46 bytes: 20 of IP header, 20 of TCP header and 6 of text. The text sits at the
    // next number expected, so a damaged copy that got through would show in the final read.
    const Bytes sound = script.packet(text_at(1, "poison"));
    // Damages one field and then makes the checksums right again, or they would stop the packet
    // before the check that the case is about. Offset 10 is the IP checksum and 36, that is 20 +
    // 16, the TCP checksum, so each of those stays damaged.
    const auto with = [&](size_t at, size_t width, uint32_t value) {
      Bytes packet = sound;
      set_be(packet, at, width, value);
      if (at != 10) seal_ip_header(packet);
      if (at != 36) seal_tcp_segment(packet);
      return packet;
    };
    const View segment = View(sound).subspan(20);
    const auto carried = [](View payload, uint16_t fragment, const char* options = "") {
      return ip_packet({kPeerAddress, kStackAddress, 6, 1, fragment, from_hex(options)}, payload);
    };
    // The fragment word 0x1FFE means 8190 units of 8 bytes, and 65,520 + 26 passes 65,535. The
    // three cases of fragments depend on their order: bytes 0 to 15 arrive, then 8 to 15 again,
    // then 8 to 25 with other content, which completes the datagram with a wrong end for TCP's
    // checksum to find. A data offset of 4 means a header of 16 bytes, below the least of 20, and
    // 15 one of 60, beyond the segment's 26.
    const std::tuple<const char*, Bytes, uint32_t*> cases[] = {
        {"half a header", Bytes(sound.begin(), sound.begin() + 10), &g_stIpStat.too_small},
        {"version 6", with(0, 1, 0x65), &g_stIpStat.bad_version},
        {"header of 16 bytes", with(0, 1, 0x44), &g_stIpStat.bad_header},
        {"header beyond the packet", with(0, 1, 0x4F), &g_stIpStat.bad_header},
        {"header checksum", with(10, 2, 1), &g_stIpStat.bad_checksum},
        {"total below the header", with(2, 2, 19), &g_stIpStat.bad_length},
        {"total beyond the packet", with(2, 2, 56), &g_stIpStat.truncated},
        {"fragment beyond 65535", with(6, 2, 0x1FFE), &g_stIpStat.bad_header},
        {"to net 0", with(16, 4, ipv4(0, 1, 2, 3)), &g_stIpStat.bad_destination},
        {"to loopback", with(16, 4, kLoopback), &g_stIpStat.bad_destination},
        {"to class E", with(16, 4, ipv4(240, 0, 0, 1)), &g_stIpStat.bad_destination},
        {"option of length 1", carried(segment, 0, "99010000"), &g_stIpStat.bad_options},
        {"option without length", carried(segment, 0, "01010199"), &g_stIpStat.bad_options},
        {"option too long", carried(segment, 0, "99050000"), &g_stIpStat.bad_options},
        {"strict route", carried(segment, 0, "89030400"), &g_stIpStat.bad_options},
        {"two routes", carried(segment, 0, "8303048303040000"), &g_stIpStat.bad_options},
        {"route pointer 3", carried(segment, 0, "0707030000000000"), &g_stIpStat.bad_options},
        {"timestamp overflow", carried(segment, 0, "440405f0"), &g_stIpStat.bad_options},
        {"short router alert", carried(segment, 0, "94020000"), &g_stIpStat.bad_options},
        {"first fragment", carried(segment.first(16), 0x2000), &g_stIpStat.fragments_received},
        {"covered fragment", carried(segment.first(8), 0x2001), &g_stIpStat.fragments_dropped},
        {"clashing overlap", carried(Bytes(18, 0xEE), 1), &g_stTcpStat.ulRcvBadSum},
        {"half a TCP header", carried(segment.first(19), 0), &g_stTcpStat.ulRcvShort},
        {"TCP checksum", with(36, 2, 1), &g_stTcpStat.ulRcvBadSum},
        {"data offset 4", with(32, 1, 0x40), &g_stTcpStat.ulRcvBadOff},
        {"data offset 15", with(32, 1, 0xF0), &g_stTcpStat.ulRcvBadOff},
        {"signed without a key", script.packet({kAck, 1, 1, 65535, {'x'}, from_hex("13040000")}),
         &g_stTcpStat.ulMd5Drop},
    };
    for (const auto& [name, packet, counter] : cases) {
      // Several cases share a counter, so each is measured from the value just before it.
      const uint32_t before = *counter;
      peer.inject(packet);
      EXPECT_EQ(*counter, before + 1) << name;
    }
    EXPECT_THAT(script.sent(), IsEmpty());

    // A broken TCP option only ends the walk, and padding behind a datagram is cut off.
    script.play({kAck, 1, 1, 65535, to_bytes("al"), from_hex("01010108")});
    // The three texts take numbers 1 to 2, 3 to 4 and 5, which fits only if no malformed packet
    // has moved the next number.
    script.play({kAck, 3, 1, 65535, to_bytes("iv"), from_hex("63011304")});
    Bytes padded = script.packet(text_at(5, "e"));
    put(padded, Bytes(10, 0xEE));
    peer.inject(padded);
    EXPECT_EQ(to_text(receive_bytes(script.fd)), "alive");
  });
}

TEST(TcpInput, RandomSegmentsNeitherCrashNorLeakEvenWhenMemoryFails) {
  run_script([](Script& script, ScriptedPeer& peer) {
    std::mt19937 random(1);
    const auto below = [&](uint32_t limit) { return static_cast<uint32_t>(random() % limit); };
    for (int round = 0; round < 300; ++round) {
      // Three openings take turns: a SYN to a listener, a SYN with ACK to a connecting socket, and
      // a bare SYN to a connecting one, which is an opening from both sides at once.
      if (round % 3 == 0) {
        SOCK_Listen(script.fd, 5);
      } else {
        connect_to_peer(script.fd, Script::kFarPort);
      }
      script.play({static_cast<uint8_t>(round % 3 == 1 ? kSyn | kAck : kSyn), 0, 1});
      for (int step = 0; step < 40; ++step) {
        // Lives to the end of the step, so the sends, reads and ticks below can meet the failure
        // as well as the segment.
        const FailingAllocations failing(below(30), 1);
        const auto flags = static_cast<uint8_t>(below(8) == 0 ? below(64) : kAck | kUrg * below(2));
        // Sequence numbers stay below 60, acknowledgements below 40 and windows at 0, 10 or 20, so
        // that segments overlap, repeat and just miss far more often than numbers from the whole
        // range would.
        script.play({flags, below(60), below(40), static_cast<uint16_t>(below(3) * 10),
                     pattern(below(20)), pattern(below(3) * 4, below(1000)),
                     static_cast<uint16_t>(below(25))});
        if (below(4) == 0) send_bytes(script.fd, pattern(below(20)), below(2) * kMsgOob);
        if (below(4) == 0) receive_bytes(script.fd, below(20));
        if (below(40) == 0) SOCK_Shutdown(script.fd, below(3));
        if (below(4) == 0) peer.tick(below(20));
      }
      script.reopen();
    }
    // Without this, a run in which hardly an opening succeeded would pass too.
    EXPECT_GT(g_stTcpStat.ulConnects, 100);
  });
}

TEST(TcpInput, WindowUpdatesStillCountAfter2GigabytesOfPredictedSegments) {
  run_script([](Script& script, ScriptedPeer&) {
    script.establish(100);
    // As if all but two bytes of that had gone by unmarked.
    script.tcb().ulSndWl1 = script.tcb().ulRcvUp = script.tcb().ulRcvNxt - (INT32_MAX - 2);
    script.play({kAck, 1, 1, 100, to_bytes("abcde")});
    // Against a mark left behind, number 6 would look old, and both the window of 200 and the
    // urgent byte would be passed over.
    script.play({kAck | kUrg, 6, 1, 200, to_bytes("!"), {}, 1});
    EXPECT_EQ(script.tcb().ulSndWnd, 200);
    char byte = 0;
    EXPECT_EQ(SOCK_Recv(script.fd, &byte, 1, kMsgOob), 1);
  });
}

TEST(TcpInput, DataBeyondAFullBufferAreCutAndTheWindowNeverShrinks) {
  run_script([](Script& script, ScriptedPeer& peer) {
    ASSERT_EQ(set_option(script.fd, kSolSocket, kSoRcvBuf, 4000), 0);
    script.establish();
    script.play({kAck, 1, 1, 65535, pattern(3500)});
    peer.tick();
    EXPECT_EQ(script.segments().at(0).window, 500);
    // Bytes 3501 to 4100 find room up to 4000. The last 100 are cut, and with them the FIN at
    // 4101, so the answer is 4001 and the peer has to send the rest again.
    script.play({kAck | kFin, 3501, 1, 65535, pattern(600)});
    peer.tick();
    EXPECT_THAT(script.sent(), ElementsAre("A 1 ack 4001"));
    EXPECT_EQ(g_stTcpStat.ulRcvByteAfterWin, 100);

    receive_bytes(script.fd, 100);
    // 100 free bytes bring no window update; once 2000 are free, half the buffer, one goes out
    // without waiting for a tick.
    EXPECT_THAT(script.sent(), IsEmpty());
    receive_bytes(script.fd, 1900);
    EXPECT_EQ(script.segments().at(0).window, 2000);
  });
}

TEST(TcpInput, DataOnEitherSynArriveWithoutHeaders) {
  run_script([](Script& script, ScriptedPeer&) {
    connect_to_peer(script.fd, Script::kFarPort);
    script.play(text_at(0, "active", kSyn | kAck));
    EXPECT_EQ(to_text(receive_bytes(script.fd)), "active");

    script.reopen();
    SOCK_Listen(script.fd, 1);
    // The SYN takes number 0 and the seven letters 1 to 7, so the peer goes on at 8. Until its ACK
    // has come there is nothing to accept.
    script.play(text_at(0, "passive", kSyn));
    EXPECT_EQ(SOCK_Accept(script.fd, nullptr, nullptr), kEWouldBlock);
    script.play({kAck, 8, 1});
    const int32_t accepted = SOCK_Accept(script.fd, nullptr, nullptr);
    EXPECT_EQ(to_text(receive_bytes(accepted)), "passive");
    script.play({kRst, 8});
    SOCK_Close(accepted);
  });
}

TEST(TcpInput, DataOnASynMayComeAgainWithTheEndOfTheHandshake) {
  run_script([](Script& script, ScriptedPeer&) {
    connect_to_peer(script.fd, Script::kFarPort);
    script.play(text_at(0, "abc", kSyn));
    // Repeats 1 to 3 and adds 4. The reader gets the same text whether the stack kept what came on
    // the SYN or waited for it to come again.
    script.play(text_at(1, "abcd"));
    script.play(text_at(5, "ef"));
    EXPECT_EQ(to_text(receive_bytes(script.fd)), "abcdef");
  });
}

TEST(TcpInput, FinOnASynHoldsTheBacklogNoLongerThanAnyHandshake) {
  run_script([](Script& script, ScriptedPeer& peer) {
    SOCK_Listen(script.fd, 0);
    // The answer acknowledges the SYN alone; the FIN, at number 1, is not taken.
    script.play({kSyn | kFin, 0});
    EXPECT_THAT(script.sent(), ElementsAre("SA 0 ack 1"));
    // 150 ticks of half a second are 75 s, after which the unfinished handshake is given up.
    peer.tick(150);
    EXPECT_EQ(g_stTcpStat.ulConnDrops, 1);
  });
}

TEST(TcpInput, ListenerOpensNothingForStraysBroadcastsAndUnsignedSyns) {
  run_script([](Script& script, ScriptedPeer& peer) {
    SOCK_Listen(script.fd, 1);
    const ExpectNoPoolLeak nothing_opened;
    script.play({kAck, 5, 7});
    // A reset that answers an ACK takes its number from the acknowledgement, 7, so that the sender
    // finds it in place.
    EXPECT_THAT(script.sent(), ElementsAre("R 7"));
    script.play({kRst | kSyn, 0});
    script.play({kFin, 0});
    peer.inject(
        tcp_packet(kPeerAddress, kStackAddress | ~kStackMask,
                   {.flags = kSyn, .source_port = 1, .destination_port = Script::kNearPort}));
    set_key(script.fd, "secret");
    script.play({kSyn, 0});
    g_stack_debug.g_ulTcpDebugFlag = kTcpDebugPackets | kTcpDebugMd5;
    const uint32_t items = info_counts().dropped;
    script.play({kSyn, 0, 0, 65535, {}, from_hex("1312" + std::string(36, '0'))});
    EXPECT_THAT(script.sent(), IsEmpty());
    EXPECT_EQ(g_stTcpStat.ulMd5Drop, 1);
    // No task takes them here: the digest's input, the failure and the log line.
    EXPECT_EQ(info_counts().dropped, items + 3);
    set_key(script.fd, "");
  });
}

TEST(TcpInput, BothSidesOpenAndCloseAtOnce) {
  run_script([](Script& script, ScriptedPeer& peer) {
    connect_to_peer(script.fd, Script::kFarPort);
    script.play({kSyn, 0});
    script.play({kSyn | kAck, 0, 1});
    SOCK_Shutdown(script.fd, kShutSend);
    // This acknowledges 1 and so not our FIN: the two have crossed, and ours goes again, now with
    // an acknowledgement of 2.
    script.play({kFin | kAck, 1, 1});
    EXPECT_THAT(script.sent(),
                ElementsAre("S 0", "SA 0 ack 1", "A 1 ack 1", "FA 1 ack 1", "FA 1 ack 2"));
    // Our FIN is acknowledged at last, and a wait of 120 ticks begins: the connection is there
    // after 119 and gone after one more.
    script.play({kAck, 2, 2});
    peer.tick(119);
    EXPECT_EQ(script.tcb().sState, TcpState::kTimeWait);
    peer.tick();
    EXPECT_EQ(g_stTcpStat.ulClosed, 1);
  });
}

// The peer's stream ends at absolute 1; a FIN after that end adds no byte to it.
TEST(TcpInput, FinAfterTheEndOfTheStreamIsAnsweredAndMovesNothing) {
  struct Case {
    TcpState state;
    std::function<void(Script&)> reach;
    const char* answer;
  };
  // All three states have taken the peer's FIN at 1. They differ in our own: not sent, sent after
  // the peer's, or sent before it.
  const Case cases[] = {
      {TcpState::kCloseWait,
       [](Script& script) {
         script.play({kFin | kAck, 1, 1});
       },
       "A 1 ack 2"},
      {TcpState::kLastAck,
       [](Script& script) {
         script.play({kFin | kAck, 1, 1});
         SOCK_Shutdown(script.fd, kShutSend);
       },
       "FA 1 ack 2"},  // our FIN, not yet acknowledged, goes again
      {TcpState::kClosing,
       [](Script& script) {
         SOCK_Shutdown(script.fd, kShutSend);
         script.play({kFin | kAck, 1, 1});
       },
       "FA 1 ack 2"},  // our FIN, not yet acknowledged, goes again
  };
  run_script([&](Script& script, ScriptedPeer&) {
    for (const Case& each : cases) {
      script.establish();
      each.reach(script);
      script.sent();
      ASSERT_EQ(script.tcb().sState, each.state);
      // Number 2 is the next expected, so only the state tells that nothing may follow. The
      // acknowledgement of 1 does not cover a FIN of ours, which keeps the state as it is.
      for (int repeat = 0; repeat < 2; ++repeat) script.play({kFin | kAck, 2, 1});
      EXPECT_THAT(script.sent(), ElementsAre(each.answer, each.answer));
      // The SYN and the first FIN make 2; a second FIN, if counted, would make it 3.
      EXPECT_EQ(script.tcb().ulRcvNxt - script.tcb().ulIrs, 2);
      EXPECT_EQ(script.tcb().sState, each.state);
      script.reopen();
    }
  });
}

TEST(TcpInput, ShutdownDuringTheHandshakeSendsItsFinAfterIt) {
  run_script([](Script& script, ScriptedPeer& peer) {
    connect_to_peer(script.fd, Script::kFarPort);
    script.play({kSyn, 0});
    SOCK_Shutdown(script.fd, kShutSend);
    // Within twelve ticks the SYN goes again, still without the FIN, which is held until the
    // handshake is over.
    peer.tick(12);
    EXPECT_THAT(script.sent(), ElementsAre("S 0", "SA 0 ack 1", "SA 0 ack 1"));
    script.play({kAck, 1, 1});
    EXPECT_THAT(script.sent(), ElementsAre("FA 1 ack 1"));
    EXPECT_EQ(script.tcb().sState, TcpState::kFinWait1);
    script.play(text_at(1, "still open"));
    EXPECT_EQ(to_text(receive_bytes(script.fd)), "still open");
  });
}

TEST(TcpInput, DataAfterAShutdownOfReceivingAreTakenAndDropped) {
  run_script([](Script& script, ScriptedPeer&) {
    script.establish();
    script.play(text_at(1, "unread"));
    SOCK_Shutdown(script.fd, kShutReceive);
    script.play(text_at(7, "late"));
    // After the SYN come six bytes and four, so the next number is 11: the late text is
    // acknowledged, or the peer would keep sending it.
    EXPECT_EQ(script.tcb().ulRcvNxt - script.tcb().ulIrs, 11);
    std::array<char, 16> buffer;
    EXPECT_EQ(SOCK_Recv(script.fd, buffer.data(), buffer.size(), 0), 0);
  });
}

TEST(TcpInput, ConnectionThatHasEndedNeitherConnectsNorListensAgain) {
  run_script([](Script& script, ScriptedPeer& peer) {
    script.establish();
    SOCK_Shutdown(script.fd, kShutSend);
    // Acknowledges our FIN and brings the peer's in one segment, which leads straight to
    // kTimeWait.
    script.play({kFin | kAck, 1, 2});
    EXPECT_EQ(connect_to_peer(script.fd, Script::kFarPort + 1), kEInval);
    EXPECT_EQ(SOCK_Listen(script.fd, 1), kEInval);
    EXPECT_EQ(script.tcb().sState, TcpState::kTimeWait);
    peer.tick(120);
  });
}

TEST(TcpInput, DataAfterCloseAndForAClosedPortEarnAReset) {
  run_script([](Script& script, ScriptedPeer&) {
    script.establish();
    SOCK_Close(script.fd);
    script.play(text_at(1, "late"));
    EXPECT_THAT(script.sent(), ElementsAre("FA 1 ack 1", "R 1"));
    EXPECT_EQ(g_stTcpStat.ulClosed, 1);
    // No socket has the port now. The SYN and two bytes take three numbers, hence ack 3. The reset
    // that follows gets no answer, or two ends could go on resetting each other.
    script.play(text_at(0, "hi", kSyn));
    script.play({kRst, 0});
    EXPECT_THAT(script.sent(), ElementsAre("RA 1001 ack 3"));  // from absolute 0
  });
}

TEST(TcpInput, CallbackSocketGetsDataAndTheEnd) {
  // Static storage lets the callback below use both without a capture, and so turn into a plain
  // function pointer.
  static std::vector<std::string> calls;
  static std::array<char, 16> buffer;
  run_script([](Script& script, ScriptedPeer&) {
    script.establish();
    const auto note = [](MBUF_S*, const SOCK_RECALLINFO_S* info) {
      calls.push_back(info->flags == kMsgEor ? "end" : std::string(buffer.data(), info->length));
    };
    SockCallbackRegistration registration{note, buffer.data(), buffer.size(), 0};
    ASSERT_EQ(SOCK_Ioctl(script.fd, kFioBackCall, &registration), 0);
    script.play(text_at(1, "one"));
    // The FIN at 7 comes before the text at 4 to 6, so the end may be reported only after that
    // text.
    script.play(text_at(7, "", kAck | kFin));
    script.play(text_at(4, "two"));
    EXPECT_THAT(calls, ElementsAre("one", "two", "end"));
  });
}

TEST(TcpInput, IcmpReportsSlowAConnectionOrExplainItsTimeOut) {
  run_script([](Script& script, ScriptedPeer& peer) {
    connect_to_peer(script.fd, Script::kFarPort);
    // Four bytes come before the quoted packet, of which 28 are given: the IP header and the first
    // 8 of TCP, which hold the ports and the sequence number that lead to the connection.
    Bytes quote(4);
    put(quote, View(peer.take_sent().at(0)).first(28));
    peer.inject(ip_packet({kPeerAddress, kStackAddress, 1}, icmp_message(4, 0, quote)));
    EXPECT_EQ(script.tcb().ulSndCwnd, 1360);
    peer.inject(ip_packet({kPeerAddress, kStackAddress, 1}, icmp_message(3, 1, quote)));
    // An unreachable host may come back, so the report does not end the attempt. It becomes the
    // error only when the attempt runs out.
    EXPECT_EQ(script.error(), 0);
    peer.tick(150);
    EXPECT_EQ(script.error(), kEHostUnreach);
  });
}

}  // namespace
}  // namespace yrn
