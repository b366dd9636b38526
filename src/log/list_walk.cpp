/*
 * Remembers a place in a linked list through a wait-list handle, so that the walk survives the
 * removal of the node it stands on. The caller calls stand_on for a node before working on it, and
 * after to get the next one.
 */
#include "log/list_walk.h"

#include "os/kernel/assert.h"

namespace yrn {

ListWalk::ListWalk(uint32_t type, WaitListNext next) {
  // A handle of 0 marks a failed registration, which the destructor then does not undo.
  if (VOS_WaitListReg(type, handle_, next) != 0) handle_ = 0;
}

ListWalk::~ListWalk() {
  if (handle_ != 0) VOS_WaitListUnReg(handle_);
}

bool ListWalk::stand_on(const UTL_SLL_NODE_S& node) {
  const auto item = reinterpret_cast<uintptr_t>(&node);
  return VOS_Assert_X(VOS_WaitListSet(handle_, item, item) == 0);
}

UTL_SLL_NODE_S* ListWalk::after(const UTL_SLL_NODE_S& node, const UTL_SLL_HEAD_S& list) {
  uintptr_t item = 0;
  if (!VOS_Assert_X(VOS_WaitListGet(handle_, item) == 0)) return nullptr;
  // A removal has moved the walk on to the node's successor already.
  if (item != reinterpret_cast<uintptr_t>(&node)) return reinterpret_cast<UTL_SLL_NODE_S*>(item);
  // The list closes on its anchor, so reaching that means the end.
  return node.next == &list.anchor ? nullptr : node.next;
}

}  // namespace yrn
