// Files mapped into memory. A plain file's mapping is the host's own. An encrypted file is mapped
// from the block that holds the offset to the end of its chain, and the caller works on a
// deciphered copy, which a sync enciphers back. The file must stay open: once it is closed, a sync
// writes nothing and fails, and so does an unmap, which still releases the mapping.

#pragma once

#include <cstdint>
#include <memory>

#include "files/handle.h"
#include "files/keys/cipher.h"
#include "files/tables/map_ops.h"

namespace yrn {

struct FsmMapContext {
  host::FileMapping host;
  FsmBuffer cache;  // only of an encrypted file
  uint8_t* pvOperator = nullptr;
  FsmFileLink file;
  uint32_t begin = 0;
  uint32_t plaintext_length = 0;  // of the file when it was mapped
  bool writes_through = false;    // neither read-only nor private
};

struct FsmMapHandle {
  explicit FsmMapHandle(const FsmMapOps& table) : ops(table) {}
  FsmMapHandle(const FsmMapHandle&) = delete;
  FsmMapHandle& operator=(const FsmMapHandle&) = delete;
  ~FsmMapHandle() { ops.unmap(context.host); }

  const FsmMapOps& ops;
  FsmMapContext context;
};

using FsmMapPtr = std::unique_ptr<FsmMapHandle>;

// Gives kFsmBadPosition for an offset beyond the ciphertext, kFsmBadLength for nothing to map.
int32_t FSM_Map(const FsmMapOps& ops, FsmFileHandle& file, uint32_t length, uint32_t offset,
                FsmMapParam param, FsmMapPtr& map);

// An encrypted mapping is stored whole, whatever the length. Gives kFsmBadArgument once the file
// is closed.
int32_t FSM_SyncMap(FsmMapHandle& map, uint32_t length, int32_t flags);

// Writes nothing back. Gives kFsmBadArgument once the file is closed.
int32_t FSM_Unmap(FsmMapPtr map);

inline void* FSM_GetMapAddr(const FsmMapHandle& map) { return map.context.pvOperator; }

}  // namespace yrn
