#include "net/ip/reassembly.h"

#include <algorithm>
#include <array>
#include <list>

#include "host/immortal.h"
#include "log/info_center.h"
#include "net/ip/control_block.h"
#include "net/ip/piece_queue.h"
#include "net/ip/statistics.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"
#include "os/memory/layout.h"
#include "os/memory/level.h"
#include "packet/low_memory.h"

namespace yrn {
namespace {

constexpr uint32_t kMemEntry = 0x1150225;
constexpr uint32_t kMemJoin = 0x1150000;

constexpr size_t kMaxEntries = 1000;
constexpr size_t kMaxFragments = 5000;
constexpr uint32_t kInfoTooManyEntries = 0x1009000;
constexpr uint32_t kInfoTooManyFragments = 0x1009001;

// The share of the pool that held fragments may take. On the default pool the limits above fit in
// it even for the smallest fragments; on a smaller pool it is what bounds them.
constexpr size_t kPoolSharePercent = 25;
// A fragment that leaves at least half of its block unused is moved into one of its own size.
constexpr uint32_t kLargestFittedFragment = kMbufBlockSize / 2;

// A reassembled datagram loses this bit of its type of service.
constexpr uint8_t kTosLowBit = 1;

// One incomplete datagram.
struct Entry {
  IpHeader header;  // of the fragment at offset 0; until that comes, of the first to arrive
  uint8_t ttl;      // of the first to arrive
  uint8_t ticks_left;
  std::array<uint8_t, kIpMaxOptionsSize> options;
  PieceQueue<kMemEntry> fragments;
  size_t held_bytes = 0;  // of the pool, by the entry and its fragments

  bool takes(const IpHeader& ip) const {
    return ip.id == header.id && ip.source == header.source &&
           ip.destination == header.destination && ip.protocol == header.protocol;
  }

