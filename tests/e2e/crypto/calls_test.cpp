// Every buffer here has exactly the size that the call is told, so that ASan sees any overrun.

#include <gtest/gtest.h>
#include <yrn/yrnapi.h>

#include "build_settings.h"
#include "support/pattern.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn {
namespace {

using namespace test;

constexpr uint8_t kUntouched = 0xEE;

class CryptoCalls : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(YRN_API_InitEnv(), 0U); }

  Bytes filter(const std::string& command, const Bytes& input) const {
    write_file(dir / "in", to_text(input));
    must_run(command + " <" + dir / "in" + " >" + dir / "out");
    return to_bytes(read_file(dir / "out"));
  }

  Bytes openssl_enc(Bytes data, std::span<const uint8_t> with_key,
                    std::span<const uint8_t> with_iv) const {
    data.resize((data.size() + 15) / 16 * 16);
    return filter(
        "openssl enc -aes-256-cbc -nopad -K " + to_hex(with_key) + " -iv " + to_hex(with_iv), data);
  }

  const TempDir dir;
  const Bytes key = pattern(32, 7);
  const Bytes iv = pattern(16, 8);
};

// Runs a call that takes (data, length, out, out_length); `out` is left as long as it then says.
template <typename Call>
uint32_t run(Call call, const Bytes& data, size_t room, Bytes& out) {
  out = Bytes(room, kUntouched);
  uint32_t length = room;
  const uint32_t result = call(data.data(), data.size(), out.data(), &length);
  out.resize(length);
  return result;
}

uint32_t md5(const void* data, uint32_t length, void* out, uint32_t* out_length) {
  return YRN_API_MD5(data, length, static_cast<char*>(out), out_length);
}

TEST_F(CryptoCalls, CiphersAgreeWithOpensslAndUndoEachOther) {
  const auto aes = [&](auto... buffers) {
    return YRN_API_AES256_Encrypt(buffers..., key.data(), iv.data());
  };
  for (const size_t size : {1, 15, 16, 17, 1024}) {
    SCOPED_TRACE(size);
    Bytes data = pattern(size, size);
    Bytes expected = openssl_enc(data, build_settings::kAppKey, build_settings::kAppIv);
    expected.push_back(expected.size() - size);
    Bytes sealed;
    Bytes opened;
    ASSERT_EQ(run(YRN_API_Encrypt, data, expected.size(), sealed), 0U);
    EXPECT_EQ(sealed, expected);
    ASSERT_EQ(run(YRN_API_Decrypt, sealed, sealed.size(), opened), 0U);
    EXPECT_EQ(opened, data);

    ASSERT_EQ(run(aes, data, size + 32, sealed), 0U);
    EXPECT_EQ(sealed, openssl_enc(data, key, iv));
    opened = Bytes(sealed.size());
    ASSERT_EQ(
        YRN_API_AES256_Decrypt(sealed.data(), opened.data(), sealed.size(), key.data(), iv.data()),
        0U);
    data.resize(sealed.size());
    EXPECT_EQ(opened, data);
  }
}

