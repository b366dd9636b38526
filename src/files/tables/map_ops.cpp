#include "files/tables/map_ops.h"

#include "files/results.h"
#include "files/tables/host_failure.h"

namespace yrn {
namespace {

int32_t posixMap(HostFile& file, uint32_t length, uint32_t offset, FsmMapParam param,
                 host::FileMapping& mapping) {
  const auto mapped =
      host::map_file(file.descriptor, length, offset, param.protection, param.flags);
  if (!mapped) return HOST_FAILURE("posixMap => mmap[%d]");
  mapping = *mapped;
  return kFsmOk;
}

int32_t posixUnmap(host::FileMapping& mapping) {
  return host::unmap_file(mapping) ? kFsmOk : HOST_FAILURE("posixUnmap => munmap[%d]");
}

int32_t posixSync(host::FileMapping& mapping, uint32_t length, int32_t flags) {
  if (host::sync_mapping(mapping, length, flags)) return kFsmOk;
  return HOST_FAILURE("posixSync => msync[%d]");
}

}  // namespace

const FsmMapOps& FSM_GetMapOps() {
  static constexpr FsmMapOps kOps{.map = posixMap, .unmap = posixUnmap, .sync = posixSync};
  return kOps;
}

}  // namespace yrn
