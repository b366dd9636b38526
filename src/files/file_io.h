// Reading, writing and sizing the plaintext of an open file, encrypted or plain.
//
// Between calls an encrypted file is whole on disk, tail and all, and a write or a growth that
// fails puts back what it had changed.

#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "files/handle.h"

namespace yrn {

// Gives kFsmEnd at the end of the file; for a plain file also with its last bytes, when they do
// not fill the buffer.
int32_t FSM_ReadFile(FsmFileHandle& file, MutableBytes buffer, uint32_t& count);

// Writes all of the data at the position, or at the end in append mode. Gives kFsmBadLength when
// the host file would grow beyond kFsmMaxHostSize. A failure leaves an encrypted file as it was; a
// plain file may keep the first part of the data, and then its length counts it.
int32_t FSM_WriteFile(FsmFileHandle& file, ByteView data);

// The origin is SEEK_SET, SEEK_CUR or SEEK_END. A target outside the file goes to its end.
int32_t FSM_SeekFile(FsmFileHandle& file, int32_t origin, int32_t offset);
int32_t FSM_TellFile(const FsmFileHandle& file, uint32_t& position);

int32_t FSM_GetFileSize(FsmFileHandle& file, uint32_t& size);
// Cuts the plaintext, or extends it with zeros.
int32_t FSM_ChangeSize(FsmFileHandle& file, uint32_t size);

int32_t FSM_GetRealHandle(FsmFileHandle& file, void*& host_object);

}  // namespace yrn
