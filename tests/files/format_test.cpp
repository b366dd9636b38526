// The stored form, held against the openssl program.

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>

#include "base/bytes.h"
#include "files/base64.h"
#include "files/buffers.h"
#include "files/calls.h"
#include "files/settings.h"
#include "support/library/secure_folder.h"
#include "support/pattern.h"
#include "support/process.h"

namespace yrn {
namespace {

using namespace std::string_literals;
using namespace test;

std::string le32(uint32_t value) { return std::string(text_of(bytes_at(&value, sizeof value))); }

std::string zero_filled(std::string text) {
  text.resize((text.size() + 15) / 16 * 16);
  return text;
}

class Format : public SecureFolderTest {
 protected:
  std::string openssl(const std::string& arguments, const std::string& input) const {
    write_file(outside("in"), input);
    must_run("openssl " + arguments + " < " + outside("in") + " > " + outside("out"));
    return read_file(outside("out"));
  }

  // The terminal, the user, and as much of the user again as the terminal is long.
  std::string steady_key() const {
    return openssl("sha1 -binary", "t-1aliceali") + std::string(12, 0);
  }

  std::string cipher(const std::string& direction, const std::string& input) const {
    return openssl("enc -aes-256-cbc -nopad " + direction + " -K " +
                       to_hex(bytes_of(steady_key())) + " -iv " + std::string(32, '0'),
                   input);
  }

  std::string tail(uint32_t length) const {
    return "<start>\0"s + std::string(32 + 12, 0) + openssl("md5 -binary", steady_key()) +
           le32(16) + le32(length) + le32(0) + "<<end>>\0"s;
  }

