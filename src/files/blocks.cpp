/*
 * Reads and writes spans of a host file, either as stored bytes or through AES in whole blocks.
 * The chaining value of a span is the stored block just before it, or zeros at offset 0, so a span
 * can be decrypted without reading the file from its start. Overwriting blocks changes the value
 * that the block after them was chained to, so a caller must write what follows again too.
 */
#include "files/blocks.h"

#include "files/log.h"
#include "files/results.h"

namespace yrn {
namespace {

int32_t seek_to(FsmFileHandle& file, uint32_t offset) {
  return file.ops.seek(file.host, SEEK_SET, static_cast<int32_t>(offset));
}

// Stored blocks that the context promises and the host file lacks are an error, never an end.
int32_t read_stored(FsmFileHandle& file, uint32_t offset, MutableBytes blocks) {
  uint32_t count = 0;
  const int32_t result = FSM_Tool_DirectRead(file, offset, blocks, count);
  // The end of the file passes here so that the count decides: a span that stops exactly at the
  // end is good, a shorter one is inconsistent.
  if (result != kFsmOk && result != kFsmEnd) return result;
  return count == blocks.size() ? kFsmOk : kFsmInconsistent;
}

int32_t read_chaining_value(FsmFileHandle& file, uint32_t begin, FsmChainingValue& value) {
  value = {};
  // A begin that is neither 0 nor a multiple of the block size could wrap below zero here, so
  // callers test are_whole_blocks() first.
  return begin == 0 ? kFsmOk : read_stored(file, begin - kFsmBlockSize, value);
}

bool are_whole_blocks(uint32_t begin, size_t size) {
  return begin % kFsmBlockSize == 0 && size % kFsmBlockSize == 0;
}

}  // namespace

// Leaves the host file's position at the end; the reads and writes below seek for themselves.
int32_t find_host_end(FsmFileHandle& file, uint32_t& end) {
  if (const int32_t error = file.ops.seek(file.host, SEEK_END, 0)) return error;
  return file.ops.tell(file.host, end);
}

int32_t FSM_Tool_DirectRead(FsmFileHandle& file, uint32_t offset, MutableBytes buffer,
                            uint32_t& count) {
  if (const int32_t error = seek_to(file, offset)) return error;
  return file.ops.read(file.host, buffer, count);
}

int32_t FSM_Tool_DirectWrite(FsmFileHandle& file, uint32_t offset, ByteView data) {
  if (const int32_t error = seek_to(file, offset)) return error;
  return file.ops.write(file.host, data);
}

int32_t FSM_Tool_DecryptRead(FsmFileHandle& file, uint32_t begin, MutableBytes plaintext) {
  if (plaintext.empty()) return kFsmBadArgument;
  if (!are_whole_blocks(begin, plaintext.size())) return kFsmBadLength;
  FsmChainingValue chain;
  if (const int32_t error = read_chaining_value(file, begin, chain)) return error;
  // The stored blocks go into the caller's buffer and are decrypted in place, so after an error it
  // may hold ciphertext.
  if (const int32_t error = read_stored(file, begin, plaintext)) return error;
  return FSM_Tool_AesDecrypt(file.context.key.key, chain, plaintext, plaintext);
}

int32_t FSM_Tool_EncryptWrite(FsmFileHandle& file, uint32_t begin, ByteView plaintext) {
  if (plaintext.empty()) {
    DIAG_ERR("FSM_Tool_EncryptWrite => input: file<%p>, data<%p>, bgn<%u>, end<%u>",
             static_cast<void*>(&file), static_cast<const void*>(plaintext.data()), begin, begin);
    return kFsmBadArgument;
  }
  if (!are_whole_blocks(begin, plaintext.size())) return kFsmBadLength;
  FsmChainingValue chain;
  // The block before the span must already be stored, so a write that would leave a gap fails here
  // with nothing written.
  if (const int32_t error = read_chaining_value(file, begin, chain)) return error;
  // The caller's plaintext is read-only, so the ciphertext needs a buffer of its own.
  FsmBuffer stored;
  if (const int32_t error = FSM_Tool_Malloc(plaintext.size(), stored)) return error;
  if (const int32_t error = FSM_Tool_AesEncrypt(file.context.key.key, chain, plaintext, stored)) {
    return error;
  }
  return FSM_Tool_DirectWrite(file, begin, stored);
}

}  // namespace yrn
