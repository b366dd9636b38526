#include "base/singly_linked_list.h"

namespace yrn {

UTL_SLL_NODE_S* UTL_SllInsert(UTL_SLL_HEAD_S& head, UTL_SLL_NODE_S& predecessor,
                              UTL_SLL_NODE_S& node, UTL_SLL_NODE_S& successor) {
  predecessor.next = &node;
  node.next = &successor;
  if (&successor == &head.anchor) head.last = &node;
  ++head.count;
  return &successor;
}

UTL_SLL_NODE_S* UTL_SllInsertAfter(UTL_SLL_HEAD_S& head, UTL_SLL_NODE_S* after,
                                   UTL_SLL_NODE_S& node) {
  UTL_SLL_NODE_S& predecessor = after != nullptr ? *after : head.anchor;
  return UTL_SllInsert(head, predecessor, node, *predecessor.next);
}

void UTL_SllUnlinkBetween(UTL_SLL_HEAD_S& head, UTL_SLL_NODE_S& predecessor, UTL_SLL_NODE_S& node,
                          UTL_SLL_NODE_S& successor) {
  predecessor.next = &successor;
  if (&successor == &head.anchor) head.last = &predecessor;
  node.next = nullptr;
  --head.count;
}

UTL_SLL_NODE_S* UTL_SllFindPrev(const UTL_SLL_HEAD_S& head, const UTL_SLL_NODE_S* node) {
  if (node == nullptr) return head.count == 0 ? nullptr : head.last;
  return UTL_SllFind(head, node, [](const UTL_SLL_NODE_S* wanted, const UTL_SLL_NODE_S& candidate) {
    return candidate.next == wanted ? 0 : 1;
  });
}

void UTL_SllRemove(UTL_SLL_HEAD_S& head, UTL_SLL_NODE_S& node) {
  if (node.next == nullptr) return;
  UTL_SLL_NODE_S* predecessor =
      head.anchor.next == &node ? &head.anchor : UTL_SllFindPrev(head, &node);
  if (predecessor != nullptr) UTL_SllUnlinkBetween(head, *predecessor, node, *node.next);
}

UTL_SLL_NODE_S* UTL_SllRemoveHead(UTL_SLL_HEAD_S& head) {
  if (head.count == 0) return nullptr;
  UTL_SLL_NODE_S* first = head.anchor.next;
  UTL_SllUnlinkBetween(head, head.anchor, *first, *first->next);
  return first;
}

}  // namespace yrn
