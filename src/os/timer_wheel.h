// Relative timers on a hashed wheel with one bucket a tick. The wheel turns only when
// TM_RelTimerTick is called, and the running library has no tick source.
//
// The global section guards the wheel; the callers of insert and remove hold it.

#pragma once

#include <cstdint>

#include "base/doubly_linked_list.h"

namespace yrn {

// The wheel only ever sets kExpired; the other states are the client's.
enum class TimerState : uint8_t { kFree = 0x5A, kRunning = 0xA5, kExpired = 0xAA, kPaused = 0xAE };

// The type whose handler VOS_SetRelTimerHook names. No other type has one.
inline constexpr uint8_t kPoolTimerType = 1;

struct RELTM_NODE_S : UTL_DLL_NODE_S {
  uint32_t duration_ms = 0;
  uint32_t due_tick = 0;
  UTL_DLL_HEAD_S* list = nullptr;  // the wheel's list that holds the node, if any
  TimerState state = TimerState::kFree;
  uint8_t type = 0;
};

// Called for each expired node, outside the global section.
using RelTimerHandler = void (*)(RELTM_NODE_S& node);
void VOS_SetRelTimerHook(RelTimerHandler handler);

inline constexpr uint32_t kTimerWheelNoMemory = 0x20000601;

// Builds the wheel and hooks it to the tick handler. Gives 0; 1 when the router-style calls are
// included and have named no handler; or kTimerWheelNoMemory.
uint32_t TM_RelTimerInit();

// Starts the node for its duration, rounded to whole ticks and at least one. Nodes that are started
// together and due together expire in the order of their insertion.
void TM_RelTimerInsert(RELTM_NODE_S& node);

// Takes the node off the wheel, also when it has expired and still awaits its handler.
void TM_RelTimerRemove(RELTM_NODE_S& node);

// Gives 0, or 1 for a node that is not on the wheel.
uint32_t TM_RelTimerGetRemain(const RELTM_NODE_S& node, uint32_t& milliseconds);

// Turns the wheel, however far, and then runs the handlers of what has expired.
void TM_RelTimerTick(uint32_t elapsed_ticks);

}  // namespace yrn
