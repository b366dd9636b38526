// The command history of a session: an array of 256-byte texts, an empty one marking a free
// entry. Runs in the session's own task, or in a configuration handler while the session waits.

#pragma once

#include <cstdint>

#include "console/terminal/session.h"

namespace yrn {

inline constexpr uint32_t kExecHistoryMax = 256;
inline constexpr uint32_t kMemHistoryArray = 0x1410006;
inline constexpr uint32_t kMemHistoryText = 0x1410001;

// 0, or 1 when memory ran out (the session then has no history). Takes the session's history lock,
// since a resize may reach a session that is still starting.
uint32_t EXEC_AllocHistory(ExecSession& session);
// A starting session's history of the line's size, made under the lock in one step: a resize that
// reached the session first has made it already, at the size it was given. 0, or 1 as above.
uint32_t EXEC_StartHistory(ExecSession& session, uint32_t size);
uint32_t EXEC_FreeHistory(ExecSession& session);
// 0, or 1 when memory ran out (the history is then empty).
uint32_t EXEC_SetHistorySize(uint32_t line, uint32_t size);

}  // namespace yrn