  std::string stored_path(const std::string& name) const {
    std::string text = openssl("base64 -A", cipher("-e", zero_filled(name)));
    std::ranges::replace(text, '/', '-');
    return work + "/" + text;
  }
};

TEST_F(Format, OpensslDeciphersFilesAndNames) {
  for (const uint32_t size : {0U, 15U, 16U, 100U, 20001U}) {
    SCOPED_TRACE(size);
    const std::string name = "a report of " + std::to_string(size);  // 13 to 17 letters
    const std::string content = to_text(pattern(size));
    ASSERT_TRUE(store_file(secure(name), content));

    ASSERT_EQ(host_path_of(secure(name)), stored_path(name));
    const std::string stored = read_file(stored_path(name));
    const size_t end = zero_filled(content).size();
    EXPECT_TRUE(cipher("-d", stored.substr(0, end)) == zero_filled(content));
    EXPECT_EQ(stored.substr(end), size == 0 ? "" : tail(size));
    EXPECT_TRUE(load_file(secure(name)) == content);
  }
}

TEST_F(Format, AFileBuiltByHandOpensAndGrows) {
  const std::string content = to_text(pattern(100));
  const std::string blocks = cipher("-e", zero_filled(content));
  const std::string stray(15, '<');
  for (const std::string& stored :
       {blocks + tail(100), blocks + tail(100) + stray, blocks + stray + tail(100),
        blocks + std::string(4096, 'x') + tail(100)}) {
    SCOPED_TRACE(stored.size());
    write_file(stored_path("hand made"), stored);
    EXPECT_EQ(load_file(secure("hand made")), content);
    ASSERT_TRUE(store_file(secure("hand made"), "a", "a"));
    EXPECT_EQ(load_file(secure("hand made")), content + "a");
    ASSERT_TRUE(store_file(secure("hand made"), content, "a"));
    EXPECT_EQ(load_file(secure("hand made")), content + "a" + content);
  }
}

TEST_F(Format, AForgedTailFailsTheOpenAndChangesNothing) {
  const struct {
    size_t offset;
    uint32_t value;
    int32_t reason;
  } forgeries[] = {
      {40, UINT32_MAX, kFsmHostFailed},  // a cycle that no key has
      {52, 0, kFsmWrongKey},
      {68, 15, kFsmWrongKey},
      {72, 17, kFsmInconsistent},
      {72, UINT32_MAX, kFsmInconsistent},
  };
  for (const auto& forgery : forgeries) {
    SCOPED_TRACE(forgery.offset);
    const std::string stored =
        cipher("-e", zero_filled("text")) + tail(4).replace(forgery.offset, 4, le32(forgery.value));
    write_file(stored_path("f"), stored);
    EXPECT_EQ(yrn_fopen(secure("f").c_str(), "a"), nullptr);
    EXPECT_EQ(yrn_errno(), forgery.reason);
    EXPECT_EQ(read_file(stored_path("f")), stored);
  }
}

TEST_F(Format, BuffersAreFilledCountedAndNamed) {
  for (const uint32_t size : {0U, 15U, 16U, 17U}) {
    SCOPED_TRACE(size);
    const Bytes input = pattern(size);
    Bytes sealed(FSM_EncryptLen(size));
    ASSERT_EQ(FSM_Encrypt(input, sealed), 0);
    const size_t fill = 16 - size % 16;
    EXPECT_EQ(cipher("-d", to_text(sealed)),
              to_text(input) + std::string(fill - 1, 0) + static_cast<char>(fill));

    Bytes named(FSM_EncryptLen_OnLine(size));
    ASSERT_EQ(FSM_Encrypt_OnLine(input, named), 0);
    EXPECT_EQ(to_text(named), to_text(sealed) + tail(size).replace(52, 20, 20, 0));

    for (const bool has_tail : {false, true}) {
      Bytes output(sealed.size(), 0xFF);
      uint32_t length = 99;
      ASSERT_EQ(has_tail ? FSM_Decrypt_OnLine(named, output, length)
                         : FSM_Decrypt(sealed, output, length),
                0);
      ASSERT_EQ(length, size);
      EXPECT_EQ(to_text(output).substr(0, size + 1), to_text(input) + '\0');
    }
  }
}

TEST_F(Format, BadBuffersAreRefused) {
  Bytes output(103);
  uint32_t length = 0;
  for (const char fill : {'\0', '\x11'}) {
    EXPECT_EQ(FSM_Decrypt(bytes_of(cipher("-e", std::string(32, fill))), output, length),
              kFsmDecryptFailed);
  }
  EXPECT_EQ(FSM_Decrypt({}, output, length), kFsmBadLength);
  EXPECT_EQ(FSM_Decrypt(pattern(17), output, length), kFsmBadLength);
  EXPECT_EQ(FSM_Decrypt(pattern(112), output, length), kFsmBadLength);
  EXPECT_EQ(FSM_Decrypt_OnLine(pattern(103), output, length), kFsmBadLength);
  EXPECT_EQ(FSM_Encrypt(pattern(96), output), kFsmBadLength);
  EXPECT_EQ(FSM_Encrypt_OnLine(pattern(1), output), kFsmBadLength);

  YRN_API_FileEncCleanEnv();
  EXPECT_EQ(FSM_Encrypt(pattern(1), output), kFsmNoSteadyKey);
  EXPECT_EQ(FSM_Encrypt_OnLine(pattern(1), output = Bytes(104)), kFsmNoSteadyKey);
}

TEST(NameBase64, HasNoSlashAndTakesPaddingInAnyGroup) {
  EXPECT_EQ(FSM_Tool_Base64Encode(from_hex("fbffbf ff")), "+-+--w==");
  EXPECT_EQ(FSM_Tool_Base64Decode("+-+--w=="), from_hex("fbffbf ff"));
  EXPECT_EQ(FSM_Tool_Base64Decode("QQ=zQkM=RA=="), to_bytes("ABCD"));
  EXPECT_EQ(FSM_Tool_Base64Decode(std::string(683, 'A') + "="), Bytes(512));
  for (const std::string& bad :
       {"AA/A"s, "AAAAAA"s, "A==="s, "+ AA"s, "AA=\xC3"s, std::string(684, 'A')}) {
    EXPECT_EQ(FSM_Tool_Base64Decode(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace yrn
