// An ordered set of the caller's records. A node of the tree may carry a second, smaller element in
// its middle slot; moving elements between those slots and the subtrees keeps the tree shallow
// without balance counts, at the price that one change may move many elements.
//
// A tree is its root pointer, null when empty. The calls take no lock and allocate nothing.

#pragma once

#include <cstdint>

namespace yrn {

// The start of a record. In order: left subtree, middle element, this, right subtree.
struct UTL_AVL_NODE_S {
  UTL_AVL_NODE_S* left = nullptr;
  UTL_AVL_NODE_S* middle = nullptr;  // has no links of its own
  UTL_AVL_NODE_S* right = nullptr;
};

// Negative, 0 or positive as the key is less than, equal to or greater than the element. Insert and
// delete pass the address of a record's node as the key.
using AvlCompare = int32_t (*)(const void* key, const UTL_AVL_NODE_S& element);

// The equal element; the greatest that is not above the key; the least; the greatest. Or null.
UTL_AVL_NODE_S* UTL_AvlFind(UTL_AVL_NODE_S* root, const void* key, AvlCompare compare);
UTL_AVL_NODE_S* UTL_AvlFindFloor(UTL_AVL_NODE_S* root, const void* key, AvlCompare compare);
UTL_AVL_NODE_S* UTL_AvlFirst(UTL_AVL_NODE_S* root);
UTL_AVL_NODE_S* UTL_AvlLast(UTL_AVL_NODE_S* root);

// Both give the new root. The first does nothing if an equal element is there; the second takes
// out the equal element, if any.
[[nodiscard]] UTL_AVL_NODE_S* UTL_AvlInsert(UTL_AVL_NODE_S* root, UTL_AVL_NODE_S& record,
                                            AvlCompare compare);
[[nodiscard]] UTL_AVL_NODE_S* UTL_AvlDelete(UTL_AVL_NODE_S* root, const UTL_AVL_NODE_S& record,
                                            AvlCompare compare);

// Visits the elements in ascending order and gives the sum of the results. A negative result ends
// the walk, which then gives 0.
using AvlVisit = int32_t (*)(UTL_AVL_NODE_S& element, void* argument);
int32_t UTL_AvlWalk(UTL_AVL_NODE_S* root, AvlVisit visit, void* argument);

// Hands over every element once the tree no longer needs it. Gives the result for the root, or 0.
int32_t UTL_AvlFreeAll(UTL_AVL_NODE_S* root, int32_t (*release)(UTL_AVL_NODE_S& element));

}  // namespace yrn
