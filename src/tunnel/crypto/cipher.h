// Block ciphers as the tunnel uses them: every buffer is a run of its own from the key's IV, filled
// with zeros to whole blocks, with no padding block. Results are those of <yrn/crypto.h>.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "host/openssl.h"

namespace yrn {

// The cipher uses as much of the key and the IV as it needs.
struct UdpsKeyInfo {
  std::array<uint8_t, 128> key{};
  std::array<uint8_t, 32> iv{};
  uint32_t cipher_nid = NID_aes_256_cbc;
};

// Bytes beyond the room in the record are left out.
UdpsKeyInfo make_key_info(uint32_t cipher_nid, ByteView key, ByteView iv);

// One key, ready for both directions, or empty. One thread at a time may use it.
struct CryptoCtx {
  CipherContextPtr encrypt;
  CipherContextPtr decrypt;
  std::array<uint8_t, 32> iv{};
  size_t block_size = 0;
};

// Leaves `ctx` alone on failure.
uint32_t CMTM_CryptoKeyInit(const UdpsKeyInfo& info, CryptoCtx& ctx);

// How many bytes it takes to bring `length` to whole blocks.
size_t fill_to_blocks(size_t length, size_t block_size);

// Copies `data` to `out` and fills it to whole blocks; `length` is what that comes to.
uint32_t CMTM_EncryptFill(ByteView data, size_t block_size, MutableBytes out, size_t& length);

// Fills and enciphers `data`; `length` is the cipher text's. `out` may begin where `data` does.
uint32_t CMTM_CryptoEncrypt(ByteView data, MutableBytes out, size_t& length, CryptoCtx& ctx);

// Deciphers `data` into as many bytes of `out`, which may begin where `data` does. Fails with 1
// unless `data` is a whole number of blocks.
uint32_t CMTM_CryptoDecrypt(ByteView data, MutableBytes out, CryptoCtx& ctx);

}  // namespace yrn
