// The bypass handshake, with the test in the part of the other client.

#include <gmock/gmock.h>

#include "manager_fixture.h"
#include "os/global_section.h"
#include "tunnel/udp/bypass_table.h"

namespace yrn::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kSelf = kFirstClientAddress;
constexpr uint32_t kPeer = kLastClientAddress;
constexpr uint32_t kRequest = 1;
constexpr uint32_t kReply = 0;

Bytes words(std::initializer_list<uint32_t> values) {
  Bytes bytes;
  for (const uint32_t value : values) put_be(bytes, 4, value);
  return bytes;
}

Bytes payload_of(const Bytes& packet) { return {packet.begin() + 28, packet.end()}; }

class Bypass : public ManagerTest {
 protected:
  void SetUp() override {
    gateway.change_script([](GatewayScript& script) { script.bypass = true; });
    ASSERT_TRUE(log_in(YRN_TUNNEL_MODE_UDP));
    client_port = ntohs(gateway.journal().udp_client.sin_port);
  }

  static BypassStatus status(uint32_t peer = kPeer) {
    const GlobalSection section;
    const BypassSession* session = CMTM_FindBypassSessionForInputPacket(kSelf, peer);
    return session != nullptr ? session->status : BypassStatus::kFree;
  }
  static bool reaches(BypassStatus wanted) {
    return eventually([&] { return status() == wanted; });
  }

  // Over TLS, so that the test can tell when it has been dealt with.
  void send_address_message(View payload, uint32_t source = kPeer) {
    gateway.send_record(udp_packet({source, 55301, kSelf, 55301}, payload));
    ASSERT_TRUE(client_has_caught_up());
  }

  // The payload of the latest one from the client, once there have been `count`.
  Bytes address_message(size_t count) {
    std::vector<Bytes> found;
    EXPECT_TRUE(eventually([&] {
      found = gateway.journal().packets;
      std::erase_if(found, [](const Bytes& p) { return Ipv4View{p}.source_port() != 55301; });
      return found.size() >= count;
    }));
    return payload_of(found.at(count - 1));
  }

  void send_direct(const Fd& from, View payload) const {
    const Bytes datagram = DataKey::bypass().seal(udp_packet({kPeer, 55302, kSelf, 55302}, payload),
                                                  kMarkBypass | kMarkSlotOne);
    const sockaddr_in to = endpoint(kLoopback, client_port);
    sendto(from.get(), datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
           sizeof to);
  }

  Bytes receive_direct() const {
    Bytes datagram(2048);
    datagram.resize(std::max<ssize_t>(recv(peer.get(), datagram.data(), datagram.size(), 0), 0));
    return DataKey::bypass().open(datagram);
  }

  uint32_t ports(uint16_t first, uint16_t second) const { return first << 16 | second; }

  Bytes probe_reply(uint32_t replier) const {
    return words({kReply, 1, kPeer, kSelf, kSelf, replier, kLoopback, kLoopback,
                  ports(peer_port, client_port)});
  }

  void get_to_detecting() {
    ASSERT_EQ(CMTM_API_ProcPacketFromVsock(packet_to(kPeer, pattern(20))), 0U);
    ASSERT_TRUE(reaches(BypassStatus::kAsking));
    send_address_message(words(
        {kReply, kPeer, kSelf, 0, 0, 0, kLoopback, kLoopback, ports(client_port, peer_port)}));
    ASSERT_EQ(status(), BypassStatus::kDetecting);
  }

  void get_to_done() {
    get_to_detecting();
    send_direct(peer, probe_reply(kPeer));
    ASSERT_TRUE(reaches(BypassStatus::kDone));
  }

  const Fd peer = bind_udp();
  const uint16_t peer_port = local_port(peer);
  uint16_t client_port = 0;
};

TEST_F(Bypass, AsksProbesAndThenSendsDirect) {
  get_to_detecting();
  EXPECT_EQ(address_message(1),
            words({kRequest, kSelf, kPeer, 0, 0, 0, kLoopback, 0, ports(client_port, 0)}));
  EXPECT_EQ(payload_of(receive_direct()), words({kRequest, 1, kSelf, kPeer, 0, 0, kLoopback,
                                                 kLoopback, ports(client_port, peer_port)}));

  send_direct(peer, probe_reply(kPeer));
  ASSERT_TRUE(reaches(BypassStatus::kDone));
  const Bytes packet = packet_to(kPeer, pattern(100));
  ASSERT_EQ(CMTM_API_ProcPacketFromVsock(packet), 0U);
  Bytes received = receive_direct();
  while (received.size() == 64) received = receive_direct();  // further probes
  EXPECT_EQ(received, packet);
}

