// What the manager does for calls that are not exported, and when memory runs out.

#include <gmock/gmock.h>

#include <atomic>

#include "manager_fixture.h"
#include "support/library/pool.h"
#include "tunnel/manager/names.h"
#include "tunnel/manager/network_calls.h"
#include "tunnel/manager/ports.h"
#include "tunnel/manager/push.h"

namespace yrn::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Control : public ManagerTest {
 protected:
  void SetUp() override { ASSERT_TRUE(log_in()); }

  void leave_unanswered(std::set<Msg> types) {
    gateway.change_script([&](GatewayScript& script) { script.unanswered = types; });
  }
};

TEST_F(Control, UnansweredPortRequestsAreSentAgainInOrderAfterAResume) {
  EXPECT_EQ(CMTM_API_RegisterPort(0), 1U);
  ASSERT_EQ(CMTM_API_RegisterPort(1), 0U);
  ASSERT_TRUE(settled());

  leave_unanswered({Msg::kRegisterPort, Msg::kUnregisterPort});
  for (const uint16_t port : {30, 10, 20}) ASSERT_EQ(CMTM_API_RegisterPort(port), 0U);
  ASSERT_EQ(CMTM_API_UnRegisterPort(10), 0U);
  // The answer to a request that has been replaced since does not end its replacement.
  gateway.send(Message{Msg::kRegisterPortResponse}.add_number(Tag::kPort, 2, 10));
  ASSERT_TRUE(settled());
  leave_unanswered({});

  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(resume());
    ASSERT_TRUE(settled());
    EXPECT_THAT(numbers(Msg::kRegisterPort, Tag::kPort), ElementsAre(1, 30, 10, 20, 30, 20));
    EXPECT_THAT(numbers(Msg::kUnregisterPort, Tag::kPort), ElementsAre(10, 10));
  }
}

TEST_F(Control, ARefusedPortIsAWarningAndIsNotAskedForAgain) {
  gateway.change_script([](GatewayScript& script) { script.port_result = 4; });
  ASSERT_EQ(CMTM_API_RegisterPort(443), 0U);
  ASSERT_TRUE(client.await_log("refused, port=[443]"));
  ASSERT_TRUE(resume());
  ASSERT_TRUE(settled());
  EXPECT_EQ(client.count_in_log("successfully, port"), 0U);
  EXPECT_EQ(gateway.count(Msg::kRegisterPort), 1U);
}

TEST_F(Control, APushReachesItsOwnCallbackWithTheFirstTlv) {
  static std::mutex mutex;
  static std::vector<std::string> heard;
  const PushCallback listen = [](const EncoderTLVInfo* first, uint32_t count) {
    const std::lock_guard lock(mutex);
    heard.push_back(std::to_string(count) + " " + std::to_string(first->type) + " " +
                    to_text(View(first->value).first(first->length)));
  };
  const auto push_both = [&] {
    gateway.send({Msg::kManagementPush});
    gateway.send(Message{Msg::kManagementPush}.add(Tag{70}, to_bytes("wipe")).add(Tag{71}, {}));
    gateway.send(Message{Msg::kOtherPush}.add(Tag{80}, to_bytes("hello")));
    EXPECT_TRUE(client_has_caught_up());
    const std::lock_guard lock(mutex);
    return std::exchange(heard, {});
  };

  EXPECT_EQ(YRN_API_RegisterProcessFuction(nullptr), 1U);
  EXPECT_THAT(push_both(), IsEmpty());
  ASSERT_EQ(YRN_API_RegisterProcessFuction(listen), 0U);
  EXPECT_THAT(push_both(), ElementsAre("2 70 wipe"));
  ASSERT_EQ(YRN_API_SetKestramorMsgCallback(listen), 0U);
  EXPECT_THAT(push_both(), ElementsAre("2 70 wipe", "1 80 hello"));
}

