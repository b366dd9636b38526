// The record that ends an encrypted file. It names the key, proves it, and says how much of the
// ciphertext is plaintext and how much is filling. Numbers are little-endian.
//
//    0  "<start>\0"     40  key cycle     52  MD5 of the key's first 32 bytes    76  zero
//    8  zeros           44  key index     68  16, the length of that digest      80  "<<end>>\0"
//                       48  key center    72  plaintext length

#pragma once

#include <array>
#include <cstdint>
#include <shared_mutex>
#include <span>

#include "base/bytes.h"
#include "base/md5.h"
#include "files/handle.h"

namespace yrn {

inline constexpr uint32_t kFsmTailSize = 88;

struct FsmFileTail {
  FsmKeyInfo identity;
  Md5Digest aucKeyInfoHash{};
  uint32_t ulKeyInfoHashLen = 0;
  uint32_t plaintext_length = 0;

  bool operator==(const FsmFileTail&) const = default;
};

// A tail that names the key but does not prove it.
FsmFileTail tail_naming(const FsmUserKey& key, uint32_t plaintext_length);

void encode_tail(const FsmFileTail& tail, std::span<uint8_t, kFsmTailSize> bytes);
// Does not look at the markers.
FsmFileTail decode_tail(std::span<const uint8_t, kFsmTailSize> bytes);

// The first record that has both its markers, or kFsmNoTail.
int32_t FSM_Tool_FindFileTail(ByteView bytes, FsmFileTail& tail);

// Reads a file's tail, which fewer than a block of stray bytes may precede or follow.
int32_t FSM_Tool_ParseFileTail(FsmFileHandle& file, FsmFileTail& tail, uint32_t& ciphertext_end);

// Hold this while a tail is on the move. It delays only an open that is about to find none.
[[nodiscard]] std::shared_lock<std::shared_mutex> announce_tail_move();

// kFsmWrongKey unless the tail was written under this key.
int32_t check_key(const FsmFileTail& tail, const FsmKey& key);

// kFsmInconsistent unless the stored tail is the one that this handle left last. Another handle
// of the file has changed it since, so that what this one knows of the file's end is stale and a
// change through it would land on the other's blocks.
int32_t check_own_tail(FsmFileHandle& file);

// Writes the context's key and length at its ciphertext end.
int32_t write_tail(FsmFileHandle& file);

}  // namespace yrn
