// The log buffer and the trap buffer: bounded lists of the newest items, oldest first, that the
// displays and the reset command read and empty. Any task may add, resize and clear. The log
// buffer is guarded by the semaphore "LOGB", the trap buffer by a mutex of its own; neither is
// held while an entry is written out, and a walk keeps its place with a wait list.

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "log/info_line.h"
#include "os/kernel/time.h"

namespace yrn {

inline constexpr uint32_t kIcBufferSize = 1024;
inline constexpr uint32_t kIcBufferTooLarge = 0x1750800;

inline constexpr uint32_t kLogBufferChannel = 4;
inline constexpr uint32_t kTrapBufferChannel = 3;

struct IcBufEntry {
  uint32_t info_id = 0;  // 0 for the restart entry
  uint32_t slot = 0;
  uint8_t level = 0;
  std::array<char, 9> module_name{};  // cut to 8 characters
  InfoStamp stamp;                    // when it was added
  std::string mnemonic;
  std::string chinese;
  std::string english;
};

struct IcBufferState {
  uint32_t maximum_size = kIcBufferSize;
  uint32_t actual_size = kIcBufferSize;
  bool enabled = true;
  uint32_t channel = 0;
  uint32_t dropped = 0;      // not allocated, or cut off by a smaller size
  uint32_t overwritten = 0;  // pushed out by a newer entry
  uint32_t current = 0;
};

// The semaphore of the log buffer, made first and deleted last: 0, or 1.
uint32_t IC_LogBufCreateLock();
void IC_LogBufDeleteLock();

// Empties the buffer, sets its sizes, channel 4, on, counters 0, and adds the restart entry.
uint32_t IC_LogBufInit(uint32_t actual_size, uint32_t maximum_size);
void IC_LogBufAddRestart();
// Adds an item that channel lets through; the restart entry, id 0, skips the channel.
void IC_LogBufAdd(uint32_t info_id, const char* module_name, uint32_t slot, uint8_t level,
                  const char* mnemonic, const char* chinese_text, const char* english_text);
// Removes every entry and leaves the counters.
void IC_LogBufClear();
// 0, or kIcBufferTooLarge for more than the maximum; a smaller size drops the oldest entries.
uint32_t IC_LogBufSetSize(uint32_t size);
// What "reset logbuffer" does: clears and zeroes the dropped and overwritten counts.
void IC_LogBufReset();
void IC_LogBufSetEnabled(bool enabled);
void IC_LogBufSetChannel(uint32_t channel);
IcBufferState log_buffer_state();

// The same for the trap buffer, which starts empty and filters every id by channel 3.
uint32_t IC_TrapBufInit(uint32_t actual_size, uint32_t maximum_size);
void IC_TrapBufAdd(uint32_t info_id, const char* module_name, uint32_t slot, uint8_t level,
                   const char* mnemonic, const char* chinese_text, const char* english_text);
void IC_TrapBufClear();
uint32_t IC_TrapBufSetSize(uint32_t size);
void IC_TrapBufReset();
void IC_TrapBufSetEnabled(bool enabled);
void IC_TrapBufSetChannel(uint32_t channel);
IcBufferState trap_buffer_state();

// Calls visit on a copy of every entry, oldest first, with the buffer's lock let go meanwhile:
// entries removed during a visit are skipped, and one added is visited too. Visit gives false to
// stop; the result is false when it did, or when the walk could not keep its place.
using BufferVisit = std::function<bool(const IcBufEntry& entry)>;
bool walk_log_buffer(const BufferVisit& visit);
bool walk_trap_buffer(const BufferVisit& visit);

}  // namespace yrn
