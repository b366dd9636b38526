#include "os/error.h"

#include <atomic>

namespace yrn {
namespace {

// Only ever a hint, so racing writers may leave fields of different failures side by side.
struct ErrorState {
  std::atomic<uint32_t> number{0};
  std::atomic<const char*> function{""};
  std::atomic<uint32_t> line{0};
  Slot<void(uint32_t, uint16_t)> hook;
};
constinit ErrorState state;

constexpr uint32_t kErrorWithinModule = 0xFF;

}  // namespace

uint32_t VOS_SetErrorNo(uint32_t number, CallSite where) {
  state.number.store(number, std::memory_order_relaxed);
  state.function.store(where.function, std::memory_order_relaxed);
  state.line.store(where.line, std::memory_order_relaxed);
  return VOS_OK;
}

uint32_t VOS_GetErrorNo() { return state.number; }

ErrorRecord last_error() { return {state.number, state.function, state.line}; }

void VOS_ReportError(uint32_t module_code, uint16_t report_code) {
  state.hook(module_code, report_code);
}

Slot<void(uint32_t, uint16_t)>& error_report_hook() { return state.hook; }

void report_error(uint32_t number, Severity severity) {
  const uint32_t code = static_cast<uint32_t>(severity) | (number & kErrorWithinModule);
  VOS_ReportError(number & ~kErrorWithinModule, static_cast<uint16_t>(code));
}

uint32_t record_error(uint32_t number, CallSite where) {
  VOS_SetErrorNo(number, where);
  return number;
}

uint32_t raise_error(uint32_t number, Severity severity, CallSite where) {
  report_error(number, severity);
  return record_error(number, where);
}

uint32_t raise_error(uint32_t number, uint16_t report_code, CallSite where) {
  VOS_ReportError(number & ~kErrorWithinModule, report_code);
  return record_error(number, where);
}

}  // namespace yrn
