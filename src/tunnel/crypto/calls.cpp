// The exported calls of <yrn/crypto.h>. They run in the caller's thread and keep no state.

#include <openssl/aes.h>
#include <yrn/crypto.h>

#include "base/base64.h"
#include "log/log.h"
#include "os/kernel/sdk_state.h"
#include "tunnel/crypto/application.h"
#include "tunnel/crypto/cipher.h"

namespace yrn {
namespace {

// In bytes; also the limit for digest input. The longest clear text becomes 1024 + 1 = 1025 bytes,
// well within the limit for cipher text.
constexpr uint32_t kMaxClearSize = 1024;
constexpr uint32_t kMaxCipherTextSize = 2048;
constexpr uint32_t kMd5TextSize = 32;
constexpr size_t kAes256KeySize = 32;
// 64 bits wide so that the sum with a 32-bit length cannot wrap: 4294967290 + 32 would otherwise
// become 26 and pass the room check. The zero fill itself takes at most 15 bytes.
constexpr uint64_t kAes256SpareOutput = 32;

// `*out_length` is the room on entry and the result's length on success. The view of the output is
// made from the old value before the callee replaces it. Whether the room is enough is decided in
// CMTM_CryptoForApp().
uint32_t crypt_with_built_in_key(CipherDirection direction, const void* data, uint32_t length,
                                 void* out, uint32_t* out_length) {
  if (!environment_ready()) return YRN_CRYPTO_FAILED;
  const bool encrypt = direction == CipherDirection::kEncrypt;
  if (data == nullptr || out == nullptr || out_length == nullptr || length == 0 ||
      length > (encrypt ? kMaxClearSize : kMaxCipherTextSize)) {
    CMTM_ERR("API %s parameter error!", encrypt ? "encrypt" : "decrypt");
    return YRN_CRYPTO_BAD_PARAMETER;
  }
  return CMTM_CryptoForApp(direction, bytes_at(data, length), mutable_bytes_at(out, *out_length),
                           *out_length);
}

// Reads exactly 32 bytes of key and 16 of IV. Bare pointers carry no size, so the exported callers
// cannot check this and their users must provide that much.
bool init_aes256_key(const void* key, const void* iv, CryptoCtx& ctx) {
  const UdpsKeyInfo info =
      make_key_info(NID_aes_256_cbc, bytes_at(key, kAes256KeySize), bytes_at(iv, AES_BLOCK_SIZE));
  if (CMTM_CryptoKeyInit(info, ctx) == 0) return true;
  CMTM_ERR("Init AES256 key error，cipher id is [%u]!", info.cipher_nid);
  return false;
}

}  // namespace

// The result is longer than the input: 100 bytes are filled to 112 and get a count byte, so
// `*out_length` must be at least 113 on entry.
extern "C" uint32_t YRN_API_Encrypt(const void* data, uint32_t length, void* out,
                                    uint32_t* out_length) {
  return crypt_with_built_in_key(CipherDirection::kEncrypt, data, length, out, out_length);
}

extern "C" uint32_t YRN_API_Decrypt(const void* data, uint32_t length, void* out,
                                    uint32_t* out_length) {
  return crypt_with_built_in_key(CipherDirection::kDecrypt, data, length, out, out_length);
}

// Takes the caller's key and IV and, unlike YRN_API_Encrypt(), appends no fill count: 20 bytes
// give 32, and the caller has to remember the 20. Bad parameters and short room give the same
// YRN_CRYPTO_FAILED; the log tells them apart.
extern "C" uint32_t YRN_API_AES256_Encrypt(const void* data, uint32_t length, void* out,
                                           uint32_t* out_length, const void* key, const void* iv) {
  if (!environment_ready()) return YRN_CRYPTO_FAILED;
  if (data == nullptr || out == nullptr || out_length == nullptr || key == nullptr ||
      iv == nullptr) {
    CMTM_ERR("AES256 encrypt parameter error!");
    return YRN_CRYPTO_FAILED;
  }
  if (length == 0) {
    CMTM_ERR("AES256 encrypt in len is zero!");
    return YRN_CRYPTO_FAILED;
  }
  if (*out_length < length + kAes256SpareOutput) {
    CMTM_ERR("Not enough memory to output!");
    return YRN_CRYPTO_FAILED;
  }
  CryptoCtx ctx;
  if (!init_aes256_key(key, iv, ctx)) return YRN_CRYPTO_FAILED;
  const MutableBytes output = mutable_bytes_at(out, *out_length);
  // Clears all the room before the data is read, so `out` must not overlap `data`.
  std::ranges::fill(output, 0);
  size_t filled = 0;
  if (CMTM_CryptoEncrypt(bytes_at(data, length), output, filled, ctx) != 0) {
    CMTM_ERR("AES256 encrypt error!");
    return YRN_CRYPTO_FAILED;
  }
  *out_length = static_cast<uint32_t>(filled);
  return YRN_CRYPTO_OK;
}

// `out` must have room for `length` bytes, and the zeros that filled the last block stay in it. A
// length that is not a multiple of 16 fails in CMTM_CryptoDecrypt(). Nothing is cleared first, so
// `out` may be the same buffer as `data`.
extern "C" uint32_t YRN_API_AES256_Decrypt(const void* data, void* out, uint32_t length,
                                           const void* key, const void* iv) {
  if (!environment_ready()) return YRN_CRYPTO_FAILED;
  if (data == nullptr || out == nullptr || key == nullptr || iv == nullptr) {
    CMTM_ERR("AES256 decrypt parameter error!");
    return YRN_CRYPTO_FAILED;
  }
  if (length == 0) {
    CMTM_ERR("AES256 decrypt in len is zero!");
    return YRN_CRYPTO_FAILED;
  }
  CryptoCtx ctx;
  if (!init_aes256_key(key, iv, ctx)) return YRN_CRYPTO_FAILED;
  if (CMTM_CryptoDecrypt(bytes_at(data, length), mutable_bytes_at(out, length), ctx) != 0) {
    CMTM_ERR("AES256 decrypt error!");
    return YRN_CRYPTO_FAILED;
  }
  return YRN_CRYPTO_OK;
}

extern "C" uint32_t YRN_API_MD5(const void* data, uint32_t length, char* out,
                                uint32_t* out_length) {
  if (!environment_ready()) return YRN_CRYPTO_FAILED;
  // Zero length is allowed, as empty input has a digest too, but the pointer must still not be
  // null.
  if (data == nullptr || out == nullptr || out_length == nullptr || length > kMaxClearSize) {
    CMTM_ERR("API digest parameter error!");
    return YRN_CRYPTO_BAD_PARAMETER;
  }
  // Exactly 32 bytes will do, and then the text has no terminator. With more room a zero follows
  // the text, because CMTM_CalculateMD5() clears all of it first.
  if (*out_length < kMd5TextSize) {
    CMTM_ERR("API digest out len is too short, that should not be less than 32 bytes!");
    return YRN_CRYPTO_OUTPUT_TOO_SHORT;
  }
  const uint32_t result =
      CMTM_CalculateMD5(bytes_at(data, length), mutable_bytes_at(out, *out_length), *out_length);
  if (result != YRN_CRYPTO_OK) CMTM_ERR("Calculate digest error,error code is [%u]!", result);
  return result;
}

extern "C" uint32_t YRN_API_Base64Encode(const void* data, uint32_t length, char* out,
                                         int32_t out_size) {
  if (!environment_ready()) return 0;
  if (data == nullptr || out == nullptr) {
    CMTM_ERR("Parameter error!");
    return 0;
  }
  // The first test also turns away a negative size, so the cast in the second is sound. The second
  // matters for short input: 1 byte asks for only 2 by the first, but padded Base64 takes 4
  // characters and a terminator.
  if (out_size < 2 * int64_t{length} || static_cast<size_t>(out_size) <= base64_size(length)) {
    CMTM_ERR("Not enough memory to output!");
    return 0;
  }
  const size_t size = base64_encode(bytes_at(data, length), out);
  out[size] = '\0';
  return static_cast<uint32_t>(size);
}

// The decoded bytes replace the text in the caller's buffer, and this call adds no terminator; the
// result is their number.
extern "C" uint32_t YRN_API_Base64Decode(char* text, int32_t length) {
  if (!environment_ready()) return 0;
  if (text == nullptr) {
    CMTM_ERR("Parameter error!");
    return 0;
  }
  // Must come before the length is turned into an unsigned size. Nothing to decode gives 0 without
  // a log entry.
  if (length <= 0) return 0;
  return static_cast<uint32_t>(base64_decode_in_place(mutable_bytes_at(text, length)));
}

}  // namespace yrn
