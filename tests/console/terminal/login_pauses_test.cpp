// The pauses that refused telnet passwords cost: each address's own, kept however many addresses
// guess, and a spacing of all refusals that bounds how many come from any number of addresses.

#include "console/terminal/login_pauses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace yrn {
namespace {

constexpr uint64_t kStartMs = 1'000'000;
constexpr std::string_view kFreshAddress = "10.0.9.250";

std::string address_number(size_t number) {
  return "10.1." + std::to_string(number / 250) + "." + std::to_string(number % 250 + 1);
}

// Live pauses for more addresses than the table holds, all refused within a moment: none gives
// way, and the addresses that it cannot hold, a fresh one too, wait as if paused until the last
// of theirs is over.
TEST(LoginPauses, ATableFullOfLivePausesKeepsThemAndHoldsTheAddressesThatDoNotFit) {
  constexpr size_t kHeld = LoginPauses::kPausedAddresses;
  LoginPauses pauses;
  for (size_t number = 0; number <= kHeld + 1; ++number) {
    pauses.charge(address_number(number), kStartMs + number);
  }
  for (size_t number = 0; number < kHeld; ++number) {
    EXPECT_EQ(pauses.pause_end_ms(address_number(number)), kStartMs + number + kLoginFailurePauseMs)
        << number;
  }
  const uint64_t last_overflow_end = kStartMs + kHeld + 1 + kLoginFailurePauseMs;
  for (const std::string& address :
       {address_number(kHeld), address_number(kHeld + 1), std::string(kFreshAddress)}) {
    EXPECT_EQ(pauses.pause_end_ms(address), last_overflow_end) << address;
  }

  // Once the pauses are over, an entry is free again and a fresh address waits for nothing.
  const uint64_t later = last_overflow_end + 1;
  pauses.charge(address_number(kHeld), later);
  EXPECT_EQ(pauses.pause_end_ms(address_number(kHeld)), later + kLoginFailurePauseMs);
  EXPECT_LE(pauses.pause_end_ms(kFreshAddress), later);
}

// Lines that each guess once from the next of `addresses` as soon as their prompt is let, and
// connect again 1 ms later, as the telnet sessions do: a line reads the moment that its prompt
// waits for, and answers then. The refusals are counted over ten seconds.
struct GuessingRun {
  size_t refusals = 0;
  uint64_t fresh_wait_max_ms = 0;  // the longest that a prompt from a fresh address would wait
};
GuessingRun guess_from_rotating_addresses(size_t addresses, size_t lines) {
  constexpr uint64_t kWindowMs = 10'000;
  constexpr size_t kStepsMax = 1'000'000;
  struct Line {
    uint64_t at_ms = kStartMs;
    std::string address;  // while it waits for its prompt
  };
  LoginPauses pauses;
  GuessingRun run;
  std::vector<Line> waiting(lines);
  size_t next_address = 0;
  for (size_t step = 0; step < kStepsMax; ++step) {
    Line& line = *std::ranges::min_element(waiting, {}, &Line::at_ms);
    if (line.at_ms >= kStartMs + kWindowMs) break;
    if (line.address.empty()) {
      line.address = address_number(next_address++ % addresses);
      const uint64_t fresh_end = pauses.prompt_end_ms(kFreshAddress);
      run.fresh_wait_max_ms =
          std::max(run.fresh_wait_max_ms, fresh_end - std::min(fresh_end, line.at_ms));
      line.at_ms = std::max(line.at_ms, pauses.prompt_end_ms(line.address));
      continue;
    }
    ++run.refusals;
    pauses.charge(line.address, line.at_ms);
    line.address.clear();
    ++line.at_ms;
  }
  return run;
}

// However many addresses take their turns, the refusals over all of them stay below the spacing's
// bound with one more for each line, and a fresh address waits at most one spacing for each line.
TEST(LoginPauses, RefusalsFromAnyNumberOfAddressesAreSpacedOverAll) {
  constexpr size_t kLines = 15;  // every VTY line of the table
  constexpr size_t kBound = 10'000 / kLoginRefusalSpacingMs + kLines;
  static_assert(kBound <= 80, "the spacing keeps the refusals well below 100 in ten seconds");
  for (const size_t addresses : {1, 2, 32, 33, 64, 200, 5000}) {
    const GuessingRun run = guess_from_rotating_addresses(addresses, kLines);
    EXPECT_LE(run.refusals, kBound) << addresses << " addresses";
    EXPECT_LE(run.fresh_wait_max_ms, uint64_t{kLines} * kLoginRefusalSpacingMs)
        << addresses << " addresses";
  }
}

}  // namespace
}  // namespace yrn
