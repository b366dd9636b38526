// What an online tunnel makes of a broken connection, a kick, and records that make no sense.

#include <gmock/gmock.h>

#include "support/client/client.h"

namespace yrn::test {
namespace {

using testing::IsEmpty;

class Online : public TunnelTest {
 protected:
  void SetUp() override { ASSERT_TRUE(log_in()); }

  std::optional<Report> outcome_of_a_resume() {
    gateway.reset_connections();
    EXPECT_EQ(client.next_report(), kConnecting);
    return client.next_report();
  }

  void break_in_a_renegotiation() {
    const size_t handshakes = client.count_in_log("Handshake start");
    gateway.change_script([](GatewayScript& script) { script.stop_reading = true; });
    gateway.renegotiate();
    ASSERT_TRUE(client.await_log("Handshake start", handshakes + 1));
    gateway.reset_connections();
    gateway.change_script([](GatewayScript& script) { script = {}; });
  }
};

TEST_F(Online, ResumesAfterAResetAndAfterACleanClose) {
  EXPECT_EQ(outcome_of_a_resume(), kOnline);
  gateway.close_connections_cleanly();
  EXPECT_TRUE(client.resumes());

  EXPECT_EQ(client.address(), kFirstClientAddress);
  EXPECT_EQ(gateway.count(Msg::kRegister), 1U);
  EXPECT_EQ(gateway.count(Msg::kResume), 2U);
  EXPECT_EQ(gateway.count(Msg::kSwitchMode), 0U);
}

TEST_F(Online, RebuildsTheConnectionWhenAResumeGoesUnanswered) {
  gateway.change_script([](GatewayScript& script) { script.unanswered = {Msg::kResume}; });
  gateway.reset_connections();
  ASSERT_TRUE(gateway.await(Msg::kResume));
  EXPECT_EQ(client.status(), kConnecting);
  EXPECT_EQ(client.address(), UINT32_MAX);
  gateway.change_script([](GatewayScript& script) { script.unanswered = {}; });

  EXPECT_EQ(client.next_report(), kConnecting);
  EXPECT_TRUE(client.resumes());
  EXPECT_EQ(gateway.journal().connections_accepted, 3U);
}

TEST_F(Online, AResumeAfterABrokenRenegotiationIsNotReported) {
  break_in_a_renegotiation();
  ASSERT_TRUE(gateway.await(Msg::kResume));
  ASSERT_TRUE(client_has_caught_up());
  EXPECT_EQ(client.status(), kOnline);
  EXPECT_THAT(client.take_reports(), IsEmpty());
  EXPECT_EQ(outcome_of_a_resume(), kOnline);
}

TEST_F(Online, AnOutageThatWasReportedIsReportedOverDespiteABrokenRenegotiation) {
  gateway.change_script([](GatewayScript& script) { script.unanswered = {Msg::kResume}; });
  gateway.reset_connections();
  EXPECT_EQ(client.next_report(), kConnecting);
  ASSERT_TRUE(gateway.await(Msg::kResume));
  break_in_a_renegotiation();
  EXPECT_EQ(client.next_report(), kOnline);
}

TEST_F(Online, EndsWhenAResumeIsRefusedOrGivesAnotherAddress) {
  gateway.change_script([](GatewayScript& script) { script.resume_address = kLastClientAddress; });
  EXPECT_EQ(outcome_of_a_resume(), offline(YRN_TUNNEL_ERR_INVALID_USER));

  ASSERT_TRUE(log_in());
  gateway.change_script([](GatewayScript& script) { script.resume_result = 3; });
  EXPECT_EQ(outcome_of_a_resume(), offline(YRN_TUNNEL_ERR_USER_LIMIT));
}

TEST_F(Online, AnswersAKickAndReportsIt) {
  gateway.kick();
  EXPECT_EQ(client.next_report(), offline(YRN_TUNNEL_ERR_KICKED));
  EXPECT_TRUE(gateway.await(Msg::kCloseResponse));
  EXPECT_TRUE(eventually([&] { return gateway.journal().connections_open == 0; }));
  EXPECT_EQ(gateway.count(Msg::kResume), 0U);
}

TEST_F(Online, MalformedAndUnaskedRecordsChangeNothing) {
  const std::string ones = "ffffffff ffffffff 00000001";
  const std::string records[] = {
      "90",                                               // shorter than a header
      "9005 0000 ffffffff ffffffff 0000",                 // a close, two bytes short
      "9005 0000 00000001 00000002 00000001",             // a close of another session
      "9000 0000" + ones,                                 // no such type
      "9008 0000" + ones,                                 //
      "9007 0000" + ones,                                 // the client's own keep-alive
      "9006 0000" + ones,                                 // the answer to no close request
      "9002 0001" + ones + "0003 0001 04",                // to no register request
      "9004 0000" + ones,                                 // to no resume request
      "90d6 ffff" + ones + "00dd 0002 6162",              // more TLVs counted than sent
      "90d6 0001" + ones + "00dd 0200 61",                // a TLV that runs past the end
      "90d6 0001" + ones + "00dc 0003 010203",            // an address of three bytes
      "90c8 0001" + ones + "00cd 0201",                   // a key of 513 bytes
      "90cb 0008" + ones + "00d1 0004 00000001",          // an eighth of a flow
      "90cd 0002" + ones + "0003 0001 c9",                //
      "90d9 0000" + ones,                                 // a push without a TLV
      "90dd 0001" + ones + "00e8 0001 01",                // half a port
      "45",                                               // shorter than an IP header
      "4500 ffff 0000 0000 ff11 0000 0a4d0001 0a4d0064",  // claims more than it has
      "4500 0000 0000 0000 ff11 0000 0a4d0001 0a4d0064",  // and less than its header
      "15 00 0a4d0001 0102",                              // part of a cipher block
      "55 00 0a4d0001",                                   // under the empty key slot
      "c8",                                               // compressed, without an ID
  };
  for (const std::string& record : records) gateway.send_record(from_hex(record));
  ASSERT_TRUE(gateway.await(Msg::kNewKeyResponse));
  ASSERT_TRUE(client_has_caught_up());

  EXPECT_THAT(client.take_reports(), IsEmpty());
  EXPECT_EQ(client.address(), kFirstClientAddress);
  EXPECT_EQ(gateway.journal().connections_accepted, 1U);
  EXPECT_EQ(gateway.count(Msg::kCloseResponse), 0U);
  EXPECT_EQ(gateway.count(Msg::kDecompressFlowAck), 0U);
  EXPECT_EQ(outcome_of_a_resume(), kOnline);  // under the same session
}

}  // namespace
}  // namespace yrn::test
