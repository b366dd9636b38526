#include "files/last_error.h"

#include <atomic>

#include "files/calls.h"
#include "files/state.h"

namespace yrn {
namespace {

constinit std::atomic<int32_t> g_last_error{kFsmOk};

}  // namespace

bool succeeded(int32_t result) {
  if (result != kFsmOk) g_last_error = result;
  return result == kFsmOk;
}

bool layer_ready() {
  return succeeded(LockedFsmState()->initialised ? kFsmOk : kFsmNotInitialised);
}

int32_t yrn_errno() { return g_last_error; }

}  // namespace yrn