TEST_F(Bypass, AnswersThePeersQuestionsAndStartsOverWhenItHasMoved) {
  get_to_done();
  const auto request_from = [&](uint16_t port) {
    return words({kRequest, kPeer, kSelf, 0, 0, 0, kLoopback, 0, ports(port, 0)});
  };
  send_address_message(request_from(peer_port));
  EXPECT_EQ(status(), BypassStatus::kDone);
  const Bytes answer =
      words({kReply, kSelf, kPeer, 0, 0, 0, kLoopback, kLoopback, ports(peer_port, client_port)});
  for (size_t i = 1; address_message(i) != answer;) ++i;

  send_direct(peer, words({kRequest, 1, kPeer, kSelf, 0, 0, 1, 2, 3}));
  Bytes reply = payload_of(receive_direct());
  while (reply[3] == kRequest) reply = payload_of(receive_direct());
  EXPECT_EQ(reply, words({kReply, 1, kSelf, kPeer, kPeer, kSelf, kLoopback, kLoopback,
                          ports(client_port, peer_port)}));

  send_address_message(request_from(peer_port + 1));
  EXPECT_TRUE(reaches(BypassStatus::kAsking));
}

TEST_F(Bypass, AReplyCountsOnlyFromTheAnnouncedEndpointAndTheRightClient) {
  get_to_detecting();
  send_direct(bind_udp(), probe_reply(kPeer));
  send_direct(peer, probe_reply(kPeer - 1));
  EXPECT_TRUE(reaches(BypassStatus::kAsking));
  EXPECT_EQ(client.count_in_log("change session status to detect done"), 0U);
}

TEST_F(Bypass, AnAddressMessageMustBeWholeAndNameItsOwnEnds) {
  const auto request = [](uint32_t sender, uint32_t receiver) {
    return words({kRequest, sender, receiver, 0, 0, 0, kLoopback, 0, 0});
  };
  send_address_message(request(kPeer, kSelf), kPeer - 1);
  send_address_message(request(kPeer, kSelf + 1));
  send_address_message(View(request(kPeer, kSelf)).first(35));
  EXPECT_EQ(client.count_in_log("New a session"), 0U);

  send_address_message(request(kPeer, kSelf));
  EXPECT_TRUE(reaches(BypassStatus::kAsking));
}

TEST_F(Bypass, AnUnansweredSessionIsHeldBackAndAWorkingOneLivesOnAnswers) {
  constexpr uint32_t kSilent = kPeer - 1;
  get_to_done();
  ASSERT_EQ(CMTM_API_ProcPacketFromVsock(packet_to(kSilent, pattern(20))), 0U);
  for (size_t round = 1; round <= 4; ++round) {
    advance_clock(10s);
    send_direct(peer, probe_reply(kPeer));
    ASSERT_TRUE(client.await_log("detect reply , my status is 6", round));
  }
  EXPECT_EQ(status(kSilent), BypassStatus::kFailed);

  advance_clock(30s);
  EXPECT_EQ(status(), BypassStatus::kFree);
  advance_clock(20s);
  EXPECT_EQ(status(kSilent), BypassStatus::kFree);
}

TEST_F(Bypass, SixteenPairsFitOnlyClientsCountAndAResumeEmptiesTheTable) {
  ASSERT_EQ(CMTM_API_ProcPacketFromVsock(packet_to(kPeer + 1, pattern(20))), 0U);
  for (uint32_t i = 0; i < 17; ++i) {
    ASSERT_EQ(CMTM_API_ProcPacketFromVsock(packet_to(kPeer - i, pattern(20))), 0U);
  }
  EXPECT_EQ(status(kPeer + 1), BypassStatus::kFree);
  EXPECT_NE(status(kPeer - 15), BypassStatus::kFree);
  EXPECT_EQ(status(kPeer - 16), BypassStatus::kFree);

  ASSERT_TRUE(resume());
  EXPECT_EQ(status(), BypassStatus::kFree);
}

}  // namespace
}  // namespace yrn::test
