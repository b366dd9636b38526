#include "net/ip/fragmentation.h"

#include <array>

#include "net/ip/header.h"
#include "net/ip/options.h"

namespace yrn {
namespace {

constexpr uint32_t kMemFragment = 0x1160000;

// The datagram may itself be a fragment, whose offset and more-fragments flag then carry on.
PacketPtr make_fragment(const MBUF_S& datagram, IpHeader ip, uint32_t offset, uint32_t length,
                        ByteView options) {
  PacketPtr piece = MBUF_ReferenceCopy(datagram, ip.header_length + offset, length, kMemFragment);
  ip.fragment += offset / kIpOffsetUnit;
  if (offset + length < ip.payload_length()) ip.fragment |= kIpMoreFragments;
  if (!piece || !prepend_ip_header(*piece, ip, kMemFragment, options)) return nullptr;
  return piece;
}

}  // namespace

int32_t IP_Frag(MBUF_S& datagram, uint32_t mtu, PacketList& fragments) {
  const IpHeader ip = ip_header_of(datagram);
  if (ip.dont_fragment()) return kFragForbidden;
  if (mtu < ip.header_length + kIpOffsetUnit) return kFragMtuTooSmall;
  const uint32_t step = (mtu - ip.header_length) / kIpOffsetUnit * kIpOffsetUnit;

  std::array<uint8_t, kIpMaxOptionsSize> room{};
  const ByteView all_options = ip_options_of(datagram, ip);
  const ByteView repeated_options = IP_OptCopy(all_options, room);

  PacketList made;
  for (uint32_t offset = 0; offset < ip.payload_length(); offset += step) {
    const uint32_t length = std::min(step, ip.payload_length() - offset);
    PacketPtr fragment =
        make_fragment(datagram, ip, offset, length, offset == 0 ? all_options : repeated_options);
    if (!fragment) return made.empty() ? kFragNoMemory : kFragIncomplete;
    made.push_back(std::move(fragment));
  }
  fragments.append(made);
  return 0;
}

}  // namespace yrn
