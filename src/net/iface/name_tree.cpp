// The name tree's nodes, their growing arrays, insertion, look-up and pruning. Runs in the task
// that creates, deletes or looks up an interface by name, inside the global section.

#include "net/iface/name_tree.h"

#include <algorithm>
#include <new>
#include <optional>
#include <span>

#include "net/iface/messages.h"
#include "os/kernel/wait_lists.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

// Interface names are stored as paths of numbers: the root is indexed by type row, and the nodes
// below it by slot, port and channel number. An entry's mark says whether it is unused, leads to
// another node or holds the interface record. Insertion turns the parsed name into steps, reserves
// an entry for each and prunes what it built if it fails. Look-up and deletion follow the same
// path again, so both must pick arrays exactly as insertion does. The root must be created before
// a name can be added.
constexpr uint32_t kMemTreeNode = 0x500153;
constexpr uint32_t kMemTreeArray = 0x500154;
constexpr uint32_t kSmallLevel = 32;  // below this a level gets exactly its size
constexpr uint32_t kMinPortLevel = 1024;
// Four steps hold two slot levels, a port and a channel, so ulMaxSlotLevel must stay within that
// room.
constexpr uint32_t kMaxSteps = 4;

struct NameTreeState {
  IF_TREE_NODE_S* root = nullptr;
};
NameTreeState tree;

// One level of a name's path: the number to take in which array of the node.
struct Step {
  uint32_t number;
  // A port node has two arrays: 0 for ports that are interfaces themselves, 1 for ports that lead
  // to channels. Serial1/0 and Serial1/0:3 can therefore both exist.
  uint32_t array;
  uint32_t size;
  uint32_t help_row;
  uint32_t mark;  // what the entry holds once the name is in
};

// The levels that a name of this shape occupies; empty when the tree cannot hold it: a name
// that ends in a separator, more '/' levels than allowed (a logical type allows none, since its
// first number is the port), or a ':' anywhere but right after the port number.
std::optional<std::array<Step, kMaxSteps>> plan(const IFNAME_S& name, uint32_t& count) {
  const IF_TYPE_TABLE_S& table = if_type_table();
  const IF_TYPE_INFO_S& row = *name.pstTypeInfo;
  count = 0;
  // The type comes first, then numbers at odd places with separators between them, so a complete
  // name has an even count.
  if (name.ulComponentNum < 2 || name.ulComponentNum % 2 == 1) return std::nullopt;
  const uint32_t slots = IF_GetSlotLevelCount(&name);
  const uint32_t allowed = (row.ulAttribute & kIfTypeLogical) != 0 ? 0 : table.ulMaxSlotLevel;
  if (slots > allowed) return std::nullopt;
  const uint32_t numbers = name.ulComponentNum / 2;
  const bool channel = name.ulChannelPos != 0;
  // Serial1/0:3 has the components type, 1, '/', 0, ':', 3. With one slot level the ':' must be at
  // 2 * 1 + 2 = 4, and there must be 1 + 2 = 3 numbers.
  if (channel && (name.ulChannelPos != 2 * slots + 2 || numbers != slots + 2)) return std::nullopt;
  if (!channel && numbers != slots + 1) return std::nullopt;

  std::array<Step, kMaxSteps> steps{};
  const IF_SLOT_LAYOUT_S* layout = table.pstSlotLayout;
  uint32_t position = 1;
  for (uint32_t level = 0; level < slots; ++level, position += 2) {
    const uint32_t number = name.aulComponent[position];
    steps[count++] = {number, 0, layout->ulSize, layout->ulHelpRow, kIfTreeNextNode};
    // A number that has a layout of its own describes the next level; for others the present
    // layout is used again.
    layout = number < layout->children.size() ? &layout->children[number] : layout;
  }
  steps[count++] = {name.aulComponent[position], channel ? 1U : 0U,
                    std::max(kMinPortLevel, row.stIfNumber.size), row.ulNumberText,
                    channel ? kIfTreeChannelNode : kIfTreeRecord};
  if (channel) {
    steps[count++] = {name.aulComponent[position + 2], 0, row.stChanNumber.size, row.ulChanText,
                      kIfTreeRecord};
  }
  return steps;
}

