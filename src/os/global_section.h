// The global critical section: one recursive lock over the TCP/IP stack, the packet queues and the
// tables of the OS layer. It is usable from load to process end, and free of system calls while
// nobody contends for it.
//
// Its holder may make any call of the OS layer that does not wait. The tasks that it wakes get up
// when it leaves.

#pragma once

#include <cstdint>

namespace yrn {

// Enters the section, or nests one level deeper. Gives 1.
uint32_t VOS_SplIMP();

// Leaves one level and gives the number that the calling thread still holds.
uint32_t VOS_SplX();

// The levels that the calling thread holds.
uint32_t global_section_depth();

// Holds one level of the section for a scope.
class GlobalSection {
 public:
  [[nodiscard]] GlobalSection() { VOS_SplIMP(); }
  GlobalSection(const GlobalSection&) = delete;
  GlobalSection& operator=(const GlobalSection&) = delete;
  ~GlobalSection() { VOS_SplX(); }
};

// Gives up every level that the thread holds, if any, and takes them all back at the end of the
// scope. For a wait deep inside locked code; whatever the section guards may change meanwhile.
class GlobalSectionPause {
 public:
  [[nodiscard]] GlobalSectionPause();
  GlobalSectionPause(const GlobalSectionPause&) = delete;
  GlobalSectionPause& operator=(const GlobalSectionPause&) = delete;
  ~GlobalSectionPause();

 private:
  uint32_t depth_;
};

}  // namespace yrn
