/*
 * Two bounded lists share one class and differ only in their rules and their kind of lock. An
 * added entry is first tested against a snapshot of the state, then built without the lock, and
 * then linked in under it after a second look at the state. Removal goes through one routine that
 * tells the waiting walks before a node disappears. The log buffer needs its semaphore to exist
 * before it is initialised, because its list is touched only while that lock is held.
 */
#include "log/info_buffers.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

#include "base/singly_linked_list.h"
#include "host/immortal.h"
#include "log/channels.h"
#include "log/info_task.h"
#include "log/list_walk.h"
#include "os/error.h"
#include "os/kernel/assert.h"
#include "os/kernel/semaphores.h"

namespace yrn {
namespace {

// The list links only the base part, so the way back to the entry is a static_cast. Nodes are made
// in add() and belong to the list once linked.
struct BufNode : UTL_SLL_NODE_S {
  IcBufEntry entry;
};

// Id of the semaphore, with 0 for none. It is atomic because locking tasks read it while others
// may create or delete the semaphore.
std::atomic<uint32_t> g_logb{0};

// Either "LOGB" or a mutex.
class BufferLock {
 public:
  // Must stay constexpr, since the buffers below are constinit globals.
  constexpr explicit BufferLock(bool semaphore) : semaphore_(semaphore) {}

  // False when "LOGB" is not there, and then the list must stay untouched.
  [[nodiscard]] bool lock() {
    if (!semaphore_) {
      mutex_.lock();
      return true;
    }
    // Copied once, so the id tested against 0 is also the id waited on.
    const uint32_t logb = g_logb;
    return logb != 0 && VOS_Sm_P(logb, kVosWait) == VOS_OK;
  }
  void unlock() {
    if (semaphore_) {
      VOS_Sm_V(g_logb);
    } else {
      mutex_.unlock();
    }
  }

 private:
  bool semaphore_;
  std::mutex mutex_;
};

// Scoped ownership of a BufferLock that may fail to lock, so test it before touching the list.
// Unlike a plain guard it can be released and retaken during a walk, and the destructor unlocks
// only what is held at that moment.
class Held {
 public:
  explicit Held(BufferLock& lock) : lock_(lock), held_(lock.lock()) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (held_) lock_.unlock();
  }
  explicit operator bool() const { return held_; }
  void let_go() {
    // Clearing the flag first keeps the destructor from unlocking a second time.
    if (std::exchange(held_, false)) lock_.unlock();
  }
  // False leaves the flag cleared too, so a walk that ends here does not unlock what it failed to
  // get.
  bool take_again() { return held_ = lock_.lock(); }

 private:
  BufferLock& lock_;
  bool held_;
};

struct BufferRules {
  // Walks and removals must name the same wait list, or a walk would not learn that its node is
  // going away.
  uint32_t wait_type;
  uint32_t default_channel;
  bool restart_skips_channel;  // id 0 is the log buffer's restart entry
};

class InfoBuffer {
 public:
  constexpr InfoBuffer(BufferRules rules, bool semaphore) : rules_(rules), lock_(semaphore) {}

  uint32_t init(uint32_t actual_size, uint32_t maximum_size) {
    const Held held(lock_);
    // The count is passed by value, so it stays fixed while remove_oldest() lowers state_.current.
    if (held) remove_oldest(state_.current);
    // Members not named here return to their defaults: enabled, with dropped, overwritten and
    // current at 0. An actual size of 2000 with a maximum of 1024 becomes 1024.
    state_ = {.maximum_size = maximum_size,
              .actual_size = std::min(actual_size, maximum_size),
              .channel = rules_.default_channel};
    return VOS_OK;
  }

