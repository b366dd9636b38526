// The stored bytes of an open file. An encrypted file is one AES-CBC chain from a zero chaining
// value, so any run of whole blocks can be handled alone given the stored block before it.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "files/handle.h"
#include "files/keys/cipher.h"

namespace yrn {

constexpr uint32_t block_floor(uint32_t offset) { return offset - offset % kFsmBlockSize; }
constexpr uint32_t block_ceiling(uint32_t offset) {
  return block_floor(offset + kFsmBlockSize - 1);
}

// Leaves the host position at the end.
int32_t find_host_end(FsmFileHandle& file, uint32_t& end);

// Host bytes at a host offset. The read gives kFsmEnd when the file ends before the buffer.
int32_t FSM_Tool_DirectRead(FsmFileHandle& file, uint32_t offset, MutableBytes buffer,
                            uint32_t& count);
int32_t FSM_Tool_DirectWrite(FsmFileHandle& file, uint32_t offset, ByteView data);

// Whole blocks from `begin`, under the context's key. Neither call changes the context.
int32_t FSM_Tool_DecryptRead(FsmFileHandle& file, uint32_t begin, MutableBytes plaintext);
int32_t FSM_Tool_EncryptWrite(FsmFileHandle& file, uint32_t begin, ByteView plaintext);

}  // namespace yrn
