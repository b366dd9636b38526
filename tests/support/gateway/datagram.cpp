/*
 * Turns IP packets into the datagrams of the UDP channel and back, and shrinks RTP packets of an
 * agreed flow. An outgoing RTP packet can go through matches and compress before DataKey::seal; an
 * incoming one goes through DataKey::open and then restore. Both forms keep their first six bytes
 * in clear and fill the rest to whole cipher blocks. The first byte carries the marks, which seal
 * writes last and open removes.
 */
#include "support/gateway/datagram.h"

#include <algorithm>

#include "build_settings.h"

namespace yrn::test {
namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kBlockSize = 16;
constexpr size_t kCheckBlockSize = 32;
constexpr size_t kClearBytes = 6;

// An IP header of 20 bytes without options and a UDP header of 8; the fixed RTP header of 12 then
// makes 40.
constexpr size_t kRtpOffset = 28;
constexpr size_t kFullHeaders = 40;
constexpr size_t kCompressedHeader = 16;
constexpr uint8_t kCompressedFirstByte = 0xC8;
constexpr uint8_t kCompressedPadding = 0x04;
constexpr uint8_t kCompressedMarker = 0x02;
constexpr uint8_t kCompressedFill = 0x01;
constexpr uint8_t kRtpVersion2 = 0x80;
constexpr uint8_t kRtpPadding = 0x20;
constexpr uint8_t kRtpExtension = 0x10;
constexpr uint8_t kRtpMarker = 0x80;

// Only what follows the clear bytes must fill whole blocks: for 100 bytes, 94 % 16 = 14, so 2 are
// added.
size_t fill_after(size_t size) {
  return (kBlockSize - (size - kClearBytes) % kBlockSize) % kBlockSize;
}

// The source address travels in clear, in the place of the length and the identification.
void exchange_source(Bytes& packet) {
  // The exchange is its own inverse, so seal and open share it. The packet must have at least 16
  // bytes.
  std::swap_ranges(packet.begin() + 2, packet.begin() + 6, packet.begin() + 12);
}

}  // namespace

// The contexts are made from key_ and iv_, which are therefore declared before them. Copies of a
// DataKey share these contexts, and transform changes their state, so no two threads may use them
// at once.
DataKey::DataKey(Bytes key, Bytes iv)
    : key_(std::move(key)),
      iv_(std::move(iv)),
      encipher_(make_context(true)),
      decipher_(make_context(false)) {}

DataKey DataKey::numbered(uint32_t number) {
  return {pattern(kKeySize, 1000 + number), pattern(kBlockSize, 2000 + number)};
}

DataKey DataKey::bypass() {
  return {Bytes(kKeySize, build_settings::kBypassKeyByte),
          Bytes(kBlockSize, build_settings::kBypassIvByte)};
}

DataKey::Context DataKey::make_context(bool encipher) const {
  Context context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key_.data(), iv_.data(), encipher);
  // Callers bring whole blocks. Without padding the output is as long as the input, and a single
  // update yields all of it in place.
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  return context;
}

void DataKey::transform(const Context& context, std::span<uint8_t> blocks) const {
  int produced = 0;
  // Goes back to the fixed IV but keeps cipher, key and direction, so each datagram can be
  // deciphered whatever was lost or reordered before it.
  EVP_CipherInit_ex(context.get(), nullptr, nullptr, nullptr, iv_.data(), -1);
  EVP_CipherUpdate(context.get(), blocks.data(), &produced, blocks.data(),
                   static_cast<int>(blocks.size()));
}

void DataKey::describe_in(Message& message, bool genuine) const {
  Bytes check(kCheckBlockSize);
  if (genuine) std::ranges::copy(build_settings::kKeyCheckText, check.begin());
  // Enciphered with the very key that is announced, so the receiver can compare. If not genuine,
  // the block holds enciphered zeros instead of the text.
  transform(encipher_, check);
  message.add_number(Tag::kCipher, 4, NID_aes_256_cbc);
  message.add(Tag::kKey, key_).add(Tag::kIv, iv_).add(Tag::kKeyCheck, check);
}

Bytes DataKey::seal(View packet, uint8_t marks) const {
  Bytes datagram(packet.size() + fill_after(packet.size()));
  std::ranges::copy(packet, datagram.begin());
  if (!(packet[0] & kMarkCompressed)) exchange_source(datagram);
  transform(encipher_, std::span(datagram).subspan(kClearBytes));
  // Written after the encipherment, which leaves this byte alone. An IPv4 packet's 0x45 becomes
  // 0x15, or 0x55 with kMarkSlotOne among the marks.
  datagram[0] = (packet[0] & ~kMarkSlotOne) | kMarkEnciphered | marks;
  return datagram;
}

