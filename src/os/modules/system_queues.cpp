#include "os/modules/system_queues.h"

#include <algorithm>
#include <span>

#include "os/config.h"
#include "os/modules/partition_array.h"
#include "os/print.h"

namespace yrn {
namespace {

constexpr uint32_t kReservedQueues = 3;
constexpr uint32_t kBadNode = 0x20002402;

// Kept apart from the nodes, so that a damaged node cannot break a list.
struct Link {
  Link* next = nullptr;
  bool queued = false;
};

struct Queue {
  Link* first = nullptr;
  Link* last = nullptr;
  uint32_t count = 0;
  bool in_use = false;
};

struct SystemQueues {
  std::span<Queue> queues;
  std::span<Link> links;  // link i belongs to node i
  std::span<SysQueueNode> nodes;
  SysQueueFaults faults;
};
constinit SystemQueues state;

Queue* queue_in_use(SysQueueId id) {
  return id < state.queues.size() && state.queues[id].in_use ? &state.queues[id] : nullptr;
}

Link* link_of(const SysQueueNode* node) {
  const uintptr_t offset =
      reinterpret_cast<uintptr_t>(node) - reinterpret_cast<uintptr_t>(state.nodes.data());
  if (offset >= state.nodes.size_bytes() || offset % sizeof(SysQueueNode) != 0) return nullptr;
  return &state.links[offset / sizeof(SysQueueNode)];
}

enum class End { kTail, kHead };

void attach(Queue& queue, SysQueueNode& node, Link& link, End end) {
  if (node.detach_word != SysQueueNode::kDetached || link.queued) {
    ++state.faults.queued_twice;
    return;
  }
  node.detach_word = 0;
  link = {.next = end == End::kHead ? queue.first : nullptr, .queued = true};
  (end == End::kTail && queue.last ? queue.last->next : queue.first) = &link;
  if (!link.next) queue.last = &link;
  ++queue.count;
}

void place(SysQueueId id, SysQueueNode* node, End end) {
  Link* link = link_of(node);
  if (!link) {
    ++state.faults.foreign_nodes;
    return report_error(kBadNode, Severity::kRefusal);
  }
  Queue& free_nodes = state.queues[kFreeNodeQueue];
  Queue* queue = queue_in_use(id);
  if (!queue) {
    ++state.faults.sent_to_free_queue;
    attach(free_nodes, *node, *link, End::kTail);
    report_error(kBadNode, Severity::kRefusal);
  } else if (end == End::kHead && node->marker != SysQueueNode::kMarker) {
    ++state.faults.damaged_markers;
    if (link->queued) return;
    *node = {};
    attach(free_nodes, *node, *link, End::kTail);
  } else {
    attach(*queue, *node, *link, end);
  }
}

}  // namespace

uint32_t init_sys_queue() {
  const VosConfig& config = vos_config();
  state = {.queues = partition_array<Queue>(kStaticPartition, config.system_queues),
           .links = partition_array<Link>(kDosPartition, config.system_queue_nodes),
           .nodes = partition_array<SysQueueNode>(kDosPartition, config.system_queue_nodes)};
  if (state.queues.empty() || state.links.empty() || state.nodes.empty()) {
    state = {};
    return raise_error(kSysQueueNoMemory, Severity::kRefusal);
  }
  for (uint32_t i = 0; i < kReservedQueues; ++i) {
    if (!alloc_sys_queue()) return raise_error(kSysQueueTooFew, Severity::kRefusal);
  }
  for (SysQueueNode& node : state.nodes) append_sys_queue(kFreeNodeQueue, &node);
  return VOS_OK;
}

std::optional<SysQueueId> alloc_sys_queue() {
  const auto queue = std::ranges::find(state.queues, false, &Queue::in_use);
  if (queue == state.queues.end()) return std::nullopt;
  queue->in_use = true;
  return static_cast<SysQueueId>(queue - state.queues.begin());
}

bool free_sys_queue(SysQueueId id) {
  if (!sys_queue_idle(id)) return false;
  if (Queue* queue = queue_in_use(id)) queue->in_use = false;
  return true;
}

bool sys_queue_idle(SysQueueId id) { return sys_queue_count(id) == 0; }

uint32_t sys_queue_count(SysQueueId id) {
  const Queue* queue = queue_in_use(id);
  return queue ? queue->count : 0;
}

void append_sys_queue(SysQueueId id, SysQueueNode* node) { place(id, node, End::kTail); }

void insert_sys_queue_head(SysQueueId id, SysQueueNode* node) { place(id, node, End::kHead); }

SysQueueNode* get_sys_queue(SysQueueId id) {
  Queue* queue = queue_in_use(id);
  if (!queue || !queue->first) return nullptr;
  Link& link = *queue->first;
  queue->first = link.next;
  if (--queue->count == 0) queue->last = nullptr;
  link = {};
  SysQueueNode& node = state.nodes[&link - state.links.data()];
  node.detach_word = SysQueueNode::kDetached;
  return &node;
}

SysQueueNode* find_free_sys_node() {
  const auto node =
      std::ranges::find(state.nodes, SysQueueNode::kDetached, &SysQueueNode::detach_word);
  return node == state.nodes.end() ? nullptr : &*node;
}

void check_sys_queue_overload() {
  const size_t in_use = state.nodes.size() - sys_queue_count(kFreeNodeQueue);
  if (in_use > state.nodes.size() * vos_config().system_queue_overload_percent / 100) {
    vos_printf("\r\nWARNING ! The system queue are overloading! \r\n");
  }
}

SysQueueFaults sys_queue_faults() { return state.faults; }

}  // namespace yrn
