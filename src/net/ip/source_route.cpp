#include "net/ip/source_route.h"

#include <array>

#include "net/ip/option_reader.h"
#include "net/ip/options.h"
#include "net/ip/output.h"

namespace yrn {
namespace {

constexpr uint32_t kMemSourceRoute = 0x1380000;

constexpr size_t kMaxHops = 10;
constexpr size_t kHopSize = sizeof(uint32_t);

struct SavedRoute {
  uint8_t type;
  uint32_t destination;
  size_t hop_count;
  std::array<uint32_t, kMaxHops> hops;
};
constinit SavedRoute saved{};

}  // namespace

void IP_SaveSrcRoute(ByteView option, uint32_t destination) {
  if (option.size() > kIpRouteHeadSize + kMaxHops * kHopSize) return;
  ByteReader reader(option);
  saved.type = reader.u8();
  reader.skip(kIpRouteHeadSize - 1);
  saved.destination = destination;
  saved.hop_count = reader.remaining() / kHopSize;
  for (size_t i = 0; i < saved.hop_count; ++i) saved.hops[i] = reader.be32();
}

void forget_source_route() { saved.hop_count = 0; }

PacketPtr IP_SrcRoute() {
  if (saved.hop_count == 0) return nullptr;
  const size_t option_length = kIpRouteHeadSize + saved.hop_count * kHopSize;
  PacketPtr route =
      MBUF_Create(0, kIpFirstHopSize + 1 + option_length, MbufType::kData, kMemSourceRoute);
  if (!route) return nullptr;

  size_t hop = saved.hop_count;
  ByteWriter writer(route->first.bytes());
  writer.be32(saved.hops[--hop]);
  writer.u8(kOptionNop);
  writer.u8(saved.type);
  writer.u8(option_length);
  writer.u8(kIpRouteFirstPointer);
  while (hop > 0) writer.be32(saved.hops[--hop]);
  writer.be32(saved.destination);
  return route;
}

}  // namespace yrn
