// An intrusive, circular, doubly linked list. It never allocates and takes no lock. A record joins
// by deriving from UTL_DLL_NODE_S, and callers cast the nodes they get back with static_cast.

#pragma once

#include <cstdint>

namespace yrn {

// Both links are null while the node is on no list.
struct UTL_DLL_NODE_S {
  UTL_DLL_NODE_S* next = nullptr;
  UTL_DLL_NODE_S* previous = nullptr;
};

struct UTL_DLL_HEAD_S {
  UTL_DLL_HEAD_S() = default;
  UTL_DLL_HEAD_S(const UTL_DLL_HEAD_S&) = delete;
  UTL_DLL_HEAD_S& operator=(const UTL_DLL_HEAD_S&) = delete;

  // Closes the circle: its next is the first node, its previous the last.
  UTL_DLL_NODE_S anchor{&anchor, &anchor};
  uint32_t count = 0;
};

void UTL_DllInsertBetween(UTL_DLL_HEAD_S& head, UTL_DLL_NODE_S& previous, UTL_DLL_NODE_S& node,
                          UTL_DLL_NODE_S& next);
void UTL_DllDeleteBetween(UTL_DLL_HEAD_S& head, UTL_DLL_NODE_S& previous, UTL_DLL_NODE_S& node,
                          UTL_DLL_NODE_S& next);
// After null means at the front.
void UTL_DllInsertAfter(UTL_DLL_HEAD_S& head, UTL_DLL_NODE_S* after, UTL_DLL_NODE_S& node);
void UTL_DllAppend(UTL_DLL_HEAD_S& head, UTL_DLL_NODE_S& node);
// Does nothing unless both neighbours point back at the node.
void UTL_DllRemove(UTL_DLL_HEAD_S& head, UTL_DLL_NODE_S& node);
// Null when the list is empty.
UTL_DLL_NODE_S* UTL_DllRemoveHead(UTL_DLL_HEAD_S& head);

// The first node for which compare(key, node) is 0, or null.
template <typename Key, typename Compare>
UTL_DLL_NODE_S* UTL_DllFind(const UTL_DLL_HEAD_S& head, const Key& key, Compare compare) {
  for (UTL_DLL_NODE_S* node = head.anchor.next; node != &head.anchor; node = node->next) {
    if (compare(key, *node) == 0) return node;
  }
  return nullptr;
}

// Calls visit(node), which must leave the node linked, from first to last. Gives the number of
// nodes.
template <typename Visit>
uint32_t UTL_DllWalk(const UTL_DLL_HEAD_S& head, Visit visit) {
  uint32_t visited = 0;
  for (UTL_DLL_NODE_S* node = head.anchor.next; node != &head.anchor; node = node->next) {
    visit(*node);
    ++visited;
  }
  return visited;
}

// Empties the list, handing each node to release(node), which may free it.
template <typename Release>
void UTL_DllFreeAll(UTL_DLL_HEAD_S& head, Release release) {
  while (UTL_DLL_NODE_S* node = UTL_DllRemoveHead(head)) release(*node);
}

}  // namespace yrn