void note_used(IF_TREE_NODE_S& node, uint32_t index) {
  // The range covers both arrays. An empty node has its lowest at ulSize and its highest at 0, so
  // the first index noted sets both ends.
  node.ulLowest = std::min(node.ulLowest, index);
  node.ulHighest = std::max(node.ulHighest, index);
}

void free_array(IF_TREE_NODE_S& node, uint32_t array) {
  VOS_Free_X(node.apulMarks[array]);
  VOS_Free_X(node.apEntries[array]);
  // A capacity of 0 marks the array as absent, and a later reservation allocates it anew.
  node.aulCapacity[array] = 0;
}

void free_node(IF_TREE_NODE_S*& node) {
  // The node leaves the wait lists while it still exists; after the frees below its address would
  // be stale.
  VOS_WaitListDelFromList(kIfTreeWaitType, reinterpret_cast<uintptr_t>(node));
  free_array(*node, 0);
  free_array(*node, 1);
  VOS_Free_X(node);
}

// Clears an entry and brings the node's range and arrays in line with what is left.
void clear_entry(IF_TREE_NODE_S& node, uint32_t array, uint32_t index) {
  if (index >= node.aulCapacity[array]) return;
  const bool counted = node.apulMarks[array][index] != 0;
  node.apulMarks[array][index] = 0;
  node.apEntries[array][index] = IfTreeEntry{nullptr};
  // Only an index at an end of the range calls for a new scan. With 2, 5 and 9 in use, clearing 5
  // leaves the range alone, while clearing 9 brings it to 2 to 5.
  if (!counted || (index != node.ulLowest && index != node.ulHighest)) return;
  node.ulLowest = node.ulSize;
  node.ulHighest = 0;
  for (uint32_t a = 0; a < 2; ++a) {
    bool any = false;
    for (uint32_t i = 0; i < node.aulCapacity[a]; ++i) {
      if (node.apulMarks[a][i] == 0) continue;
      any = true;
      note_used(node, i);
    }
    // The root keeps its one array, indexed by type row.
    if (!any && node.aulCapacity[a] != 0 && &node != tree.root) free_array(node, a);
  }
}

// A place in the tree: an entry of a node's array.
struct Place {
  IF_TREE_NODE_S* node;
  uint32_t array;
  uint32_t index;
};

IF_TREE_NODE_S* child_at(const Place& place) {
  // An entry marked as a record also passes this test, so callers must rule that mark out before
  // they use the result as a node.
  return place.node->mark(place.array, place.index) == 0
             ? nullptr
             : place.node->apEntries[place.array][place.index].node;
}

// Frees the emptied nodes below the places, from the deepest one up; the root stays.
void prune(std::span<const Place> places) {
  for (size_t i = places.size(); i-- > 0;) {
    const Place& place = places[i];
    IF_TREE_NODE_S* below = place.index < place.node->aulCapacity[place.array]
                                ? place.node->apEntries[place.array][place.index].node
                                : nullptr;
    // A record's entry holds an interface and not a node, so the climb ends here before the
    // pointer is followed.
    if (place.node->mark(place.array, place.index) == kIfTreeRecord) return;
    // A node still in use keeps its parents in use too, so nothing further up can be freed.
    if (below != nullptr && !below->empty()) return;
    if (below != nullptr) free_node(below);
    // Clearing the parent's entry may empty the parent in turn, which the next round then finds.
    clear_entry(*place.node, place.array, place.index);
  }
}

}  // namespace

