// The WLOG task. While the watch log is on it uploads five minutes after start-up, and from then on
// whenever the interval has passed, which it checks once a minute.

#pragma once

namespace yrn {

// The task's exit function is WatchLog_UnInit.
void WatchLog_TaskEntry();

}  // namespace yrn
