#include "tunnel/manager/reports.h"

#include <atomic>
#include <deque>
#include <thread>
#include <utility>

#include "host/immortal.h"
#include "log/log.h"
#include "tunnel/manager/errors.h"
#include "tunnel/manager/register_info.h"

namespace yrn {
namespace {

// Everything that a report needs is taken when it is queued: by the time it is made, the next
// tunnel may have been created.
struct Report {
  decltype(TunnelRegisterInfo::status_callback) callback;
  bool extended;
  TunnelStatusNotifyInfo info;
  uint8_t remaining_attempts = 0;
};

// Guarded by the tunnel lock.
struct Reports {
  std::atomic<bool> extended{false};
  uint8_t remaining_attempts = 0;
  std::deque<Report> waiting;
  std::thread::id reporter;  // the thread that is inside a callback which later reports must follow
};
Immortal<Reports> reports;

void CMTM_ExNotifyCallback(Report report) {
  if (report.remaining_attempts == 0) {
    report.callback.extended(YRN_EVENT_STATUS, &report.info, nullptr);
    return;
  }
  CMTM_NOTICE("User lock remanent times:[%d]!", report.remaining_attempts);
  report.callback.extended(YRN_EVENT_WRONG_PASSWORD, &report.info, &report.remaining_attempts);
}

void CMTM_PlainNotifyCallback(Report report) {
  report.callback.plain(report.info.status, report.info.error);
}

// A callback that destroys the tunnel comes back here, and has its offline report at once.
void make_waiting_reports(TunnelLock& lock) {
  const std::thread::id self = std::this_thread::get_id();
  const std::thread::id nobody;
  while (reports->reporter == nobody || reports->reporter == self) {
    reports->reporter = nobody;
    if (reports->waiting.empty()) return;
    const Report report = reports->waiting.front();
    reports->waiting.pop_front();

    // An offline report is its tunnel's last, and must not hold up those of the next.
    if (report.info.status != YRN_TUNNEL_OFFLINE) reports->reporter = self;
    lock.unlock();
    report.extended ? CMTM_ExNotifyCallback(report) : CMTM_PlainNotifyCallback(report);
    lock.lock();
  }
}

}  // namespace

void use_extended_reports() { reports->extended = true; }

void CMTM_SaveLockRemanentTimes(const TunnelLock& /*lock*/, const RegisterResponseInfo& response) {
  if (response.result == MmtpResult::kWrongPassword || response.remaining_attempts != 0) {
    reports->remaining_attempts = response.remaining_attempts;
  }
}

void set_status(const TunnelLock& /*lock*/, TunnelStatus status, CallSite where) {
  if (status != TunnelStatus::kOffline) tunnel().error = YRN_TUNNEL_OK;
  CMTM_WriteTunnelStatusLog(status, tunnel().error, where);
  if (register_info().status_callback.plain != nullptr) {
    tunnel().error = CMTM_AdaptCallbackErrCode(tunnel().error);
  }
  tunnel().status = status;
}

void CMTM_Notify(TunnelLock lock, TunnelStatus status, CallSite where) {
  set_status(lock, status, where);
  lock.wake_waiters();

  Report report{register_info().status_callback, reports->extended, CMTM_API_GetLoginstate()};
  if (report.callback.plain == nullptr) return;
  if (report.extended && report.info.error == YRN_TUNNEL_ERR_PASSWORD) {
    report.remaining_attempts = std::exchange(reports->remaining_attempts, 0);
  }
  reports->waiting.push_back(report);
  make_waiting_reports(lock);
}

}  // namespace yrn