TEST_F(CryptoCalls, DigestsAndCodingsAgreeWithTheSystemsTools) {
  for (const size_t size : {1, 2, 3, 200, 1024}) {
    SCOPED_TRACE(size);
    const Bytes data = pattern(size, size);
    Bytes digest;
    ASSERT_EQ(run(md5, data, 32, digest), 0U);
    EXPECT_EQ(to_text(digest), to_text(filter("md5sum", data)).substr(0, 32));

    const std::string expected = to_text(filter("base64 -w0", data));
    std::vector<char> text(std::max(2 * size, expected.size() + 1), '?');
    EXPECT_EQ(YRN_API_Base64Encode(data.data(), size, text.data(), text.size() - 1), 0U);
    EXPECT_EQ(YRN_API_Base64Encode(data.data(), size, text.data(), text.size()), expected.size());
    EXPECT_EQ(text.data(), expected);

    Bytes lines = filter("base64 -w3", data);
    lines.resize(YRN_API_Base64Decode(reinterpret_cast<char*>(lines.data()), lines.size()));
    EXPECT_EQ(lines, data);
  }
  std::string empty(33, '?');
  uint32_t length = empty.size();
  EXPECT_EQ(YRN_API_MD5("", 0, empty.data(), &length), 0U);
  EXPECT_STREQ(empty.c_str(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(CryptoCalls, ShortBuffersAndPartialBlocksAreRefused) {
  const auto ending_in = [](size_t size, uint8_t fill_count) {
    Bytes data = pattern(size);
    data.back() = fill_count;
    return data;
  };
  const struct {
    decltype(&YRN_API_Encrypt) call;
    Bytes data;
    size_t room;
    uint32_t result;
  } cases[] = {
      {YRN_API_Encrypt, pattern(16), 16, YRN_CRYPTO_OUTPUT_TOO_SHORT},
      {YRN_API_Encrypt, pattern(1), 16, YRN_CRYPTO_OUTPUT_TOO_SHORT},
      {YRN_API_Encrypt, pattern(1), 1, YRN_CRYPTO_BAD_PARAMETER},
      {YRN_API_Encrypt, pattern(1025), 2000, YRN_CRYPTO_BAD_PARAMETER},
      {YRN_API_Decrypt, ending_in(1, 0), 17, YRN_CRYPTO_BAD_PARAMETER},
      {YRN_API_Decrypt, ending_in(17, 0), 16, YRN_CRYPTO_OUTPUT_TOO_SHORT},
      {YRN_API_Decrypt, ending_in(6, 0), 6, YRN_CRYPTO_BAD_PARAMETER},
      {YRN_API_Decrypt, ending_in(17, 200), 17, YRN_CRYPTO_BAD_PARAMETER},
      {YRN_API_Decrypt, ending_in(2049, 0), 2049, YRN_CRYPTO_BAD_PARAMETER},
      {md5, pattern(3), 31, YRN_CRYPTO_OUTPUT_TOO_SHORT},
      {md5, pattern(1025), 32, YRN_CRYPTO_BAD_PARAMETER},
  };
  for (const auto& c : cases) {
    Bytes out;
    EXPECT_EQ(run(c.call, c.data, c.room, out), c.result) << &c - cases;
    EXPECT_EQ(out.size(), c.room);
  }

  const Bytes data = pattern(5);
  Bytes out(36);
  uint32_t room = out.size();
  for (const uint32_t length : {0U, 5U, UINT32_MAX - 20}) {
    EXPECT_EQ(YRN_API_AES256_Encrypt(data.data(), length, out.data(), &room, key.data(), iv.data()),
              1U);
  }
  out = Bytes(5);
  EXPECT_EQ(YRN_API_AES256_Decrypt(data.data(), out.data(), 5, key.data(), iv.data()), 1U);
  char text[16];
  EXPECT_EQ(YRN_API_Base64Encode(data.data(), 0x80000001, text, sizeof text), 0U);
  EXPECT_EQ(YRN_API_Base64Encode(data.data(), 1, text, -1), 0U);
}

TEST(CryptoCallsBeforeTheEnvironment, AllFail) {
  char data[32] = "QUJD";
  char out[64];
  uint32_t room = sizeof out;
  EXPECT_EQ(YRN_API_Encrypt(data, 4, out, &room), 1U);
  EXPECT_EQ(YRN_API_Decrypt(data, 17, out, &room), 1U);
  EXPECT_EQ(YRN_API_AES256_Encrypt(data, 4, out, &room, data, data), 1U);
  EXPECT_EQ(YRN_API_AES256_Decrypt(data, out, 16, data, data), 1U);
  EXPECT_EQ(YRN_API_MD5(data, 4, out, &room), 1U);
  EXPECT_EQ(YRN_API_Base64Encode(data, 4, out, sizeof out), 0U);
  EXPECT_EQ(YRN_API_Base64Decode(data, 4), 0U);
  EXPECT_EQ(YRN_API_ImportCert(nullptr, 0, nullptr), 1U);
}

}  // namespace
}  // namespace yrn
