#include "payload.h"

#include <algorithm>

namespace yrn::test {
namespace {

// A prime, so that no lost or repeated packet or chunk brings the stream back into step.
constexpr size_t kPeriod = 65537;

const Bytes kTwoPeriods = [] {
  Bytes bytes = pattern(kPeriod);
  put(bytes, pattern(kPeriod));
  return bytes;
}();

}  // namespace

View payload_at(size_t offset, size_t count) {
  return View(kTwoPeriods).subspan(offset % kPeriod, std::min(count, kChunkSize));
}

bool is_payload(size_t offset, View bytes) {
  while (!bytes.empty()) {
    const View expected = payload_at(offset, bytes.size());
    if (!std::equal(expected.begin(), expected.end(), bytes.begin())) return false;
    offset += expected.size();
    bytes = bytes.subspan(expected.size());
  }
  return true;
}

}  // namespace yrn::test
