#include "os/global_section.h"

#include <mutex>
#include <utility>

#include "host/immortal.h"

namespace yrn {
namespace {

Immortal<std::mutex> section;
thread_local constinit uint32_t levels_held = 0;

}  // namespace

uint32_t VOS_SplIMP() {
  if (levels_held++ == 0) section->lock();
  return 1;
}

uint32_t VOS_SplX() {
  if (levels_held > 0 && --levels_held == 0) section->unlock();
  return levels_held;
}

uint32_t global_section_depth() { return levels_held; }

GlobalSectionPause::GlobalSectionPause() : depth_(std::exchange(levels_held, 0)) {
  if (depth_ > 0) section->unlock();
}

GlobalSectionPause::~GlobalSectionPause() {
  if (depth_ > 0 && levels_held == 0) section->lock();
  levels_held += depth_;
}

}  // namespace yrn
