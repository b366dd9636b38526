// The keys of the UDP channel, and the enciphering of packets under them.
//
// The gateway's data keys take turns in two slots, so that packets still in flight under the last
// key can be read. Packets between bypass peers use a third key, fixed at build time.
//
// Any thread may call; the crypto mutex is held for the length of one packet. Results are 0 or 1.

#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "tunnel/crypto/cipher.h"

namespace yrn {

// The marks in a packet's first byte, where IPv4 has its version.
inline constexpr uint8_t kMarkEnciphered = 0x10;
inline constexpr uint8_t kMarkBypassKey = 0x20;
inline constexpr uint8_t kMarkSlot1 = 0x40;
inline constexpr uint8_t kMarkCompressed = 0x80;

// The marks, and the source address or compression ID by which the gateway finds the key.
inline constexpr size_t kClearBytes = 6;

enum class PacketKey { kData, kBypass };

// Installs a data key in the slot that is not current, and makes that slot current. Refuses a key
// under which `check_block` does not decipher to the key-check text.
uint32_t CMTM_UdpsKeyUpdate(const UdpsKeyInfo& key, std::span<const uint8_t, 32> check_block);

uint32_t CMTM_API_InitBypassCtx();

// Empties both slots; the next key goes to slot 0.
void clear_data_keys();
void clear_bypass_key();

// The block size of the data key installed last; 0 before the first.
size_t CMTM_GetCtxBlockSize();

// Marks and enciphers, in place, the plain or compressed packet in the first `length` bytes of
// `buffer`. `length` grows by less than a block.
uint32_t encipher_packet(MutableBytes buffer, size_t& length, PacketKey key);

// The reverse, with the data slot that the marks name or the bypass key. The fill stays.
uint32_t decipher_packet(MutableBytes packet, PacketKey key);

}  // namespace yrn
