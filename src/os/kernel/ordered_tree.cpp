#include "os/kernel/ordered_tree.h"

#include <utility>

#include "os/kernel/assert.h"

namespace yrn {
namespace {

using Node = UTL_AVL_NODE_S;

Node* join(Node& top, Node* left, Node* middle, Node* right) {
  top = {left, middle, right};
  return &top;
}

// Each change takes a node apart, which leaves it and its middle element without links, and joins
// a new subtree from the parts.
class Reshaper {
 public:
  explicit Reshaper(AvlCompare compare) : compare_(compare) {}

  // `added` has no links and equals no element.
  Node* insert(Node* root, Node& added) const {
    if (!root) return &added;
    return compare_(&added, *root) < 0 ? insert_below(*root, added) : insert_above(*root, added);
  }

  // An element equals `key`.
  Node* remove(Node* root, const Node& key) const {
    const int32_t order = compare_(&key, *root);
    if (order == 0) return remove_top(*root);
    return order < 0 ? remove_below(*root, key) : remove_above(*root, key);
  }

 private:
  // Takes `element`, which may be null, out of `tree`.
  Node* extract(Node*& tree, Node* element) const {
    if (element) tree = remove(tree, *element);
    return element;
  }

  Node* insert_below(Node& top, Node& added) const {
    auto [left, middle, right] = std::exchange(top, {});
    if (middle) {
      Node* lesser = &added;
      if (compare_(&added, *middle) > 0) std::swap(lesser, middle);
      return join(*middle, insert(left, *lesser), nullptr, insert(right, top));
    }
    Node* last = UTL_AvlLast(left);
    if (!last || compare_(&added, *last) > 0) return join(top, left, &added, right);
    extract(left, last);
    return join(top, insert(left, added), last, right);
  }

  Node* insert_above(Node& top, Node& added) const {
    auto [left, middle, right] = std::exchange(top, {});
    right = insert(right, added);
    if (middle) return join(top, insert(left, *middle), nullptr, right);
    Node* successor = extract(right, UTL_AvlFirst(right));
    return join(*successor, left, &top, right);
  }

  Node* remove_top(Node& top) const {
    auto [left, middle, right] = std::exchange(top, {});
    if (middle) return join(*middle, left, nullptr, right);
    if (!right) return left;
    Node* successor = extract(right, UTL_AvlFirst(right));
    middle = extract(left, UTL_AvlLast(left));
    return join(*successor, left, middle, right);
  }

  Node* remove_below(Node& top, const Node& key) const {
    if (top.middle && compare_(&key, *top.middle) == 0) {
      return join(top, top.left, nullptr, top.right);
    }
    auto [left, middle, right] = std::exchange(top, {});
    left = remove(left, key);
    if (middle) return join(top, insert(left, *middle), nullptr, right);
    Node* successor = extract(right, UTL_AvlFirst(right));
    return successor ? join(*successor, left, &top, right) : join(top, left, nullptr, nullptr);
  }

  Node* remove_above(Node& top, const Node& key) const {
    auto [left, middle, right] = std::exchange(top, {});
    right = remove(right, key);
    if (middle) return join(*middle, left, nullptr, insert(right, top));
    middle = extract(left, UTL_AvlLast(left));
    return join(top, left, middle, right);
  }

  AvlCompare compare_;
};

// False once a visit has given a negative result.
bool add_up(Node* root, AvlVisit visit, void* argument, int64_t& sum) {
  const auto add = [&](Node* element) {
    const int32_t result = element ? visit(*element, argument) : 0;
    sum += result;
    return result >= 0;
  };
  return !root || (add_up(root->left, visit, argument, sum) && add(root->middle) && add(root) &&
                   add_up(root->right, visit, argument, sum));
}

}  // namespace

Node* UTL_AvlFind(Node* root, const void* key, AvlCompare compare) {
  Node* floor = UTL_AvlFindFloor(root, key, compare);
  return floor && compare(key, *floor) == 0 ? floor : nullptr;
}

Node* UTL_AvlFindFloor(Node* root, const void* key, AvlCompare compare) {
  Node* best = nullptr;
  while (root) {
    const int32_t order = compare(key, *root);
    if (order == 0) return root;
    if (order > 0) {
      best = std::exchange(root, root->right);
    } else if (root->middle && compare(key, *root->middle) >= 0) {
      return root->middle;
    } else {
      root = root->left;
    }
  }
  return best;
}

Node* UTL_AvlFirst(Node* root) {
  while (root && root->left) root = root->left;
  return root && root->middle ? root->middle : root;
}

Node* UTL_AvlLast(Node* root) {
  while (root && root->right) root = root->right;
  return root;
}

Node* UTL_AvlInsert(Node* root, Node& record, AvlCompare compare) {
  if (UTL_AvlFind(root, &record, compare)) return root;
  record = {};
  return Reshaper(compare).insert(root, record);
}

Node* UTL_AvlDelete(Node* root, const Node& record, AvlCompare compare) {
  if (!VOS_Assert_X(UTL_AvlFind(root, &record, compare) != nullptr)) return root;
  return Reshaper(compare).remove(root, record);
}

int32_t UTL_AvlWalk(Node* root, AvlVisit visit, void* argument) {
  int64_t sum = 0;
  return add_up(root, visit, argument, sum) ? static_cast<int32_t>(sum) : 0;
}

int32_t UTL_AvlFreeAll(Node* root, int32_t (*release)(Node& element)) {
  if (!root) return 0;
  for (Node* part : {root->right, root->middle, root->left}) UTL_AvlFreeAll(part, release);
  return release(*root);
}

}  // namespace yrn
