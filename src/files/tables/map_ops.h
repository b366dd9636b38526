// The table through which the layer maps host files into memory. A failed host call is logged and
// gives kFsmHostFailed.

#pragma once

#include <cstdint>

#include "files/tables/file_ops.h"
#include "host/file_mapping.h"

namespace yrn {

// The arguments of mmap().
struct FsmMapParam {
  int32_t protection = 0;
  int32_t flags = 0;
};

struct FsmMapOps {
  // The offset need not be that of a page.
  int32_t (*map)(HostFile& file, uint32_t length, uint32_t offset, FsmMapParam param,
                 host::FileMapping& mapping);
  // Releases all of the mapping; doing so twice does nothing.
  int32_t (*unmap)(host::FileMapping& mapping);
  // Writes back the first `length` bytes, or as many as there are.
  int32_t (*sync)(host::FileMapping& mapping, uint32_t length, int32_t flags);
};

const FsmMapOps& FSM_GetMapOps();

}  // namespace yrn
