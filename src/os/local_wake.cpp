#include "os/local_wake.h"

#include <cerrno>
#include <mutex>
#include <shared_mutex>

#include "host/immortal.h"
#include "os/error.h"
#include "os/host_socket.h"

namespace yrn {
namespace {

// The mutex keeps a late sender from writing to a descriptor that was closed and reused. It is
// shared, since the poll may be up and draining before the sender's call has returned.
struct WakeChannel {
  std::shared_mutex mutex;
  int descriptor = kNoHostSocket;
};
constinit Immortal<WakeChannel> g_channel;

int open_channel() {
  const std::lock_guard lock(g_channel->mutex);
  if (g_channel->descriptor == kNoHostSocket) {
    g_channel->descriptor = std::max(host::open_wake_descriptor(), kNoHostSocket);
  }
  return g_channel->descriptor;
}

uint32_t use_channel(int (*call)(int descriptor)) {
  const std::shared_lock lock(g_channel->mutex);
  if (g_channel->descriptor == kNoHostSocket) return VOS_ERR;
  const int result = call(g_channel->descriptor);
  return result >= 0 || result == -EAGAIN ? VOS_OK : VOS_ERR;
}

}  // namespace

int VOS_CreateLocalServerSocket() { return open_channel(); }

int VOS_CreateLocalClientSocket() { return open_channel(); }

void VOS_CloseLocalSocket() {
  const std::lock_guard lock(g_channel->mutex);
  if (g_channel->descriptor != kNoHostSocket) host::close_descriptor(g_channel->descriptor);
  g_channel->descriptor = kNoHostSocket;
}

int VOS_GetLocalWakeSocket() {
  const std::shared_lock lock(g_channel->mutex);
  return g_channel->descriptor;
}

uint32_t VOS_LocalWakeCheck() {
  return VOS_GetLocalWakeSocket() == kNoHostSocket ? VOS_ERR : VOS_OK;
}

uint32_t VOS_LocalWakeSend() { return use_channel(host::signal_wake_descriptor); }

uint32_t VOS_LocalWakeRecv() { return use_channel(host::drain_wake_descriptor); }

}  // namespace yrn
