// The trie of the route table. The calls of table.h take the global section; everything in the
// unnamed namespace expects it held.
//
// A slot is empty, holds a leaf of its own node, or holds a child node. A leaf covers a span of
// slots of its node; the leaf of a longer prefix inside that span points to it as its covered
// leaf, so that its removal can give the slots back. Each node's chain of covered leaves ends in
// the node's default leaf. A child node keeps what its parent's slot held before it, its covering
// value, for the addresses below it that no longer prefix matches.

#include "net/route/table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "base/bytes.h"
#include "host/immortal.h"
#include "net/iface/index_table.h"
#include "os/debug_log.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"
#include "os/kernel/time.h"
#include "os/kernel/wait_lists.h"
#include "os/memory/allocate.h"

namespace yrn {

struct RT_NODE_S;

namespace {

constexpr uint32_t kRootBits = 20;
constexpr uint32_t kStrideBits = 4;
constexpr uint32_t kRootSlots = 1U << kRootBits;
constexpr uint32_t kNodeSlots = 1U << kStrideBits;
constexpr uint32_t kAddressBits = 32;

// Cursors over leaves, told when a leaf goes.
constexpr uint32_t kWaitListLeaves = 1001;

// A child is marked in the low bit; leaves and nodes are aligned to 8.
class RouteSlot {
 public:
  constexpr RouteSlot() = default;
  static RouteSlot of(RT_LEAF_S* leaf) { return RouteSlot(reinterpret_cast<uintptr_t>(leaf)); }
  static RouteSlot of(RT_NODE_S* node) {
    return RouteSlot(reinterpret_cast<uintptr_t>(node) | kChildTag);
  }

  bool empty() const { return word_ == 0; }
  RT_NODE_S* child() const {
    return (word_ & kChildTag) != 0 ? reinterpret_cast<RT_NODE_S*>(word_ & ~kChildTag) : nullptr;
  }
  RT_LEAF_S* leaf() const {
    return (word_ & kChildTag) == 0 ? reinterpret_cast<RT_LEAF_S*>(word_) : nullptr;
  }

 private:
  static constexpr uintptr_t kChildTag = 1;
  explicit RouteSlot(uintptr_t word) : word_(word) {}
  uintptr_t word_ = 0;
};

}  // namespace

struct RT_LEAF_S {
  RT_NODE_S* pNode = nullptr;
  uint32_t ulFirstSlot = 0;
  uint32_t ulSlotCount = 0;       // 0 in a default leaf
  RT_LEAF_S* pCovered = nullptr;  // null only in a default leaf
  RT_ENTRY_S* pCurrent = nullptr;
  uint16_t usRouteCount = 0;
  RT_LEAF_S* pNext = nullptr;
  RT_LEAF_S* pPrev = nullptr;

