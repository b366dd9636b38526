#include "os/global_section.h"

#include <utility>

#include "host/brief_mutex.h"
#include "host/held_wakes.h"
#include "host/immortal.h"

namespace yrn {
namespace {

Immortal<BriefMutex<>> section;
thread_local constinit uint32_t levels_held = 0;

void enter() {
  section->lock();
  hold_wakes();
}

void leave() {
  section->unlock();
  release_wakes();
}

}  // namespace

uint32_t VOS_SplIMP() {
  if (levels_held++ == 0) enter();
  return 1;
}

uint32_t VOS_SplX() {
  if (levels_held > 0 && --levels_held == 0) leave();
  return levels_held;
}

uint32_t global_section_depth() { return levels_held; }

GlobalSectionPause::GlobalSectionPause() : depth_(std::exchange(levels_held, 0)) {
  if (depth_ > 0) leave();
}

GlobalSectionPause::~GlobalSectionPause() {
  if (depth_ > 0 && levels_held == 0) enter();
  levels_held += depth_;
}

}  // namespace yrn
