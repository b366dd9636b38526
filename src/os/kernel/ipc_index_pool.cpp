#include "os/kernel/ipc_index_pool.h"

#include <numeric>
#include <utility>

#include "os/global_section.h"
#include "os/kernel/ipc.h"

namespace yrn {

void IPC_InitIMCB(IPC_IMCB_S& pool) {
  const GlobalSection section;
  pool = {};
}

uint32_t IPC_StartIndexMng(IPC_IMCB_S& pool, std::span<uint32_t> links) {
  const GlobalSection section;
  if (!pool.links.empty()) return ipc_error(kIpcPoolWrongState);
  if (links.empty()) return ipc_error(kIpcPoolSizeZero);
  std::iota(links.begin(), links.end(), 1U);
  links.back() = kIpcNoIndex;
  pool = {links, 0, 0, static_cast<uint32_t>(links.size() - 1)};
  return 0;
}

uint32_t IPC_AllocIndex(IPC_IMCB_S& pool, uint32_t& index) {
  const GlobalSection section;
  if (pool.links.empty()) return ipc_error(kIpcPoolWrongState);
  index = pool.first_free;
  if (index == kIpcNoIndex) return ipc_error(kIpcNoFreeIndex);
  pool.first_free = std::exchange(pool.links[index], kIpcNoIndex);
  if (++pool.used == pool.links.size()) pool.last_free = kIpcNoIndex;
  return 0;
}

uint32_t IPC_FreeIndex(IPC_IMCB_S& pool, uint32_t index) {
  const GlobalSection section;
  if (pool.links.empty()) return ipc_error(kIpcPoolWrongState);
  if (index >= pool.links.size()) return ipc_error(kIpcIndexOutOfRange);
  if (pool.links[index] != kIpcNoIndex || index == pool.last_free) {
    return ipc_error(kIpcIndexNotAllocated);
  }
  (pool.last_free == kIpcNoIndex ? pool.first_free : pool.links[pool.last_free]) = index;
  pool.last_free = index;
  --pool.used;
  return 0;
}

}  // namespace yrn
