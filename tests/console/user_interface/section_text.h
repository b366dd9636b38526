// The "user-interface" section of the current configuration as its build-run function gives it,
// read in the calling task (the function takes the semaphore that the configuring handlers hold
// while they change the lines).

#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/user_interface/config_text.h"
#include "os/memory/allocate.h"

namespace yrn::test {

inline std::string section() {
  char* text = nullptr;
  EXPECT_EQ(LINE_BuildRun("user-interface", text), 0U);
  std::string built = text == nullptr ? "" : text;
  if (text != nullptr) VOS_Free_X(text);
  return built;
}

}  // namespace yrn::test
