// The gateway's own code for the UDP channel: data keys, the marking of datagrams and RTP header
// compression (docs/protocol.md).

#pragma once

#include <openssl/evp.h>

#include <memory>
#include <optional>

#include "support/gateway/message.h"

namespace yrn::test {

// The bits of a datagram's first byte.
inline constexpr uint8_t kMarkEnciphered = 0x10;
inline constexpr uint8_t kMarkBypass = 0x20;
inline constexpr uint8_t kMarkSlotOne = 0x40;
inline constexpr uint8_t kMarkCompressed = 0x80;

// An AES-256-CBC key with its fixed IV.
class DataKey {
 public:
  DataKey(Bytes key, Bytes iv);
  // The key of a session's first slot is numbered 0, and each change counts on.
  static DataKey numbered(uint32_t number);
  static DataKey bypass();

  const Bytes& key() const { return key_; }
  const Bytes& iv() const { return iv_; }

  // Adds the cipher, the key, the IV and a check block, which a client refuses unless `genuine`.
  void describe_in(Message& message, bool genuine) const;

  // Turns an IPv4 packet or a compressed one into a datagram with the given marks.
  Bytes seal(View packet, uint8_t marks) const;
  // The reverse; empty when the datagram is malformed.
  Bytes open(View datagram) const;

 private:
  using Context = std::shared_ptr<EVP_CIPHER_CTX>;

  Context make_context(bool encipher) const;
  void transform(const Context& context, std::span<uint8_t> blocks) const;

  Bytes key_;
  Bytes iv_;
  Context encipher_;
  Context decipher_;
};

// What both sides know of one RTP stream.
struct RtpFlow {
  uint32_t id = 0;
  UdpEnds ends;
  uint32_t ssrc = 0;
  uint8_t payload_type = 0;
  uint8_t type_of_service = 0;

  Message announcement(Msg type) const;
  bool matches(View packet) const;
  Bytes compress(View packet) const;
  // Empty when the packet is malformed.
  Bytes restore(View compressed) const;
};

}  // namespace yrn::test
