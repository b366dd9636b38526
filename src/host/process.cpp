#include "host/process.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>

namespace yrn {

std::optional<std::string> program_path() {
  std::array<char, PATH_MAX> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<size_t>(length) == path.size()) return std::nullopt;
  return std::string(path.data(), static_cast<size_t>(length));
}

uint32_t host_process_id() { return static_cast<uint32_t>(getpid()); }

void end_process(int status) {
  // Not fflush(nullptr): it would wait for a thread that is blocked in a read of any stream.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

}  // namespace yrn
