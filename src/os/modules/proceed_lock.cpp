#include "os/modules/proceed_lock.h"

#include "host/immortal.h"
#include "os/config.h"
#include "os/osal_semaphore.h"
#include "os/print.h"
#include "os/semaphore.h"

namespace yrn {
namespace {

Immortal<OsalSemaphore> semaphore;  // written during the init list only

}  // namespace

uint32_t TIMER_CreateProceedLock() {
  if (!vos_config().message_function_lock || *semaphore) return VOS_OK;
  if (OSAL_SmCreate(1, *semaphore) == kOsalOk) return VOS_OK;
  vos_printf("Can't create sm for msg function lock!\n");
  return VOS_ERR;
}

ProceedLock::ProceedLock() {
  if (!*semaphore) return;
  held_ = OSAL_SmP(*semaphore, kWaitForever) == kOsalOk;
  if (!held_) raise_error(kSemaphoreNotTaken, Severity::kFailure);
}

ProceedLock::~ProceedLock() {
  if (held_ && OSAL_SmV(*semaphore) != kOsalOk) {
    raise_error(kSemaphoreNotReleased, Severity::kFailure);
  }
}

}  // namespace yrn