Bytes DataKey::open(View datagram) const {
  if (datagram.size() <= kClearBytes || fill_after(datagram.size()) != 0) return {};
  Bytes packet(datagram.begin(), datagram.end());
  transform(decipher_, std::span(packet).subspan(kClearBytes));
  // The slot bit is also part of IPv4's version 4, so it is set again whichever slot was used:
  // 0x15 becomes 0x45. A caller must read the slot from the datagram itself.
  packet[0] = (packet[0] & ~(kMarkEnciphered | kMarkBypass)) | kMarkSlotOne;
  if (packet[0] & kMarkCompressed) return packet;

  exchange_source(packet);
  const Ipv4View ip{packet};
  // There is no other integrity check here: the wrong key shows as a header that does not add up.
  // Compressed packets have left already, unchecked and with their fill.
  if (!ip.whole() || checksum(View(packet).first(Ipv4View::kHeaderSize)) != 0) return {};
  packet.resize(ip.total_length());
  return packet;
}

Message RtpFlow::announcement(Msg type) const {
  Message message{type};
  // Address and port tags each occur twice, so their order alone tells source from destination.
  message.add_number(Tag::kFlowId, 4, id)
      .add_number(Tag::kAddress, 4, ends.source)
      .add_number(Tag::kAddress, 4, ends.destination)
      .add_number(Tag::kFlowPort, 2, ends.source_port)
      .add_number(Tag::kFlowPort, 2, ends.destination_port)
      .add_number(Tag::kTypeOfService, 1, type_of_service)
      .add_number(Tag::kSsrc, 4, ssrc)
      .add_number(Tag::kPayloadType, 1, payload_type);
  return message;
}

bool RtpFlow::matches(View packet) const {
  const Ipv4View ip{packet};
  // The size is tested first, since the RTP fields are read at fixed offsets. Extensions are
  // refused because the compressed form has no bit for them; the marker may differ between packets
  // of one flow.
  if (packet.size() < kFullHeaders || ip.protocol() != Ipv4View::kUdp) return false;
  const View rtp = packet.subspan(kRtpOffset);
  return ip.source() == ends.source && ip.source_port() == ends.source_port &&
         ip.destination() == ends.destination && ip.destination_port() == ends.destination_port &&
         !(rtp[0] & kRtpExtension) && (rtp[1] & ~kRtpMarker) == payload_type &&
         get_be(rtp, 8, 4) == ssrc;
}

Bytes RtpFlow::compress(View packet) const {
  const View rtp = packet.subspan(kRtpOffset);
  // Only the low four bits, the count of contributing sources, survive here: 0x82 gives 0xF2.
  // Padding and marker move to the first byte.
  Bytes out{kCompressedFirstByte, static_cast<uint8_t>(0xF0 | rtp[0])};
  if (rtp[0] & kRtpPadding) out[0] |= kCompressedPadding;
  if (rtp[1] & kRtpMarker) out[0] |= kCompressedMarker;
  put_be(out, 4, id);
  put_be(out, 2, 0xFFFF);
  put_be(out, 2, Ipv4View{packet}.id());
  put(out, rtp.subspan(2, 6));  // sequence number and timestamp
  put(out, packet.subspan(kFullHeaders));
  // A payload of 160 bytes makes 176, so 6 bytes of value 6 follow. The flag is needed because
  // without fill the last byte is payload.
  if (const size_t fill = fill_after(out.size())) {
    out.resize(out.size() + fill, static_cast<uint8_t>(fill));
    out[0] |= kCompressedFill;
  }
  return out;
}

Bytes RtpFlow::restore(View compressed) const {
  const size_t fill = compressed[0] & kCompressedFill ? compressed.back() : 0;
  // Rejects a fill count that would reach into the header. The flow id is not compared, so the
  // caller must have picked this flow by it.
  if (compressed.size() < kCompressedHeader + fill) return {};
  Bytes rtp{static_cast<uint8_t>(kRtpVersion2 | (compressed[1] & 0x0F)), payload_type};
  if (compressed[0] & kCompressedPadding) rtp[0] |= kRtpPadding;
  if (compressed[0] & kCompressedMarker) rtp[1] |= kRtpMarker;
  put(rtp, compressed.subspan(10, 6));
  put_be(rtp, 4, ssrc);
  put(rtp, compressed.first(compressed.size() - fill).subspan(kCompressedHeader));
  // Addresses, ports and type of service come from the flow; only the IP identification travelled
  // with the packet.
  return udp_packet(ends, rtp, get_be(compressed, 8, 2), type_of_service);
}

}  // namespace yrn::test
