/*
 * Tests the printable coding of bytes and the password cipher built on it. The cipher's expected
 * texts come from the openssl program, run with the same key and then passed through the project's
 * own encoder, so that encoder is pinned first by literal examples. The later tests change good
 * cipher texts to find where the check of the form ends and that of the deciphered content begins.
 */
#include "base/password_cipher.h"

#include <gtest/gtest.h>

#include <string>

#include "base/printable_codec.h"
#include "build_settings.h"
#include "support/pattern.h"
#include "support/process.h"

namespace yrn {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::from_hex;

// Every started group of three bytes takes four characters: 16 bytes need 24.
std::string encoded(const Bytes& bytes) {
  std::string text((bytes.size() + 2) / 3 * 4, ' ');
  EXPECT_EQ(VOS_PrintableEncode(bytes, text), 0U);
  return text;
}

// The cipher text that the openssl program makes of these bytes, padded with zeros.
std::string enciphered_by_openssl(std::string clear) {
  // Pads a short password with zero bytes and cuts a long one.
  clear.resize(kPasswordLength);
  std::string octal;
  for (const uint8_t byte : clear) {
    // Spells the byte's octal digits as a decimal number: 255 gives 3 * 100 + 7 * 10 + 7, so \377.
    // In this form zeros, quotes and percent signs pass through the shell and printf unharmed.
    octal += "\\" + std::to_string(byte / 64 * 100 + byte / 8 % 8 * 10 + byte % 8);
  }
  return encoded(test::to_bytes(
      test::must_run("printf '" + octal + "' | openssl enc -des-ecb -provider legacy -provider " +
                     "default -nopad -K " + test::to_hex(build_settings::kPasswordKey))));
}

TEST(PrintableCodec, WritesFourCharactersForThreeBytesAndNoQuestionMark) {
  // Six bits are written as their value plus '!'. 79e79e is four times 30, which would be '?', so
  // 'a' stands in for it.
  EXPECT_EQ(encoded(from_hex("000000 ffffff 79e79e 041041")), "!!!!````aaaa\"\"\"\"");
  EXPECT_EQ(encoded(from_hex("ff")), "`Q!!");
  Bytes bytes(6);
  // The decoder takes both 'a' and '?' for 30, and ignores a ninth character that completes no
  // group.
  EXPECT_EQ(VOS_PrintableDecode(bytes, "aaaa????`"), 0U);
  EXPECT_EQ(bytes, from_hex("79e79e 79e79e"));

  // Four bytes need eight characters and there is room for seven; twelve characters would decode
  // to nine bytes and there is room for six.
  std::string short_text(7, ' ');
  EXPECT_EQ(VOS_PrintableEncode(from_hex("01020304"), short_text), 1U);
  EXPECT_EQ(VOS_PrintableDecode(bytes, "!!!!!!!!!!!!"), 1U);
}

TEST(PasswordCipher, AgreesWithOpensslBothWays) {
  for (const std::string password : {"", "secret", "!sixteen-chars-~", "longer-than-sixteen"}) {
    PasswordCipherText text;
    ASSERT_TRUE(VOS_PasswordEncrypt(password.c_str(), text));
    EXPECT_EQ(text.data(), enciphered_by_openssl(password));
    ClearPassword clear;
    EXPECT_EQ(VOS_PasswordDecryptEx(text.data(), clear), 0U);
    EXPECT_EQ(clear.data(), password.substr(0, kPasswordLength));
  }
}

TEST(PasswordCipher, RefusesWhatIsNoEncipheredPassword) {
  const std::string good = enciphered_by_openssl("secret");
  ClearPassword clear;
  // In turn: too short, too long, padding bits set in the last character, and two first characters
  // outside the alphabet.
  for (const std::string& malformed : {good.substr(1), good + "!", good.substr(0, 23) + "\"",
                                       " " + good.substr(1), "b" + good.substr(1)}) {
    EXPECT_FALSE(VOS_PasswordIsCipher(malformed)) << malformed;
    EXPECT_EQ(VOS_PasswordDecryptEx(malformed, clear), 1U) << malformed;
  }

  std::string seventeenth_byte_set = good;
  // Character 21 holds two bits of the sixteenth byte and four of the seventeenth, which must be
  // zero. The form still passes; deciphering refuses it.
  ++seventeenth_byte_set[21];
  // The others decipher to a blank, to bytes beyond ASCII, and to text after a terminator. Each
  // refusal must leave the result empty.
  for (const std::string& text :
       {seventeenth_byte_set, enciphered_by_openssl("two words"), enciphered_by_openssl("\xB0\xA1"),
        enciphered_by_openssl("gap\0more"s)}) {
    EXPECT_TRUE(VOS_PasswordIsCipher(text)) << text;
    EXPECT_EQ(VOS_PasswordDecryptEx(text, clear), 1U) << text;
    EXPECT_STREQ(clear.data(), "");
  }
  // The plain variant does not judge the content and returns the text with its blank.
  EXPECT_STREQ(VOS_PasswordDecrypt(enciphered_by_openssl("two words"), clear), "two words");
}

}  // namespace
}  // namespace yrn
