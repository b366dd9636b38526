/*
 * Runs shell commands as child processes and collects their exit status and output. The
 * constructor forks a bash that writes both output streams into an in-memory file, which the
 * parent can read at any moment. The first wait reaps the child and keeps its status; from then on
 * signal does nothing.
 */
#include "support/process.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

#include "support/temp_dir.h"

namespace yrn::test {
namespace {

constexpr int kCannotExecute = 127;
constexpr int kSignalStatusBase = 128;

size_t count_entries(const char* directory) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(directory), {}));
}

}  // namespace

int wait_for_exit(pid_t child) {
  int status = 0;
  TEMP_FAILURE_RETRY(waitpid(child, &status, 0));
  return WIFEXITED(status) ? WEXITSTATUS(status) : kSignalStatusBase + WTERMSIG(status);
}

Process::Process(const std::string& command) : output_(memfd_create("output", MFD_CLOEXEC)) {
  int ends[2];
  require(output_ && pipe2(ends, O_CLOEXEC) == 0, "descriptors for " + command);
  const Fd child_input(ends[0]);
  input_ = Fd(ends[1]);

  pid_ = fork();
  require(pid_ >= 0, "fork");
  // Both processes make this call, with pid_ 0 in the child, so the group exists whichever of them
  // runs first.
  setpgid(pid_, 0);
  if (pid_ > 0) return;

  prctl(PR_SET_PDEATHSIG, SIGKILL);
  dup2(child_input.get(), STDIN_FILENO);
  dup2(output_.get(), STDOUT_FILENO);
  dup2(output_.get(), STDERR_FILENO);
  execl("/bin/bash", "bash", "-c", command.c_str(), nullptr);
  _exit(kCannotExecute);
}

Process::~Process() {
  signal(SIGKILL);
  wait();
}

int Process::wait() {
  if (!status_) status_ = wait_for_exit(pid_);
  return *status_;
}

void Process::signal(int number) const {
  if (!status_) kill(-pid_, number);
}

std::string Process::output() const {
  // Opening the path anew gives a file offset of its own, so reading starts at the beginning and
  // leaves the child's write position alone.
  return read_file("/proc/self/fd/" + std::to_string(output_.get()));
}

CommandResult run_command(const std::string& command) {
  // A command that reads its input meets the end at once, instead of waiting on the silent pipe.
  Process process("exec </dev/null; " + command);
  const int status = process.wait();
  return {status, process.output()};
}

std::string must_run(const std::string& command) {
  CommandResult result = run_command(command);
  if (result.status != 0) throw std::runtime_error(command + " failed: " + result.output);
  return std::move(result.output);
}

size_t count_threads() { return count_entries("/proc/self/task"); }

}  // namespace yrn::test
