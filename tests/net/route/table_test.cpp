#include "net/route/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "net/ip/options.h"
#include "net/socket/calls.h"
#include "routes.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"
#include "support/network.h"

namespace yrn {
namespace {

using test::add_route;
using test::delete_route;
using test::ipv4;
using test::look_up;
using test::mask_of;

class RouteTable : public testing::Test {
 protected:
  void SetUp() override {
    test::start_os();
    ASSERT_EQ(RT_Init(), kRtOk);
    empty_bytes_ = RT_GetMemBytes();
  }

  uint32_t empty_bytes_ = 0;
};

TEST(RouteTableBeforeInit, FindsNoRouteAndRefusesRequests) {
  test::start_os();
  EXPECT_EQ(look_up(ipv4(10, 1, 2, 3)).route_class, kRtClassNone);
  EXPECT_EQ(look_up(ipv4(10, 1, 2, 3), true).route_class, kRtClassNone);
  EXPECT_EQ(IP_RtAddr(ipv4(10, 1, 2, 3)), 0U);
  EXPECT_EQ(SOCK_GetRouteWord(swap32(ipv4(10, 1, 2, 3))), 0U);
  EXPECT_EQ(add_route(ipv4(10, 0, 0, 0), 8, ipv4(1, 1, 1, 1)), kRtNoMemory);
  EXPECT_EQ(RT_FindRoute(ipv4(10, 0, 0, 0), mask_of(8), ipv4(1, 1, 1, 1), 7), nullptr);
}

struct Case {
  uint32_t address;
  uint32_t gateway;
};

// Prefixes that nest across all four levels, some added before the longer ones that they cover
// and some after.
TEST_F(RouteTable, FindsTheLongestPrefixAtEveryLevel) {
  const struct {
    uint32_t destination, length, gateway;
  } routes[] = {
      {ipv4(10, 1, 2, 0), 24, 3},   {ipv4(10, 0, 0, 0), 8, 2},     {ipv4(0, 0, 0, 0), 0, 1},
      {ipv4(10, 1, 2, 128), 25, 4}, {ipv4(10, 1, 2, 200), 32, 5},  {ipv4(10, 1, 2, 192), 28, 6},
      {ipv4(10, 1, 0, 0), 22, 7},   {ipv4(10, 1, 2, 196), 30, 8},  {ipv4(10, 1, 0, 0), 16, 9},
      {ipv4(10, 1, 2, 0), 23, 10},  {ipv4(172, 16, 0, 0), 12, 11}, {ipv4(172, 16, 5, 0), 21, 12},
  };
  for (const auto& route : routes) {
    ASSERT_EQ(add_route(route.destination, route.length, route.gateway), kRtOk);
  }
  // 255.0.255.0 counts as /8, and the bits behind the hole do not matter.
  ASSERT_EQ(
      RT_Request(test::route_request(kRtMsgAdd, ipv4(11, 7, 200, 9), ipv4(255, 0, 255, 0), 13)),
      kRtOk);
  const Case cases[] = {
      {ipv4(10, 1, 2, 7), 3},        {ipv4(10, 1, 3, 7), 10},    {ipv4(10, 1, 1, 7), 7},
      {ipv4(10, 1, 4, 7), 9},        {ipv4(10, 2, 0, 1), 2},     {ipv4(9, 9, 9, 9), 1},
      {ipv4(10, 1, 2, 129), 4},      {ipv4(10, 1, 2, 200), 5},   {ipv4(10, 1, 2, 201), 6},
      {ipv4(10, 1, 2, 197), 8},      {ipv4(10, 1, 2, 208), 4},   {ipv4(10, 1, 2, 127), 3},
      {ipv4(172, 16, 5, 1), 12},     {ipv4(172, 16, 13, 1), 11}, {ipv4(172, 31, 255, 255), 11},
      {ipv4(172, 32, 0, 0), 1},      {ipv4(11, 0, 0, 1), 13},    {ipv4(11, 255, 0, 0), 13},
      {ipv4(255, 255, 255, 255), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(look_up(c.address).gateway, c.gateway) << test::dotted(c.address);
  }
}

TEST_F(RouteTable, DeletingTheLongerPrefixFreesItsNodeAndRestoresTheShorter) {
  ASSERT_EQ(add_route(ipv4(10, 0, 0, 0), 8, 2), kRtOk);
  const uint32_t with_short = RT_GetMemBytes();
  ASSERT_EQ(add_route(ipv4(10, 1, 2, 0), 24, 3), kRtOk);
  EXPECT_EQ(RT_GetNodeCount(), 1U);
  EXPECT_EQ(look_up(ipv4(10, 1, 2, 7)).gateway, 3U);
  EXPECT_EQ(look_up(ipv4(10, 1, 3, 7)).gateway, 2U);

  EXPECT_EQ(delete_route(ipv4(10, 1, 2, 0), 24, 3), kRtOk);
  EXPECT_EQ(RT_GetNodeCount(), 0U);
  EXPECT_EQ(RT_GetMemBytes(), with_short);
  EXPECT_EQ(look_up(ipv4(10, 1, 2, 7)).gateway, 2U);

  // The other way round: the shorter goes, the longer stays.
  ASSERT_EQ(add_route(ipv4(10, 1, 2, 0), 24, 3), kRtOk);
  EXPECT_EQ(delete_route(ipv4(10, 0, 0, 0), 8, 2), kRtOk);
  EXPECT_EQ(look_up(ipv4(10, 1, 2, 7)).gateway, 3U);
  EXPECT_EQ(look_up(ipv4(10, 1, 3, 7)).route_class, kRtClassNone);
  EXPECT_EQ(delete_route(ipv4(10, 1, 2, 0), 24, 0), kRtOk);
  EXPECT_EQ(RT_GetMemBytes(), empty_bytes_);
  EXPECT_EQ(RT_GetLeafCount(), 0U);
}

// Were the old table kept, the pool would grow from round to round.
TEST_F(RouteTable, ASecondInitFreesTheTableAndStartsAnEmptyOne) {
  const auto fill_and_init = [] {
    for (uint32_t i = 0; i < 200; ++i) ASSERT_EQ(add_route(ipv4(10, 1, 0, 0) + i, 32, 2), kRtOk);
    ASSERT_EQ(add_route(ipv4(0, 0, 0, 0), 0, 1), kRtOk);
    ASSERT_EQ(RT_Init(), kRtOk);
  };
  fill_and_init();
  const test::ExpectNoPoolLeak no_leak;
  for (int round = 0; round < 20; ++round) fill_and_init();
  EXPECT_EQ(RT_GetRouteCount(), 0U);
  EXPECT_EQ(RT_GetNodeCount(), 0U);
  EXPECT_EQ(look_up(ipv4(10, 1, 0, 3)).route_class, kRtClassNone);
  EXPECT_EQ(look_up(ipv4(99, 1, 2, 3)).route_class, kRtClassNone);
}

TEST_F(RouteTable, ServesTheRoutesOfOnePrefixInTurn) {
  ASSERT_EQ(add_route(ipv4(10, 0, 0, 0), 8, 2), kRtOk);
  ASSERT_EQ(add_route(ipv4(10, 0, 0, 0), 8, 3), kRtOk);
  std::vector<uint32_t> turns;
  for (int i = 0; i < 4; ++i) turns.push_back(look_up(ipv4(10, 9, 9, 9), true).gateway);
  EXPECT_EQ(turns, (std::vector<uint32_t>{2, 3, 2, 3}));
  const uint32_t still = look_up(ipv4(10, 9, 9, 9)).gateway;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(look_up(ipv4(10, 9, 9, 9)).gateway, still);
  // Two rounds with and four without round robin, half of the first on each.
  EXPECT_EQ(RT_FindRoute(ipv4(10, 0, 0, 0), mask_of(8), 2, test::kRouteInterface)->ulUseCount +
                RT_FindRoute(ipv4(10, 0, 0, 0), mask_of(8), 3, test::kRouteInterface)->ulUseCount,
            8U);
  EXPECT_EQ(RT_FindRoute(ipv4(10, 0, 0, 0), mask_of(8), 3, test::kRouteInterface)->ulUseCount,
            still == 3 ? 6U : 2U);

  // Deleting one of the two leaves the other for every turn.
  EXPECT_EQ(delete_route(ipv4(10, 0, 0, 0), 8, 2), kRtOk);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(look_up(ipv4(10, 9, 9, 9), true).gateway, 3U);
}

TEST_F(RouteTable, ClassesOfTheFlags) {
  ASSERT_EQ(add_route(ipv4(10, 0, 0, 0), 8, 2), kRtOk);
  ASSERT_EQ(add_route(ipv4(11, 0, 0, 0), 8, 2, kRtReject), kRtOk);
  ASSERT_EQ(add_route(ipv4(12, 0, 0, 0), 8, 2, kRtBlackhole), kRtOk);
  ASSERT_EQ(add_route(ipv4(13, 0, 0, 0), 8, 2, kRtBlackhole | kRtReject), kRtOk);
  EXPECT_EQ(look_up(ipv4(10, 1, 1, 1)).route_class, kRtClassNormal);
  EXPECT_EQ(look_up(ipv4(11, 1, 1, 1)).route_class, kRtClassReject);
  EXPECT_EQ(look_up(ipv4(12, 1, 1, 1)).route_class, kRtClassBlackhole);
  EXPECT_EQ(look_up(ipv4(13, 1, 1, 1)).route_class, kRtClassReject);
  EXPECT_EQ(look_up(ipv4(14, 1, 1, 1)).route_class, kRtClassNone);
}

TEST_F(RouteTable, RequestsRefreshDeleteAndRefuse) {
  RT_ENTRY_S* made = nullptr;
  auto request =
      test::route_request(kRtMsgAdd, ipv4(10, 0, 0, 0), mask_of(8), 2, 0, ipv4(10, 9, 0, 2));
  ASSERT_EQ(RT_Request(request, &made), kRtOk);
  ASSERT_NE(made, nullptr);
  request.ulType = kRtMsgRefresh;
  request.ulFlags = kRtReject;
  request.ulWord11 = 77;
  RT_ENTRY_S* refreshed = nullptr;
  EXPECT_EQ(RT_Request(request, &refreshed), kRtOk);
  EXPECT_EQ(refreshed, made);
  EXPECT_EQ(RT_GetRouteCount(), 1U);
  EXPECT_EQ(made->ulFlags, kRtReject);
  EXPECT_EQ(made->ulWord11, 77U);

  RT_LEAF_S* leaf = nullptr;
  EXPECT_EQ(RT_FindRouteEx(ipv4(10, 0, 0, 0), mask_of(8), 2, test::kRouteInterface, &leaf), made);
  EXPECT_NE(leaf, nullptr);
  EXPECT_EQ(RT_FindRouteEx(ipv4(10, 0, 0, 0), mask_of(8), 9, test::kRouteInterface, &leaf),
            nullptr);
  EXPECT_EQ(leaf, nullptr);
  EXPECT_EQ(RT_FindRoute(ipv4(10, 0, 0, 0), mask_of(9), 2, test::kRouteInterface), nullptr);

  request.ulType = 4;
  EXPECT_EQ(RT_Request(request, &made), kRtBadType);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(delete_route(ipv4(10, 0, 0, 0), 8, 9), kRtNotFound);
  EXPECT_EQ(delete_route(ipv4(10, 0, 0, 0), 9, 2), kRtNotFound);
  EXPECT_EQ(delete_route(ipv4(10, 0, 0, 0), 16, 0), kRtNotFound);
  EXPECT_EQ(RT_GetRouteCount(), 1U);

  // Gateway 0 takes every route of the prefix.
  ASSERT_EQ(add_route(ipv4(10, 0, 0, 0), 8, 3), kRtOk);
  ASSERT_EQ(add_route(ipv4(10, 0, 0, 0), 8, 4), kRtOk);
  EXPECT_EQ(delete_route(ipv4(10, 0, 0, 0), 8, 0), kRtOk);
  EXPECT_EQ(RT_GetRouteCount(), 0U);
  EXPECT_EQ(look_up(ipv4(10, 1, 1, 1)).route_class, kRtClassNone);
  EXPECT_EQ(delete_route(ipv4(10, 0, 0, 0), 8, 0), kRtNotFound);
  EXPECT_EQ(RT_GetMemBytes(), empty_bytes_);
}

TEST_F(RouteTable, NextHopQueriesGiveTheLocalAddressOfTheRoute) {
  EXPECT_EQ(IP_RtAddr(ipv4(10, 1, 2, 3)), 0U);
  ASSERT_EQ(RT_Request(test::route_request(kRtMsgAdd, ipv4(10, 0, 0, 0), mask_of(8), 2, 0,
                                           ipv4(10, 9, 0, 2))),
            kRtOk);
  EXPECT_EQ(IP_RtAddr(ipv4(10, 1, 2, 3)), ipv4(10, 9, 0, 2));
  EXPECT_EQ(SOCK_GetRouteWord(swap32(ipv4(10, 1, 2, 3))), swap32(ipv4(10, 9, 0, 2)));
  EXPECT_EQ(IP_RtAddr(ipv4(11, 1, 2, 3)), 0U);
}

// Every allocation of an add fails in turn, and the table stays as it was.
TEST_F(RouteTable, AnAddWithoutMemoryLeavesNothingHalfMade) {
  ASSERT_EQ(add_route(ipv4(10, 0, 0, 0), 8, 2), kRtOk);
  ASSERT_EQ(add_route(ipv4(10, 1, 2, 0), 24, 3), kRtOk);
  const uint32_t bytes = RT_GetMemBytes();
  const test::ExpectNoPoolLeak no_leak;
  const auto add_failing = [&](auto add, int32_t failure) {
    for (uint32_t successes = 0;; ++successes) {
      int32_t result = 0;
      uint32_t refused = 0;
      {
        const test::FailingAllocations failing(successes);
        result = add();
        refused = failing.refused();
      }
      if (refused == 0) return result;
      EXPECT_EQ(result, failure) << successes;
      EXPECT_EQ(look_up(ipv4(10, 1, 2, 77)).gateway, 3U);
      EXPECT_EQ(look_up(ipv4(10, 7, 7, 7)).gateway, 2U);
      EXPECT_EQ(RT_GetMemBytes(), bytes) << successes;
    }
  };
  // Two nodes, a leaf and a route; then a second route of a prefix.
  EXPECT_EQ(add_failing([] { return add_route(ipv4(10, 1, 2, 77), 32, 4); }, kRtNoMemory), kRtOk);
  EXPECT_EQ(look_up(ipv4(10, 1, 2, 77)).gateway, 4U);
  EXPECT_EQ(delete_route(ipv4(10, 1, 2, 77), 32, 4), kRtOk);
  EXPECT_EQ(add_failing([] { return add_route(ipv4(10, 0, 0, 0), 8, 5); }, kRtNoMemoryForPath),
            kRtOk);
  EXPECT_EQ(delete_route(ipv4(10, 0, 0, 0), 8, 5), kRtOk);
  EXPECT_EQ(RT_GetMemBytes(), bytes);
}

// The longest match among the prefixes, by brute force.
struct ModelRoute {
  uint32_t destination;
  uint32_t length;
  uint32_t gateway;
};

uint32_t model_look_up(const std::vector<ModelRoute>& routes, uint32_t address) {
  const ModelRoute* best = nullptr;
  for (const ModelRoute& route : routes) {
    if ((address & mask_of(route.length)) == route.destination &&
        (!best || route.length > best->length)) {
      best = &route;
    }
  }
  return best ? best->gateway : 0;
}

// Prefixes crowd into a few /16s, so that they nest deeply; addresses come from the same places.
TEST_F(RouteTable, AgreesWithBruteForceThroughAddsAndDeletesInRandomOrder) {
  std::mt19937 random(21);
  const auto some_address = [&] {
    const uint32_t bases[] = {ipv4(10, 1, 0, 0), ipv4(10, 200, 0, 0), ipv4(192, 168, 0, 0)};
    const uint32_t base = bases[random() % 3];
    return random() % 4 == 0 ? static_cast<uint32_t>(random()) : base | (random() & 0xFFFF);
  };
  std::vector<ModelRoute> routes;
  while (routes.size() < 1500) {
    const uint32_t length = random() % 4 == 0 ? random() % 17 : 16 + random() % 17;
    const uint32_t destination = some_address() & mask_of(length);
    if (std::ranges::any_of(routes, [&](const ModelRoute& route) {
          return route.destination == destination && route.length == length;
        })) {
      continue;
    }
    routes.push_back({destination, length, static_cast<uint32_t>(routes.size() + 1)});
    ASSERT_EQ(add_route(destination, length, routes.back().gateway), kRtOk);
  }
  const auto agree = [&] {
    for (int i = 0; i < 4000; ++i) {
      const uint32_t address = some_address();
      ASSERT_EQ(look_up(address).gateway, model_look_up(routes, address)) << test::dotted(address);
    }
  };
  agree();
  std::ranges::shuffle(routes, random);
  while (routes.size() > 700) {
    ASSERT_EQ(delete_route(routes.back().destination, routes.back().length, routes.back().gateway),
              kRtOk);
    routes.pop_back();
  }
  agree();
  for (const ModelRoute& route : routes) {
    ASSERT_EQ(delete_route(route.destination, route.length, 0), kRtOk);
  }
  EXPECT_EQ(RT_GetMemBytes(), empty_bytes_);
  EXPECT_EQ(RT_GetNodeCount(), 0U);
  EXPECT_EQ(look_up(ipv4(10, 1, 2, 3)).route_class, kRtClassNone);
}

TEST(RouteDates, SecondsSince1970AndTheMonthsBound) {
  const struct {
    uint32_t date, time, seconds;
  } cases[] = {
      {1970 << 16 | 1 << 8 | 1, 0, 0},
      {1970 << 16 | 1 << 8 | 2, 1 << 16 | 2 << 8 | 3, 86400 + 3723},
      {2000 << 16 | 3 << 8 | 1, 0, 951868800},
      {2024 << 16 | 2 << 8 | 29, 12 << 16 | 34 << 8 | 56, 1709210096},
      {2100 << 16 | 3 << 8 | 1, 0, 4107542400},
      {2024 << 16 | 0 << 8 | 1, 0, 0},
      {2024 << 16 | 13 << 8 | 1, 0, 0},
      {2024 << 16 | 255 << 8 | 1, 0, 0},
  };
  for (const auto& c : cases) {
    uint32_t seconds = 1;
    RT_DateToSeconds(c.date, c.time, seconds);
    EXPECT_EQ(seconds, c.seconds) << std::hex << c.date;
  }
}

}  // namespace
}  // namespace yrn