  uint32_t end_slot() const { return ulFirstSlot + ulSlotCount; }
  bool contains(uint32_t first, uint32_t count) const {
    return ulFirstSlot <= first && first + count <= end_slot();
  }
};

struct RT_NODE_S {
  RouteSlot covering;
  RT_LEAF_S* pDefaultLeaf = nullptr;
  RT_NODE_S* pParent = nullptr;
  uint32_t ulIndex = 0;
  uint16_t usRefCount = 0;  // its leaves, the default one included, and its children
  uint8_t level = 0;
  std::span<RouteSlot> slots;
  std::array<RouteSlot, kNodeSlots> own_slots{};  // unused by the root, whose slots are apart
};

namespace {

struct RouteTable {
  RT_NODE_S* root = nullptr;
  std::unique_ptr<RouteSlot[]> root_slots;
  RT_LEAF_S leaves;  // the head of the list of prefix leaves
  uint32_t nodes = 0;
  uint32_t leaf_count = 0;
  uint32_t routes = 0;
  uint32_t bytes = 0;
  uint32_t blocks = 0;
  bool debug = false;  // nothing sets it
};
Immortal<RouteTable> table;

constexpr uint32_t kRootSlotBytes = kRootSlots * sizeof(RouteSlot);

// Host byte order, and the destination cut to the prefix.
struct Prefix {
  uint32_t destination;
  uint32_t length;
};

// A mask with a hole counts its leading ones.
Prefix prefix_of(uint32_t destination, uint32_t mask) {
  const auto length = static_cast<uint32_t>(std::countl_one(swap32(mask)));
  const uint32_t contiguous = length == 0 ? 0 : ~uint32_t{0} << (kAddressBits - length);
  return {swap32(destination) & contiguous, length};
}

// The longest prefix that each level holds: 20, 24, 28 and 32.
constexpr uint32_t level_end(uint32_t level) { return kRootBits + kStrideBits * level; }

constexpr uint32_t level_of(uint32_t length) {
  return length <= kRootBits ? 0 : (length - kRootBits + kStrideBits - 1) / kStrideBits;
}

constexpr uint32_t slot_of(uint32_t address, uint32_t level) {
  const uint32_t index = address >> (kAddressBits - level_end(level));
  return level == 0 ? index : index & (kNodeSlots - 1);
}

constexpr uint32_t span_of(const Prefix& prefix) {
  return 1U << (level_end(level_of(prefix.length)) - prefix.length);
}

template <typename T>
T* allocate() {
  void* block = VOS_MiniMalloc_X(kMemRouteTable, sizeof(T));
  if (!block) return nullptr;
  table->bytes += sizeof(T);
  ++table->blocks;
  return new (block) T{};
}

template <typename T>
void release(T* object) {
  table->bytes -= sizeof(T);
  --table->blocks;
  object->~T();
  void* block = object;
  VOS_Free_X(block);
}

RT_NODE_S* make_node(RT_NODE_S* parent, uint32_t index) {
  auto* node = allocate<RT_NODE_S>();
  auto* leaf = node ? allocate<RT_LEAF_S>() : nullptr;
  if (!leaf) {
    if (node) release(node);
    return nullptr;
  }
  leaf->pNode = node;
  node->pDefaultLeaf = leaf;
  node->usRefCount = 1;
  node->slots = node->own_slots;
  if (parent) {
    RouteSlot& slot = parent->slots[index];
    node->covering = slot;
    node->pParent = parent;
    node->ulIndex = index;
    node->level = parent->level + 1;
    slot = RouteSlot::of(node);
    ++parent->usRefCount;
    ++table->nodes;
  }
  return node;
}

// Frees the node, and then its parents, while nothing but the default leaf is left in it.
void release_if_unused(RT_NODE_S* node) {
  while (node != table->root && node->usRefCount == 1) {
    RT_NODE_S* parent = node->pParent;
    parent->slots[node->ulIndex] = node->covering;
    --parent->usRefCount;
    release(node->pDefaultLeaf);
    release(node);
    --table->nodes;
    node = parent;
  }
}

// The leaf that a slot holds, itself or as its child's covering value.
RouteSlot& leaf_place(RouteSlot& slot) {
  RT_NODE_S* child = slot.child();
  return child ? child->covering : slot;
}

// The leaf in the chain from `inner` whose covered leaf is `outer`; null, and reported, if none.
RT_LEAF_S* leaf_over(RT_LEAF_S* inner, const RT_LEAF_S* outer) {
  while (inner && inner->pCovered != outer) inner = inner->pCovered;
  VOS_Assert_X(inner != nullptr);
  return inner;
}

// Where a prefix goes, with the leaf of the shortest prefix that holds its range there now.
struct Place {
  RT_NODE_S* node;
  uint32_t first_slot;
  uint32_t slot_count;
  RT_LEAF_S* existing;
};

std::optional<Place> make_place(const Prefix& prefix) {
  const uint32_t level = level_of(prefix.length);
  RT_NODE_S* node = table->root;
  bool made = false;
  while (node->level < level) {
    const uint32_t index = slot_of(prefix.destination, node->level);
    RT_NODE_S* child = node->slots[index].child();
    if (!child) {
      child = make_node(node, index);
      if (!child) {
        release_if_unused(node);
        return std::nullopt;
      }
      made = true;
    }
    node = child;
  }
  const uint32_t first = slot_of(prefix.destination, level);
  const uint32_t count = span_of(prefix);
  RT_LEAF_S* existing = made ? nullptr : leaf_place(node->slots[first]).leaf();
  while (existing && existing->pCovered && !existing->contains(first, count)) {
    existing = existing->pCovered;
  }
  return Place{node, first, count, existing ? existing : node->pDefaultLeaf};
}

// The exact leaf of a prefix, or null.
RT_LEAF_S* find_leaf(const Prefix& prefix) {
  const uint32_t level = level_of(prefix.length);
  RT_NODE_S* node = table->root;
  while (node->level < level) {
    node = node->slots[slot_of(prefix.destination, node->level)].child();
    if (!node) return nullptr;
  }
  const uint32_t first = slot_of(prefix.destination, level);
  const uint32_t count = span_of(prefix);
  RT_LEAF_S* leaf = leaf_place(node->slots[first]).leaf();
  while (leaf && !(leaf->ulFirstSlot == first && leaf->ulSlotCount == count)) {
    leaf = leaf->pCovered;
  }
  return leaf;
}

bool same_interface(const RT_ENTRY_S& route, uint32_t if_index) {
  return route.ulIfIndex == if_index || route.ulIfIndexCopy == if_index;
}

// From the route after the current one round the ring, the current last.
template <typename Match>
RT_ENTRY_S* find_path(const RT_LEAF_S& leaf, Match match) {
  RT_ENTRY_S* current = leaf.pCurrent;
  if (!current) return nullptr;
  for (RT_ENTRY_S* route = current->pNext;; route = route->pNext) {
    if (match(*route)) return route;
    if (route == current) return nullptr;
  }
}

RT_ENTRY_S* make_route(const RT_MSG_S& message) {
  auto* route = allocate<RT_ENTRY_S>();
  if (!route) return nullptr;
  *route = {.ulDestination = message.ulDestination & message.ulMask,
            .ulMask = message.ulMask,
            .ulGateway = message.ulGateway,
            .ulLocalAddress = message.ulLocalAddress,
            .ulWord6 = message.ulWord6,
            .ulFlags = message.ulFlags,
            .ulIfIndex = message.ulIfIndex,
            .ulWord9 = message.ulWord9,
            .ulWord10 = message.ulWord10,
            .ulUseCount = 0,
            .ulWord11 = message.ulWord11,
            .ulIfIndexCopy = message.ulIfIndex,
            .pNext = route,
            .pPrev = route};
  ++table->routes;
  return route;
}

void release_route(RT_ENTRY_S* route) {
  release(route);
  --table->routes;
}

void refresh(RT_ENTRY_S& route, const RT_MSG_S& message) {
  route.ulLocalAddress = message.ulLocalAddress;
  route.ulWord6 = message.ulWord6;
  route.ulWord9 = message.ulWord9;
  route.ulWord10 = message.ulWord10;
  route.ulWord11 = message.ulWord11;
  route.ulFlags = message.ulFlags;
  route.ulIfIndex = message.ulIfIndex;
}

// The new route comes last in turn.
void insert_before(RT_ENTRY_S& route, RT_ENTRY_S& next) {
  route.pNext = &next;
  route.pPrev = next.pPrev;
  next.pPrev->pNext = &route;
  next.pPrev = &route;
}

int32_t add_path(RT_LEAF_S& leaf, const RT_MSG_S& message, RT_ENTRY_S*& made) {
  made = find_path(leaf, [&](const RT_ENTRY_S& route) {
    return route.ulGateway == message.ulGateway && same_interface(route, message.ulIfIndex);
  });
  if (made) {
    refresh(*made, message);
    return kRtOk;
  }
  made = make_route(message);
  if (!made) return kRtNoMemoryForPath;
  if (leaf.pCurrent) {
    insert_before(*made, *leaf.pCurrent);
  } else {
    leaf.pCurrent = made;
  }
  ++leaf.usRouteCount;
  return kRtOk;
}

// Puts the new leaf into the slots of its span, under any longer prefix that sits there.
void spread_leaf(RT_LEAF_S& leaf, const RT_LEAF_S& existing) {
  RT_NODE_S& node = *leaf.pNode;
  for (uint32_t index = leaf.ulFirstSlot; index < leaf.end_slot();) {
    RouteSlot& place = leaf_place(node.slots[index]);
    if (place.empty() || place.leaf() == &existing) {
      place = RouteSlot::of(&leaf);
      ++index;
      continue;
    }
    RT_LEAF_S* inner = leaf_over(place.leaf(), &existing);
    if (!inner) {
      ++index;
      continue;
    }
    inner->pCovered = &leaf;
    index = std::max(index + 1, inner->end_slot());
  }
}

void append_to_list(RT_LEAF_S& leaf) {
  RT_LEAF_S& head = table->leaves;
  leaf.pNext = &head;
  leaf.pPrev = head.pPrev;
  head.pPrev->pNext = &leaf;
  head.pPrev = &leaf;
}

int32_t add_prefix(const Place& place, const RT_MSG_S& message, RT_ENTRY_S*& made) {
  RT_ENTRY_S* route = make_route(message);
  auto* leaf = route ? allocate<RT_LEAF_S>() : nullptr;
  if (!leaf) {
    if (route) release_route(route);
    release_if_unused(place.node);
    return kRtNoMemory;
  }
  *leaf = {.pNode = place.node,
           .ulFirstSlot = place.first_slot,
           .ulSlotCount = place.slot_count,
           .pCovered = place.existing,
           .pCurrent = route,
           .usRouteCount = 1};
  ++place.node->usRefCount;
  ++table->leaf_count;
  spread_leaf(*leaf, *place.existing);
  append_to_list(*leaf);
  made = route;
  return kRtOk;
}

int32_t add_route(const RT_MSG_S& message, RT_ENTRY_S*& made) {
  const auto place = make_place(prefix_of(message.ulDestination, message.ulMask));
  if (!place) return kRtNoMemory;
  RT_LEAF_S& existing = *place->existing;
  if (existing.ulFirstSlot == place->first_slot && existing.ulSlotCount == place->slot_count) {
    return add_path(existing, message, made);
  }
  return add_prefix(*place, message, made);
}

// Gives the leaf's slots back to the leaf that it covered.
void withdraw_leaf(RT_LEAF_S& leaf) {
  RT_NODE_S& node = *leaf.pNode;
  RT_LEAF_S* covered = leaf.pCovered;
  const RouteSlot replacement = covered->pCovered ? RouteSlot::of(covered) : RouteSlot();
  for (uint32_t index = leaf.ulFirstSlot; index < leaf.end_slot();) {
    RouteSlot& place = leaf_place(node.slots[index]);
    if (place.leaf() == &leaf) {
      place = replacement;
      ++index;
      continue;
    }
    RT_LEAF_S* inner = leaf_over(place.leaf(), &leaf);
    if (!inner) {
      ++index;
      continue;
    }
    inner->pCovered = covered;
    index = std::max(index + 1, inner->end_slot());
  }
}

void remove_leaf(RT_LEAF_S* leaf) {
  withdraw_leaf(*leaf);
  VOS_WaitListDelFromList(kWaitListLeaves, reinterpret_cast<uintptr_t>(leaf));
  leaf->pPrev->pNext = leaf->pNext;
  leaf->pNext->pPrev = leaf->pPrev;
  RT_NODE_S* node = leaf->pNode;
  release(leaf);
  --table->leaf_count;
  --node->usRefCount;
  release_if_unused(node);
}

void remove_path(RT_LEAF_S& leaf, RT_ENTRY_S* route) {
  if (route->pNext == route) {
    leaf.pCurrent = nullptr;
  } else {
    route->pPrev->pNext = route->pNext;
    route->pNext->pPrev = route->pPrev;
    if (leaf.pCurrent == route) leaf.pCurrent = route->pNext;
  }
  --leaf.usRouteCount;
  release_route(route);
}

int32_t delete_route(const RT_MSG_S& message) {
  RT_LEAF_S* leaf = find_leaf(prefix_of(message.ulDestination, message.ulMask));
  if (!leaf || !leaf->pCurrent) return kRtNotFound;
  if (message.ulGateway == 0) {
    while (leaf->pCurrent) remove_path(*leaf, leaf->pCurrent);
  } else {
    const auto matches = [&](const RT_ENTRY_S& route) {
      return route.ulGateway == message.ulGateway && same_interface(route, message.ulIfIndex);
    };
    RT_ENTRY_S* route = matches(*leaf->pCurrent) ? leaf->pCurrent : find_path(*leaf, matches);
    if (!route) return kRtNotFound;
    remove_path(*leaf, route);
  }
  if (!leaf->pCurrent) remove_leaf(leaf);
  return kRtOk;
}

void free_table() {
  while (table->leaves.pNext != &table->leaves) {
    RT_LEAF_S* leaf = table->leaves.pNext;
    while (leaf->pCurrent) remove_path(*leaf, leaf->pCurrent);
    remove_leaf(leaf);
  }
  release(table->root->pDefaultLeaf);
  release(table->root);
  table->root = nullptr;
  table->root_slots.reset();
  table->nodes = 0;
}

const char* interface_name(uint32_t if_index) {
  const IFNET_S* interface = IF_GetIfByIndex(if_index);
  return interface ? interface->if_szIfName.data() : "";
}

void trace_request(const RT_MSG_S& message) {
  const uint32_t destination = swap32(message.ulDestination);
  const uint32_t mask = swap32(message.ulMask);
  const uint32_t gateway = swap32(message.ulGateway);
  const uint32_t kind = message.ulType & 0xFFFF;
  VOS_DebugLog_X("\r\n[RT_Request]: Msg Type: %u, RT(d(%x)/m(%x), g(%x), Ifindex(0x%x)) ", kind,
                 destination, mask, gateway, message.ulIfIndex);
  if (kind == kRtMsgAdd || kind == kRtMsgRefresh) {
    VOS_DebugLog_X("\r\n[RT_Request]: %s RT(d(%x)/m(%x), g(%x)) %s/Ifindex(0x%x)",
                   kind == kRtMsgAdd ? "Add" : "Refresh", destination, mask, gateway,
                   interface_name(message.ulIfIndex), message.ulIfIndex);
  } else if (kind == kRtMsgDelete) {
    VOS_DebugLog_X("\r\n[RT_Request]: Del RT(d(%x)/m(%x), g(%x), IfIndex(0x%x)) ", destination,
                   mask, gateway, message.ulIfIndex);
  }
}

RT_ENTRY_S* look_up(uint32_t address, bool round_robin) {
  if (!table->root) return nullptr;
  RT_NODE_S* node = table->root;
  RouteSlot value = node->slots[slot_of(address, 0)];
  while (RT_NODE_S* child = value.child()) {
    node = child;
    value = node->slots[slot_of(address, node->level)];
  }
  for (; value.empty() && node != table->root; node = node->pParent) value = node->covering;
  RT_LEAF_S* leaf = value.leaf();
  RT_ENTRY_S* route = leaf ? leaf->pCurrent : nullptr;
  if (!route) return nullptr;
  if (round_robin) leaf->pCurrent = route->pNext;
  ++route->ulUseCount;
  return route;
}

uint32_t class_of(const RT_ENTRY_S* route) {
  if (!route) return kRtClassNone;
  if (route->ulFlags & kRtReject) return kRtClassReject;
  if (route->ulFlags & kRtBlackhole) return kRtClassBlackhole;
  return kRtClassNormal;
}

constexpr bool is_leap_year(uint32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr std::array<uint32_t, 12> kDaysOfMonth = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr uint32_t kRouteEpochYear = 1970;

}  // namespace

int32_t RT_Init() {
  const GlobalSection section;
  if (table->root) free_table();
  RT_ResetMemStat();
  table->leaves.pNext = table->leaves.pPrev = &table->leaves;
  table->leaf_count = table->routes = table->nodes = 0;
  std::unique_ptr<RouteSlot[]> slots(new (std::nothrow) RouteSlot[kRootSlots]());
  RT_NODE_S* root = slots ? make_node(nullptr, 0) : nullptr;
  if (!root) return kRtNoMemory;
  table->bytes += kRootSlotBytes;
  ++table->blocks;
  root->slots = {slots.get(), kRootSlots};
  table->root_slots = std::move(slots);
  table->root = root;
  return kRtOk;
}

int32_t RT_Request(const RT_MSG_S& message, RT_ENTRY_S** route) {
  const GlobalSection section;
  if (route) *route = nullptr;
  if (table->debug) trace_request(message);
  if (!table->root) return kRtNoMemory;
  RT_ENTRY_S* made = nullptr;
  int32_t result = kRtBadType;
  switch (message.ulType & 0xFFFF) {
    case kRtMsgAdd:
    case kRtMsgRefresh:
      result = add_route(message, made);
      break;
    case kRtMsgDelete:
      result = delete_route(message);
      break;
    default:
      break;
  }
  if (route) *route = made;
  return result;
}

void RT_Lookup(RT_QUERY_S& query, bool round_robin) {
  const GlobalSection section;
  query.route = look_up(swap32(query.destination.sin_addr), round_robin);
}

uint32_t RT_LookupClass(RT_QUERY_S& query) {
  const GlobalSection section;
  RT_Lookup(query, true);
  return class_of(query.route);
}

uint32_t RT_LookupClassNoRR(RT_QUERY_S& query) {
  const GlobalSection section;
  RT_Lookup(query, false);
  return class_of(query.route);
}

RT_ENTRY_S* RT_FindRouteEx(uint32_t destination, uint32_t mask, uint32_t gateway, uint32_t if_index,
                           RT_LEAF_S** leaf) {
  const GlobalSection section;
  if (leaf) *leaf = nullptr;
  RT_LEAF_S* found =
      table->root ? find_leaf(prefix_of(swap32(destination), swap32(mask))) : nullptr;
  if (!found) return nullptr;
  RT_ENTRY_S* route = find_path(*found, [&](const RT_ENTRY_S& path) {
    return path.ulGateway == swap32(gateway) && same_interface(path, if_index);
  });
  if (route && leaf) *leaf = found;
  return route;
}

RT_ENTRY_S* RT_FindRoute(uint32_t destination, uint32_t mask, uint32_t gateway, uint32_t if_index) {
  return RT_FindRouteEx(destination, mask, gateway, if_index, nullptr);
}

bool RT_IsBuilt() {
  const GlobalSection section;
  return table->root != nullptr;
}

uint32_t RT_GetMemBytes() {
  const GlobalSection section;
  return table->bytes;
}

uint32_t RT_GetMemBlocks() {
  const GlobalSection section;
  return table->blocks;
}

void RT_ResetMemStat() {
  const GlobalSection section;
  table->bytes = 0;
  table->blocks = 0;
}

uint32_t RT_GetNodeCount() {
  const GlobalSection section;
  return table->nodes;
}

uint32_t RT_GetLeafCount() {
  const GlobalSection section;
  return table->leaf_count;
}

uint32_t RT_GetRouteCount() {
  const GlobalSection section;
  return table->routes;
}

void RT_DateToSeconds(uint32_t date, uint32_t time, uint32_t& seconds) {
  const uint32_t year = date >> 16;
  const uint32_t month = (date >> 8) & 0xFF;
  const uint32_t day = date & 0xFF;
  if (month < 1 || month > kDaysOfMonth.size()) {
    seconds = 0;
    return;
  }
  uint32_t days = 0;
  for (uint32_t past = kRouteEpochYear; past < year; ++past) days += is_leap_year(past) ? 366 : 365;
  for (uint32_t past = 1; past < month; ++past) days += kDaysOfMonth[past - 1];
  if (month > 2 && is_leap_year(year)) ++days;
  days += day - 1;
  const uint32_t hour = time >> 16;
  const uint32_t minute = (time >> 8) & 0xFF;
  const uint32_t second = time & 0xFF;
  seconds = ((days * 24 + hour) * 60 + minute) * 60 + second;
}

uint32_t RT_NowSeconds(uint32_t* seconds) {
  uint32_t date = 0;
  uint32_t time = 0;
  uint32_t milliseconds = 0;
  uint32_t now = 0;
  if (VOS_Tm_GetPacked(date, time, milliseconds) == 0) RT_DateToSeconds(date, time, now);
  if (seconds) *seconds = now;
  return now;
}

}  // namespace yrn
