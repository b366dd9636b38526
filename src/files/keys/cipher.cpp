#include "files/keys/cipher.h"

#include <climits>
#include <new>

#include "files/results.h"
#include "host/openssl.h"
#include "log/log.h"

namespace yrn {
namespace {

struct Direction {
  int encrypts;
  int32_t setup_failed;
  int32_t failed;
};
constexpr Direction kEncrypt{1, kFsmEncryptSetupFailed, kFsmEncryptFailed};
constexpr Direction kDecrypt{0, kFsmDecryptSetupFailed, kFsmDecryptFailed};

int32_t run_cipher(const Direction& direction, const FsmKey& key, const FsmChainingValue& chain,
                   ByteView input, MutableBytes output) {
  const EVP_CIPHER* cipher = FSM_Tool_GetCipher(kFsmCipherId);
  if (cipher == nullptr) return kFsmNoCipher;
  if (input.size() % kFsmBlockSize != 0 || input.size() > output.size() || input.size() > INT_MAX) {
    return kFsmBadLength;
  }
  const CipherContextPtr context(EVP_CIPHER_CTX_new());
  const bool ready = context &&
                     EVP_CipherInit_ex(context.get(), cipher, nullptr, key.data(), chain.data(),
                                       direction.encrypts) == 1 &&
                     EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1;
  if (!ready) return direction.setup_failed;

  const int length = static_cast<int>(input.size());
  int produced = 0;
  const int result =
      EVP_CipherUpdate(context.get(), output.data(), &produced, input.data(), length);
  return result == 1 && produced == length ? kFsmOk : direction.failed;
}

}  // namespace

const EVP_CIPHER* FSM_Tool_GetCipher(FsmCipherId id) {
  switch (id) {
    case FsmCipherId::kAes128Cbc:
      return EVP_aes_128_cbc();
    case FsmCipherId::kAes256Cbc:
      return EVP_aes_256_cbc();
  }
  return nullptr;
}

int32_t FSM_Tool_AesEncrypt(const FsmKey& key, const FsmChainingValue& chain, ByteView input,
                            MutableBytes output) {
  return run_cipher(kEncrypt, key, chain, input, output);
}

int32_t FSM_Tool_AesDecrypt(const FsmKey& key, const FsmChainingValue& chain, ByteView input,
                            MutableBytes output) {
  return run_cipher(kDecrypt, key, chain, input, output);
}

int32_t FSM_Tool_MD5(ByteView data, Md5Digest& digest) {
  const DigestContextPtr context(EVP_MD_CTX_new());
  if (!context) {
    DIAG_ERR("FSM_Tool_MD5 => pstMD5CTX error");
    return kFsmHostFailed;
  }
  if (EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
    DIAG_ERR("FSM_Tool_MD5 => EVP_DigestInit error");
    return kFsmHostFailed;
  }
  if (EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest.data(), nullptr) != 1) {
    DIAG_ERR("FSM_Tool_MD5 => digest error");
    return kFsmHostFailed;
  }
  return kFsmOk;
}

int32_t FSM_Tool_Malloc(size_t size, FsmBuffer& buffer) try {
  if (size == 0) return kFsmBadLength;
  buffer.assign(size, 0);
  return kFsmOk;
} catch (const std::bad_alloc&) {
  return kFsmNoMemory;
}

}  // namespace yrn
