// The UDP channel: its cipher and keys, what takes it, and the fallback to TLS.

#include <gmock/gmock.h>

#include "support/process.h"
#include "support/rtp.h"
#include "support/temp_dir.h"
#include "udp_fixture.h"

namespace yrn::test {
namespace {

using testing::IsEmpty;

// Drives the encrypted UDP channel end to end and reads the results from the gateway's journal:
// which bytes arrived, by which transport, and under which mark. Tests go online through the
// fixture, then echo payloads while keys change, UDP is blocked or foreign datagrams come in. A
// mark of 0 from mark_of_an_echo() means that TLS carried the echo. last() needs a message of the
// given type in the journal already, so tests wait for one where it may still be on its way.
class Channel : public UdpTest {
 protected:
  std::optional<uint32_t> last(Msg type, Tag tag) const {
    return gateway.journal().of_type(type).back().number(tag);
  }

  [[nodiscard]] bool tcp_echoes() const {
    const Bytes stream = pattern(300'000);
    return TunnelSocket::connected_to(kEchoPort).echo(stream) == stream;
  }
};

TEST_F(Channel, TheFirstDetectPacketIsWhatOpensslMakesOfIt) {
  ASSERT_NO_FATAL_FAILURE(go_online());

  // The source address has changed places with the length and identification, and zeros follow.
  const std::string clear = "1500 0a4d0064";
  // The packet is 32 bytes long (0x0020): 20 of IP header, 8 of UDP header and 4 of payload. Six
  // travel in clear and 26 are enciphered, so six zeros fill the second 16-byte block.
  const Bytes rest = from_hex(
      "0000 ff11 a66a 00200001 0a4d0064  d804 d804 000c 3a6a  00000001"
      "000000000000");
  const TempDir directory;
  const std::string file = directory / "plain";
  write_file(file, to_text(rest));
  const DataKey key = DataKey::numbered(0);
  // With -nopad the input must be whole blocks, and openssl adds no padding block of its own,
  // which would make the result 16 bytes longer than the datagram.
  const std::string enciphered = must_run("openssl enc -aes-256-cbc -nopad -in " + file + " -K " +
                                          to_hex(key.key()) + " -iv " + to_hex(key.iv()));
  EXPECT_EQ(to_hex(gateway.journal().datagrams.at(0)),
            to_hex(from_hex(clear)) + to_hex(to_bytes(enciphered)));
}

TEST_F(Channel, CarriesDatagramsOfEveryFillAndKeepAlives) {
  ASSERT_NO_FATAL_FAILURE(go_online({.udp_keep_alive_seconds = 1}));
  // A payload of n bytes leaves 22 + n to encipher, so 33 sizes in a row pass through every
  // remainder of 16 twice. At n = 10 there are exactly 32 bytes and no fill; at n = 11 there are
  // 15 bytes of it.
  for (size_t size = 1; size <= 33; ++size) ASSERT_TRUE(echoes(pattern(size)));
  ASSERT_TRUE(echoes(pattern(1372)));
  EXPECT_EQ(gateway.journal().udp_packets_in, 34U);
  EXPECT_EQ(gateway.journal().tls_packets_in, 0U);

  ASSERT_TRUE(echoes(pattern(4000)));  // in fragments
  // Still the 33 small echoes and the one of 1372 bytes: the fragments did not take the UDP
  // channel.
  EXPECT_EQ(gateway.journal().udp_packets_in, 34U);
  EXPECT_TRUE(eventually([&] { return gateway.journal().udp_keep_alives >= 2; }));
  EXPECT_EQ(gateway.journal().malformed, 0U);
}

TEST_F(Channel, KeyChangesUnderLoadCorruptNothingAndABadKeyIsRefused) {
  ASSERT_NO_FATAL_FAILURE(go_online());
  EXPECT_EQ(mark_of_an_echo(), 0x15);

  // Several datagrams are on their way, in each direction, whenever a key changes.
  constexpr uint64_t kInFlight = 8;
  uint64_t sent = 0;
  uint64_t received = 0;
  // Payloads are numbered by their seed, so a lost, repeated, reordered or damaged datagram fails
  // the comparison.
  const auto receive_next = [&] { return socket->receive_datagram() == pattern(700, ++received); };
  // Each turn tops up to eight on their way and then takes one, so load() returns with seven still
  // out. The key change that follows it therefore meets traffic in both directions.
  const auto load = [&] {
    for (int i = 0; i < 200; ++i) {
      while (sent < received + kInFlight) socket->send_to(pattern(700, ++sent), kEchoPort);
      ASSERT_TRUE(receive_next());
    }
  };

  struct Change {
    bool genuine;
    uint32_t result;
    int mark;
  };
  size_t answers = 0;
  // A refused key must leave the current one in use: the mark stays 0x55. The genuine key after it
  // brings back 0x15, as if the refused one had never come.
  for (const Change change : {Change{true, 0, 0x55}, {false, 200, 0x55}, {true, 0, 0x15}}) {
    ASSERT_NO_FATAL_FAILURE(load());
    gateway.change_key(change.genuine);
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_TRUE(gateway.await(Msg::kNewKeyResponse, ++answers));
    while (received < sent) ASSERT_TRUE(receive_next());
    EXPECT_EQ(last(Msg::kNewKeyResponse, Tag::kResult), change.result);
    // Relies on the drain above, because echoes() compares its payload with the very next datagram
    // to arrive.
    EXPECT_EQ(mark_of_an_echo(), change.mark);
  }
  EXPECT_EQ(gateway.journal().malformed, 0U);
}

TEST_F(Channel, TcpStaysOnTls) {
  ASSERT_NO_FATAL_FAILURE(go_online());
  ASSERT_TRUE(tcp_echoes());
  EXPECT_EQ(gateway.journal().udp_packets_in, 0U);
}

TEST_F(Channel, TcpTakesItWhenTheGatewayAllows) {
  ASSERT_NO_FATAL_FAILURE(go_online({.tcp_over_udp = true}));
  ASSERT_TRUE(tcp_echoes());
  EXPECT_EQ(gateway.journal().tls_packets_in, 0U);
}

TEST_F(Channel, BlockedAtLoginFallsBackToTlsAndReturnsAfterAResume) {
  ASSERT_NO_FATAL_FAILURE(go_online({.block_udp = true}));
  EXPECT_EQ(mark_of_an_echo(), 0);
  EXPECT_EQ(last(Msg::kSwitchMode, Tag::kMode), YRN_TUNNEL_MODE_TLS);

  // The block has to be lifted before the reset, so that the resume finds UDP working.
  gateway.change_script([](GatewayScript& script) { script.block_udp = false; });
  gateway.reset_connections();
  EXPECT_TRUE(client.resumes());
  // The first switch was the one to TLS at login, the second is the return to UDP.
  ASSERT_TRUE(gateway.await(Msg::kSwitchMode, 2));
  EXPECT_EQ(last(Msg::kSwitchMode, Tag::kMode), YRN_TUNNEL_MODE_UDP);
  // Until UDP has been detected again an echo may still go by TLS, and its mark would be 0.
  ASSERT_TRUE(eventually([&] { return gateway.journal().detections > 0; }));
  EXPECT_EQ(mark_of_an_echo(), 0x15);
}

TEST_F(Channel, ThreeEmptyDatagramsInARowFromTheGatewayTakeTheTunnelToTls) {
  ASSERT_NO_FATAL_FAILURE(go_online({.udp_keep_alive_seconds = 1}));
  const Fd stranger = bind_udp();
  const sockaddr_in client_end = gateway.journal().udp_client;
  const auto send_empty = [&](int from_gateway, int from_stranger) {
    for (int i = 0; i < from_gateway; ++i) gateway.send_datagram({});
    for (int i = 0; i < from_stranger; ++i) {
      ASSERT_EQ(sendto(stranger.get(), nullptr, 0, 0,
                       reinterpret_cast<const sockaddr*>(&client_end), sizeof client_end),
                0);
    }
  };

  // The echo's answer comes behind the empty datagrams, and is a good one.
  for (int round = 0; round < 3; ++round) {
    // Six empty datagrams come from the gateway over the three rounds, but never more than two in
    // a row, as each round ends with a good one. The three from the stranger do not add to the
    // run.
    ASSERT_NO_FATAL_FAILURE(send_empty(2, 3));
    ASSERT_EQ(mark_of_an_echo(), 0x15);
  }
  EXPECT_EQ(client.count_in_log(" Ready to switch mode!"), 0U);
  EXPECT_EQ(gateway.count(Msg::kSwitchMode), 0U);

  ASSERT_NO_FATAL_FAILURE(send_empty(3, 0));
  ASSERT_TRUE(gateway.await(Msg::kSwitchMode));
  EXPECT_EQ(last(Msg::kSwitchMode, Tag::kMode), YRN_TUNNEL_MODE_TLS);
  EXPECT_EQ(mark_of_an_echo(), 0);
  // A keep-alive that the timer finds no channel for is the last word on it.
  const std::string_view no_channel = "Send data,get yrn udp info failure!";
  ASSERT_TRUE(client.await_log(no_channel));
  const size_t keep_alives = gateway.journal().udp_keep_alives;
  // Two more failed keep-alives prove that the timer is still firing, so an unchanged count at the
  // gateway means that none were sent, not that none were due.
  ASSERT_TRUE(client.await_log(no_channel, client.count_in_log(no_channel) + 2));
  EXPECT_EQ(gateway.journal().udp_keep_alives, keep_alives);
  EXPECT_EQ(client.status(), kOnline);
}

TEST_F(Channel, AStrangersDatagramsChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(go_online({.bypass = true}));
  constexpr uint8_t kByBypassKey = kMarkBypass | kMarkSlotOne;
  // The key that the session itself starts with, so a datagram sealed with it is wrong only in
  // where it comes from.
  const DataKey stolen_key = DataKey::numbered(0);
  const Bytes forged = udp_packet(kInward, rtp());
  const RtpFlow unknown_flow{9, kInward, RtpFields{}.ssrc, 8};
  Message new_key{Msg::kNewKey, UINT64_MAX};
  DataKey::numbered(1).describe_in(new_key, true);
  Bytes address_request;
  for (const uint32_t word : {1U, kLastClientAddress, kFirstClientAddress}) {
    put_be(address_request, 4, word);
  }
  // Three words make 12 bytes; the resize adds 24 zeros.
  address_request.resize(36);

  std::vector<Bytes> datagrams{
      forged,
      Message{Msg::kClose, UINT64_MAX}.encode(),
      new_key.encode(),
      stolen_key.seal(forged, 0),
      stolen_key.seal(unknown_flow.compress(forged), 0),
      DataKey::bypass().seal(forged, kByBypassKey),
      DataKey::bypass().seal(unknown_flow.compress(forged), kByBypassKey),
      DataKey::bypass().seal(
          udp_packet({kLastClientAddress, 55301, kFirstClientAddress, 55301}, address_request),
          kByBypassKey),
      {},
      {},
      {},
  };
  // The first byte runs through 0x05, 0x15 and so on to 0xf5, at each of seven lengths. These lie
  // around the six clear bytes and the whole blocks behind them: 22 is 6 + 16, 38 is 6 + 32, and 5
  // and 21 are one short.
  for (uint8_t marks = 0; marks < 16; ++marks) {
    for (const size_t size : {1, 5, 6, 21, 22, 38, 1400}) {
      datagrams.push_back(pattern(size, marks));
      datagrams.back()[0] = static_cast<uint8_t>(marks << 4 | 5);
    }
  }

  const Fd stranger = bind_udp();
  const sockaddr_in victim = gateway.journal().udp_client;
  // An echo follows each datagram except the empty ones, since a good answer between those would
  // break up their run of three.
  for (const Bytes& datagram : datagrams) {
    ASSERT_GE(sendto(stranger.get(), datagram.data(), datagram.size(), 0,
                     reinterpret_cast<const sockaddr*>(&victim), sizeof victim),
              0);
    // The echo comes in behind the forgery, which must not have reached the socket.
    if (datagram.empty()) continue;
    ASSERT_TRUE(echoes(pattern(50))) << to_hex(datagram);
  }

  EXPECT_EQ(mark_of_an_echo(), 0x15);
  ASSERT_TRUE(client_has_caught_up());
  EXPECT_THAT(client.take_reports(), IsEmpty());
  const GatewayJournal journal = gateway.journal();
  EXPECT_EQ(journal.udp_client.sin_port, victim.sin_port);
  EXPECT_EQ(journal.udp_packets_in, journal.udp_packets_out);
  // An answer to the forged close or to the forged key would make a third message.
  EXPECT_EQ(journal.messages.size() - journal.of_type(Msg::kKeepAlive).size(), 2U);
}

TEST_F(Channel, EvenFromTheGatewaysEndpointOnlyWhatIsUnderADataKeyCounts) {
  ASSERT_NO_FATAL_FAILURE(go_online({.bypass = true}));
  gateway.send_datagram(
      DataKey::bypass().seal(udp_packet(kInward, pattern(10)), kMarkBypass | kMarkSlotOne));
  gateway.send_datagram(Message{Msg::kClose, UINT64_MAX}.encode());
  gateway.send_datagram(udp_packet(kInward, pattern(10)));
  // Had any of the three reached the socket, it would be read here in place of the 50-byte echo.
  EXPECT_TRUE(echoes(pattern(50)));
  EXPECT_EQ(client.status(), kOnline);
}

}  // namespace
}  // namespace yrn::test
