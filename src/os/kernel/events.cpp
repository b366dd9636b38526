#include "os/kernel/events.h"

namespace yrn {
namespace {

uint32_t router_result(uint32_t error) {
  if (error == VOS_OK) return 0;
  return error == kEventNotPending ? kEvNotPending : kEvFailed;
}

}  // namespace

uint32_t VOS_Ev_Read(uint32_t wanted, uint32_t& received, uint32_t flags, uint32_t timeout_ms) {
  const uint32_t mode =
      (flags & kVosWait ? 0 : kEventNoWait) | (flags & kVosAnyEvent ? kEventAny : 0);
  return router_result(VOS_EventRead(wanted, mode, timeout_ms, received));
}

uint32_t VOS_Ev_Write(uint32_t task, uint32_t events) {
  return router_result(VOS_EventWrite(task, events));
}

uint32_t wait_for_any_event(uint32_t wanted, uint32_t timeout_ms) {
  uint32_t received = 0;
  VOS_Ev_Read(wanted, received, kVosWait | kVosAnyEvent, timeout_ms);
  return received;
}

}  // namespace yrn
