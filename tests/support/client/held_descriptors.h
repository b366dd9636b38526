// The descriptors that this process holds, which a test reads before and after something to find
// what the library kept.
//
// Threads of the library open some files for the length of one call: the machine's load, the
// information center's log files when it writes them, what the C library reads on first use. A
// reading counts only at a moment when none of those is open, since one that was open at the start
// may have closed for good by the end, and one that is open at the end may close the next moment.

#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "support/wait.h"

namespace yrn::test {

// Each descriptor and what it leads to: "socket:[4711]", a path, "anon_inode:[eventfd]".
using DescriptorTable = std::map<int, std::string>;

// Waits for such a moment; throws when none comes within patience.
DescriptorTable held_descriptors();

class HeldDescriptors {
 public:
  HeldDescriptors() : start_(held_descriptors()) {}

  size_t at_start() const { return start_.size(); }

  // Waits until the process holds the descriptors of the start, each leading where it led. A
  // failure gives both numbers and the descriptors that differ.
  testing::AssertionResult given_back(std::chrono::milliseconds patience = kPatience) const;

 private:
  DescriptorTable start_;
};

}  // namespace yrn::test