  // Takes the lock twice, briefly each time: once for the snapshot and once for the insertion. The
  // channel test, the allocation and the copying of texts run between them, so other tasks are not
  // held up by that work.
  void add(uint32_t info_id, const char* module_name, uint32_t slot, uint8_t level,
           const char* mnemonic, const char* chinese_text, const char* english_text) {
    if (!module_name || !mnemonic || !chinese_text || !english_text) return;
    const IcBufferState now = state();
    if (!now.enabled || now.actual_size == 0) return;
    if (info_id != 0 || !rules_.restart_skips_channel) {
      if (IC_IsChannelPermitted(info_id, level, now.channel) == 0) return;
    }
    auto* node = new (std::nothrow) BufNode;
    if (node) {
      fill(node->entry, info_id, module_name, slot, level, mnemonic, chinese_text, english_text);
    }
    const Held held(lock_);
    // Until the insertion the node belongs to this call, so each early return from here on has to
    // delete it.
    if (!held) {
      delete node;
      return;
    }
    // A failed allocation is reported only now because the dropped counter may be changed only
    // under the lock.
    if (!node) {
      VOS_Assert_X(false);
      ++state_.dropped;
      return;
    }
    // The size may have changed while the entry was made.
    if (!state_.enabled || state_.actual_size == 0) {
      delete node;
      return;
    }
    // Keeps current at or below actual_size. With 4 of 4 entries, one removal gives 3 and the
    // insertion brings it back to 4, with overwritten one higher.
    if (state_.current >= state_.actual_size) {
      ++state_.overwritten;
      remove_oldest(1);
    }
    ++state_.current;
    UTL_SllInsertAfter(list_, list_.last, *node);
  }

  void clear() {
    const Held held(lock_);
    if (held) remove_oldest(state_.current);
  }

  uint32_t set_size(uint32_t size) {
    const Held held(lock_);
    if (!held) return VOS_ERR;
    if (size > state_.maximum_size) return kIcBufferTooLarge;
    // With 10 entries and a new size of 4, the 6 oldest go and dropped rises by 6. Size 0 is
    // accepted: it empties the list, and add() then refuses entries.
    if (size < state_.current) {
      state_.dropped += state_.current - size;
      remove_oldest(state_.current - size);
    }
    state_.actual_size = size;
    return VOS_OK;
  }

  // Keeps the sizes, the channel and the enabled flag, unlike init().
  void reset() {
    const Held held(lock_);
    if (!held) return;
    remove_oldest(state_.current);
    state_.dropped = 0;
    state_.overwritten = 0;
  }

  void set_enabled(bool enabled) {
    const Held held(lock_);
    if (held) state_.enabled = enabled;
  }

  void set_channel(uint32_t channel) {
    const Held held(lock_);
    if (held && VOS_Assert_X(channel < kIcChannels)) state_.channel = channel;
  }

  // Returns a copy, which may be out of date at once. Without the lock it is a default state,
  // enabled and with 1024 places, so add() relies on its own later lock to turn back.
  IcBufferState state() {
    const Held held(lock_);
    return held ? state_ : IcBufferState{};
  }

  bool walk(WaitListNext next, const BufferVisit& visit) {
    // Not const, because the walk releases and retakes it through the two lambdas.
    Held held(lock_);
    if (!held) return false;
    return walk_list(
        rules_.wait_type, next, list_, [&held] { held.let_go(); },
        [&held] { return held.take_again(); },
        [](const UTL_SLL_NODE_S& node) { return static_cast<const BufNode&>(node).entry; }, visit);
  }

  // For the successor of a walk, which runs while the lock is held.
  const UTL_SLL_HEAD_S& list() const { return list_; }

 private:
  // Runs without the lock, on a node no other task can see yet. The texts are copied into the
  // entry, so the caller's pointers need to last only for the call.
  static void fill(IcBufEntry& entry, uint32_t info_id, const char* module_name, uint32_t slot,
                   uint8_t level, const char* mnemonic, const char* chinese_text,
                   const char* english_text) {
    entry.info_id = info_id;
    entry.slot = slot;
    entry.level = level;
    const std::string_view name = module_name;
    // Copies at most 8 characters into the zeroed array of 9, so the name stays terminated:
    // "ABCDEFGHIJ" is kept as "ABCDEFGH".
    std::copy_n(name.begin(), std::min(name.size(), entry.module_name.size() - 1),
                entry.module_name.begin());
    entry.stamp = InfoStamp::now();
    entry.mnemonic = mnemonic;
    entry.chinese = chinese_text;
    entry.english = english_text;
  }

  // The caller holds the lock.
  void remove_oldest(uint32_t count) {
    for (; count > 0; --count) {
      UTL_SLL_NODE_S* node = first_on_list(list_);
      if (!node) break;
      // Has to come before the unlinking, while the node still has its successor and a walk
      // resting on it can move on.
      announce_removal(rules_.wait_type, *node);
      UTL_SllRemove(list_, *node);
      delete static_cast<BufNode*>(node);
      --state_.current;
    }
  }