  bool complete() const {
    if (fragments.empty() || !fragments.back().last) return false;
    uint32_t next = 0;
    return std::ranges::all_of(fragments, [&](const Piece& piece) {
      return piece.start == std::exchange(next, piece.end());
    });
  }
};

using Entries = std::list<Entry, PoolAllocator<Entry, kMemEntry>>;

struct Reassembly {
  Entries entries;  // the newest first
  size_t fragment_count = 0;
  size_t held_bytes = 0;
};
Immortal<Reassembly> state;

void count_held_bytes(Entry& entry) {
  const size_t held = pool_cost(sizeof(Entry) + 2 * sizeof(void*)) + entry.fragments.pool_bytes();
  state->held_bytes += held - std::exchange(entry.held_bytes, held);
}

size_t held_bytes_limit() { return size_t{VOS_MemTotalSize()} * kPoolSharePercent / 100; }

// A packet from the tunnel has a whole block, however few bytes it carries.
PacketPtr fitted(PacketPtr packet) {
  const uint32_t length = packet->total_length;
  if (packet->block_count != 1 || length == 0 || length > kLargestFittedFragment) return packet;
  PacketPtr copy = make_fitted_packet(packet->first.bytes(), packet->first.type, kMemEntry);
  if (!copy) return packet;
  copy->info = packet->info;
  return copy;
}

// The fuller the table, the sooner it makes room.
uint8_t ticks_to_live(size_t entry_count) {
  if (entry_count <= 200) return 20;
  return entry_count <= 500 ? 10 : 5;
}

// Its fragments are freed unless the caller keeps the result.
Entry IP_UnlinkReassEntry(Entries::iterator place) {
  state->fragment_count -= place->fragments.size();
  state->held_bytes -= place->held_bytes;
  Entry entry = std::move(*place);
  state->entries.erase(place);
  return entry;
}

void give_up_oldest() {
  const auto oldest = std::prev(state->entries.end());
  g_stIpStat.fragments_dropped += oldest->fragments.size();
  IP_UnlinkReassEntry(oldest);
}

// A full table makes room by giving up its oldest datagram, so that a flood of pieces which never
// make a datagram cannot keep out the datagrams that do. The end of the list when memory is short.
Entries::iterator entry_for(const IpHeader& ip) {
  Entries& entries = state->entries;
  const auto found = std::ranges::find_if(entries, [&](const Entry& it) { return it.takes(ip); });
  if (found != entries.end()) return found;
  if (entries.size() > kMaxEntries) {
    send_info(kInfoTooManyEntries, {});
    give_up_oldest();
  }
  try {
    entries.push_front({ip, ip.ttl, ticks_to_live(entries.size() + 1), {}, {}});
  } catch (const std::bad_alloc&) {
    ++g_stIpStat.fragments_dropped;
    return entries.end();
  }
  return entries.begin();
}

void add_fragment(Entry& entry, PacketPtr packet, const IpHeader& ip) {
  if (ip.fragment_offset() == 0 && (entry.fragments.empty() || entry.fragments.front().start > 0)) {
    entry.header = ip;
    std::ranges::copy(ip_options_of(*packet, ip), entry.options.begin());
  }
  MBUF_CutHeadAndCompact(*packet, ip.header_length);
  Piece piece{ip.fragment_offset(), ip.payload_length(), !ip.more_fragments(),
              fitted(std::move(packet))};
  state->fragment_count -= entry.fragments.size();
  if (entry.fragments.insert(piece) != Insertion::kQueued) ++g_stIpStat.fragments_dropped;
  state->fragment_count += entry.fragments.size();
  count_held_bytes(entry);
}

// The oldest datagrams go first, `entry` among them. False when it has gone.
bool keep_within_limits(Entries::iterator entry) {
  const size_t byte_limit = held_bytes_limit();
  for (;;) {
    const bool too_many = state->fragment_count > kMaxFragments;
    if (!too_many && state->held_bytes <= byte_limit) return true;
    const bool last = std::prev(state->entries.end()) == entry;
    give_up_oldest();
    if (too_many) send_info(kInfoTooManyFragments, {});
    if (last) return false;
  }
}

// Null when memory is short, and when the first fragment's options make the whole too long.
PacketPtr join(Entry entry) {
  IpHeader& header = entry.header;
  if (header.header_length + entry.fragments.back().end() > kIpMaxPacket) return nullptr;
  PacketPtr datagram = entry.fragments.pop_front().data;
  while (!entry.fragments.empty()) {
    if (MBUF_Concatenate(*datagram, entry.fragments.pop_front().data, kMemJoin) != kMbufOk) {
      return nullptr;
    }
  }
  header.tos &= ~kTosLowBit;
  header.fragment = 0;
  header.ttl = entry.ttl;
  const ByteView options(entry.options.data(), header.options_length());
  return prepend_ip_header(*datagram, header, kMemJoin, options) ? std::move(datagram) : nullptr;
}

}  // namespace

PacketPtr IP_Reass(PacketPtr fragment, IpHeader& ip) {
  if (!VOS_Assert_X(find_ip_control_block(fragment->info.ulRcvIfIndex) != nullptr)) {
    ++g_stIpStat.fragments_dropped;
    return nullptr;
  }
  ++g_stIpStat.fragments_received;
  // Held fragments would keep what they take while they wait for their datagram's other pieces.
  if (is_memory_tight()) {
    ++g_stIpStat.fragments_dropped;
    return nullptr;
  }
  const auto entry = entry_for(ip);
  if (entry == state->entries.end()) return nullptr;

  add_fragment(*entry, std::move(fragment), ip);
  if (!keep_within_limits(entry) || !entry->complete()) return nullptr;

  PacketPtr datagram = join(IP_UnlinkReassEntry(entry));
  if (datagram) {
    ip = ip_header_of(*datagram);
  } else {
    ++g_stIpStat.fragments_dropped;
  }
  return datagram;
}

void IP_SlowTimo() {
  const GlobalSection section;
  for (auto next = state->entries.begin(); next != state->entries.end();) {
    const auto entry = next++;
    if (--entry->ticks_left > 0) continue;
    ++g_stIpStat.reassembly_timeouts;
    IP_UnlinkReassEntry(entry);
  }
}

void IP_Drain() {
  while (!state->entries.empty()) {
    ++g_stIpStat.fragments_dropped;
    IP_UnlinkReassEntry(state->entries.begin());
  }
}

}  // namespace yrn
