#include "support/gateway/offload.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include <sys/uio.h>

namespace yrn::test {
namespace {

constexpr uint8_t kFin = 0x01;
constexpr uint8_t kPush = 0x08;
constexpr uint8_t kCwr = 0x80;
constexpr size_t kTcpFlags = 13;
constexpr size_t kTcpChecksum = 16;

// The one's complement sum in the host's byte order, eight bytes a step, not yet folded: the
// TUN reader sums every byte that leaves toward a client.
uint64_t sum_of(View bytes) {
  uint64_t sum = 0;
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, bytes.data() + i, 8);
    sum += (word & 0xFFFFFFFF) + (word >> 32);
  }
  uint64_t tail = 0;
  std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  return sum + (tail & 0xFFFFFFFF) + (tail >> 32);
}

// Folded to 16 bits, in network byte order.
uint16_t folded(uint64_t sum) {
  while (sum > 0xFFFF) sum = (sum >> 16) + (sum & 0xFFFF);
  const auto host = static_cast<uint16_t>(sum);
  return std::endian::native == std::endian::big ? host : __builtin_bswap16(host);
}

// The field at `start + offset` holds the sum of the pseudo-header; the rest is ours to add.
// A result of 0 goes out as 0xFFFF, which means the same and for UDP is not "no checksum".
void fill_checksum(std::span<uint8_t> packet, size_t start, size_t offset) {
  if (start + offset + 2 > packet.size()) return;
  const uint16_t sum = ~folded(sum_of(View(packet).subspan(start)));
  set_be(packet, start + offset, 2, sum == 0 ? 0xFFFF : sum);
}

void seal_ip_header(std::span<uint8_t> packet, size_t header_size) {
  set_be(packet, 10, 2, 0);
  set_be(packet, 10, 2, static_cast<uint16_t>(~folded(sum_of(View(packet).first(header_size)))));
}

// Puts the sum of the pseudo-header in the checksum field: the two addresses, the protocol and
// the length of the segment.
void set_pseudo_header_sum(std::span<uint8_t> packet, size_t ip_header_size, size_t tcp_length) {
  uint8_t tail[4];
  set_be(tail, 0, 2, Ipv4View::kTcp);
  set_be(tail, 2, 2, static_cast<uint32_t>(tcp_length));
  const uint64_t pseudo = sum_of(View(packet).subspan(12, 8)) + sum_of(tail);
  set_be(packet, ip_header_size + kTcpChecksum, 2, folded(pseudo));
}

void seal_tcp(std::span<uint8_t> packet, size_t ip_header_size) {
  set_pseudo_header_sum(packet, ip_header_size, packet.size() - ip_header_size);
  fill_checksum(packet, ip_header_size, kTcpChecksum);
}

// Each piece has the headers of the whole, its own place in the sequence and the next IP
// identifier; only the last keeps FIN and PSH, and only the first CWR.
void cut_tcp(std::span<uint8_t> packet, size_t piece_size, PacketBatch& packets) {
  const size_t ip_size = (packet[0] & 0x0F) * 4U;
  const size_t headers = ip_size + (packet[ip_size + 12] >> 4) * 4U;
  const uint32_t seq = get_be(packet, ip_size + 4, 4);
  const uint32_t id = get_be(packet, 4, 2);
  const uint8_t flags = packet[ip_size + kTcpFlags];
  const size_t payload = packet.size() - headers;
  for (size_t offset = 0, index = 0; offset < payload; offset += piece_size, ++index) {
    const size_t size = std::min(piece_size, payload - offset);
    const std::span<uint8_t> piece = packets.room(headers + size);
    std::memcpy(piece.data(), packet.data(), headers);
    std::memcpy(piece.data() + headers, packet.data() + headers + offset, size);
    set_be(piece, 2, 2, static_cast<uint32_t>(headers + size));
    set_be(piece, 4, 2, (id + index) & 0xFFFF);
    seal_ip_header(piece, ip_size);
    set_be(piece, ip_size + 4, 4, seq + static_cast<uint32_t>(offset));
    uint8_t own_flags = flags;
    if (offset + size < payload) own_flags &= ~(kFin | kPush);
    if (index > 0) own_flags &= ~kCwr;
    piece[ip_size + kTcpFlags] = own_flags;
    seal_tcp(piece, ip_size);
    packets.commit(headers + size);
  }
}

bool is_tcp_to_cut(View packet, size_t piece_size) {
  if (piece_size == 0 || !Ipv4View{packet}.whole() || packet[9] != Ipv4View::kTcp) return false;
  const size_t ip_size = (packet[0] & 0x0F) * 4U;
  if (ip_size < Ipv4View::kHeaderSize || packet.size() < ip_size + 20) return false;
  const size_t headers = ip_size + (packet[ip_size + 12] >> 4) * 4U;
  return headers >= ip_size + 20 && headers < packet.size();
}

constexpr size_t kLargestSegment = 65535;
constexpr uint8_t kAckOnly = 0x10;

size_t headers_of(View packet) { return 20 + (packet[20 + 12] >> 4) * 4U; }

