// The cipher and the digests behind the calls of <yrn/crypto.h>, and their relatives that are not
// exported. Results are those of that header. Each call zeroes `out`, and sets `length` on success.

#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace yrn {

enum class CipherDirection { kDecrypt = 0, kEncrypt = 1 };

// With the key that the library was built with.
uint32_t CMTM_CryptoForApp(CipherDirection direction, ByteView data, MutableBytes out,
                           uint32_t& length);

// The same for data of any size, into a buffer that the caller gives back with free(), also when
// the cipher fails. They do not need the environment.
uint32_t YRN_API_EncryptAlloc(ByteView data, uint8_t*& out, uint32_t& length);
uint32_t YRN_API_DecryptAlloc(ByteView data, uint8_t*& out, uint32_t& length);

// In hexadecimal, not terminated.
uint32_t CMTM_CalculateMD5(ByteView data, MutableBytes out, uint32_t& length);

// SHA-256, raw. Gives 0 or 1.
uint32_t CMTM_Hash(ByteView data, MutableBytes out, uint32_t& length);

}  // namespace yrn
