// The environment with only the service tasks that a test names, and without the start-up pause.

#pragma once

#include <vector>

#include "os/kernel/service_tasks.h"

namespace yrn::test {

// True when the start-up reports ready. VOS_EnvExit ends the tasks again; the pool stays.
[[nodiscard]] bool start_services(std::vector<ServiceTask> tasks = {});

}  // namespace yrn::test
