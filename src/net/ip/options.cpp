#include "net/ip/options.h"

#include <array>

#include "net/iface/index_table.h"
#include "net/ip/address.h"
#include "net/ip/option_reader.h"
#include "net/ip/output.h"
#include "net/route/table.h"
#include "os/global_section.h"
#include "os/kernel/time.h"

namespace yrn {
namespace {

constexpr uint32_t kMemInsertOptions = 0x1370000;

constexpr uint8_t kCopiedToFragments = 0x80;
constexpr size_t kSlotSize = 4;
constexpr size_t kPointerAt = 2;

// A timestamp option has one more byte: the overflow count above, and below it what a slot holds.
constexpr size_t kStampFlagsAt = 3;
constexpr size_t kStampHeadSize = 4;
constexpr uint8_t kStampOverflowStep = 0x10;
constexpr uint8_t kStampOnly = 0;
constexpr uint8_t kStampWithAddress = 1;
constexpr uint8_t kStampOfNamedHosts = 3;

constexpr size_t kRouterAlertSize = 4;

bool has_room(ByteView option, size_t bytes) {
  return option[kPointerAt] - 1 + bytes <= option.size();
}

void fill_next_slot(MutableBytes option, uint32_t value) {
  store_be32(&option[option[kPointerAt] - 1], value);
  option[kPointerAt] += kSlotSize;
}

bool is_sound_route(ByteView option) {
  return option.size() % kSlotSize == kIpRouteHeadSize &&
         option[kPointerAt] >= kIpRouteFirstPointer && option[kPointerAt] <= kIpMaxOptionsSize;
}

// The slot is for the address of the route onwards: 0 while no route leads there.
bool record_route(MutableBytes option, const IpHeader& ip) {
  if (!is_sound_route(option)) return false;
  if (has_room(option, kSlotSize)) fill_next_slot(option, IP_RtAddr(ip.destination));
  return true;
}

uint32_t milliseconds_since_midnight() {
  VOS_TM_DATE_S date{};
  VOS_TM_TIME_S time{};
  uint32_t milliseconds = 0;
  if (VOS_Tm_Get(date, time, milliseconds) != 0) return 0;
  return ((time.hour * 60 + time.minute) * 60 + time.second) * 1000 + milliseconds;
}

bool record_time(MutableBytes option, const IP_CTL_S& control) {
  if (option.size() < kStampHeadSize || option[kPointerAt] <= kStampHeadSize) return false;
  uint8_t& flags = option[kStampFlagsAt];
  if (!has_room(option, kSlotSize)) {
    flags += kStampOverflowStep;
    return flags >= kStampOverflowStep;
  }
  const uint8_t kind = flags % kStampOverflowStep;
  if (kind != kStampOnly && kind != kStampWithAddress && kind != kStampOfNamedHosts) return false;
  const size_t entry_size = kind == kStampOnly ? kSlotSize : 2 * kSlotSize;
  if ((option.size() - kStampHeadSize) % entry_size != 0 || !has_room(option, entry_size)) {
    return false;
  }
  if (kind == kStampOfNamedHosts) return true;
  if (kind == kStampWithAddress) {
    if (!control.address) return true;
    fill_next_slot(option, control.address->address);
  }
  fill_next_slot(option, milliseconds_since_midnight());
  return true;
}

// This host is no hop of any route: a loose one is passed over and a strict one has failed.
bool note_source_route(ByteView option, MBUF_S& packet) {
  const bool second = (packet.info.ulIpPktFlags & kIpPktSourceRouted) != 0;
  packet.info.ulIpPktFlags |= kIpPktSourceRouted;
  return !second && is_sound_route(option) && option[0] == kIpOptLooseRoute;
}

OptionVerdict process_option(MutableBytes option, MBUF_S& packet, const IpHeader& ip,
                             const IP_CTL_S& control) {
  const auto go_on_if = [](bool ok) { return ok ? OptionVerdict::kGoOn : OptionVerdict::kBad; };
  switch (option[0]) {
    case kIpOptRecordRoute:
      return go_on_if(record_route(option, ip));
    case kIpOptTimestamp:
      return go_on_if(record_time(option, control));
    case kIpOptLooseRoute:
    case kIpOptStrictRoute:
      return go_on_if(note_source_route(option, packet));
    case kIpOptRouterAlert:
      if (option.size() != kRouterAlertSize) return OptionVerdict::kBad;
      return load_be16(&option[2]) == 0 ? OptionVerdict::kDeliverAtOnce : OptionVerdict::kGoOn;
    default:
      return OptionVerdict::kGoOn;
  }
}

}  // namespace

uint32_t IP_RtAddr(uint32_t destination) {
  const GlobalSection section;
  RT_QUERY_S query{.route = nullptr, .destination = inet_address(swap32(destination), 0)};
  RT_Lookup(query, false);
  return query.route ? swap32(query.route->ulLocalAddress) : 0;
}

OptionVerdict IP_DoOptions(MBUF_S& packet, const IpHeader& ip, const IP_CTL_S& control) {
  OptionReader reader(ip_options_of(packet, ip));
  while (const auto option = reader.next()) {
    const OptionVerdict verdict = process_option(*option, packet, ip, control);
    if (verdict != OptionVerdict::kGoOn) return verdict;
  }
  return reader.malformed() ? OptionVerdict::kBad : OptionVerdict::kGoOn;
}

bool IP_InsertOptions(MBUF_S& packet, const MBUF_S& options) {
  std::array<uint8_t, kIpFirstHopSize + kIpMaxOptionsSize> flat{};
  if (options.total_length > flat.size() || option_padding(options.total_length) != 0) return false;
  const MutableBytes stored(flat.data(), options.total_length);
  MBUF_CopyDataToBuffer(options, 0, stored);
  ByteReader reader(stored);
  const uint32_t first_hop = reader.be32();

  IpHeader ip = ip_header_of(packet);
  if (ip.total_length + reader.remaining() > kIpMaxPacket) return true;
  if (first_hop != 0) ip.destination = first_hop;
  MBUF_CutHead(packet, kIpHeaderSize);
  return prepend_ip_header(packet, ip, kMemInsertOptions, reader.rest());
}

void IP_StripOptions(MBUF_S& packet) {
  IpHeader ip = ip_header_of(packet);
  MBUF_CutHead(packet, ip.options_length());
  ip.header_length = kIpHeaderSize;
  write_ip_header(ip, packet);
}

ByteView IP_OptCopy(ByteView options, std::span<uint8_t, kIpMaxOptionsSize> copy) {
  ByteWriter writer(copy);
  OptionReader reader(options);
  while (const auto option = reader.next()) {
    const uint8_t type = option->front();
    if (type == kOptionNop || (type & kCopiedToFragments) != 0) writer.bytes(*option);
  }
  writer.zeros(option_padding(writer.size()));
  return writer.written();
}

void IP_FillRecordRoute(MBUF_S& packet) {
  const IFNET_S* interface = IF_GetIfByIndex(packet.info.ulSndIfIndex);
  if (!interface) return;
  OptionReader reader(ip_options_of(packet, ip_header_of(packet)));
  while (const auto option = reader.next()) {
    if (option->front() != kIpOptRecordRoute) continue;
    if (!is_sound_route(*option) || !has_room(*option, 0)) return;
    const size_t filled = (*option)[kPointerAt] - 1;
    if (filled < kIpRouteHeadSize + kSlotSize) return;
    store_be32(&(*option)[filled - kSlotSize], IP_GetSrcAddrForDst(interface));
  }
}

}  // namespace yrn
