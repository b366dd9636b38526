// The same routes in the table and in the Linux kernel's forwarding table, in a network of the
// test's own, and the same answers for many addresses.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <ranges>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "net/route/table.h"
#include "routes.h"
#include "support/library/os_fixture.h"
#include "support/network.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace yrn {
namespace {

using test::ipv4;
using test::mask_of;

constexpr uint32_t kKernelAddress = ipv4(10, 9, 0, 1);
// Gateways count up from here, one for each route, so the gateway in an answer tells which route
// was chosen.
constexpr uint32_t kFirstGateway = ipv4(100, 64, 0, 1);

enum class Kind { kVia, kBlackhole, kUnreachable };

// Addresses are in host order, and `destination` has no bits set beyond `length`.
struct Route {
  uint32_t destination;
  uint32_t length;
  uint32_t gateway;
  Kind kind;
};

std::string prefix_text(const Route& route) {
  return test::dotted(route.destination) + "/" + std::to_string(route.length);
}

std::string add_command(const Route& route) {
  switch (route.kind) {
    case Kind::kBlackhole:
      return "route add blackhole " + prefix_text(route);
    case Kind::kUnreachable:
      return "route add unreachable " + prefix_text(route);
    case Kind::kVia:
      break;
  }
  // The gateways are not in the device's own subnet, and the kernel would refuse them without
  // `onlink`.
  return "route add " + prefix_text(route) + " via " + test::dotted(route.gateway) +
         " onlink dev tun0";
}

uint32_t flags_of(Kind kind) {
  return kind == Kind::kBlackhole ? kRtBlackhole : kind == Kind::kUnreachable ? kRtReject : 0;
}

// Runs the commands in one batch of `ip`, and gives for each line its output or its error.
std::vector<std::string> run_batch(const std::vector<std::string>& commands) {
  const test::TempDir dir;
  std::string batch;
  for (const std::string& command : commands) batch += command + "\n";
  test::write_file(dir / "batch", batch);
  // With -force the batch goes on after a failed command, and -o keeps the output for a command on
  // one line. The matching of lines to commands below needs both.
  test::run_command("ip -o -force -batch " + dir / "batch" + " >" + dir / "out" + " 2>" +
                    dir / "err");
  // An error is its text, then "Command failed <file>:<line>".
  std::map<size_t, std::string> errors;
  std::istringstream err(test::read_file(dir / "err"));
  std::string message;
  for (std::string line; std::getline(err, line);) {
    const size_t at = line.rfind(':');
    if (line.starts_with("Command failed") && at != std::string::npos) {
      errors[std::stoul(line.substr(at + 1)) - 1] = message;
    } else {
      message = line;
    }
  }
  std::istringstream out(test::read_file(dir / "out"));
  std::vector<std::string> results(commands.size());
  // A failed command prints nothing to the output, so an output line is taken only for those that
  // succeeded. Adding and deleting print nothing at all, which leaves their result empty.
  for (size_t i = 0; i < commands.size(); ++i) {
    if (const auto error = errors.find(i); error != errors.end()) {
      results[i] = "error: " + error->second;
    } else {
      std::getline(out, results[i]);
    }
  }
  return results;
}

// What `ip route get` says for the table's answer.
std::string expected_answer(uint32_t address) {
  const test::RouteAnswer answer = test::look_up(address);
  switch (answer.route_class) {
    case kRtClassNone:
      return "error: RTNETLINK answers: Network is unreachable";
    case kRtClassReject:
      return "error: RTNETLINK answers: No route to host";
    case kRtClassBlackhole:
      return "error: RTNETLINK answers: Invalid argument";
    default:
      return "via " + test::dotted(answer.gateway);
  }
}

std::string kernel_answer(const std::string& line) {
  if (line.starts_with("error: ")) return line;
  const size_t via = line.find(" via ");
  if (via == std::string::npos) return line;
  const size_t end = line.find(' ', via + 5);
  return line.substr(via + 1, end - via - 1);
}

// Loopback, this network, multicast and the rest are the kernel's own business.
bool is_special(uint32_t address) {
  const uint32_t first = address >> 24;
  return first == 0 || first == 127 || first >= 224 ||
         (address & mask_of(24)) == (kKernelAddress & mask_of(24));
}

// Draws from the caller's generator by reference, so the whole run follows from a single seed. The
// generator has to outlive this object.
class Addresses {
 public:
  explicit Addresses(std::mt19937& random) : random_(random) {}

  // Half of them inside some prefix, so that long prefixes are met too.
  std::vector<uint32_t> pick(const std::vector<Route>& routes, size_t count) {
    std::vector<uint32_t> addresses;
    while (addresses.size() < count) {
      uint32_t address = random_();
      if (random_() % 2 == 0 && !routes.empty()) {
        const Route& route = routes[random_() % routes.size()];
        address = route.destination | (address & ~mask_of(route.length));
      }
      if (!is_special(address)) addresses.push_back(address);
    }
    return addresses;
  }