uint32_t IF_NextPowerOfTwo(uint32_t start, uint32_t n) {
  // A start of 0 would stay 0 when doubled and never end the loop. The result is greater than n,
  // so 32 gives 64, unless the doubling stops at 0x80000000.
  uint32_t value = start == 0 ? 1 : start;
  while (value <= n && value < 0x8000'0000U) value *= 2;
  return value;
}

uint32_t IF_ReserveTreeEntry(IF_TREE_NODE_S*& node, uint32_t size, uint32_t attributes,
                             uint32_t help_row, uint32_t array, uint32_t index) {
  // An index equal to the size is allowed from 32 up, where the capacity is a power of two above
  // the index. A smaller level has exactly its size, so index 8 of 8 is refused.
  if (index > size || (size < kSmallLevel && index == size) || array > 1) return kIfTreeAboveSize;
  if (node == nullptr) {
    void* block = VOS_Malloc_X(kMemTreeNode, sizeof(IF_TREE_NODE_S));
    if (block == nullptr) return kIfTreeNoNodeMemory;
    node = new (block) IF_TREE_NODE_S{};
    node->ulSize = size;
    node->ulAttribute = attributes;
    node->ulHelpRow = help_row;
    node->ulLowest = size;
  }
  const uint32_t old_capacity = node->aulCapacity[array];
  if (index < old_capacity) return 0;
  // For a level of 1024, index 5 gives 32 entries and index 40 gives 64; a level of 8 gets all 8
  // at once.
  uint32_t capacity = IF_NextPowerOfTwo(1, index);
  if (size < kSmallLevel) {
    capacity = size;
  } else if (index < kSmallLevel) {
    capacity = kSmallLevel;
  }
  auto* marks = static_cast<uint32_t*>(VOS_Malloc_X(kMemTreeArray, capacity * sizeof(uint32_t)));
  auto* entries =
      static_cast<IfTreeEntry*>(VOS_Malloc_X(kMemTreeArray, capacity * sizeof(IfTreeEntry)));
  // The old arrays are not touched until both new ones exist, so a failure leaves their entries
  // intact. A node made by this call stays with the caller.
  if (marks == nullptr || entries == nullptr) {
    VOS_Free_X(marks);
    VOS_Free_X(entries);
    return kIfTreeNoArrayMemory;
  }
  std::fill_n(marks, capacity, 0U);
  std::fill_n(entries, capacity, IfTreeEntry{nullptr});
  if (old_capacity != 0) {
    std::copy_n(node->apulMarks[array], old_capacity, marks);
    std::copy_n(node->apEntries[array], old_capacity, entries);
    VOS_Free_X(node->apulMarks[array]);
    VOS_Free_X(node->apEntries[array]);
  }
  node->apulMarks[array] = marks;
  node->apEntries[array] = entries;
  node->aulCapacity[array] = capacity;
  return 0;
}

uint32_t IF_InitNameTree() {
  if (tree.root != nullptr) return 0;
  const uint32_t size = if_type_table().ulRootSize;
  // Reserving the last index makes the root array cover all type rows from the start. A size of 0
  // wraps around here and is refused as kIfTreeAboveSize.
  return IF_ReserveTreeEntry(tree.root, size, 0, 0, 0, size - 1);
}

const IF_TREE_NODE_S* IF_NameTreeRoot() { return tree.root; }

uint32_t IF_AddToNameTree(const IFNAME_S& name, IFNET_S* ifnet) {
  if (tree.root == nullptr || name.pstTypeInfo == nullptr) return kIfTreeNoRoot;
  // Sub-interfaces are found through their main interface's list, so leaving them out counts as
  // success.
  if (name.ulSubPos != 0) return 0;
  uint32_t count = 0;
  const auto steps = plan(name, count);
  if (!steps) return kIfTreeBadShape;

  std::array<Place, kMaxSteps + 1> places{};
  places[0] = {tree.root, 0, name.aulComponent[0]};
  uint32_t parent_mark = kIfTreeNextNode;
  for (uint32_t k = 0; k < count; ++k) {
    const Place& parent = places[k];
    const Step& step = (*steps)[k];
    const auto done = std::span<const Place>(places.data(), k + 1);
    if (parent.node->mark(parent.array, parent.index) == kIfTreeRecord) {
      // The entry that holds the record is left out of the pruning; just the path above it is
      // looked at.
      prune(done.first(k));
      return kIfTreeBadShape;
    }
    IF_TREE_NODE_S* node = child_at(parent);
    const uint32_t result = IF_ReserveTreeEntry(node, step.size, name.pstTypeInfo->ulAttribute,
                                                step.help_row, step.array, step.number);
    // A new node is linked before the result is tested. If its array could not be allocated, prune
    // can then reach the node and free it.
    if (node != nullptr && child_at(parent) == nullptr) {
      parent.node->apulMarks[parent.array][parent.index] = parent_mark;
      parent.node->apEntries[parent.array][parent.index].node = node;
      note_used(*parent.node, parent.index);
    }
    if (result != 0) {
      prune(done);
      return result;
    }
    places[k + 1] = {node, step.array, step.number};
    // A step's mark is written one round later, when the node below it is linked; the final entry
    // gets its mark after the loop.
    parent_mark = step.mark;
  }
  const Place& last = places[count];
  // The place is taken by the same name or by a node for longer names. What is there stays as it
  // was.
  if (last.node->mark(last.array, last.index) != 0) {
    prune(std::span<const Place>(places.data(), count));
    return kIfTreeBadShape;
  }
  last.node->apulMarks[last.array][last.index] = kIfTreeRecord;
  last.node->apEntries[last.array][last.index].ifnet = ifnet;
  note_used(*last.node, last.index);
  return 0;
}

namespace {

// The places from the root to the record that the name finds; the count is 0 when it finds none.
uint32_t find_path(const IFNAME_S& name, std::array<Place, kMaxSteps + 1>& places) {
  if (tree.root == nullptr || name.pstTypeInfo == nullptr || name.ulComponentNum < 2) return 0;
  places[0] = {tree.root, 0, name.aulComponent[0]};
  uint32_t count = 1;
  for (uint32_t position = 1; position < name.ulComponentNum; position += 2) {
    const Place& parent = places[count - 1];
    // A record with numbers still to come means that the name goes deeper than the tree, and its
    // entry must not be read as a node.
    if (parent.node->mark(parent.array, parent.index) == kIfTreeRecord) return 0;
    IF_TREE_NODE_S* node = child_at(parent);
    if (node == nullptr || count > kMaxSteps) return 0;
    // A port followed by ':' is looked up in array 1, where plan put it.
    const bool channel_next =
        position + 1 < name.ulComponentNum && name.aulComponent[position + 1] == kIfSepChannel;
    places[count++] = {node, channel_next ? 1U : 0U, name.aulComponent[position]};
  }
  const Place& last = places[count - 1];
  // A path that ends on an inner node finds nothing: Serial1 is not an interface just because
  // Serial1/0 exists.
  return last.node->mark(last.array, last.index) == kIfTreeRecord ? count : 0;
}

}  // namespace

IFNET_S* IF_FindInNameTree(const IFNAME_S& name) {
  std::array<Place, kMaxSteps + 1> places{};
  const uint32_t count = find_path(name, places);
  if (count == 0) return nullptr;
  const Place& last = places[count - 1];
  return last.node->apEntries[last.array][last.index].ifnet;
}

uint32_t IF_DelFromNameTree(const IFNAME_S& name) {
  if (name.ulSubPos != 0) return 0;
  std::array<Place, kMaxSteps + 1> places{};
  const uint32_t count = find_path(name, places);
  if (count == 0) return 0;
  const Place& last = places[count - 1];
  // The record is cleared first because prune stops at a record. If Serial1/0 was the only name,
  // its port node is now empty, and prune frees that node, then the slot node, and clears the
  // root's entry.
  clear_entry(*last.node, last.array, last.index);
  prune(std::span<const Place>(places.data(), count - 1));
  return 0;
}

}  // namespace yrn
