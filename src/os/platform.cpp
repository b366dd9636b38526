/*
 * Passes sleeps, the computer name and window messages on to the layers below, and keeps the
 * working directory in one buffer guarded by a mutex.
 */
#include "os/platform.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "base/format.h"
#include "base/strings.h"
#include "host/immortal.h"
#include "host/socket.h"
#include "os/error.h"
#include "os/wait.h"

namespace yrn {
namespace {

constexpr int32_t kNoSuchWindow = 1400;

struct WorkingDirectory {
  std::mutex mutex;
  std::array<char, 512> path{};
};
constinit Immortal<WorkingDirectory> g_working_directory;

}  // namespace

void VOS_Sleep(uint32_t seconds) { sleep_for(std::chrono::seconds(seconds)); }

void VOS_USleep(uint32_t microseconds) {
  // The division drops the remainder: 2999 gives 2 ms, and 999 gives 0, which is raised to 1.
  sleep_for(std::chrono::milliseconds(std::max(microseconds / 1000, 1U)));
}

void VOS_SetWorkingDir(const char* path) {
  if (!path) return;
  const std::lock_guard lock(g_working_directory->mutex);
  // Leaves one of the 512 bytes for the terminator.
  VOS_strncpy(g_working_directory->path.data(), path, g_working_directory->path.size() - 1);
}

std::string VOS_GetWorkingDir() {
  const std::lock_guard lock(g_working_directory->mutex);
  // The string is built before the lock is released, so the caller gets a copy of its own.
  return g_working_directory->path.data();
}

std::optional<std::string> VOS_GetComputerName() { return host::computer_name(); }

uint32_t VOS_PostWindowMessage(uintptr_t window, uint32_t message, int32_t word) {
  const int32_t error =
      window_message_sink ? window_message_sink(window, message, window, word) : kNoSuchWindow;
  if (error == 0) return VOS_OK;
  // In this line "status" shows `message` and "errorcode" shows `word`.
  platform_error_log(
      format_text("post message err:%d, status: %u, errorcode: %d.\n", error, message, word)
          .c_str());
  return VOS_ERR;
}

}  // namespace yrn