 private:
  std::mt19937& random_;
};

// For each route class, the number of comparison rounds that met it. The test reads it at the end
// to make sure that no class was missed.
std::map<uint32_t, size_t> g_classes_compared;

// Asks the kernel about all addresses in one batch, then compares them one by one with the table.
// Details are printed for the first ten differences and the rest are only counted.
void expect_same_answers(const std::vector<uint32_t>& addresses) {
  std::vector<std::string> commands;
  for (const uint32_t address : addresses) commands.push_back("route get " + test::dotted(address));
  const std::vector<std::string> kernel = run_batch(commands);
  size_t differences = 0;
  std::set<uint32_t> classes;
  for (size_t i = 0; i < addresses.size(); ++i) {
    // The address is looked up here and again in expected_answer(). Both lookups agree because no
    // prefix has more than one route, so the table has no turns to take.
    classes.insert(test::look_up(addresses[i]).route_class);
    const std::string expected = expected_answer(addresses[i]);
    if (kernel_answer(kernel[i]) == expected) continue;
    if (++differences <= 10) {
      ADD_FAILURE() << test::dotted(addresses[i]) << ": the kernel says \"" << kernel[i]
                    << "\", the table \"" << expected << "\"";
    }
  }
  EXPECT_EQ(differences, 0U);
  for (const uint32_t route_class : classes) ++g_classes_compared[route_class];
}

// One route per prefix: between equal-cost routes the kernel hashes, where the table takes turns.
std::vector<Route> random_routes(std::mt19937& random, size_t count) {
  std::set<std::pair<uint32_t, uint32_t>> taken;
  std::vector<Route> routes;
  while (routes.size() < count) {
    const uint32_t length = random() % 33;
    const uint32_t destination = static_cast<uint32_t>(random()) & mask_of(length);
    if (length > 0 && is_special(destination)) continue;
    if (!taken.emplace(destination, length).second) continue;
    // Of 20 draws, one makes a blackhole and one an unreachable route on average; the other 18
    // have a gateway.
    const uint32_t draw = random() % 20;
    const Kind kind = draw == 0 ? Kind::kBlackhole : draw == 1 ? Kind::kUnreachable : Kind::kVia;
    routes.push_back(
        {destination, length, kFirstGateway + static_cast<uint32_t>(routes.size()), kind});
  }
  return routes;
}

void delete_in_both(const std::vector<Route>& routes) {
  std::vector<std::string> commands;
  for (const Route& route : routes) {
    // The prefix is enough to name the route to the kernel, since random_routes() makes one route
    // per prefix.
    commands.push_back("route del " + prefix_text(route));
    ASSERT_EQ(test::delete_route(route.destination, route.length, route.gateway), kRtOk);
  }
  for (const std::string& deleted : run_batch(commands)) {
    ASSERT_FALSE(deleted.starts_with("error")) << deleted;
  }
}

TEST(RouteTableAgainstKernel, AgreesWithTheKernelsForwardingTable) {
  // This has to come first, so that the device and the routes made below belong to the test's own
  // network and not to the machine's.
  test::isolate_network();
  const test::Fd device = test::open_tun_device(kKernelAddress, 24);
  test::start_os();
  ASSERT_EQ(RT_Init(), kRtOk);
  // Taken after RT_Init(), so it includes what an empty table needs. The check at the end compares
  // with this value.
  const uint32_t empty_bytes = RT_GetMemBytes();

  // A fixed seed makes the routes, the addresses and the order of deletion the same on each run.
  std::mt19937 random(2132);
  std::vector<Route> routes = random_routes(random, 2000);
  std::vector<std::string> commands;
  for (const Route& route : routes) commands.push_back(add_command(route));
  const std::vector<std::string> added = run_batch(commands);
  for (size_t i = 0; i < routes.size(); ++i) {
    ASSERT_FALSE(added[i].starts_with("error")) << commands[i] << ": " << added[i];
    const Route& route = routes[i];
    ASSERT_EQ(test::add_route(route.destination, route.length, route.gateway, flags_of(route.kind)),
              kRtOk);
  }
  Addresses addresses(random);
  expect_same_answers(addresses.pick(routes, 10000));

  std::ranges::shuffle(routes, random);
  // The view refers to `routes`, so it is copied into a vector for the deletion before the resize
  // below cuts those elements off.
  const auto second_half = routes | std::views::drop(routes.size() / 2);
  delete_in_both(std::vector<Route>(second_half.begin(), second_half.end()));
  routes.resize(routes.size() / 2);
  expect_same_answers(addresses.pick(routes, 10000));

  // Without the short prefixes, some addresses have no route.
  const auto [first_long, end] =
      std::ranges::partition(routes, [](const Route& route) { return route.length < 8; });
  // partition() puts the prefixes shorter than 8 bits in front, so this range is exactly the short
  // ones.
  delete_in_both(std::vector<Route>(routes.begin(), first_long));
  routes.erase(routes.begin(), first_long);
  expect_same_answers(addresses.pick(routes, 10000));

  for (const Route& route : routes) {
    ASSERT_EQ(test::delete_route(route.destination, route.length, route.gateway), kRtOk);
  }
  // The four classes are no route, reject, blackhole and a gateway. Without this check the test
  // could pass on answers of fewer kinds.
  EXPECT_EQ(g_classes_compared.size(), 4U) << "some kind of answer was never compared";
  // With the last route gone, the table must be back at the size it had when empty.
  EXPECT_EQ(RT_GetMemBytes(), empty_bytes);
  EXPECT_EQ(RT_GetRouteCount(), 0U);
}

}  // namespace
}  // namespace yrn
