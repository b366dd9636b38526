// The queues on which messages wait for their task: lists of nodes that all come from one pool.
// The caller holds the global section. An id outside the table counts as a free queue.

#pragma once

#include <cstdint>
#include <optional>

namespace yrn {

struct VOS_MSG_HEAD_S;

using SysQueueId = uint32_t;
inline constexpr SysQueueId kFreeNodeQueue = 0;

inline constexpr uint32_t kSysQueueNoMemory = 0x20002400;
inline constexpr uint32_t kSysQueueTooFew = 0x20002401;

struct SysQueueNode {
  static constexpr uint32_t kMarker = 0xABCDABCD;
  static constexpr uint32_t kDetached = 0xABCDFFFF;

  VOS_MSG_HEAD_S* message = nullptr;
  uint32_t marker = kMarker;
  uint32_t detach_word = kDetached;  // 0 while the node is on a queue
};

// Builds the table and puts every node on kFreeNodeQueue. 0 or one of the numbers above.
uint32_t init_sys_queue();

// Takes the lowest free queue.
std::optional<SysQueueId> alloc_sys_queue();

// Gives a queue back. False, and the queue stays, unless it is idle: free or empty.
bool free_sys_queue(SysQueueId id);
bool sys_queue_idle(SysQueueId id);
uint32_t sys_queue_count(SysQueueId id);

// These refuse and count a node that is not from the pool or is queued already. One that is meant
// for a free queue goes to kFreeNodeQueue; so does, repaired, an urgent one with a damaged marker.
void append_sys_queue(SysQueueId id, SysQueueNode* node);
void insert_sys_queue_head(SysQueueId id, SysQueueNode* node);

// Detaches the first node; null if there is none.
SysQueueNode* get_sys_queue(SysQueueId id);

// The first node of the pool that is on no queue, or null.
SysQueueNode* find_free_sys_node();

// Prints a warning if more than the configured share of the nodes is in use.
void check_sys_queue_overload();

struct SysQueueFaults {
  uint32_t foreign_nodes = 0;
  uint32_t sent_to_free_queue = 0;
  uint32_t queued_twice = 0;
  uint32_t damaged_markers = 0;
};
SysQueueFaults sys_queue_faults();

}  // namespace yrn
