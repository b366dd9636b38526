// A walk over an intrusive list that lets go of the list's lock while it uses each node. Whoever
// removes a node announces it first, under the same lock, and a walk that stands on it moves on
// to its successor. The wait list's item and auxiliary word are both the node.

#pragma once

#include <cstdint>
#include <mutex>

#include "base/singly_linked_list.h"
#include "os/kernel/wait_lists.h"

namespace yrn {

// Wait-list types of the information center's lists.
inline constexpr uint32_t kWaitListOutputs = 1007;
inline constexpr uint32_t kWaitListTerminals = 1006;
inline constexpr uint32_t kWaitListLogBuffer = 1057;
inline constexpr uint32_t kWaitListMasks = 1058;
inline constexpr uint32_t kWaitListTrapBuffer = 1059;

// The node after `aux` on `list`, for a WaitListNext; 0 after the last. Call under the list's lock.
inline uintptr_t next_on_list(const UTL_SLL_HEAD_S& list, uintptr_t aux, uintptr_t& next_aux) {
  const UTL_SLL_NODE_S* next = reinterpret_cast<const UTL_SLL_NODE_S*>(aux)->next;
  next_aux = next == &list.anchor ? 0 : reinterpret_cast<uintptr_t>(next);
  return next_aux;
}

// The first node of the list, or null.
inline UTL_SLL_NODE_S* first_on_list(const UTL_SLL_HEAD_S& list) {
  return list.anchor.next == &list.anchor ? nullptr : list.anchor.next;
}

// Call under the list's lock, before the node is unlinked.
inline void announce_removal(uint32_t type, const UTL_SLL_NODE_S& node) {
  VOS_WaitListDelFromList(type, reinterpret_cast<uintptr_t>(&node));
}

class ListWalk {
 public:
  ListWalk(uint32_t type, WaitListNext next);
  ListWalk(const ListWalk&) = delete;
  ListWalk& operator=(const ListWalk&) = delete;
  ~ListWalk();

  // False when no wait list could be had; the walk must not start then.
  explicit operator bool() const { return handle_ != 0; }

  // Both under the list's lock: before letting go of it to use the node, and after taking it
  // again, which gives the node to go on with, or null at the end or when the wait list failed.
  bool stand_on(const UTL_SLL_NODE_S& node);
  UTL_SLL_NODE_S* after(const UTL_SLL_NODE_S& node, const UTL_SLL_HEAD_S& list);

 private:
  uint32_t handle_ = 0;
};

// Walks the list, which the caller has locked: for each node, copy(node) under the lock, and then
// visit(copy) with the lock let go, so that visit may write out and wait. take_again gives false
// when the lock cannot be had again, and visit false to stop. Gives whether the walk came to the
// end; the lock is held at the return unless take_again failed.
template <typename LetGo, typename TakeAgain, typename Copy, typename Visit>
bool walk_list(uint32_t type, WaitListNext next, const UTL_SLL_HEAD_S& list, LetGo let_go,
               TakeAgain take_again, Copy copy, Visit visit) {
  ListWalk walk(type, next);
  if (!walk) return false;
  for (const UTL_SLL_NODE_S* node = first_on_list(list); node != nullptr;) {
    const auto record = copy(*node);
    if (!walk.stand_on(*node)) return false;
    let_go();
    const bool go_on = visit(record);
    if (!take_again()) return false;
    if (!go_on) return false;
    node = walk.after(*node, list);
  }
  return true;
}

// The same for a list under a mutex.
template <typename Copy, typename Visit>
bool walk_list(uint32_t type, WaitListNext next, const UTL_SLL_HEAD_S& list,
               std::unique_lock<std::mutex>& lock, Copy copy, Visit visit) {
  return walk_list(
      type, next, list, [&lock] { lock.unlock(); },
      [&lock] {
        lock.lock();
        return true;
      },
      copy, visit);
}

}  // namespace yrn
