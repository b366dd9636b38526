// Error numbers of the OS layer and the two things a failing call does with one: record it as the
// last error and report it to the error hook.
//
// A number reads 0x2000MMEE: MM is the module, EE the error within it. Each module's header lists
// its own.

#pragma once

#include <cstdint>

#include "base/call_site.h"
#include "base/slot.h"

namespace yrn {

inline constexpr uint32_t VOS_OK = 0;
inline constexpr uint32_t VOS_ERR = 1;

// "None" as an id, and "failed" from a call that otherwise gives a value.
inline constexpr uint32_t kVosInvalid = 0xFFFFFFFF;

// Results of the OSAL_* calls.
inline constexpr uint32_t kOsalOk = 0;
inline constexpr uint32_t kOsalFailed = 1;
inline constexpr uint32_t kOsalNotCreated = 2;
inline constexpr uint32_t kOsalUnavailable = 3;  // empty, full, not satisfied or abandoned
inline constexpr uint32_t kOsalTimeout = 4;

// The high byte of a report code. The low byte is usually that of the error number.
enum class Severity : uint16_t {
  kRefusal = 0,
  kFailure = 0x4000,
  kMisuse = 0x8000,
};

struct ErrorRecord {
  uint32_t number = 0;
  const char* function = "";
  uint32_t line = 0;
};

// Makes `number` the last error of the process; the latest writer wins. Leaves errno alone.
// Gives 0.
uint32_t VOS_SetErrorNo(uint32_t number, CallSite where = CallSite::here());
uint32_t VOS_GetErrorNo();
ErrorRecord last_error();

// Hands a failure to the error hook, if there is one. A module code reads 0x2000MM00.
void VOS_ReportError(uint32_t module_code, uint16_t report_code);

// Called in the failing thread, perhaps under a lock, with the arguments of VOS_ReportError.
Slot<void(uint32_t module_code, uint16_t report_code)>& error_report_hook();

// Reports `number` under its own module, with a code made of the severity and its low byte.
void report_error(uint32_t number, Severity severity);

// Records `number` and gives it back, for `return record_error(...)`.
uint32_t record_error(uint32_t number, CallSite where = CallSite::here());

// Reports it, records it and gives it back.
uint32_t raise_error(uint32_t number, Severity severity, CallSite where = CallSite::here());

// The same with a report code that does not follow from the number.
uint32_t raise_error(uint32_t number, uint16_t report_code, CallSite where = CallSite::here());

}  // namespace yrn
