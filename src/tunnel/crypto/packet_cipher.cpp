/*
 * Enciphers and deciphers packets in place, leaving the first six bytes clear so that the data
 * slot can be read before deciphering. A key update proves the new key on a check block and then
 * puts it in the other slot; outgoing data packets use the current slot and record it in byte 0,
 * and incoming ones follow that mark. One mutex is held through the cipher call, so a key cannot
 * be replaced in mid-packet.
 */
#include "tunnel/crypto/packet_cipher.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "build_settings.h"
#include "host/immortal.h"
#include "log/log.h"
#include "os/error.h"

namespace yrn {
namespace {

struct Keys {
  std::mutex mutex;
  std::array<CryptoCtx, 2> slots;
  // An update flips this before it stores, so from 1 the first key goes to slot 0, the second to
  // slot 1, and the third replaces the first.
  size_t current = 1;
  CryptoCtx bypass;
  std::atomic<size_t> block_size{0};
};
Immortal<Keys> keys;

constexpr uint8_t kVersionBits = 0x40;

// A plain packet's source address changes places with its length and identification, which brings
// it into the clear bytes. A compressed packet has its ID there already.
void exchange_source_address(MutableBytes packet) {
  constexpr size_t kClearOffset = 2;
  constexpr size_t kSourceOffset = 12;
  constexpr size_t kAddressSize = 4;
  if ((packet[0] & kMarkCompressed) != 0 || packet.size() < kSourceOffset + kAddressSize) return;
  // The swap is its own inverse, so both directions use it. It must run before enciphering and
  // after deciphering, because bytes 12 to 15 lie in the enciphered part.
  std::ranges::swap_ranges(packet.subspan(kClearOffset, kAddressSize),
                           packet.subspan(kSourceOffset, kAddressSize));
}

bool is_too_short(size_t length, size_t room) {
  if (length >= kClearBytes && room >= length) return false;
  CMTM_ERR("Package len is too short for crypto:in len is [%zu],out len is [%zu]!", length, room);
  return true;
}

}  // namespace

uint32_t CMTM_UdpsKeyUpdate(const UdpsKeyInfo& key, std::span<const uint8_t, 32> check_block) {
  // The key is tried in a local context, outside the mutex, so a refused key leaves the slots as
  // they were.
  CryptoCtx fresh;
  if (CMTM_CryptoKeyInit(key, fresh) != VOS_OK) {
    CMTM_ERR("Init the update key error!");
    return VOS_ERR;
  }
  std::array<uint8_t, 32> text{};
  if (CMTM_CryptoDecrypt(check_block, text, fresh) != VOS_OK) {
    CMTM_ERR("Update key is error for decryption!");
    return VOS_ERR;
  }
  const auto& expected = build_settings::kKeyCheckText;
  if (!std::equal(expected.begin(), expected.end(), text.begin())) {
    CMTM_ERR("Update key is invalidation !");
    return VOS_ERR;
  }

  const std::lock_guard lock(keys->mutex);
  keys->block_size = fresh.block_size;
  keys->current = 1 - keys->current;
  keys->slots[keys->current] = std::move(fresh);
  return VOS_OK;
}

uint32_t CMTM_API_InitBypassCtx() {
  UdpsKeyInfo key;
  key.key.fill(build_settings::kBypassKeyByte);
  key.iv.fill(build_settings::kBypassIvByte);

  const std::lock_guard lock(keys->mutex);
  if (CMTM_CryptoKeyInit(key, keys->bypass) == VOS_OK) return VOS_OK;
  CMTM_ERR("Init the bypass key error!");
  return VOS_ERR;
}

void clear_data_keys() {
  const std::lock_guard lock(keys->mutex);
  // The block size is not reset, so CMTM_GetCtxBlockSize goes on giving that of the last key.
  keys->slots = {};
  keys->current = 1;
}

void clear_bypass_key() {
  const std::lock_guard lock(keys->mutex);
  keys->bypass = {};
}

size_t CMTM_GetCtxBlockSize() { return keys->block_size; }

uint32_t encipher_packet(MutableBytes buffer, size_t& length, PacketKey key) {
  if (is_too_short(length, buffer.size())) return VOS_ERR;
  exchange_source_address(buffer.first(length));

  const bool bypass = key == PacketKey::kBypass;
  const MutableBytes room = buffer.subspan(kClearBytes);
  size_t enciphered = 0;
  const std::lock_guard lock(keys->mutex);
  CryptoCtx& ctx = bypass ? keys->bypass : keys->slots[keys->current];
  if (CMTM_CryptoEncrypt(room.first(length - kClearBytes), room, enciphered, ctx) != VOS_OK) {
    CMTM_ERR("Failed to encrypt%s!", bypass ? " for bypass mode" : "");
    return VOS_ERR;
  }
  if (bypass) {
    buffer[0] |= kMarkBypassKey;
  } else {
    // The slot mark shares its bit with the IPv4 version, so it is cleared before it is set. A
    // first byte of 0x45 leaves as 0x15 under slot 0 and as 0x55 under slot 1; decipher_packet
    // turns both back into 0x45.
    buffer[0] = (buffer[0] & ~kMarkSlot1) | (keys->current == 1 ? kMarkSlot1 : 0);
  }
  buffer[0] |= kMarkEnciphered;
  length = kClearBytes + enciphered;
  return VOS_OK;
}

uint32_t decipher_packet(MutableBytes packet, PacketKey key) {
  if (is_too_short(packet.size(), packet.size())) return VOS_ERR;

  const bool bypass = key == PacketKey::kBypass;
  const MutableBytes text = packet.subspan(kClearBytes);
  const std::lock_guard lock(keys->mutex);
  // The packet's mark decides, not the current slot: a packet under the previous key still
  // deciphers after one update, but not after a second has reused its slot.
  CryptoCtx& ctx = bypass ? keys->bypass : keys->slots[(packet[0] & kMarkSlot1) != 0 ? 1 : 0];
  if (CMTM_CryptoDecrypt(text, text, ctx) != VOS_OK) {
    CMTM_ERR("Failed to decrypt%s!", bypass ? " for bypass" : "");
    return VOS_ERR;
  }
  exchange_source_address(packet);
  packet[0] = (packet[0] & ~(kMarkEnciphered | (bypass ? kMarkBypassKey : 0))) | kVersionBits;
  return VOS_OK;
}

}  // namespace yrn
