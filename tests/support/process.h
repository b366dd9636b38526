// Real programs as peers, and what this process holds.

#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "support/descriptor.h"

namespace yrn::test {

// The exit status, or 128 plus the number of the signal that ended it.
int wait_for_exit(pid_t child);

// A shell command in the background, in the network namespace of the thread that starts it. It is
// killed, with its children, when this object goes.
class Process {
 public:
  explicit Process(const std::string& command);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  int wait();  // as wait_for_exit
  void signal(int number) const;

  // What it has written to standard output and standard error so far.
  std::string output() const;

 private:
  Fd output_;
  Fd input_;  // stays open and silent: some servers end with their input
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct CommandResult {
  int status = 0;
  std::string output;
};

// Runs a shell command to its end.
CommandResult run_command(const std::string& command);

// The same for a command that must succeed: gives its output, or throws with it.
std::string must_run(const std::string& command);

size_t count_threads();

}  // namespace yrn::test
