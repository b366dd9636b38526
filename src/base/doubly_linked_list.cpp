#include "base/doubly_linked_list.h"

namespace yrn {

void UTL_DllInsertBetween(UTL_DLL_HEAD_S& head, UTL_DLL_NODE_S& previous, UTL_DLL_NODE_S& node,
                          UTL_DLL_NODE_S& next) {
  node = {&next, &previous};
  previous.next = &node;
  next.previous = &node;
  ++head.count;
}

void UTL_DllDeleteBetween(UTL_DLL_HEAD_S& head, UTL_DLL_NODE_S& previous, UTL_DLL_NODE_S& node,
                          UTL_DLL_NODE_S& next) {
  previous.next = &next;
  next.previous = &previous;
  node = {};
  --head.count;
}

void UTL_DllInsertAfter(UTL_DLL_HEAD_S& head, UTL_DLL_NODE_S* after, UTL_DLL_NODE_S& node) {
  UTL_DLL_NODE_S& previous = after != nullptr ? *after : head.anchor;
  UTL_DllInsertBetween(head, previous, node, *previous.next);
}

void UTL_DllAppend(UTL_DLL_HEAD_S& head, UTL_DLL_NODE_S& node) {
  UTL_DllInsertAfter(head, head.anchor.previous, node);
}

void UTL_DllRemove(UTL_DLL_HEAD_S& head, UTL_DLL_NODE_S& node) {
  if (node.next == nullptr || node.previous == nullptr) return;
  if (node.next->previous != &node || node.previous->next != &node) return;
  UTL_DllDeleteBetween(head, *node.previous, node, *node.next);
}

UTL_DLL_NODE_S* UTL_DllRemoveHead(UTL_DLL_HEAD_S& head) {
  if (head.count == 0) return nullptr;
  UTL_DLL_NODE_S* first = head.anchor.next;
  UTL_DllDeleteBetween(head, head.anchor, *first, *first->next);
  return first;
}

}  // namespace yrn
