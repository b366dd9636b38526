#include "os/kernel/environment_hold.h"

#include <mutex>
#include <utility>

#include "host/immortal.h"
#include "os/kernel/sdk_state.h"

namespace yrn {
namespace {

struct Holds {
  std::mutex mutex;
  uint32_t count = 0;
  void (*release)() = nullptr;
};
constinit Immortal<Holds> holds;

bool take_hold() {
  const std::lock_guard lock(holds->mutex);
  if (!environment_ready()) return false;
  ++holds->count;
  return true;
}

void release_if_due(std::unique_lock<std::mutex> lock) {
  if (holds->count != 0) return;
  const auto release = std::exchange(holds->release, nullptr);
  lock.unlock();
  if (release) release();
}

}  // namespace

EnvironmentHold::EnvironmentHold() : held_(take_hold()) {}

EnvironmentHold::~EnvironmentHold() {
  if (!held_) return;
  std::unique_lock lock(holds->mutex);
  --holds->count;
  release_if_due(std::move(lock));
}

void after_last_hold(void (*release)()) {
  std::unique_lock lock(holds->mutex);
  holds->release = release;
  release_if_due(std::move(lock));
}

}  // namespace yrn