  const BufferRules rules_;
  BufferLock lock_;
  IcBufferState state_;
  UTL_SLL_HEAD_S list_;
};

constinit Immortal<InfoBuffer> g_log_buffer(BufferRules{kWaitListLogBuffer, kLogBufferChannel,
                                                        true},
                                            true);
constinit Immortal<InfoBuffer> g_trap_buffer(BufferRules{kWaitListTrapBuffer, kTrapBufferChannel,
                                                         false},
                                             false);

// A plain function without captures, so it reaches its buffer through the global. It does not
// lock, as walk() already holds the lock.
uintptr_t IC_LogBufNext(uintptr_t aux, uintptr_t& next_aux) {
  return next_on_list(g_log_buffer->list(), aux, next_aux);
}

uintptr_t IC_TrapBufNext(uintptr_t aux, uintptr_t& next_aux) {
  return next_on_list(g_trap_buffer->list(), aux, next_aux);
}

}  // namespace

uint32_t IC_LogBufCreateLock() {
  uint32_t logb = 0;
  // The id is published only after success; until then lock() refuses.
  if (VOS_Sm_Create("LOGB", 1, 1, kSmFifoOrder, logb) != VOS_OK) return VOS_ERR;
  g_logb = logb;
  return VOS_OK;
}

void IC_LogBufDeleteLock() {
  // The id is withdrawn before the deletion, so later lock() calls fail, and a second call finds 0
  // and does nothing.
  if (const uint32_t logb = g_logb.exchange(0); logb != 0) VOS_Sm_Delete(logb);
}

uint32_t IC_LogBufInit(uint32_t actual_size, uint32_t maximum_size) {
  g_log_buffer->init(actual_size, maximum_size);
  // Must follow init(), which empties the list. With an actual size of 0 the restart entry is not
  // stored.
  IC_LogBufAddRestart();
  return VOS_OK;
}

void IC_LogBufAddRestart() {
  // A string of its own gives a terminated text, used for both languages; the entry takes copies
  // before it goes.
  const std::string text(restart_info().text);
  IC_LogBufAdd(0, "IC", 0, 7, "SYS_RESTART", text.c_str(), text.c_str());
}

void IC_LogBufAdd(uint32_t info_id, const char* module_name, uint32_t slot, uint8_t level,
                  const char* mnemonic, const char* chinese_text, const char* english_text) {
  g_log_buffer->add(info_id, module_name, slot, level, mnemonic, chinese_text, english_text);
}

void IC_LogBufClear() { g_log_buffer->clear(); }
uint32_t IC_LogBufSetSize(uint32_t size) { return g_log_buffer->set_size(size); }
void IC_LogBufReset() { g_log_buffer->reset(); }
void IC_LogBufSetEnabled(bool enabled) { g_log_buffer->set_enabled(enabled); }
void IC_LogBufSetChannel(uint32_t channel) { g_log_buffer->set_channel(channel); }
IcBufferState log_buffer_state() { return g_log_buffer->state(); }
bool walk_log_buffer(const BufferVisit& visit) { return g_log_buffer->walk(IC_LogBufNext, visit); }

uint32_t IC_TrapBufInit(uint32_t actual_size, uint32_t maximum_size) {
  return g_trap_buffer->init(actual_size, maximum_size);
}

// Id 0 has no exemption here and is tested against the channel like the rest.
void IC_TrapBufAdd(uint32_t info_id, const char* module_name, uint32_t slot, uint8_t level,
                   const char* mnemonic, const char* chinese_text, const char* english_text) {
  g_trap_buffer->add(info_id, module_name, slot, level, mnemonic, chinese_text, english_text);
}

void IC_TrapBufClear() { g_trap_buffer->clear(); }
uint32_t IC_TrapBufSetSize(uint32_t size) { return g_trap_buffer->set_size(size); }
void IC_TrapBufReset() { g_trap_buffer->reset(); }
void IC_TrapBufSetEnabled(bool enabled) { g_trap_buffer->set_enabled(enabled); }
void IC_TrapBufSetChannel(uint32_t channel) { g_trap_buffer->set_channel(channel); }
IcBufferState trap_buffer_state() { return g_trap_buffer->state(); }
bool walk_trap_buffer(const BufferVisit& visit) {
  return g_trap_buffer->walk(IC_TrapBufNext, visit);
}

}  // namespace yrn
