#include "files/keys/reencryption.h"

#include <algorithm>

#include "files/blocks.h"
#include "files/file_io.h"
#include "files/keys/cipher.h"
#include "files/keys/key_tools.h"
#include "files/log.h"
#include "files/replacement.h"
#include "files/results.h"

namespace yrn {
namespace {

constexpr uint32_t kChunkSize = 1024 * kFsmBlockSize;

int32_t copy_host_bytes(FsmFileHandle& file, MutableBytes chunk, FsmFileHandle& copy) {
  int32_t result = kFsmOk;
  for (uint32_t offset = 0; result == kFsmOk; offset += kChunkSize) {
    uint32_t count = 0;
    result = FSM_Tool_DirectRead(file, offset, chunk, count);
    if (result != kFsmOk && result != kFsmEnd) return result;
    if (const int32_t failure = FSM_WriteFile(copy, chunk.first(count))) return failure;
  }
  return kFsmOk;
}

int32_t copy_plaintext(FsmFileHandle& file, MutableBytes chunk, FsmFileHandle& copy) {
  const uint32_t length = file.context.plaintext_length;
  for (uint32_t offset = 0; offset < length; offset += kChunkSize) {
    const uint32_t stored = std::min(kChunkSize, file.context.ciphertext_end - offset);
    const uint32_t count = std::min(kChunkSize, length - offset);
    if (const int32_t failure = FSM_Tool_DecryptRead(file, offset, chunk.first(stored))) {
      return failure;
    }
    if (const int32_t failure = FSM_WriteFile(copy, chunk.first(count))) return failure;
  }
  return kFsmOk;
}

using CopyContent = int32_t (*)(FsmFileHandle& file, MutableBytes chunk, FsmFileHandle& copy);

// The key is a copy, because the file's context changes under it.
int32_t rewrite(FsmFileHandle& file, FsmUserKey key, CopyContent copy_content) {
  FsmBuffer chunk;
  if (const int32_t failure = FSM_Tool_Malloc(kChunkSize, chunk)) return failure;
  return replace_content(file, key,
                         [&](FsmFileHandle& copy) { return copy_content(file, chunk, copy); });
}

}  // namespace

int32_t FSM_Tool_EncryptPlainFile(FsmFileHandle& file) {
  file.context.position = 0;
  return rewrite(file, file.context.key, copy_host_bytes);
}

int32_t FSM_Tool_UpdateCiphertext(FsmFileHandle& file) {
  FsmFileContext& context = file.context;
  if (FSM_Tool_UpdateKey(context) != kFsmOk) return kFsmOk;
  FSM_DEBUG("FSM_Tool_UpdateCiphertext => updatekey[OK]: oldk<%u>, newk<%u>", context.key.cycle,
            context.newest_key.cycle);
  if (context.key.cycle == context.newest_key.cycle) return kFsmOk;

  const uint32_t old_length = context.plaintext_length;
  if (context.ciphertext_end == 0) {
    context.key = context.newest_key;
  } else if (const int32_t failure = rewrite(file, context.newest_key, copy_plaintext)) {
    DIAG_ERR("FSM_Tool_UpdateCiphertext error [%d].", failure);
    return failure;
  }
  FSM_DEBUG("FSM_Tool_UpdateCiphertext => update[OK]: old<%u>, new<%u>", old_length,
            context.plaintext_length);
  return kFsmOk;
}

}  // namespace yrn
