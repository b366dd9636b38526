#include "os/local_wake.h"

#include <mutex>

#include "host/immortal.h"
#include "os/error.h"
#include "os/host_socket.h"

namespace yrn {
namespace {

// The mutex keeps a late sender from writing to a descriptor that was closed and reused.
struct WakeChannel {
  std::mutex mutex;
  int descriptor = kNoHostSocket;
  bool pending = false;  // spares all but the first of many senders a system call
};
constinit Immortal<WakeChannel> g_channel;

int open_channel() {
  const std::lock_guard lock(g_channel->mutex);
  if (g_channel->descriptor == kNoHostSocket) {
    g_channel->descriptor = std::max(host::open_wake_descriptor(), kNoHostSocket);
  }
  return g_channel->descriptor;
}

uint32_t set_pending(bool pending, int (*tell_host)(int descriptor)) {
  const std::lock_guard lock(g_channel->mutex);
  if (g_channel->descriptor == kNoHostSocket) return VOS_ERR;
  if (g_channel->pending != pending && tell_host(g_channel->descriptor) < 0) return VOS_ERR;
  g_channel->pending = pending;
  return VOS_OK;
}

}  // namespace

int VOS_CreateLocalServerSocket() { return open_channel(); }

int VOS_CreateLocalClientSocket() { return open_channel(); }

void VOS_CloseLocalSocket() {
  const std::lock_guard lock(g_channel->mutex);
  if (g_channel->descriptor != kNoHostSocket) host::close_descriptor(g_channel->descriptor);
  g_channel->descriptor = kNoHostSocket;
  g_channel->pending = false;
}

int VOS_GetLocalWakeSocket() {
  const std::lock_guard lock(g_channel->mutex);
  return g_channel->descriptor;
}

uint32_t VOS_LocalWakeCheck() {
  return VOS_GetLocalWakeSocket() == kNoHostSocket ? VOS_ERR : VOS_OK;
}

uint32_t VOS_LocalWakeSend() { return set_pending(true, host::signal_wake_descriptor); }

uint32_t VOS_LocalWakeRecv() { return set_pending(false, host::drain_wake_descriptor); }

}  // namespace yrn
