// Enciphering a buffer with the layer's keys. The plaintext is filled to whole blocks with zeros
// and a last byte that counts the filling, itself included. An input or an output that is too short
// gives kFsmBadLength, and a filling that makes no sense kFsmDecryptFailed.

#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

namespace yrn {

// Under the name key. A deciphered text is followed by a zero byte; its output must be as long as
// the ciphertext.
size_t FSM_EncryptLen(size_t length);
int32_t FSM_Encrypt(ByteView input, MutableBytes output);
int32_t FSM_Decrypt(ByteView input, MutableBytes output, uint32_t& plain_length);

// Under the key that a new file would get, which a tail at the very end of the output names.
size_t FSM_EncryptLen_OnLine(size_t length);
int32_t FSM_Encrypt_OnLine(ByteView input, MutableBytes output);
int32_t FSM_Decrypt_OnLine(ByteView input, MutableBytes output, uint32_t& plain_length);

}  // namespace yrn
