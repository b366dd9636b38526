// The cipher and the digest of the encrypted-file layer. Nothing is kept between calls.

#pragma once

#include <openssl/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "base/md5.h"
#include "files/keys/user_key.h"

namespace yrn {

enum class FsmCipherId : uint32_t { kAes128Cbc = 0, kAes256Cbc = 1 };

// No stored file names its cipher, so this can never change.
inline constexpr FsmCipherId kFsmCipherId = FsmCipherId::kAes256Cbc;
inline constexpr uint32_t kFsmBlockSize = 16;

using FsmChainingValue = std::array<uint8_t, kFsmBlockSize>;

// Null for an unknown id.
const EVP_CIPHER* FSM_Tool_GetCipher(FsmCipherId id);

// Whole blocks, without padding. The output may be the input itself. Anything but whole blocks, or
// an output shorter than the input, gives kFsmBadLength.
int32_t FSM_Tool_AesEncrypt(const FsmKey& key, const FsmChainingValue& chain, ByteView input,
                            MutableBytes output);
int32_t FSM_Tool_AesDecrypt(const FsmKey& key, const FsmChainingValue& chain, ByteView input,
                            MutableBytes output);

// Gives kFsmHostFailed when OpenSSL refuses.
int32_t FSM_Tool_MD5(ByteView data, Md5Digest& digest);

using FsmBuffer = std::vector<uint8_t>;

// Zeroed room whose size a caller or a file dictates: kFsmBadLength for 0, or kFsmNoMemory.
int32_t FSM_Tool_Malloc(size_t size, FsmBuffer& buffer);

}  // namespace yrn
