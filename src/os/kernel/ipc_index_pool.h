// A pool of small numbers that hands freed ones out again as late as possible. It gives IPC its
// group numbers. The calls take the global section and give 0 or an IPC error.

#pragma once

#include <cstdint>
#include <span>

namespace yrn {

inline constexpr uint32_t kIpcPoolWrongState = 28;
inline constexpr uint32_t kIpcPoolSizeZero = 29;
inline constexpr uint32_t kIpcNoFreeIndex = 30;
inline constexpr uint32_t kIpcIndexOutOfRange = 31;
inline constexpr uint32_t kIpcIndexNotAllocated = 32;

inline constexpr uint32_t kIpcNoIndex = 0xFFFFFFFF;

struct IPC_IMCB_S {
  // Empty until the pool is started. A free index holds the next free one; the last free index and
  // the allocated ones hold kIpcNoIndex.
  std::span<uint32_t> links;
  uint32_t used = 0;
  uint32_t first_free = kIpcNoIndex;
  uint32_t last_free = kIpcNoIndex;
};

void IPC_InitIMCB(IPC_IMCB_S& pool);
// The pool has one index for each link, and keeps using the links.
uint32_t IPC_StartIndexMng(IPC_IMCB_S& pool, std::span<uint32_t> links);
// `index` is kIpcNoIndex when all are in use.
uint32_t IPC_AllocIndex(IPC_IMCB_S& pool, uint32_t& index);
uint32_t IPC_FreeIndex(IPC_IMCB_S& pool, uint32_t index);

}  // namespace yrn
