#include "os/kernel/timer_pool.h"

#include <array>

#include "host/immortal.h"
#include "os/event.h"
#include "os/global_section.h"
#include "os/kernel/queues.h"
#include "os/memory/pool_ptr.h"

namespace yrn {
namespace {

constexpr uint32_t kMemTimerPool = 0x00010001;
constexpr uint32_t kBlocksPerChunk = 1024;
constexpr uint32_t kMaxChunks = 1024;
static_assert(kBlocksPerChunk * kMaxChunks <= kFirstTimerId);

constexpr uint32_t kFirstKind = 100;
constexpr uint32_t kLastKind = 101;

using Chunk = std::array<VOS_TIMER_BLOCK_S, kBlocksPerChunk>;

struct Pool {
  Chunk first_chunk;
  std::array<Chunk*, kMaxChunks> chunks{};  // never freed
  uint32_t chunk_count = 0;
  UTL_DLL_HEAD_S free_blocks;
};

Immortal<Pool> pool;

void add_chunk(Chunk& chunk) {
  uint32_t handle = pool->chunk_count * kBlocksPerChunk;
  pool->chunks[pool->chunk_count++] = &chunk;
  for (VOS_TIMER_BLOCK_S& block : chunk) {
    block.handle = handle++;
    if (block.handle != 0) UTL_DllAppend(pool->free_blocks, block);
  }
}

bool grow() {
  if (pool->chunk_count == kMaxChunks) return false;
  PoolPtr<Chunk> chunk = make_pooled<Chunk>(kMemTimerPool);
  if (!chunk) return false;
  add_chunk(*chunk.release());
  return true;
}

void run(VOS_TIMER_BLOCK_S& block) {
  block.state = TimerState::kRunning;
  TM_RelTimerInsert(block);
}

void post_expiry(VOS_TIMER_BLOCK_S& block) {
  const VOS_TIMER_MSG_S record{0, block.handle, block.callback, block.argument};
  if (VOS_Que_Write(block.queue, record, kVosNoWait) != 0) return;
  VOS_EventWrite(block.task, kEventTimer);
  ++block.posted;
}

void VOS_Timer_RelExpire(RELTM_NODE_S& node) {
  auto& block = static_cast<VOS_TIMER_BLOCK_S&>(node);
  const GlobalSection section;
  const bool periodic = (block.flags & kTimerPeriodic) != 0;
  const bool keep = (block.flags & kTimerKeep) != 0;

  // The wheel left the section before this call, so another thread may have been at the block.
  if (block.state != TimerState::kExpired) {
    const bool awaited = periodic && keep && block.posted != 0;
    if (block.state != TimerState::kFree && !awaited) VOS_Timer_FreeBlock(block);
    return;
  }

  post_expiry(block);
  if (periodic) {
    run(block);
  } else if (!keep) {
    VOS_Timer_FreeBlock(block);
  }
}

uint32_t unknown_handle(CallSite where = CallSite::here()) {
  return raise_timer_error(kTimerUnknownHandle, Severity::kFailure, where);
}

}  // namespace

void init_timer_pool() {
  const GlobalSection section;
  if (pool->chunk_count == 0) add_chunk(pool->first_chunk);
  VOS_SetRelTimerHook(VOS_Timer_RelExpire);
}

VOS_TIMER_BLOCK_S* VOS_Timer_AllocBlock() {
  const GlobalSection section;
  // One block always stays behind, so the one just freed is never the one handed out.
  if (pool->free_blocks.count <= 1 && !grow()) return nullptr;
  return static_cast<VOS_TIMER_BLOCK_S*>(UTL_DllRemoveHead(pool->free_blocks));
}

void VOS_Timer_FreeBlock(VOS_TIMER_BLOCK_S& block) {
  const GlobalSection section;
  TM_RelTimerRemove(block);
  block.state = TimerState::kFree;
  block.posted = 0;
  UTL_DllAppend(pool->free_blocks, block);
}

VOS_TIMER_BLOCK_S* VOS_Timer_GetBlock(uint32_t handle) {
  const GlobalSection section;
  const uint32_t chunk = handle / kBlocksPerChunk;
  return chunk < pool->chunk_count ? &(*pool->chunks[chunk])[handle % kBlocksPerChunk] : nullptr;
}

uint32_t VOS_Timer_CheckHandle(uint32_t handle) {
  const GlobalSection section;
  const VOS_TIMER_BLOCK_S* block = VOS_Timer_GetBlock(handle);
  return block && block->state != TimerState::kFree ? 0 : 1;
}

uint32_t VOS_Timer_GetInfo(uint32_t handle, VOS_TIMER_INFO_S& info) {
  const GlobalSection section;
  const VOS_TIMER_BLOCK_S* block = VOS_Timer_GetBlock(handle);
  if (!block) return unknown_handle();
  info = {block->task,        block->queue,    block->flags,   block->state,
          block->duration_ms, block->callback, block->argument};
  return 0;
}

uint32_t VOS_Timer_Pause(uint32_t handle) {
  const GlobalSection section;
  VOS_TIMER_BLOCK_S* block = VOS_Timer_GetBlock(handle);
  if (!block) return unknown_handle();
  if (block->state != TimerState::kRunning) {
    return raise_timer_error(kTimerNotRunning, Severity::kMisuse);
  }
  if (!(block->flags & kTimerPeriodic)) TM_RelTimerGetRemain(*block, block->duration_ms);
  TM_RelTimerRemove(*block);
  block->state = TimerState::kPaused;
  return 0;
}

uint32_t VOS_Timer_Resume(uint32_t handle) {
  const GlobalSection section;
  VOS_TIMER_BLOCK_S* block = VOS_Timer_GetBlock(handle);
  if (!block) return unknown_handle();
  if (block->state != TimerState::kPaused) {
    return raise_timer_error(kTimerNotPaused, Severity::kMisuse);
  }
  run(*block);
  return 0;
}

uint32_t VOS_Timer_Resize(uint32_t handle, uint32_t period_ms) {
  const GlobalSection section;
  VOS_TIMER_BLOCK_S* block = VOS_Timer_GetBlock(handle);
  if (!block) return unknown_handle();
  block->duration_ms = period_ms;
  if (block->state == TimerState::kRunning) {
    TM_RelTimerRemove(*block);
    run(*block);
  }
  return 0;
}

uint32_t VOS_Timer_GetRemain(uint32_t handle, uint32_t& milliseconds) {
  const GlobalSection section;
  if (VOS_Timer_CheckHandle(handle) != 0) return kTimerRemainBadHandle;
  const VOS_TIMER_BLOCK_S& block = *VOS_Timer_GetBlock(handle);
  if (block.state != TimerState::kRunning) {
    milliseconds = 0;
    return kTimerRemainNotRunning;
  }
  return TM_RelTimerGetRemain(block, milliseconds) == 0 ? 0 : kTimerRemainBadHandle;
}

void VOS_Timer_SetKind(uint32_t handle, uint32_t kind) {
  const GlobalSection section;
  VOS_TIMER_BLOCK_S* block = VOS_Timer_GetBlock(handle);
  if (block && kind >= kFirstKind && kind <= kLastKind) block->kind = kind;
}

void VOS_Timer_DeleteByTask(TaskId task) {
  const GlobalSection section;
  for (uint32_t handle = 0; VOS_TIMER_BLOCK_S* block = VOS_Timer_GetBlock(handle); ++handle) {
    if (block->task == task && block->state != TimerState::kFree) VOS_Timer_FreeBlock(*block);
  }
}

}  // namespace yrn
