// A real program under a pseudo-terminal, as a person at a keyboard runs it: it sees a terminal of
// the given type, so it negotiates and sends keys as typed. It starts in the network namespace of
// the thread that makes it, and only its own child is ended, by its id, when this object goes.

#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/descriptor.h"
#include "support/wait.h"

namespace yrn::test {

class Terminal {
 public:
  explicit Terminal(const std::vector<std::string>& command, std::string_view type = "xterm");
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal();

  void type(std::string_view keys) const;

  // Reads the screen until it holds the text, counting from `from`; false when patience runs out
  // or the program leaves first.
  bool await(std::string_view text, size_t from = 0,
             std::chrono::milliseconds patience = kPatience);
  // Reads until the program has ended; false when patience runs out first.
  bool await_exit(std::chrono::milliseconds patience = kPatience);
  // Takes what has arrived, without waiting.
  void read_available();

  // Everything the program has written so far.
  const std::string& screen() const { return screen_; }
  int descriptor() const { return master_.get(); }

 private:
  // One read of at most `wait_ms`; false once the program's side is gone.
  bool read_once(int wait_ms);

  pid_t pid_ = -1;
  Fd master_;
  std::string screen_;
  bool closed_ = false;
};

}  // namespace yrn::test
