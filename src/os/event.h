// Task events: every task has a word of 32 event bits that any thread may set and only the task
// reads. A bit stays pending until a read takes it. Each word has a lock of its own, so a write
// never waits for the global section, and makes a system call only to wake a sleeping reader.

#pragma once

#include <cstdint>

#include "host/monotonic_clock.h"
#include "os/task.h"

namespace yrn {

// The bits with a fixed meaning between tasks.
inline constexpr uint32_t kEventPacketQueued = 0x1;
inline constexpr uint32_t kEventSocketRequest = 0x40;
inline constexpr uint32_t kEventMessageSent = 0x200;
inline constexpr uint32_t kEventInitChain = 0x1000;
inline constexpr uint32_t kEventConfigMessage = 0x2000;
inline constexpr uint32_t kEventTimer = 0x8000;
inline constexpr uint32_t kEventExit = 0x20000;
inline constexpr uint32_t kEventExitChain = 0x40000;
inline constexpr uint32_t kEventRootWake = 0x1000000;
inline constexpr uint32_t kEveryEvent = 0xFFFFFFFF;

// Bits of a read's mode. With neither, the read waits for all the wanted events.
inline constexpr uint32_t kEventWaitAll = 0;
inline constexpr uint32_t kEventNoWait = 0x1;
inline constexpr uint32_t kEventAny = 0x2;

inline constexpr uint32_t kEventBadTask = 0x20000101;
inline constexpr uint32_t kEventTimedOut = 0x20000104;
inline constexpr uint32_t kEventNotPending = 0x20000105;
inline constexpr uint32_t kEventNotWritten = 0x20000106;  // the task has no event word

// Takes the wanted events of the calling task into `received`: 0 exactly when they satisfy the
// mode. A read that times out or does not wait takes those that are there all the same. A waiting
// read that wants nothing takes everything pending, at once.
uint32_t VOS_EventRead(uint32_t wanted, uint32_t mode, uint32_t timeout_ms, uint32_t& received);

// kEventBadTask unless `task` is the id of a task; kSelf is not accepted.
uint32_t VOS_EventWrite(TaskId task, uint32_t events);

// Give a task a fresh, empty event word, or take its word away. Creating and deleting a task do
// this themselves.
uint32_t VOS_CreateEvent(TaskId task);
uint32_t VOS_DeleteEvent(TaskId task);

}  // namespace yrn
