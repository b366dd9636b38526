// A linked list of words in the DOS partition, in one of four shapes. The calls take no lock. Each
// refuses what is not a list or not a node of it, and gives 0 or -1, or else a node or null.

#pragma once

#include <cstdint>

namespace yrn {

enum class ListShape : uint32_t { kSingle, kDouble, kSingleCircular, kDoubleCircular };

struct VOS_LIST_NODE_S {
  uintptr_t data = 0;
  VOS_LIST_NODE_S* next = nullptr;
  VOS_LIST_NODE_S* previous = nullptr;  // stays null in a singly linked list
};

struct VOS_LIST_S {
  uint32_t magic;
  ListShape type;
  VOS_LIST_NODE_S* first = nullptr;
  VOS_LIST_NODE_S* last = nullptr;
};

VOS_LIST_S* VOS_ListCreate(ListShape type);
int32_t VOS_ListDelete(VOS_LIST_S* list);  // with its nodes

int32_t VOS_ListInsertHead(VOS_LIST_S* list, uintptr_t data);
int32_t VOS_ListInsertTail(VOS_LIST_S* list, uintptr_t data);
// A null node means the head.
int32_t VOS_ListInsertBefore(VOS_LIST_S* list, uintptr_t data, VOS_LIST_NODE_S* node);
int32_t VOS_ListRemove(VOS_LIST_S* list, VOS_LIST_NODE_S* node);  // and frees it

VOS_LIST_NODE_S* VOS_ListFirst(const VOS_LIST_S* list);
VOS_LIST_NODE_S* VOS_ListLast(const VOS_LIST_S* list);
VOS_LIST_NODE_S* VOS_ListFind(const VOS_LIST_S* list, uintptr_t data);
int32_t VOS_ListContains(const VOS_LIST_S* list, const VOS_LIST_NODE_S* node);

// These stop at the ends, except that in a singly linked circle the last node precedes the first.
VOS_LIST_NODE_S* VOS_ListNext(const VOS_LIST_S* list, const VOS_LIST_NODE_S* node);
VOS_LIST_NODE_S* VOS_ListPrev(const VOS_LIST_S* list, const VOS_LIST_NODE_S* node);

// The stored fields.
inline VOS_LIST_NODE_S* VOS_ListNodeNext(const VOS_LIST_NODE_S* node) {
  return node ? node->next : nullptr;
}
inline VOS_LIST_NODE_S* VOS_ListNodePrev(const VOS_LIST_NODE_S* node) {
  return node ? node->previous : nullptr;
}
int32_t VOS_ListNodeGetData(const VOS_LIST_NODE_S* node, uintptr_t& data);

// Each success prints its running count on the console, and so does every insert and removal.
VOS_LIST_NODE_S* VOS_ListNodeAlloc();
int32_t VOS_ListNodeFree(VOS_LIST_NODE_S* node);

}  // namespace yrn
