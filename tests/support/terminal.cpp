/*
 * Runs a program on a pseudo-terminal, types to it and gathers what it shows. Reading goes through
 * read_once, which appends to screen_ and sets closed_ when the other side is gone; the await
 * functions repeat it in short steps until their condition or deadline is met. Nothing is read
 * between calls, so output waits in the terminal until one of them runs.
 */
#include "support/terminal.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace yrn::test {
namespace {

constexpr int kReadStepMs = 50;
constexpr size_t kReadChunk = 4096;

extern "C" char** environ;  // NOLINT(readability-redundant-declaration): glibc's, for the child

// Built before the fork: the child may only exec.
std::vector<std::string> environment_with(std::string_view type) {
  std::vector<std::string> kept;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "TERM=", 5) != 0) kept.emplace_back(*entry);
  }
  kept.push_back("TERM=" + std::string(type));
  return kept;
}

// The pointers reach into the texts, which must stay alive and unchanged until the exec.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

Terminal::Terminal(const std::vector<std::string>& command, std::string_view type) {
  std::vector<std::string> arguments = command;
  std::vector<std::string> environment = environment_with(type);
  std::vector<char*> argv = pointers_to(arguments);
  std::vector<char*> envp = pointers_to(environment);
  int master = -1;
  pid_ = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid_ < 0) throw std::runtime_error("forkpty: " + std::string(std::strerror(errno)));
  if (pid_ == 0) {
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  master_ = Fd(master);
}

Terminal::~Terminal() {
  // Nothing before this point reaps the child, so pid_ still names it even if it has ended.
  kill(pid_, SIGKILL);
  int status = 0;
  TEMP_FAILURE_RETRY(waitpid(pid_, &status, 0));
}

// write may take only part of the keys, so the loop goes on from there.
void Terminal::type(std::string_view keys) const {
  size_t done = 0;
  while (done < keys.size()) {
    const ssize_t written = write(master_.get(), keys.data() + done, keys.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw std::runtime_error("typing: " + std::string(std::strerror(errno)));
    done += static_cast<size_t>(written);
  }
}

// False means that no more will come; a timeout or an interrupted call gives true, so callers keep
// a deadline of their own.
bool Terminal::read_once(int wait_ms) {
  if (closed_) return false;
  pollfd wait{master_.get(), POLLIN, 0};
  const int ready = poll(&wait, 1, wait_ms);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char chunk[kReadChunk];
  const ssize_t count = read(master_.get(), chunk, sizeof chunk);
  if (count < 0 && errno == EINTR) return true;
  // The pseudo-terminal answers EIO once the program and its children have let it go.
  if (count <= 0) {
    closed_ = true;
    return false;
  }
  screen_.append(chunk, static_cast<size_t>(count));
  return true;
}

bool Terminal::await(std::string_view text, size_t from, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The screen is searched before reading, so text already there at or after from succeeds at
  // once.
  while (screen_.find(text, std::min(from, screen_.size())) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline || !read_once(kReadStepMs)) return false;
  }
  return true;
}

bool Terminal::await_exit(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // A program that keeps writing cannot hold this loop, as the deadline is tested after each read.
  while (read_once(kReadStepMs)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
  return true;
}

void Terminal::read_available() {
  while (!closed_) {
    pollfd wait{master_.get(), POLLIN, 0};
    if (poll(&wait, 1, 0) != 1 || !read_once(0)) return;
  }
}

}  // namespace yrn::test
