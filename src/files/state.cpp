#include "files/state.h"

#include "host/immortal.h"

namespace yrn {
namespace {

struct Shared {
  std::mutex mutex;
  FsmFileState state;
};

Shared& shared() {
  static Immortal<Shared> instance;
  return *instance;
}

}  // namespace

LockedFsmState::LockedFsmState() : lock_(shared().mutex), state_(shared().state) {}

}  // namespace yrn
