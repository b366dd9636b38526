#include "host/ntlm.h"

#include <gtest/gtest.h>
#include <openssl/provider.h>

#include "base/bytes.h"
#include "support/pattern.h"

namespace yrn {
namespace {

using test::from_hex;
using test::to_hex;

// The example of MS-NLMP, section 4.2.4.
const NtlmIdentity kIdentity{"User", "Password", "Domain", "COMPUTER"};
const NtlmNonce kNonce{{0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa}, 0};
const std::string kTargetInfo =
    "02000c0044006f006d00610069006e0001000c0053006500720076006500720000000000";

test::Bytes challenge_with(const std::string& target_info) {
  test::Bytes message = from_hex(
      "4e544c4d53535000 02000000 0c000c0038000000 33828ae2 0123456789abcdef 0000000000000000"
      "2400240044000000 060070170000000f 530065007200760065007200" +
      target_info);
  message[40] = message[42] = target_info.size() / 2;
  return message;
}

enum Field { kLm, kNt, kDomain, kUser };

std::string field_of(const NtlmToken& message, Field field) {
  const uint8_t* const descriptor = &message.at(12 + 8 * field);
  return to_hex(ByteView{message}.subspan(load_le32(descriptor + 4), load<uint16_t>(descriptor)));
}

TEST(Ntlm, MatchesThePublishedExample) {
  const NtlmToken message =
      ntlm_authenticate_message(kIdentity, challenge_with(kTargetInfo), kNonce).value();
  EXPECT_EQ(field_of(message, kLm), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
  EXPECT_EQ(field_of(message, kNt),
            "68cd0ab851e51c96aabc927bebef6a1c01010000000000000000000000000000"
            "aaaaaaaaaaaaaaaa00000000" +
                kTargetInfo + "00000000");
  EXPECT_EQ(field_of(message, kDomain), "44006f006d00610069006e00");
  EXPECT_EQ(field_of(message, kUser), "5500730065007200");
  EXPECT_FALSE(OSSL_PROVIDER_available(nullptr, "legacy"));
}

TEST(Ntlm, TakesTheServersTimeAndIgnoresTheCaseOfAnyLetterInTheUserName) {
  const auto challenge = challenge_with("07000800112233445566778800000000");
  const auto lower = ntlm_authenticate_message({"zoë", "pw"}, challenge, kNonce).value();
  const auto upper = ntlm_authenticate_message({"ZOË", "pw"}, challenge, kNonce).value();
  EXPECT_EQ(field_of(lower, kNt), field_of(upper, kNt));
  EXPECT_EQ(field_of(lower, kNt).substr(48, 16), "1122334455667788");
  EXPECT_EQ(field_of(lower, kLm), std::string(48, '0'));
  EXPECT_EQ(field_of(lower, kUser), "7a006f00eb00");
}

TEST(Ntlm, RefusesAChallengeThatIsCutOrPointsOutsideItself) {
  test::Bytes challenge = challenge_with(kTargetInfo);
  for (const size_t size : {size_t{0}, size_t{31}, challenge.size() - 1}) {
    EXPECT_FALSE(ntlm_authenticate_message(kIdentity, ByteView{challenge}.first(size), kNonce));
  }
  store_le32(&challenge[44], UINT32_MAX);
  EXPECT_FALSE(ntlm_authenticate_message(kIdentity, challenge, kNonce));
}

TEST(Ntlm, NeedsAUserAndNamesTheHostForAMissingDomain) {
  EXPECT_FALSE(NTLM_BuildToken("", "pw", "corp", {}));
  const auto message = NTLM_BuildToken("joe", "pw", "", challenge_with(kTargetInfo)).value();
  EXPECT_FALSE(field_of(message, kDomain).empty());
}

}  // namespace
}  // namespace yrn