TEST_F(Control, ASuspendedNetworkHasNoKeepAliveAndNoCreation) {
  YRN_API_SuspendNetwork();
  EXPECT_EQ(YRN_API_KeepAliveTimeout(), 0U);
  YRN_API_ResumeNetwork();
  YRN_API_ResumeNetwork();
  ASSERT_TRUE(settled());
  EXPECT_EQ(gateway.count(Msg::kKeepAlive), 1U);

  gateway.kick();
  ASSERT_EQ(client.next_report(), offline(YRN_TUNNEL_ERR_KICKED));
  EXPECT_EQ(client.count_in_log("Tunnel is offline: tunnel is closed,user is kicked out !"), 1U);
  YRN_API_SuspendNetwork();
  EXPECT_FALSE(log_in());
  YRN_API_ResumeNetwork();
  EXPECT_TRUE(log_in());
}

TEST_F(Control, TheTunnelMovesToTheAddressThatTheApplicationNames) {
  EXPECT_EQ(YRN_API_Resume(nullptr), 1U);
  ASSERT_EQ(YRN_API_Resume("192.0.2.1"), 0U);  // there is no route to it
  EXPECT_EQ(client.next_report(), kConnecting);
  ASSERT_TRUE(client.await_log("Reconnect to YRN was failed"));
  EXPECT_EQ(gateway.count(Msg::kResume), 0U);

  ASSERT_EQ(YRN_API_Resume("127.0.0.2"), 0U);
  EXPECT_TRUE(eventually([&] { return client.status() == kOnline; }));
}

TEST_F(Control, ANameRequestCanBeJoinedOrDroppedInSilence) {
  static std::atomic<int> calls;
  const DnsResultCallback count = [](const uint32_t*, void*) { ++calls; };
  leave_unanswered({Msg::kName});
  EXPECT_FALSE(CMTM_CheckDuplicateRequest("a.test", count, &calls));

  ASSERT_EQ(CMTM_API_SendDNSRequestMsg("a.test", count, nullptr), 0U);
  CMTM_ClearDNSUrlRequest("A.TEST");
  ASSERT_EQ(CMTM_API_SendDNSRequestMsg("b.test", count, nullptr), 0U);  // its turn has come
  EXPECT_FALSE(CMTM_CheckDuplicateRequest("a.test", count, &calls));
  EXPECT_TRUE(CMTM_CheckDuplicateRequest("B.test", count, &calls));
  CMTM_ClearDNSRequest();
  EXPECT_EQ(calls, 2);
}

TEST_F(Control, ADestroyWithoutMemoryStillReportsOffline) {
  {
    const FailingAllocations no_memory;
    EXPECT_EQ(YRN_API_ParseURL(
                  "a.test", 6, [](const uint32_t*, void*) { FAIL(); }, nullptr),
              1U);
    EXPECT_EQ(YRN_API_DestroyTunnel(), 0U);
    EXPECT_EQ(client.next_report(), offline(YRN_TUNNEL_ERR_DISABLED));
    EXPECT_FALSE(log_in());
    EXPECT_EQ(client.status(), offline(YRN_TUNNEL_ERR_DISABLED));
  }
  EXPECT_TRUE(log_in());
}

using LoginWithoutMemory = ManagerTest;

TEST_F(LoginWithoutMemory, FailsWithMinus12WhenTheFallbackCannotBeAnnounced) {
  gateway.change_script([](GatewayScript& script) { script.block_udp = true; });
  const TunnelRegisterInfo info = login_info(YRN_TUNNEL_MODE_UDP);
  ASSERT_EQ(YRN_API_CreateTunnel(&info), 0U);
  ASSERT_TRUE(client.await_log("Create udp was done"));

  const FailingAllocations no_memory;
  ASSERT_TRUE(eventually([&] {
    advance_clock(std::chrono::milliseconds(500));
    return client.status() != kConnecting;
  }));
  EXPECT_EQ(client.next_report(), offline(YRN_TUNNEL_ERR_UDP_DETECT));
}

}  // namespace
}  // namespace yrn::test
