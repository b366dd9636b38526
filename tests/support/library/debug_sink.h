// What reaches the debug sink while an object of this class lives.

#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/debug_log.h"

namespace yrn::test {

// Points the debug sink at a list that the test can take. The list and its mutex are
// function-local statics shared by all objects of the class, and the destructor clears the sink
// whoever set it, so only one recorder may live at a time.
class DebugSinkRecorder {
 public:
  DebugSinkRecorder() {
    texts().clear();
    debug_log_sink().set([](std::string_view text) {
      const std::lock_guard lock(mutex());
      texts().emplace_back(text);
    });
  }
  DebugSinkRecorder(const DebugSinkRecorder&) = delete;
  DebugSinkRecorder& operator=(const DebugSinkRecorder&) = delete;
  ~DebugSinkRecorder() { debug_log_sink().set(nullptr); }

  // Empties the list as it returns it, so a second call gives only later texts.
  std::vector<std::string> taken() const {
    const std::lock_guard lock(mutex());
    return std::exchange(texts(), {});
  }

 private:
  static std::mutex& mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<std::string>& texts() {
    static std::vector<std::string> texts;
    return texts;
  }
};

}  // namespace yrn::test
