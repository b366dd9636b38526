// A circular list whose links lie in its members. The head is a node that points to itself while
// the list is empty. A call that would have to follow a link that was never set does nothing.

#pragma once

namespace yrn {

struct LIST_NODE {
  LIST_NODE* next = nullptr;
  LIST_NODE* prev = nullptr;
};

inline void LIST_Init(LIST_NODE& node) { node = {&node, &node}; }

inline bool LIST_IsLinked(const LIST_NODE& head) {
  return head.next != nullptr && head.next != &head;
}
inline bool LIST_IsEmpty(const LIST_NODE& head) { return head.next == &head && head.prev == &head; }

// Puts an initialised node between two neighbours.
inline void LIST_Link(LIST_NODE& node, LIST_NODE* prev, LIST_NODE* next) {
  if (node.next == nullptr || prev == nullptr || next == nullptr) return;
  node = {next, prev};
  prev->next = &node;
  next->prev = &node;
}

// Makes two nodes neighbours, dropping what lay between them.
inline void LIST_Unlink(LIST_NODE* prev, LIST_NODE* next) {
  if (prev == nullptr || next == nullptr) return;
  next->prev = prev;
  prev->next = next;
}

inline void LIST_Add(LIST_NODE& node, LIST_NODE& head) { LIST_Link(node, &head, head.next); }
inline void LIST_AddTail(LIST_NODE& node, LIST_NODE& head) { LIST_Link(node, head.prev, &head); }

inline void LIST_DelInit(LIST_NODE& node) {
  LIST_Unlink(node.prev, node.next);
  LIST_Init(node);
}

inline void LIST_DelIfLinked(LIST_NODE& node) {
  if (LIST_IsLinked(node)) LIST_DelInit(node);
}

}  // namespace yrn
