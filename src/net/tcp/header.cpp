/*
 * Turns TCP headers and options from wire bytes into host-order records and back. One set of
 * option forms, each a kind and a length, serves the parser, the size calculation and the writer,
 * so that the three agree on the layout. The calculated size, padding included, matches what is
 * written only if a signed segment has its digest by then.
 */
#include "net/tcp/header.h"

#include "net/ip/option_reader.h"

namespace yrn {
namespace {

// The two bytes mirror the start of an option on the wire, and parse_tcp_options skips
// sizeof(OptionForm) to reach the value; another field here would shift what it reads.
struct OptionForm {
  uint8_t kind;
  uint8_t length;

  bool matches(ByteView option) const { return option[0] == kind && option.size() == length; }
  uint32_t padded_length() const { return length + option_padding(length); }

  void begin(ByteWriter& writer) const {
    writer.u8(kind);
    writer.u8(length);
  }
  // With as many NOPs in front as make the option end on a word.
  void begin_aligned(ByteWriter& writer) const {
    for (size_t i = 0; i < option_padding(length); ++i) writer.u8(kOptionNop);
    begin(writer);
  }
};

// The lengths include the kind and length bytes. Padded to words, the four options take 4, 4, 12
// and 20 bytes, which together just fill kTcpMaxOptionsSize.
constexpr OptionForm kMss{2, 4};
constexpr OptionForm kWindowScale{3, 3};
constexpr OptionForm kTimestamp{8, 10};
constexpr OptionForm kSignature{19, 18};

}  // namespace

uint32_t TcpOptions::size() const {
  return (mss ? kMss.padded_length() : 0) + (window_shift ? kWindowScale.padded_length() : 0) +
         (timestamp ? kTimestamp.padded_length() : 0) +
         (is_signed ? kSignature.padded_length() : 0);
}

TcpHeader parse_tcp_header(std::span<const uint8_t, kTcpHeaderSize> bytes) {
  ByteReader reader(bytes);
  TcpHeader header;
  header.source_port = reader.be16();
  header.destination_port = reader.be16();
  header.seq = reader.be32();
  header.ack = reader.be32();
  const uint8_t words_and_reserved = reader.u8();
  // The upper four bits count 32-bit words: 0x80 gives 8 * 4 = 32 bytes.
  header.header_length = (words_and_reserved >> 4) * 4;
  header.reserved = words_and_reserved & 0xF;
  header.flags = reader.u8();
  header.window = reader.be16();
  reader.skip(sizeof(uint16_t));
  header.urgent = reader.be16();
  return header;
}

TcpOptions parse_tcp_options(ByteView bytes) {
  TcpOptions options;
  OptionReader reader(bytes);
  while (const auto option = reader.next()) {
    ByteReader value(*option);
    value.skip(sizeof(OptionForm));
    if (kMss.matches(*option)) {
      options.mss = value.be16();
    } else if (kWindowScale.matches(*option)) {
      options.window_shift = value.u8();
    } else if (kTimestamp.matches(*option)) {
      // The braces fix the order of the two reads: value first, then echo.
      options.timestamp = TcpTimestamp{value.be32(), value.be32()};
    } else if (option->front() == kSignature.kind) {
      options.is_signed = true;
      // A later signature option of the wrong length thus discards the digest of an earlier one.
      options.signature.reset();
      if (kSignature.matches(*option)) value.copy_to(options.signature.emplace());
    }
  }
  return options;
}

void write_tcp_header(const TcpHeader& header, ByteWriter& writer) {
  writer.be16(header.source_port);
  writer.be16(header.destination_port);
  writer.be32(header.seq);
  writer.be32(header.ack);
  writer.u8(header.header_length / 4 << 4 | header.reserved);
  writer.u8(header.flags);
  writer.be16(header.window);
  writer.be16(0);
  writer.be16(header.urgent);
}

void write_tcp_options(const TcpOptions& options, ByteWriter& writer) {
  if (options.mss) {
    kMss.begin(writer);
    writer.be16(*options.mss);
  }
  if (options.window_shift) {
    kWindowScale.begin_aligned(writer);
    writer.u8(*options.window_shift);
  }
  if (options.timestamp) {
    kTimestamp.begin_aligned(writer);
    writer.be32(options.timestamp->value);
    writer.be32(options.timestamp->echo);
  }
  if (options.signature) {
    kSignature.begin(writer);
    writer.bytes(*options.signature);
    // Here the padding follows the option, and a zero byte ends the option list, so nothing may be
    // written after the signature.
    writer.zeros(option_padding(kSignature.length));
  }
}

}  // namespace yrn
