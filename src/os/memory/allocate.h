// Allocation from block memory, the bounded and guarded pool. Any thread may call, holding any
// lock: the pool has a lock of its own, inside which no other is taken. Prefer the owners of
// pool_ptr.h to the bare calls.
//
// Every block records a module information word (module id << 16 | sub id) and its call site.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/call_site.h"
#include "base/slot.h"

namespace yrn {

// The module information words of the tunnel side. The stack's modules name their own.
inline constexpr uint32_t kMemCswm = 0xDDC70000;
inline constexpr uint32_t kMemCmtm = 0xDDC80000;
inline constexpr uint32_t kMemVsock = 0xDDC90000;
inline constexpr uint32_t kMemDiagnose = 0xDDCA0000;
inline constexpr uint32_t kMemPlatform = 0xDDCB0000;

inline constexpr uint32_t kMemOk = 0;
inline constexpr uint32_t kMemNullPointer = 20;
inline constexpr uint32_t kMemBadType = 21;
inline constexpr uint32_t kMemBadBlock = 30;

// Of every block but a mini block, which is aligned to 8.
inline constexpr size_t kPoolAlignment = 16;

// A block of at least `size` bytes, not cleared. Null for size 0 and when memory is short.
[[nodiscard]] void* VOS_Malloc_X(uint32_t info, size_t size, CallSite where = CallSite::here());

// As VOS_Malloc_X, but a block above 4096 bytes also records four characters of `owner`.
[[nodiscard]] void* VOS_RawMalloc_X(uint32_t info, std::string_view owner, size_t size,
                                    CallSite where = CallSite::here());
// Always a raw slice, whatever the size and the low-memory gates say.
[[nodiscard]] void* VOS_RawMalloc_X1(uint32_t info, std::string_view owner, size_t size,
                                     CallSite where = CallSite::here());
// Null unless the alignment is 4, 8, 16, 32 or 64.
[[nodiscard]] void* VOS_RawMallocAlign_X(uint32_t info, std::string_view owner, size_t size,
                                         size_t alignment, CallSite where = CallSite::here());
[[nodiscard]] void* VOS_RawMallocZero_X(uint32_t info, std::string_view owner, size_t size,
                                        CallSite where = CallSite::here());

// For many small objects: up to 252 bytes cost a head of 8 and record no owner.
[[nodiscard]] void* VOS_MiniMalloc_X(uint32_t info, size_t size, CallSite where = CallSite::here());

// Drops one reference to a block of any kind and clears `block` if that released it; a mini
// block's pointer always stays. Gives kMemOk (also for a second free, which is reported),
// kMemNullPointer, kMemBadBlock or an error number of errors.h.
uint32_t VOS_Free_X(void*& block, CallSite where = CallSite::here());

// VOS_Free_X for each block, in one hold of the pool lock: for a thread that frees many blocks at
// a time while others allocate, one contended hold costs less than one for each. Null entries are
// skipped; the others are cleared as VOS_Free_X clears them.
void free_blocks(std::span<void*> blocks, CallSite where = CallSite::here());

template <typename T>
uint32_t VOS_Free_X(T*& block, CallSite where = CallSite::here()) {
  void* untyped = const_cast<void*>(static_cast<const void*>(block));
  const uint32_t result = VOS_Free_X(untyped, where);
  if (untyped == nullptr) block = nullptr;
  return result;
}

// A new block with the old one's owner and contents; the old one is freed. Null for a null block
// and when memory is short, and then the old one stays.
[[nodiscard]] void* VOS_Mem_Realloc_X(void* block, size_t size, CallSite where = CallSite::here());

// Reference counts. Both give kMemOk, kMemNullPointer or kMemBadType.
uint32_t VOS_Mem_IncRef_X(void* block);
uint32_t VOS_Mem_GetRef_X(void* block, uint32_t& count);

// The block's module information word; 0 for a mini block and for what is no block.
uint32_t VOS_Mem_GetInfo(void* block);

struct MemoryHooks {
  // Asked before the call of the same name; the answer 0 ends that call with kMemOk.
  Slot<uint32_t(void*& block)> free;
  Slot<uint32_t(void* block)> inc_ref;
  Slot<uint32_t(void* block, uint32_t& count)> get_ref;
  // Fault injection: an allocation for which this answers true gives null.
  Slot<bool(uint32_t info, size_t size)> refuse;

  void clear_block_hooks() {
    free.set(nullptr);
    inc_ref.set(nullptr);
    get_ref.set(nullptr);
  }
};
inline constinit MemoryHooks memory_hooks;

}  // namespace yrn
