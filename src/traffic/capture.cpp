// The capture mutex guards the list and the directory. Copying, logging and writing happen outside.

#include "traffic/capture.h"

#include <mutex>
#include <string>
#include <vector>

#include "base/minilib.h"
#include "base/scope_exit.h"
#include "host/immortal.h"
#include "log/log.h"
#include "os/error.h"
#include "os/files.h"
#include "os/kernel/sdk_state.h"
#include "packet/low_memory.h"
#include "packet/mbuf.h"
#include "traffic/capture_file.h"
#include "traffic/counters.h"
#include "traffic/sources.h"

namespace yrn {
namespace {

constexpr size_t kMaxRecords = 2048;
constexpr size_t kIpTotalLengthOffset = 2;

using Records = std::vector<PoolBlock, PoolAllocator<PoolBlock, kMemDiagnose>>;

struct Capture {
  std::atomic<bool> on{false};
  std::atomic<bool> writing{false};
  std::mutex mutex;
  std::string directory;
  Records records;
};
Immortal<Capture> g_capture;

bool is_capturing() { return g_capture->on.load(std::memory_order_relaxed); }

bool is_full() {
  const std::lock_guard lock(g_capture->mutex);
  return g_capture->records.size() >= kMaxRecords;
}

uint32_t keep(PoolBlock record) try {
  const std::lock_guard lock(g_capture->mutex);
  if (g_capture->records.size() >= kMaxRecords || g_traffic_sources.is_tunnel_restoring()) {
    return VOS_ERR;
  }
  g_capture->records.push_back(std::move(record));
  return VOS_OK;
} catch (const std::bad_alloc&) {
  DIAG_ERR("Failed to allocate memory for cap information parameter.");
  return VOS_ERR;
}

// `copy` fills in the packet's bytes, and says whether it could.
template <typename Copy>
uint32_t capture(size_t length, Copy copy) {
  if (is_full()) return VOS_ERR;
  PoolBlock record = make_capture_record(length);
  if (!record) {
    DIAG_ERR("Failed to allocate memory for packet storage.");
    return VOS_ERR;
  }
  if (!copy(record.bytes().last(length))) {
    DIAG_ERR("Failed to copy data from mbuf to buffer.");
    return VOS_ERR;
  }
  return keep(std::move(record));
}

bool start_capture_checked(const char* directory) {
  if (!directory || VOS_MiniStrLen(directory) > kMaxDiagnosePath) {
    DIAG_ERR("The cap file path is NULL, or file path length is over max path length.");
    return false;
  }
  const DirectoryState state = ensure_directory(directory);
  if (state == DirectoryState::kUnusable) {
    DIAG_ERR("Cap file path is invalid.");
    return false;
  }
  if (state == DirectoryState::kExisted) DIAG_NOTICE("Cap file path has already existed.");
  ScopeExit undo([&] {
    if (state == DirectoryState::kCreated) VOS_RemoveDir(directory);
  });
  start_capture(directory);
  undo.dismiss();
  return true;
}

}  // namespace

void start_capture(std::string_view directory) {
  const std::lock_guard lock(g_capture->mutex);
  g_capture->directory = directory;
  g_capture->on = true;
}

void stop_capture() { g_capture->on = false; }

uint32_t Diagnose_API_Cappacket(const MBUF_S& packet) {
  if (!is_capturing()) return VOS_ERR;
  if (Diagnose_IsMemoryLow(capture_memory_threshold())) {
    ++g_counters.capture_drops;
    return VOS_ERR;
  }
  return capture(packet.total_length,
                 [&](MutableBytes to) { return MBUF_CopyDataToBuffer(packet, 0, to) == kMbufOk; });
}

uint32_t Diagnose_API_CapPktEx(ByteView buffer) {
  if (!is_capturing()) return VOS_ERR;
  ByteReader header(buffer);
  header.skip(kIpTotalLengthOffset);
  const size_t length = std::min<size_t>(header.be16(), buffer.size());
  if (!header.ok()) return VOS_ERR;
  return capture(length, [&](MutableBytes to) {
    std::ranges::copy(buffer.first(length), to.begin());
    return true;
  });
}

uint32_t Diagnose_API_WriteCapFile() try {
  if (g_capture->writing.exchange(true)) {
    DIAG_NOTICE("The cap file is being writen.");
    return VOS_ERR;
  }
  const ScopeExit done([] { g_capture->writing = false; });

  std::unique_lock lock(g_capture->mutex);
  const Records records = std::exchange(g_capture->records, {});
  const std::string directory = g_capture->directory;
  lock.unlock();
  return !records.empty() && write_capture_file(directory, records) ? VOS_OK : VOS_ERR;
} catch (const std::bad_alloc&) {
  return VOS_ERR;  // the end of the tunnel must go on
}

uint32_t CAPT_Init() {
  Diagnose_ClearCapList();
  return VOS_OK;
}

void Diagnose_ClearCapList() {
  const std::lock_guard lock(g_capture->mutex);
  g_capture->records = Records();
}

extern "C" uint32_t YRN_API_SetCapPktParam(uint32_t on, const char* directory) try {
  if (!environment_ready()) return VOS_ERR;
  if (on > 1) {
    DIAG_ERR("The cap switch is illegal.");
    return VOS_ERR;
  }
  if (on == 0) {
    stop_capture();
  } else if (!start_capture_checked(directory)) {
    return VOS_ERR;
  }
  DIAG_DEBUG("Cap switch state and cap file path was record.");
  return VOS_OK;
} catch (const std::bad_alloc&) {
  DIAG_ERR("Memory allocation failure.");
  return VOS_ERR;
}

}  // namespace yrn
