// What the fuzz targets share. Each is a program that takes libFuzzer's arguments, or writes its
// seeds and so many variations of them with `--seeds DIRECTORY COUNT`.
//
// A target runs as the only task of the environment, in the place of the SOCK task, so that no
// other runs the stack meanwhile. It fails by a sanitizer's report, by `expect`, or by leaving the
// pool fuller than it found it.

#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "support/wire.h"

namespace yrn::test {

// An input, or a part of one, read from the front. Past its end every number is 0.
class Input {
 public:
  explicit Input(View bytes) : bytes_(bytes) {}

  bool empty() const { return bytes_.empty(); }

  View take(size_t count) {
    const View taken = bytes_.first(std::min(count, bytes_.size()));
    bytes_ = bytes_.subspan(taken.size());
    return taken;
  }
  // A copy, so that the sanitizer sees a read beyond its end.
  Bytes copy(size_t count) {
    const View taken = take(count);
    return {taken.begin(), taken.end()};
  }
  Bytes rest() { return copy(SIZE_MAX); }

  uint8_t u8() { return number(1); }
  uint16_t u16() { return number(2); }
  uint32_t u32() { return number(4); }

  template <typename Choices>
  auto one_of(const Choices& choices) {
    return choices[u8() % std::size(choices)];
  }

 private:
  uint32_t number(size_t width) {
    Bytes bytes = copy(width);
    bytes.resize(width);
    return get_be(bytes, 0, width);
  }

  View bytes_;
};

// Most inputs are a row of steps: a byte for the kind, two for the length, and the operands. A
// change within one step thus leaves the others their meaning.
template <typename Kind>
struct Step {
  Step(Kind step_kind, Bytes bytes = {}) : kind(step_kind), operands(std::move(bytes)) {}
  Step(Kind step_kind, const char* hex) : Step(step_kind, from_hex(hex)) {}

  Kind kind;
  Bytes operands;
};

template <typename Kind>
Bytes encode_steps(const std::vector<Step<Kind>>& steps) {
  Bytes bytes;
  for (const Step<Kind>& step : steps) {
    put_be(bytes, 1, static_cast<uint32_t>(step.kind));
    put_be(bytes, 2, step.operands.size());
    put(bytes, step.operands);
  }
  return bytes;
}

// Calls `play(kind, operands)` for each step. The enumeration ends with kCount.
template <typename Kind, typename Play>
void for_each_step(Input input, Play play) {
  while (!input.empty()) {
    const auto kind = static_cast<Kind>(input.u8() % static_cast<uint8_t>(Kind::kCount));
    Input operands(input.take(input.u16()));
    play(kind, operands);
  }
}

void expect(bool holds, const char* what);

struct FuzzTarget {
  std::vector<Bytes> (*seeds)();
  void (*set_up)();  // once; may be null
  void (*run)(Input input);
  bool has_steps = false;  // whole steps are then inserted, dropped and changed
};

// Each program defines it.
extern const FuzzTarget kFuzzTarget;

}  // namespace yrn::test
