// The name tree: finds an interface record from its parsed name. Under the root, indexed by type
// row, come one slot level per '/', the port level and, for a channel group, the channel level.
// A port node keeps the channel groups (the numbers before ':') in array 1 and all else in array
// 0. The tree has no lock: the task that creates, deletes or looks up by name holds the global
// section, and its nodes are wait-list items so that a paging walk survives their removal.

#pragma once

#include <array>
#include <cstdint>

#include "net/iface/interface.h"
#include "net/iface/names.h"

namespace yrn {

// What an entry holds.
inline constexpr uint32_t kIfTreeRecord = 48;
inline constexpr uint32_t kIfTreeChannelNode = 49;
inline constexpr uint32_t kIfTreeNextNode = 51;

// Results of the calls below besides 0.
inline constexpr uint32_t kIfTreeBadShape = 1;  // too many levels, or the place is taken
inline constexpr uint32_t kIfTreeAboveSize = 2;
inline constexpr uint32_t kIfTreeNoNodeMemory = 3;
inline constexpr uint32_t kIfTreeNoArrayMemory = 4;
inline constexpr uint32_t kIfTreeNoRoot = 5;

// The wait-list type of the nodes.
inline constexpr uint32_t kIfTreeWaitType = 1060;

struct IF_TREE_NODE_S;

// The mark says which member is live.
union IfTreeEntry {
  IFNET_S* ifnet;
  IF_TREE_NODE_S* node;
};

struct IF_TREE_NODE_S {
  uint32_t ulSize = 0;  // the largest index the node accepts
  std::array<uint32_t, 2> aulCapacity{};
  uint32_t ulLowest = 0;  // over both arrays; empty while below ulHighest fails
  uint32_t ulHighest = 0;
  uint32_t ulHelpRow = 0;
  std::array<uint32_t*, 2> apulMarks{};
  uint32_t ulAttribute = 0;
  std::array<IfTreeEntry*, 2> apEntries{};

  bool empty() const { return ulHighest < ulLowest; }
  // The mark of an index, 0 past an array's end or in an absent array.
  uint32_t mark(uint32_t array, uint32_t index) const {
    return index < aulCapacity[array] ? apulMarks[array][index] : 0;
  }
};

uint32_t IF_InitNameTree();
// The root, null before IF_InitNameTree.
const IF_TREE_NODE_S* IF_NameTreeRoot();

// A sub-interface name is not put in (sub-interfaces hang from their main interface): 0.
uint32_t IF_AddToNameTree(const IFNAME_S& name, IFNET_S* ifnet);
// Removes the record that the name finds, if any, and prunes emptied nodes. Gives 0.
uint32_t IF_DelFromNameTree(const IFNAME_S& name);
IFNET_S* IF_FindInNameTree(const IFNAME_S& name);

// Makes the node when `node` is null and gives `array` room for `index`.
uint32_t IF_ReserveTreeEntry(IF_TREE_NODE_S*& node, uint32_t size, uint32_t attributes,
                             uint32_t help_row, uint32_t array, uint32_t index);

// Doubles `start` (1 when 0) until it exceeds n.
uint32_t IF_NextPowerOfTwo(uint32_t start, uint32_t n);

}  // namespace yrn
