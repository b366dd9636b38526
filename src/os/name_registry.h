// The registry of the four-byte names that queues and their semaphores go by. It takes the global
// section itself.

#pragma once

#include <cstdint>

#include "os/object_name.h"

namespace yrn {

// All give 0 or 1. Until VOS_NameInit has succeeded, every name is refused.
uint32_t VOS_NameInit();
uint32_t VOS_NameRegister(const ObjectName& name);
uint32_t VOS_NameUnregister(const ObjectName& name);

// Makes and registers a free name. Its bytes are 127 or above, so it equals no printable one.
uint32_t VOS_NameGenerate(ObjectName& name);

}  // namespace yrn