// A plain TCP segment with data and no IP options, which a run may start with or take in.
bool is_joinable(View packet) {
  if (!Ipv4View{packet}.whole() || packet[0] != 0x45 || packet[9] != Ipv4View::kTcp ||
      Ipv4View{packet}.is_fragment() || packet.size() < 40) {
    return false;
  }
  const uint8_t flags = packet[20 + kTcpFlags];
  return (flags == kAckOnly || flags == (kAckOnly | kPush)) && headers_of(packet) < packet.size();
}

// `next` carries on where `last` ended, with the headers of the run's `first` otherwise: the
// same addresses, ports, acknowledgement, window and options.
bool continues(View first, View last, View next) {
  if (!is_joinable(next) || headers_of(next) != headers_of(first)) return false;
  const size_t headers = headers_of(first);
  const size_t size = first.size() - headers;
  if (last[20 + kTcpFlags] != kAckOnly || last.size() - headers != size ||
      next.size() - headers > size) {
    return false;
  }
  const auto same = [&](size_t from, size_t to) {
    return std::equal(first.begin() + static_cast<ptrdiff_t>(from),
                      first.begin() + static_cast<ptrdiff_t>(to),
                      next.begin() + static_cast<ptrdiff_t>(from));
  };
  return same(0, 2) && same(6, 10) && same(12, 24) && same(28, 32) && same(32 + 2, 32 + 4) &&
         same(40, headers) && get_be(next, 24, 4) == get_be(last, 24, 4) + size;
}

// The headers of the run as one segment: its whole length, the flags of its end, and the
// pseudo-header's sum in place of the checksum, which the kernel takes as checked.
void join_headers(std::span<uint8_t> joined, size_t length, View last) {
  set_be(joined, 2, 2, static_cast<uint32_t>(length));
  seal_ip_header(joined, 20);
  joined[20 + kTcpFlags] = last[20 + kTcpFlags];
  set_pseudo_header_sum(joined, 20, length - 20);
}

}  // namespace

// A run leaves in one gathering write: its headers, mended, then each segment's data in place.
size_t write_offloaded(int device, const PacketBatch& packets) {
  static constexpr OffloadHeader kWhole{};
  std::vector<View> all;
  all.reserve(packets.size());
  packets.for_each([&](View packet) { all.push_back(packet); });

  std::array<uint8_t, 20 + 60> headers_buffer{};  // IP without options, TCP with the most
  std::vector<iovec> parts;
  size_t refused = 0;
  for (size_t i = 0; i < all.size();) {
    const View first = all[i];
    size_t end = i + 1;
    size_t length = first.size();
    const size_t headers = is_joinable(first) ? headers_of(first) : 0;
    if (headers > 0) {
      while (end < all.size() && length + all[end].size() - headers <= kLargestSegment &&
             continues(first, all[end - 1], all[end])) {
        length += all[end++].size() - headers;
      }
    }
    OffloadHeader header = kWhole;
    parts.assign({{&header, sizeof header}});
    if (end == i + 1) {
      parts.push_back({const_cast<uint8_t*>(first.data()), first.size()});
    } else {
      const std::span<uint8_t> joined = std::span(headers_buffer).first(headers);
      std::ranges::copy(first.first(headers), joined.begin());
      join_headers(joined, length, all[end - 1]);
      header = {.flags = OffloadHeader::kNeedsChecksum,
                .segment_kind = OffloadHeader::kTcpV4,
                .header_size = static_cast<uint16_t>(headers),
                .segment_size = static_cast<uint16_t>(first.size() - headers),
                .checksum_start = 20,
                .checksum_offset = kTcpChecksum};
      parts.push_back({joined.data(), joined.size()});
      for (size_t k = i; k < end; ++k) {
        const View data = all[k].subspan(headers);
        parts.push_back({const_cast<uint8_t*>(data.data()), data.size()});
      }
    }
    if (writev(device, parts.data(), static_cast<int>(parts.size())) < 0) refused += end - i;
    i = end;
  }
  return refused;
}

void unfold_offloaded(std::span<uint8_t> frame, PacketBatch& packets) {
  if (frame.size() <= kOffloadHeaderSize) return;
  OffloadHeader header{};
  std::memcpy(&header, frame.data(), sizeof header);
  std::span<uint8_t> packet = frame.subspan(kOffloadHeaderSize);
  // The kernel's length may include padding beyond the IP packet.
  if (Ipv4View{packet}.whole()) packet = packet.first(Ipv4View{packet}.total_length());

  const auto kind = static_cast<uint8_t>(header.segment_kind & ~OffloadHeader::kEcn);
  if (kind == OffloadHeader::kTcpV4 && is_tcp_to_cut(packet, header.segment_size)) {
    return cut_tcp(packet, header.segment_size, packets);
  }
  if (header.flags & OffloadHeader::kNeedsChecksum) {
    fill_checksum(packet, header.checksum_start, header.checksum_offset);
  }
  packets.add(packet);
}

}  // namespace yrn::test
