#include "base/password_cipher.h"

#include <algorithm>

#include "base/printable_codec.h"
#include "build_settings.h"
#include "host/openssl.h"

namespace yrn {
namespace {

// The cipher bytes, and two zero bytes that complete the codec's last group.
using CipherBytes = std::array<uint8_t, kPasswordLength + 2>;

enum class Direction { kDecipher = 0, kEncipher = 1 };

// Single DES would need OpenSSL's legacy provider. Triple DES under three equal keys is the same
// cipher and needs none.
bool run_des(Direction direction, const void* in, void* out) {
  const auto& key = build_settings::kPasswordKey;
  std::array<uint8_t, 3 * sizeof key> keys{};
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = key[i % key.size()];

  const CipherContextPtr context(EVP_CIPHER_CTX_new());
  int written = 0;
  return context &&
         EVP_CipherInit_ex(context.get(), EVP_des_ede3_ecb(), nullptr, keys.data(), nullptr,
                           static_cast<int>(direction)) == 1 &&
         EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1 &&
         EVP_CipherUpdate(context.get(), static_cast<uint8_t*>(out), &written,
                          static_cast<const uint8_t*>(in), kPasswordLength) == 1;
}

CipherBytes decode(std::string_view text) {
  CipherBytes bytes{};
  VOS_PrintableDecode(bytes, text.substr(0, kPasswordCipherLength));
  return bytes;
}

bool is_padded_password(const ClearPassword& password) {
  const auto end = std::ranges::find(password, '\0');
  return std::all_of(password.begin(), end, [](char c) { return c >= '!' && c <= '~'; }) &&
         std::all_of(end, password.end(), [](char c) { return c == '\0'; });
}

}  // namespace

bool VOS_PasswordEncrypt(const char* password, PasswordCipherText& text) {
  ClearPassword padded{};
  std::copy_n(password, strnlen(password, kPasswordLength), padded.begin());
  CipherBytes bytes{};
  const bool enciphered = run_des(Direction::kEncipher, padded.data(), bytes.data());
  OPENSSL_cleanse(padded.data(), padded.size());
  text = {};
  return enciphered && VOS_PrintableEncode(bytes, text) == 0;
}

bool VOS_PasswordIsCipher(std::string_view text) {
  return text.size() == kPasswordCipherLength && text.ends_with("!!") &&
         std::ranges::all_of(text, [](char c) { return c >= '!' && c <= 'a'; });
}

const char* VOS_PasswordDecrypt(std::string_view text, ClearPassword& password) {
  password = {};
  run_des(Direction::kDecipher, decode(text).data(), password.data());
  return password.data();
}

uint32_t VOS_PasswordDecryptEx(std::string_view text, ClearPassword& password) {
  password = {};
  const CipherBytes bytes = decode(text);
  if (VOS_PasswordIsCipher(text) && load<uint16_t>(&bytes[kPasswordLength]) == 0 &&
      run_des(Direction::kDecipher, bytes.data(), password.data()) &&
      is_padded_password(password)) {
    return 0;
  }
  password = {};
  return 1;
}

}  // namespace yrn
