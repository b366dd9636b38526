// Every change treats the list as a line from first to last; close_ends() then gives it its shape.

#include "os/word_list.h"

#include <atomic>
#include <new>

#include "os/memory/partitions.h"
#include "os/print.h"

namespace yrn {
namespace {

using Node = VOS_LIST_NODE_S;

constexpr uint32_t kListMagic = 316;

// Totals over all lists, not for one.
struct NodeCounts {
  std::atomic<uint32_t> allocated{0};
  std::atomic<uint32_t> freed{0};
};
constinit NodeCounts counts;

bool is_list(const VOS_LIST_S* list) { return list && list->magic == kListMagic; }

bool links_back(const VOS_LIST_S& list) {
  return list.type == ListShape::kDouble || list.type == ListShape::kDoubleCircular;
}

// Compares with `last` instead of testing for null, since in a circle the last node points back to
// the first.
Node* successor(const VOS_LIST_S& list, const Node& node) {
  return &node == list.last ? nullptr : node.next;
}

template <typename Predicate>
Node* find_node(const VOS_LIST_S* list, Predicate matches) {
  // Null for what is not a list, so the loop never reads through a bad `list`.
  Node* node = VOS_ListFirst(list);
  while (node && !matches(*node)) node = successor(*list, *node);
  return node;
}

// Null for the first node in a circle too, although its stored link leads to the last. Singly
// linked shapes have no link back and are searched from the front.
Node* predecessor(const VOS_LIST_S& list, const Node& node) {
  if (&node == list.first) return nullptr;
  if (links_back(list)) return node.previous;
  return find_node(&list, [&](const Node& other) { return other.next == &node; });
}

// Null stands for the end of the line on that side.
void make_neighbours(VOS_LIST_S& list, Node* before, Node* after) {
  (before ? before->next : list.first) = after;
  // With both sides null, as when the only node is removed, first and last both become null.
  if (!after) {
    list.last = before;
  } else if (links_back(list)) {
    after->previous = before;
  }
}

void close_ends(VOS_LIST_S& list) {
  // Relies on the enumerators' order, in which the two circular shapes come last.
  if (!list.first || list.type < ListShape::kSingleCircular) return;
  // A single node in a circle points to itself.
  list.last->next = list.first;
  if (links_back(list)) list.first->previous = list.last;
}

int32_t insert_between(VOS_LIST_S& list, Node* before, uintptr_t data, Node* after) {
  // Allocated before any link changes, so a failure leaves the list as it was.
  Node* node = VOS_ListNodeAlloc();
  if (!node) return -1;
  node->data = data;
  make_neighbours(list, before, node);
  // For X between A and B, the first call links A to X and this one X to B. If B is null, X
  // becomes the last node.
  make_neighbours(list, node, after);
  close_ends(list);
  return 0;
}

}  // namespace

VOS_LIST_S* VOS_ListCreate(ListShape type) {
  if (type > ListShape::kDoubleCircular) return nullptr;
  void* block = VOS_MemAlloc(0, kDosPartition, sizeof(VOS_LIST_S));
  return block ? new (block) VOS_LIST_S{kListMagic, type} : nullptr;
}

int32_t VOS_ListDelete(VOS_LIST_S* list) {
  if (!is_list(list)) return -1;
  while (list->first) VOS_ListRemove(list, list->first);
  // Cleared before the block is given back, so that is_list refuses a stale pointer while the
  // memory still reads 0. If freeing fails, the mark is restored and an empty list remains usable.
  list->magic = 0;
  if (VOS_MemPtFree(0, kDosPartition, list) == VOS_OK) return 0;
  list->magic = kListMagic;
  return -1;
}

int32_t VOS_ListInsertHead(VOS_LIST_S* list, uintptr_t data) {
  return is_list(list) ? insert_between(*list, nullptr, data, list->first) : -1;
}

int32_t VOS_ListInsertTail(VOS_LIST_S* list, uintptr_t data) {
  return is_list(list) ? insert_between(*list, list->last, data, nullptr) : -1;
}

int32_t VOS_ListInsertBefore(VOS_LIST_S* list, uintptr_t data, Node* node) {
  if (!node) return VOS_ListInsertHead(list, data);
  if (VOS_ListContains(list, node) != 0) return -1;
  return insert_between(*list, predecessor(*list, *node), data, node);
}

int32_t VOS_ListRemove(VOS_LIST_S* list, Node* node) {
  if (VOS_ListContains(list, node) != 0) return -1;
  // Both neighbours are found while the node is still linked; it is freed only after they have
  // been joined.
  make_neighbours(*list, predecessor(*list, *node), successor(*list, *node));
  close_ends(*list);
  VOS_ListNodeFree(node);
  return 0;
}

Node* VOS_ListFirst(const VOS_LIST_S* list) { return is_list(list) ? list->first : nullptr; }

Node* VOS_ListLast(const VOS_LIST_S* list) { return is_list(list) ? list->last : nullptr; }

// The first match from the front wins if the word occurs more than once.
Node* VOS_ListFind(const VOS_LIST_S* list, uintptr_t data) {
  return find_node(list, [&](const Node& node) { return node.data == data; });
}

// Compares addresses and never reads through `node`, so null or a pointer to a freed node can be
// passed. The cost grows with the length of the list.
int32_t VOS_ListContains(const VOS_LIST_S* list, const Node* node) {
  return find_node(list, [&](const Node& member) { return &member == node; }) ? 0 : -1;
}

Node* VOS_ListNext(const VOS_LIST_S* list, const Node* node) {
  return VOS_ListContains(list, node) == 0 ? successor(*list, *node) : nullptr;
}

Node* VOS_ListPrev(const VOS_LIST_S* list, const Node* node) {
  if (VOS_ListContains(list, node) != 0) return nullptr;
  // In a single circle A, B, C the node before A is C; in a double circle the same call gives
  // null.
  if (list->type == ListShape::kSingleCircular && node == list->first) return list->last;
  return predecessor(*list, *node);
}

int32_t VOS_ListNodeGetData(const Node* node, uintptr_t& data) {
  if (!node) return -1;
  data = node->data;
  return 0;
}

Node* VOS_ListNodeAlloc() {
  void* block = VOS_MemAlloc(0, kDosPartition, sizeof(Node));
  if (!block) return nullptr;
  vos_printf("\r\n the allocated time:%d\r\n", ++counts.allocated);
  return new (block) Node;
}

// Does not unlink the node; one that is still on a list must go through VOS_ListRemove.
int32_t VOS_ListNodeFree(Node* node) {
  if (VOS_MemFree(0, node) != VOS_OK) return -1;
  vos_printf("\r\n the free time:%d\r\n", ++counts.freed);
  return 0;
}

}  // namespace yrn
