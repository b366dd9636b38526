// Route requests and look-ups in host byte order, for the tests of the route table.

#pragma once

#include <cstdint>

#include "net/route/table.h"
#include "os/global_section.h"

namespace yrn::test {

inline constexpr uint32_t kRouteInterface = 7;

constexpr uint32_t mask_of(uint32_t length) {
  return length == 0 ? 0 : ~uint32_t{0} << (32 - length);
}

inline RT_MSG_S route_request(uint32_t type, uint32_t destination, uint32_t mask, uint32_t gateway,
                              uint32_t flags = 0, uint32_t local = 0) {
  return {.ulType = type,
          .ulDestination = __builtin_bswap32(destination),
          .ulMask = __builtin_bswap32(mask),
          .ulGateway = __builtin_bswap32(gateway),
          .ulLocalAddress = __builtin_bswap32(local),
          .ulWord6 = 0,
          .ulFlags = flags,
          .ulIfIndex = kRouteInterface,
          .ulWord9 = 0,
          .ulWord10 = 0,
          .ulWord11 = 0};
}

inline int32_t add_route(uint32_t destination, uint32_t length, uint32_t gateway,
                         uint32_t flags = 0) {
  return RT_Request(route_request(kRtMsgAdd, destination, mask_of(length), gateway, flags));
}

inline int32_t delete_route(uint32_t destination, uint32_t length, uint32_t gateway) {
  return RT_Request(route_request(kRtMsgDelete, destination, mask_of(length), gateway));
}

struct RouteAnswer {
  uint32_t route_class;
  uint32_t gateway;  // 0 without a route
};

// Inside the global section, as the route may go as soon as it is left.
inline RouteAnswer look_up(uint32_t address, bool round_robin = false) {
  const GlobalSection section;
  RT_QUERY_S query;
  query.destination = {.sin_len = 16, .sin_family = 2, .sin_addr = __builtin_bswap32(address)};
  const uint32_t route_class = round_robin ? RT_LookupClass(query) : RT_LookupClassNoRR(query);
  return {route_class, query.route ? __builtin_bswap32(query.route->ulGateway) : 0};
}

}  // namespace yrn::test
