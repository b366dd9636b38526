#include "files/buffers.h"

#include <algorithm>

#include "files/keys/cipher.h"
#include "files/keys/key_tools.h"
#include "files/log.h"
#include "files/results.h"
#include "files/tail.h"

namespace yrn {
namespace {

int32_t logged(const char* step, int32_t result) {
  if (result != kFsmOk) DIAG_ERR("%s failed!", step);
  return result;
}

int32_t encipher(const FsmKey& key, ByteView input, MutableBytes output) {
  const size_t size = FSM_EncryptLen(input.size());
  if (output.size() < size) return kFsmBadLength;
  FsmBuffer padded;
  if (const int32_t error = logged("FSM_Tool_Malloc tmp", FSM_Tool_Malloc(size, padded)))
    return error;
  std::ranges::copy(input, padded.data());
  const size_t fill = size - input.size();
  MutableBytes(padded).back() = static_cast<uint8_t>(fill);
  FSM_DEBUG("set fill size: %zu, %zu, %zu", input.size(), size, fill);
  return logged("FSM_Tool_AesEncrypt", FSM_Tool_AesEncrypt(key, {}, padded, output.first(size)));
}

// `named` holds the identity of the key.
int32_t decipher(FsmUserKey named, ByteView input, MutableBytes output, uint32_t& plain_length) {
  if (input.empty() || output.size() < input.size()) return kFsmBadLength;
  if (const int32_t error = logged("FSM_Tool_AchieveKey", FSM_Tool_AchieveKey(named))) return error;
  const MutableBytes padded = output.first(input.size());
  const int32_t result = FSM_Tool_AesDecrypt(named.key, {}, input, padded);
  if (logged("FSM_Tool_AesDecrypt", result) != kFsmOk) return result;

  const uint8_t fill = padded.back();
  if (fill == 0) {
    DIAG_ERR("FSM_Decrypt failed! pcOut[pcOut.length-1] is 0.");
    return kFsmDecryptFailed;
  }
  if (fill > kFsmBlockSize) {
    DIAG_ERR("FSM_Decrypt failed! fill data length is larger than encrypt data length.");
    return kFsmDecryptFailed;
  }
  plain_length = static_cast<uint32_t>(padded.size() - fill);
  padded[plain_length] = 0;
  return kFsmOk;
}

}  // namespace

size_t FSM_EncryptLen(size_t length) { return length + kFsmBlockSize - length % kFsmBlockSize; }

int32_t FSM_Encrypt(ByteView input, MutableBytes output) {
  FsmUserKey name_key;
  int32_t result = logged("FSM_Tool_AchieveKey", FSM_Tool_AchieveKey(name_key));
  if (result == kFsmOk) result = encipher(name_key.key, input, output);
  FSM_DEBUG("encrypt end!");
  return result;
}

int32_t FSM_Decrypt(ByteView input, MutableBytes output, uint32_t& plain_length) {
  return decipher({}, input, output, plain_length);
}

size_t FSM_EncryptLen_OnLine(size_t length) {
  const size_t size = FSM_EncryptLen(length) + kFsmTailSize;
  DIAG_ERR("FSM_EncryptLen_OnLine end len[%zu]!", size);
  return size;
}

int32_t FSM_Encrypt_OnLine(ByteView input, MutableBytes output) {
  FSM_NOTICE("FSM_Encrypt_OnLine => [START] in<%zu>, out<%zu>", input.size(), output.size());
  if (output.size() < kFsmTailSize) return kFsmBadLength;
  FsmUserKey key;
  int32_t result = logged("FSM_Tool_ApplyKey", FSM_Tool_ApplyKey(FsmFolderType::kOnline, key));
  if (result == kFsmOk)
    result = encipher(key.key, input, output.first(output.size() - kFsmTailSize));
  if (result == kFsmOk) {
    encode_tail(tail_naming(key, static_cast<uint32_t>(input.size())), output.last<kFsmTailSize>());
  }
  FSM_NOTICE("FSM_Encrypt_OnLine => [END]");
  return result;
}

int32_t FSM_Decrypt_OnLine(ByteView input, MutableBytes output, uint32_t& plain_length) {
  if (input.size() < kFsmTailSize + kFsmBlockSize) return kFsmBadLength;
  const FsmFileTail tail = decode_tail(input.last<kFsmTailSize>());
  const ByteView ciphertext = input.first(input.size() - kFsmTailSize);
  if (const int32_t error = decipher(key_record(tail.identity), ciphertext, output, plain_length)) {
    return error;
  }
  FSM_DEBUG("FSM_Decrypt_OnLine => [END] len<%u>, tail len<%u>", plain_length,
            tail.plaintext_length);
  return kFsmOk;
}

}  // namespace yrn
