// The configuration that a physical line keeps while its hardware is away: the settings it had at
// removal and the commands that the configuration file gave it since, replayed when the hardware
// comes back. Written by the configuring handlers (under g_ulLineCfgSem) and by removal, in the
// interface layer's task; the replay runs later in the configuration-file task.

#pragma once

#include <cstdint>
#include <string_view>

namespace yrn {

struct Line;
struct CfmPostRecord;

inline constexpr std::string_view kLineRecoverSection = "user-interface_recover";
inline constexpr uint32_t kLineMemRecoverParam = 0x1400000;

inline constexpr uint32_t kLinePendingChunk = 2048;

// Appends the text to the line's pending configuration: 0, or 1 for a VTY line, a text of 2048
// characters or more, or when memory fails (the text held so far stays).
uint32_t LINE_AppendPending(Line* line, std::string_view text);
// Hands the line's pending configuration to the configuration-file task, under the line's header:
// it is added to the text of the "user-interface_recover" section, after what other insertions
// left there for the replay, and a replay of the section is posted. 0 posted, and the pending text
// is dropped; 1 for a VTY line or another type, or when the section or the post fails, and then
// the pending text stays for the next try. Called under g_ulLineCfgSem, it posts once the thread
// lets the semaphore go; a post that fails then gives the pending text back likewise.
uint32_t LINE_RecoverConfig(Line* line);
// Posts what LINE_RecoverConfig made under g_ulLineCfgSem in this thread; the semaphore's release
// calls it.
void LINE_PostRecoveries();
// The configuration-file task's call when the replay is over; it frees the request.
void LINE_RecoverDone(CfmPostRecord* record, uint32_t result);

// From the hand-over until the request has ended: the line's settings are still on their way,
// and a command typed for the line answers the busy text. Under g_ulLineCfgSem.
bool LINE_IsRecovering(uint32_t index);
// The line's port left after the replay of its recovery began: what the rest of that replay sets
// while the port is away is already in the pending text. Under g_ulLineCfgSem.
bool LINE_RecoveryLeft(uint32_t index);

// Keeps the line's present settings as pending configuration: 0, or 1 for a VTY line or a failed
// append. A line whose recovery has not ended keeps the text it was recovering instead.
uint32_t LINE_SaveLineConfig(Line* line);

}  // namespace yrn
