// An intrusive, circular, singly linked list: appending is one step, removing is a walk. It never
// allocates and takes no lock. A record joins by deriving from UTL_SLL_NODE_S.

#pragma once

#include <cstdint>

namespace yrn {

// The link is null while the node is on no list.
struct UTL_SLL_NODE_S {
  UTL_SLL_NODE_S* next = nullptr;
};

struct UTL_SLL_HEAD_S {
  UTL_SLL_HEAD_S() = default;
  UTL_SLL_HEAD_S(const UTL_SLL_HEAD_S&) = delete;
  UTL_SLL_HEAD_S& operator=(const UTL_SLL_HEAD_S&) = delete;

  // Closes the circle: it comes before the first node and after the last.
  UTL_SLL_NODE_S anchor{&anchor};
  UTL_SLL_NODE_S* last = &anchor;
  uint32_t count = 0;
};

// The inserting calls give the new node's successor, which may be the anchor.
UTL_SLL_NODE_S* UTL_SllInsert(UTL_SLL_HEAD_S& head, UTL_SLL_NODE_S& predecessor,
                              UTL_SLL_NODE_S& node, UTL_SLL_NODE_S& successor);
// After null means at the front; after head.last appends.
UTL_SLL_NODE_S* UTL_SllInsertAfter(UTL_SLL_HEAD_S& head, UTL_SLL_NODE_S* after,
                                   UTL_SLL_NODE_S& node);
void UTL_SllUnlinkBetween(UTL_SLL_HEAD_S& head, UTL_SLL_NODE_S& predecessor, UTL_SLL_NODE_S& node,
                          UTL_SLL_NODE_S& successor);
// Null for the first node and for one that is not on the list. Asked about null, it gives the last.
UTL_SLL_NODE_S* UTL_SllFindPrev(const UTL_SLL_HEAD_S& head, const UTL_SLL_NODE_S* node);
// Does nothing for a node that is not on this list.
void UTL_SllRemove(UTL_SLL_HEAD_S& head, UTL_SLL_NODE_S& node);
// Null when the list is empty.
UTL_SLL_NODE_S* UTL_SllRemoveHead(UTL_SLL_HEAD_S& head);

// The first node for which compare(key, node) is 0, or null.
template <typename Key, typename Compare>
UTL_SLL_NODE_S* UTL_SllFind(const UTL_SLL_HEAD_S& head, const Key& key, Compare compare) {
  UTL_SLL_NODE_S* node = head.anchor.next;
  while (node != &head.anchor && compare(key, *node) != 0) node = node->next;
  return node == &head.anchor ? nullptr : node;
}

// Calls visit(node), which must leave the node linked, from first to last. Gives the number of
// nodes.
template <typename Visit>
uint32_t UTL_SllWalk(const UTL_SLL_HEAD_S& head, Visit visit) {
  for (UTL_SLL_NODE_S* node = head.anchor.next; node != &head.anchor; node = node->next) {
    visit(*node);
  }
  return head.count;
}

// Empties the list, handing each node to release(node), which may free it.
template <typename Release>
void UTL_SllFreeAll(UTL_SLL_HEAD_S& head, Release release) {
  while (UTL_SLL_NODE_S* node = UTL_SllRemoveHead(head)) release(*node);
}

}  // namespace yrn
