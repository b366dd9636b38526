/*
 * Enciphers application data under the built-in AES-256-CBC key, deciphers it again, and computes
 * MD5 and SHA-256 digests. The enciphered form is whole blocks plus one byte that tells how many
 * zeros filled the last block, which is how decryption finds the exact length. CMTM_CryptoForApp()
 * clears the output and picks the direction; the allocating calls make a buffer and then go the
 * same way. Each cipher call sets up a context of its own, so calls share no cipher state.
 */
#include "tunnel/crypto/application.h"

#include <openssl/aes.h>
#include <openssl/md5.h>
#include <openssl/sha.h>
#include <yrn/crypto.h>

#include <cstdlib>

#include "build_settings.h"
#include "log/log.h"
#include "tunnel/crypto/cipher.h"

namespace yrn {
namespace {

// The cipher text is followed by the number of zeros that filled its last block.
constexpr size_t kFillCountSize = 1;

bool init_application_key(CryptoCtx& ctx) {
  const UdpsKeyInfo info =
      make_key_info(NID_aes_256_cbc, build_settings::kAppKey, build_settings::kAppIv);
  if (CMTM_CryptoKeyInit(info, ctx) == 0) return true;
  CMTM_ERR("Init local key error，cipher id is [%u]!", info.cipher_nid);
  return false;
}

uint32_t encrypt_for_app(ByteView data, MutableBytes out, uint32_t& length) {
  // Room of 0 or 1 byte is refused here because the subtraction below would wrap, or leave nothing
  // for the cipher text.
  if (data.empty() || out.size() <= kFillCountSize) {
    CMTM_ERR("App encrypt data len error!");
    return YRN_CRYPTO_BAD_PARAMETER;
  }
  CryptoCtx ctx;
  if (!init_application_key(ctx)) return YRN_CRYPTO_FAILED;
  size_t filled = 0;
  // The cipher is shown one byte less than there is, so the count byte fits behind whatever it
  // writes.
  const uint32_t result =
      CMTM_CryptoEncrypt(data, out.first(out.size() - kFillCountSize), filled, ctx);
  if (result != 0) {
    CMTM_ERR("APP encrypt error!");
    return result;
  }
  // For 20 bytes of data `filled` is 32, the count is 12 and the length 33. Data of exactly 16
  // bytes gets a count of 0 and a length of 17.
  out[filled] = static_cast<uint8_t>(filled - data.size());
  length = static_cast<uint32_t>(filled + kFillCountSize);
  return YRN_CRYPTO_OK;
}

uint32_t decrypt_for_app(ByteView data, MutableBytes out, uint32_t& length) {
  if (data.size() <= kFillCountSize) {
    CMTM_ERR("App decrypt data len can not less than one byte!");
    return YRN_CRYPTO_BAD_PARAMETER;
  }
  // Measured against the whole input, count byte included, so 33 bytes of input need room for 33
  // although at most 32 are written.
  if (out.size() < data.size()) {
    CMTM_ERR("App decrypt out memory is too short!");
    return YRN_CRYPTO_OUTPUT_TOO_SHORT;
  }
  CryptoCtx ctx;
  if (!init_application_key(ctx)) return YRN_CRYPTO_FAILED;
  const ByteView blocks = data.first(data.size() - kFillCountSize);
  const uint8_t fill = data.back();
  // At least one byte precedes the count, so whole blocks means 16 bytes or more. With a count of
  // at most 15, the subtraction for `length` cannot wrap.
  const bool well_formed = blocks.size() % AES_BLOCK_SIZE == 0 && fill < AES_BLOCK_SIZE;
  const uint32_t result =
      well_formed ? CMTM_CryptoDecrypt(blocks, out, ctx) : uint32_t{YRN_CRYPTO_BAD_PARAMETER};
  if (result != 0) {
    CMTM_ERR("APP decrypt error!");
    return result;
  }
  length = static_cast<uint32_t>(blocks.size() - fill);
  return YRN_CRYPTO_OK;
}

uint32_t crypt_into_new_buffer(CipherDirection direction, ByteView data, uint8_t*& out,
                               uint32_t& length) {
  // Ample for encryption, which adds at most 15 zeros and the count byte.
  constexpr size_t kSpare = 1024;
  const size_t size = data.size() + kSpare;
  // A size that does not fit the 32-bit `length` is treated like a failed allocation: `out` is
  // null and there is nothing to free.
  out = size <= UINT32_MAX ? static_cast<uint8_t*>(std::malloc(size)) : nullptr;
  if (out == nullptr) return YRN_CRYPTO_FAILED;
  length = static_cast<uint32_t>(size);
  return CMTM_CryptoForApp(direction, data, {out, size}, length);
}

}  // namespace

uint32_t CMTM_CryptoForApp(CipherDirection direction, ByteView data, MutableBytes out,
                           uint32_t& length) {
  // The output is cleared before the input is read, so the two buffers must not overlap.
  std::ranges::fill(out, 0);
  return direction == CipherDirection::kEncrypt ? encrypt_for_app(data, out, length)
                                                : decrypt_for_app(data, out, length);
}

uint32_t YRN_API_EncryptAlloc(ByteView data, uint8_t*& out, uint32_t& length) {
  return crypt_into_new_buffer(CipherDirection::kEncrypt, data, out, length);
}

uint32_t YRN_API_DecryptAlloc(ByteView data, uint8_t*& out, uint32_t& length) {
  return crypt_into_new_buffer(CipherDirection::kDecrypt, data, out, length);
}

uint32_t CMTM_CalculateMD5(ByteView data, MutableBytes out, uint32_t& length) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::array<uint8_t, MD5_DIGEST_LENGTH> digest{};
  // Two digits for each of the 16 digest bytes: 32 characters.
  if (out.size() < 2 * digest.size()) {
    CMTM_ERR("Digest out len is too short!");
    return YRN_CRYPTO_OUTPUT_TOO_SHORT;
  }
  std::ranges::fill(out, 0);
  if (EVP_Digest(data.data(), data.size(), digest.data(), nullptr, EVP_md5(), nullptr) != 1) {
    return YRN_CRYPTO_FAILED;
  }
  ByteWriter text(out);
  // The high half of the byte comes first: 167 gives 167 / 16 = 10, an 'a', then 167 % 16 = 7, a
  // '7'.
  for (const uint8_t byte : digest) {
    text.u8(kDigits[byte / kDigits.size()]);
    text.u8(kDigits[byte % kDigits.size()]);
  }
  length = static_cast<uint32_t>(text.size());
  return YRN_CRYPTO_OK;
}

uint32_t CMTM_Hash(ByteView data, MutableBytes out, uint32_t& length) {
  // Unlike CMTM_CalculateMD5(), a short buffer gives the general failure here, which keeps the
  // result to 0 or 1.
  if (out.size() < SHA256_DIGEST_LENGTH) {
    CMTM_ERR("Hash out len error[%zu]!", out.size());
    return YRN_CRYPTO_FAILED;
  }
  std::ranges::fill(out, 0);
  const int done = EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_sha256(), nullptr);
  return done == 1 ? YRN_CRYPTO_OK : YRN_CRYPTO_FAILED;
}

}  // namespace yrn
