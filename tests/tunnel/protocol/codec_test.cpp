/*
 * Checks the message codec from both sides: hand-written hexadecimal texts go into the decoders,
 * and what the encoders write is compared with such texts. A decoder test joins its TLVs in a
 * Body, which passes for the reader that the decoders take. The cases sit on borders where they
 * can, so that the last accepted value and the first refused one both appear. Decoders report
 * refusal by an empty result, encoders by false or by a writer that is not ok.
 */
#include <gtest/gtest.h>

#include "support/pattern.h"
#include "tunnel/protocol/header.h"
#include "tunnel/protocol/messages.h"

namespace yrn {
namespace {

using test::Bytes;
using test::from_hex;

// A body written as one hexadecimal text for each TLV.
class Body {
 public:
  // The count is the number of texts, not of TLVs found in them. An empty text therefore raises
  // the count without adding bytes, which makes a body that ends before its count is reached.
  Body(std::initializer_list<std::string> tlvs) : count_(static_cast<uint16_t>(tlvs.size())) {
    for (const std::string& tlv : tlvs) std::ranges::copy(from_hex(tlv), back_inserter(bytes_));
  }
  operator TlvReader() const { return {bytes_, count_}; }  // NOLINT(google-explicit-constructor)

 private:
  Bytes bytes_;
  uint16_t count_;
};

// Two digits make one byte, so zeros(14) is a text of 28 digits.
std::string zeros(size_t bytes) { return std::string(2 * bytes, '0'); }

TEST(Header, HasItsWireFormAndOnlyTheProtocolsTypes) {
  // The accepted values 1, 7, 200 and 222 each have a refused neighbour: 0, 8, 199 and 223. 217
  // lies between the last two.
  for (const int type : {0, 1, 7, 8, 199, 200, 217, 222, 223}) {
    const bool valid = type != 0 && type != 8 && type != 199 && type != 223;
    // Sixteen bytes: 0x90, the type, the count 0x0102, two session words and the serial 5. The
    // words differ, so swapping them would show. The type is left as 00 here and filled in by the
    // loop.
    Bytes wire = from_hex("9000 0102 0a0b0c0d 11121314 00000005");
    wire[1] = static_cast<uint8_t>(type);

    Bytes written(kMmtpHeaderSize);
    ByteWriter out(written);
    const TunnelMsgHdr header{{0x0a0b0c0d, 0x11121314}, 5, 0x0102, MessageType{wire[1]}};
    ASSERT_EQ(MMTP_API_EncoderMsgHdr(out, header), valid) << type;
    const auto read = MMTP_API_DecoderMsgHdr(wire);
    ASSERT_EQ(read.has_value(), valid) << type;
    // A refused type leaves nothing in read, so the lines below must not dereference it.
    if (!valid) continue;
    EXPECT_EQ(written, wire);
    EXPECT_EQ(read->session, header.session);
    EXPECT_EQ(read->tlv_count, header.tlv_count);
    EXPECT_EQ(read->serial, header.serial);
  }
  // The first text has all 16 bytes but starts with 0x94. The second starts rightly and is one
  // byte short.
  EXPECT_FALSE(MMTP_API_DecoderMsgHdr(from_hex("9401" + zeros(14))));
  EXPECT_FALSE(MMTP_API_DecoderMsgHdr(from_hex("9001" + zeros(13))));
}

TEST(Header, RecognitionTellsPacketsOurMessagesAndOthersApart) {
  constexpr SessionId kOurs{1, 2};
  struct Case {
    const char* record;
    SessionId own;
    RecordKind kind;
  };
  // One byte is enough to tell data. For type 5 the session decides: 1,3 is foreign to the owner
  // of 1,2, yet control for a client without a session. Type 3 and the session of all ones pass
  // whatever the own session is. A header cut to 12 bytes is foreign, as is an empty record.
  const Case cases[] = {
      {"45", kOurs, RecordKind::kData},
      {"d8", kOurs, RecordKind::kData},
      {"9005 0000 00000001 00000002 00000000", kOurs, RecordKind::kControl},
      {"9005 0000 00000001 00000003 00000000", kOurs, RecordKind::kForeign},
      {"9005 0000 00000001 00000003 00000000", kNoSession, RecordKind::kControl},
      {"9003 0000 00000001 00000003 00000000", kOurs, RecordKind::kControl},
      {"9005 0000 ffffffff ffffffff 00000000", kOurs, RecordKind::kControl},
      {"9005 0000 00000001 00000002", kOurs, RecordKind::kForeign},
      {"", kOurs, RecordKind::kForeign},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MMTP_API_ProcRecognition(from_hex(c.record), c.own), c.kind) << c.record;
  }
}

TEST(Encoders, WriteTheirTlvsInOrder) {
  const auto wire = [](const TlvWriter& tlvs) {
    return std::pair(tlvs.count(), Bytes(tlvs.body().begin(), tlvs.body().end()));
  };
  const auto expected = [](uint16_t count, const char* hex) {
    return std::pair(count, from_hex(hex));
  };
  // The result goes out before the identifier, although the initializer names them the other way
  // round: 201 is the single byte c9.
  EXPECT_EQ(wire(MMTP_API_EncoderDecompressionError({0x01020304, MmtpResult{201}})),
            expected(2, "0003 0001 c9  00d1 0004 01020304"));
  EXPECT_EQ(wire(MMTP_API_EncoderPortRegisterRequest(0x1234)), expected(1, "00e8 0002 1234"));
  // An empty name is not left out: it is written with length zero and counted, ahead of the user
  // type.
  EXPECT_EQ(wire(MMTP_API_EncoderRegisterTunnelRequest({.user_type = 2, .app_name = ""})),
            expected(2, "00e6 0000  00e0 0001 02"));
  EXPECT_TRUE(MMTP_API_EncoderDNSRequest(std::string(512, 'n')).ok());
  EXPECT_FALSE(MMTP_API_EncoderDNSRequest(std::string(513, 'n')).ok());
}

TEST(RegisterResponse, RepeatedTlvsFillSegmentsAndLifetimes) {
  // The place of a TLV decides its meaning. The 0005 before any 00d8 is the tunnel's own mask; a
  // later one closes the segment whose first and last number came in the two 00d8 before it. The
  // first 00d0 is the compression lifetime, the second the decompression lifetime. The unknown
  // 7777 with 512 bytes is passed over.
  const auto info = MMTP_API_DecoderRegisterTunnelResponse(
      Body{"0005 0004 ffffff00", "00d8 0004 00000001", "00d8 0004 00000002", "0005 0004 00000003",
           "00d0 0004 0000000a", "7777 0200" + zeros(512), "00d8 0004 00000004",
           "00d8 0004 00000005", "0005 0004 00000006", "00d0 0004 00000014"});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->mask, 0xffffff00);
  EXPECT_EQ(info->compression_lifetime, 10U);
  EXPECT_EQ(info->decompression_lifetime, 20U);
  std::vector<uint32_t> numbers;
  for (const auto& s : info->segments) numbers.insert(numbers.end(), {s.first, s.last, s.mask});
  EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
}

