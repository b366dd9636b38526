/*
 * Runs OpenSSL ciphers over whole buffers, with zeros as the fill in place of OpenSSL's padding. A
 * key record is first turned into a pair of contexts, one for each direction; every later call
 * rewinds its context to the stored IV, so no result depends on the buffers before it. The fill is
 * not marked in the cipher text, so a caller that needs the exact length must carry it separately.
 */
#include "tunnel/crypto/cipher.h"

#include <yrn/crypto.h>

#include <algorithm>
#include <climits>

#include "log/log.h"
#include "os/error.h"

namespace yrn {
namespace {

// The numbers are those that EVP_CipherInit_ex() expects; -1 keeps the direction set earlier.
enum Direction { kDecrypt = 0, kEncrypt = 1, kUnchanged = -1 };

// With padding left on, OpenSSL would append a block when enciphering and hold back the last one
// when deciphering, and run_from_iv() would fail on the size.
bool set_key(EVP_CIPHER_CTX* context, const EVP_CIPHER* cipher, const UdpsKeyInfo& info,
             Direction direction) {
  return EVP_CipherInit_ex(context, cipher, nullptr, info.key.data(), info.iv.data(), direction) ==
             1 &&
         EVP_CIPHER_CTX_set_padding(context, 0) == 1;
}

// Going back to the IV keeps the key schedule and allocates nothing.
bool run_from_iv(EVP_CIPHER_CTX* context, const CryptoCtx& ctx, ByteView in, uint8_t* out) {
  if (in.empty()) return true;
  int written = 0;
  // EVP_CipherUpdate() takes the size as an int. As many bytes out as in shows that nothing is
  // held back, so no final call is needed.
  return in.size() <= INT_MAX &&
         EVP_CipherInit_ex(context, nullptr, nullptr, nullptr, ctx.iv.data(), kUnchanged) == 1 &&
         EVP_CipherUpdate(context, out, &written, in.data(), static_cast<int>(in.size())) == 1 &&
         static_cast<size_t>(written) == in.size();
}

}  // namespace

UdpsKeyInfo make_key_info(uint32_t cipher_nid, ByteView key, ByteView iv) {
  // The record starts as zeros, so a short key is extended by them: 16 bytes given to a 32-byte
  // cipher are followed by 16 zeros.
  UdpsKeyInfo info{.cipher_nid = cipher_nid};
  std::copy_n(key.begin(), std::min(key.size(), info.key.size()), info.key.begin());
  std::copy_n(iv.begin(), std::min(iv.size(), info.iv.size()), info.iv.begin());
  return info;
}

uint32_t CMTM_CryptoKeyInit(const UdpsKeyInfo& info, CryptoCtx& ctx) {
  const OpensslErrorScope errors;
  // Everything is built in a local and moved to `ctx` at the very end. An early return frees the
  // half-made contexts and leaves a key that was already in use intact.
  CryptoCtx made{CipherContextPtr(EVP_CIPHER_CTX_new()), CipherContextPtr(EVP_CIPHER_CTX_new()),
                 info.iv};
  if (!made.encrypt || !made.decrypt) {
    CMTM_ERR("Init key memory allocation failure!");
    return VOS_ERR;
  }
  const EVP_CIPHER* cipher = EVP_get_cipherbynid(static_cast<int>(info.cipher_nid));
  if (cipher == nullptr) {
    CMTM_ERR("Failed to get cipher by nid ,error id is [%u]", info.cipher_nid);
    return VOS_ERR;
  }
  if (!set_key(made.encrypt.get(), cipher, info, kEncrypt)) {
    CMTM_ERR("Failed to init the encrypt key,cipher id is [%u]!", info.cipher_nid);
    return VOS_ERR;
  }
  if (!set_key(made.decrypt.get(), cipher, info, kDecrypt)) {
    CMTM_ERR("Failed to init the decrypt key,cipher id is [%u]!", info.cipher_nid);
    return VOS_ERR;
  }
  // Is 1 for stream ciphers, which turns the filling off.
  made.block_size = static_cast<size_t>(EVP_CIPHER_get_block_size(cipher));
  ctx = std::move(made);
  return VOS_OK;
}

size_t fill_to_blocks(size_t length, size_t block_size) {
  // The outer remainder turns a full block into nothing: 20 gives 12, while 32 gives 16 % 16 = 0.
  // Sizes 0 and 1 skip the division and need no fill.
  return block_size > 1 ? (block_size - length % block_size) % block_size : 0;
}

uint32_t CMTM_EncryptFill(ByteView data, size_t block_size, MutableBytes out, size_t& length) {
  if (data.size() > out.size()) {
    CMTM_ERR("Not enough memory before fill:Out [%zu] ;in [%zu]!", out.size(), data.size());
    return YRN_CRYPTO_OUTPUT_TOO_SHORT;
  }
  const size_t filled = data.size() + fill_to_blocks(data.size(), block_size);
  if (filled > out.size()) {
    CMTM_ERR("Not enough memory after fill:Out [%zu] ;need [%zu]!", out.size(), filled);
    return YRN_CRYPTO_OUTPUT_TOO_SHORT;
  }
  // Data already in place is not copied, and memmove() copes with a partial overlap. Empty data
  // may have a null pointer, which memmove() must not be given.
  if (!data.empty() && data.data() != out.data()) {
    std::memmove(out.data(), data.data(), data.size());
  }
  std::ranges::fill(out.first(filled).subspan(data.size()), uint8_t{0});
  length = filled;
  return VOS_OK;
}

uint32_t CMTM_CryptoEncrypt(ByteView data, MutableBytes out, size_t& length, CryptoCtx& ctx) {
  if (!ctx.encrypt) {
    CMTM_ERR("Encrypt ctx parameter error!");
    return VOS_ERR;
  }
  // Any result but 0 is an error. Afterwards `out` holds the filled clear text, which the last
  // step enciphers over itself.
  if (const uint32_t result = CMTM_EncryptFill(data, ctx.block_size, out, length)) {
    CMTM_ERR("Encrypt data fill error:in len is [%zu];block size is [%zu]!", data.size(),
             ctx.block_size);
    return result;
  }
  return run_from_iv(ctx.encrypt.get(), ctx, out.first(length), out.data()) ? VOS_OK : VOS_ERR;
}

uint32_t CMTM_CryptoDecrypt(ByteView data, MutableBytes out, CryptoCtx& ctx) {
  if (data.size() > out.size()) {
    CMTM_ERR("Not enough memory to decrypt out:in len is [%zu];max out len is [%zu]", data.size(),
             out.size());
    return YRN_CRYPTO_OUTPUT_TOO_SHORT;
  }
  if (!ctx.decrypt) {
    CMTM_ERR("Decrypt ctx parameter error!");
    return VOS_ERR;
  }
  // A partial block is refused up front, before anything is written to `out`.
  if (fill_to_blocks(data.size(), ctx.block_size) != 0) return VOS_ERR;
  return run_from_iv(ctx.decrypt.get(), ctx, data, out.data()) ? VOS_OK : VOS_ERR;
}

}  // namespace yrn
