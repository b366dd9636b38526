// Changes of status, and their reports to the application.

#pragma once

#include <cstdint>

#include "base/call_site.h"
#include "tunnel/manager/tunnel_lock.h"

namespace yrn {

// From now on every report takes the extended form.
void use_extended_reports();

// Keeps the attempts that the gateway has left the user, for the report of a wrong password.
void CMTM_SaveLockRemanentTimes(const TunnelLock& lock, const RegisterResponseInfo& response);

// Sets the status and logs it, and tells nobody.
void set_status(const TunnelLock& lock, TunnelStatus status, CallSite where = CallSite::here());

// The same, then gives the lock up and reports. While another thread is making a report, this one
// is left for that thread to make next, so that none overtakes another.
void CMTM_Notify(TunnelLock lock, TunnelStatus status, CallSite where = CallSite::here());

}  // namespace yrn