TEST(RegisterResponse, ARefusalEndsTheDecodingUnlessItIsAWrongPassword) {
  // The second TLV claims 0xffff bytes that are not there, so decoding can succeed only if it
  // stops at the result 5.
  const auto refused = MMTP_API_DecoderRegisterTunnelResponse(Body{"0003 0001 05", "0004 ffff"});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->result, MmtpResult{5});

  // 0xca is 202, the result after which reading goes on to the attempts that remain.
  const auto wrong = MMTP_API_DecoderRegisterTunnelResponse(Body{"0003 0001 ca", "00dd 0001 02"});
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->remaining_attempts, 2);
}

TEST(Decoders, RefuseWrongLengthsMissingTlvsAndShortBodies) {
  const std::string result = "0003 0001 00";
  const std::string address = "0004 0004 0a000001";
  const std::string port = "00d2 0002 1388";

  EXPECT_FALSE(MMTP_API_DecoderRegisterTunnelResponse(Body{}));
  EXPECT_FALSE(MMTP_API_DecoderRegisterTunnelResponse(Body{"00ca 0004 00000001"}));
  // 0x81 is 129 bytes. The unknown TLV below has 513, one more than the 512 accepted in a
  // registration response above.
  EXPECT_FALSE(MMTP_API_DecoderRegisterTunnelResponse(Body{"00cd 0081" + zeros(129)}));
  EXPECT_FALSE(MMTP_API_DecoderRegisterTunnelResponse(Body{"7777 0201" + zeros(513)}));
  EXPECT_FALSE(MMTP_API_DecoderRegisterTunnelResponse(Body{result, ""}));
  EXPECT_FALSE(MMTP_API_DecoderResumeTunnelResponse(Body{result, address, address}));
  EXPECT_FALSE(
      MMTP_API_DecoderExchangeCipher(Body{"00cc 0004 000001ab", "00cd 0000", "00ce 0000"}));
  EXPECT_FALSE(MMTP_API_DecoderDecompressionError(Body{result, result}));
  EXPECT_FALSE(MMTP_API_DecoderDNSResponse(Body{"00dc 0005 0102030405"}));
  // The TLV announces two bytes and the body ends after one.
  EXPECT_FALSE(MMTP_API_DecoderPortRegisterResponse(Body{"00e8 0002 01"}));

  // The two calls differ in the fourth TLV alone, so the refusal of the first can come from
  // nothing but a port standing where the second address belongs.
  const auto flow = [&](const std::string& second_address) {
    return MMTP_API_DecoderSynDecompressionID(Body{"00d1 0004 00000009", address, port,
                                                   second_address, "00d2 0002 1389", "00d3 0001 b8",
                                                   "00d4 0004 00000007", "00d5 0001 08"});
  };
  EXPECT_FALSE(flow(port));
  const auto whole = flow("0004 0004 0a000002");
  ASSERT_TRUE(whole);
  // Source and destination share their tags and are told apart by order. 0x1388 is 5000 and 0x1389
  // is 5001.
  EXPECT_EQ(std::tuple(whole->source, whole->source_port), std::tuple(0x0a000001U, 5000));
  EXPECT_EQ(std::tuple(whole->destination, whole->destination_port), std::tuple(0x0a000002U, 5001));
}

}  // namespace
}  // namespace yrn
