/*
 * Runs the task that takes items off the queues, turns each into text by its module's description
 * and collects the text for the log files. Its start sets up the buffers and every other part
 * before the queues open, so the first item finds them ready. The loop then serves flush requests,
 * log items, traps and debug items in that order, and sleeps when no trap or debug item was left
 * over. On exit, senders are turned away before the last log items are written, and the queues and
 * buffers go after that.
 */
#include "log/info_task.h"

#include <atomic>

#include "base/format.h"
#include "log/channels.h"
#include "log/debug_switches.h"
#include "log/info_buffers.h"
#include "log/info_center.h"
#include "log/info_line.h"
#include "log/info_outputs.h"
#include "log/info_queues.h"
#include "log/info_text.h"
#include "log/log_files.h"
#include "log/log_hosts.h"
#include "log/terminal_records.h"
#include "os/error.h"
#include "os/event.h"
#include "os/host_services.h"
#include "os/kernel/assert.h"
#include "os/kernel/events.h"
#include "os/kernel/service_tasks.h"

namespace yrn {
namespace {

// Includes the exit event, so that a sleeping task wakes and sees VOS_IsExiting.
constexpr uint32_t kWakeEvents =
    kInfoEventLog | kInfoEventTrap | kInfoEventDebug | kInfoEventFlush | kEventExit;

// Of traps and of debug items, so that log items never wait behind many of them.
constexpr uint32_t kItemsPerPass = 10;

std::atomic<bool> g_enabled{false};
RestartInfo g_restart_info;

// Gives whether some were left waiting.
bool process_queue(InfoKind kind, uint32_t at_most = UINT32_MAX) {
  // Counted once, so items that arrive during the pass cannot prolong it, even without a limit.
  const uint32_t waiting = info_items_waiting(kind);
  for (uint32_t taken = 0; taken < std::min(waiting, at_most); ++taken) {
    InfoItem item = take_info_item(kind);
    if (!item) return false;
    IC_ProcessInfo(std::move(item));
  }
  // With a limit of 10, 25 waiting items give true after ten are taken, and 10 waiting items give
  // false.
  return waiting > at_most;
}

const InfoDesc* find_description(uint32_t info_id) {
  const std::optional<InfoModule> module = IC_FindModule(info_module_id(info_id));
  if (!module) {
    console_line(format_text("\r\nInformation note: ModuNo  = 0x%x, InfoType = %u, InfoNo = %u",
                             info_module_id(info_id), info_kind_bits(info_id), info_number(info_id))
                     .c_str());
    return nullptr;
  }
  const std::optional<size_t> kind = info_kind_index(info_id);
  if (!kind) return nullptr;
  // Counted before the row is looked up, so an item whose number lies beyond the table counts both
  // as processed for its module and as dropped.
  count_processed_info(info_id);
  const std::span<const InfoDesc> table = module->tables[*kind];
  // Points into the module's own static table, not into the local copy of the record, so it
  // outlives this call. A kind without a table has an empty span and gives null for any number.
  return info_number(info_id) < table.size() ? &table[info_number(info_id)] : nullptr;
}

// No other service task has had its turn yet, so no directory that was set is overwritten.
bool start() {
  IC_SetOutputLogPath(VOS_GetModuleDir().value_or(".").c_str());
  return allocate_file_buffers() && IC_Init() == VOS_OK;
}

}  // namespace

void IC_TaskEntry() {
  join_start_chain(start);
  while (!VOS_IsExiting()) {
    if (take_flush_request()) IC_FlushFileBuffers();
    process_queue(InfoKind::kLog);
    const bool more_traps = process_queue(InfoKind::kTrap, kItemsPerPass);
    const bool more_debug = process_queue(InfoKind::kDebug, kItemsPerPass);
    // Waits only when both limited queues were worked off. Of 25 traps, the passes take 10, 10 and
    // 5, and the task sleeps after the third at the earliest.
    if (!more_traps && !more_debug) wait_for_any_event(kWakeEvents);
  }
}

void IC_TaskExit() {
  // The order matters: no sender may be inside when the queues go, and the flush needs both queues
  // and file buffers. Waiting traps and debug items are not written; delete_info_queues frees
  // them.
  stop_info_senders();
  IC_FlushFileBuffers();
  delete_info_queues();
  info_center_plane_release();
  IC_LogBufDeleteLock();
  free_file_buffers();
}

uint32_t IC_Init() {
  set_info_center_enabled(true);
  set_timestamp_form(InfoKind::kDebug, TimestampForm::kBoot);
  set_timestamp_form(InfoKind::kLog, TimestampForm::kDate);
  set_timestamp_form(InfoKind::kTrap, TimestampForm::kDate);
  set_console_channel(0);
  set_monitor_channel(1);
  if (!VOS_Assert_X(IC_LogBufCreateLock() == VOS_OK)) return VOS_ERR;
  // Drops every earlier registration, so modules must register after this step.
  IC_InitModuleList();
  if (!VOS_Assert_X(IC_MaskInit() == 0)) return VOS_ERR;
  IC_DebugInit();
  IC_TermListInit();
  IC_MakeRestartInfo();
  IC_LogHostInit();
  IC_LogBufInit(kIcBufferSize, kIcBufferSize);
  IC_TrapBufInit(kIcBufferSize, kIcBufferSize);
  IC_OutInit();
  if (!VOS_Assert_X(info_center_plane_registration() == VOS_OK)) return VOS_ERR;
  // Comes last, because it admits senders, and their items rely on the steps above.
  return VOS_Assert_X(open_info_queues()) ? VOS_OK : VOS_ERR;
}

uint32_t IC_ProcessInfo(InfoItem item) {
  count_received_info();
  // The item still counts as received, but not as dropped; it is freed when the function returns.
  if (!g_enabled) return VOS_OK;
  const InfoDesc* description = find_description(IC_GetInfoId(item));
  if (!description) {
    count_dropped_info();
    return VOS_ERR;
  }
  std::string text;
  // The result is not looked at: a text in which a placeholder was left as it is gets collected
  // too.
  IC_FormatInfoDesc(text, description->english, ParamCursor(item));
  IC_AppendToFileBuffer(text, static_cast<uint8_t>(description->level));
  return VOS_OK;
}

void IC_FlushFileBuffers() {
  process_queue(InfoKind::kLog);
  write_file_buffers();
}

void set_info_center_enabled(bool enabled) { g_enabled = enabled; }
bool info_center_enabled() { return g_enabled; }

void IC_MakeRestartInfo() {
  g_restart_info = {.milliseconds = VOS_Tm_MsecSinceStart(),
                    .text =
                        "\r\nSystem restarted --\r\n"
                        "yrnapi, the SSL VPN client library\r\n"
                        "User-space TCP/IP over a TLS tunnel\r\n"};
  uint32_t milliseconds = 0;
  // The milliseconds given here are discarded; the record keeps the time since the start instead.
  VOS_Tm_Get(g_restart_info.date, g_restart_info.time, milliseconds);
}

const RestartInfo& restart_info() { return g_restart_info; }

}  // namespace yrn
