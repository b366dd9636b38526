#include "files/tables/map_ops.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "files/results.h"
#include "files/tables/host_failure.h"

namespace yrn {
namespace {

int32_t posixMap(HostFile& file, uint32_t length, uint32_t offset, FsmMapParam param,
                 HostMapping& mapping) {
  const size_t lead = offset % static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  // The caller's address is ignored, and the mapping is always one of the file.
  const int flags = param.flags & ~(MAP_FIXED | MAP_FIXED_NOREPLACE | MAP_ANONYMOUS);
  void* pages = ::mmap(nullptr, lead + length, param.protection, flags, file.descriptor,
                       static_cast<off_t>(offset - lead));
  if (pages == MAP_FAILED) return HOST_FAILURE("posixMap => mmap[%d]");
  mapping.pages = mutable_bytes_at(pages, lead + length);
  mapping.origin = mapping.pages.subspan(lead);
  return kFsmOk;
}

int32_t posixUnmap(HostMapping& mapping) {
  const MutableBytes pages = std::exchange(mapping, {}).pages;
  if (pages.empty() || ::munmap(pages.data(), pages.size()) == 0) return kFsmOk;
  return HOST_FAILURE("posixUnmap => munmap[%d]");
}

int32_t posixSync(HostMapping& mapping, uint32_t length, int32_t flags) {
  const size_t lead = mapping.pages.size() - mapping.origin.size();
  const size_t size = std::min(lead + length, mapping.pages.size());
  if (::msync(mapping.pages.data(), size, flags) == 0) return kFsmOk;
  return HOST_FAILURE("posixSync => msync[%d]");
}

}  // namespace

const FsmMapOps& FSM_GetMapOps() {
  static constexpr FsmMapOps kOps{.map = posixMap, .unmap = posixUnmap, .sync = posixSync};
  return kOps;
}

}  // namespace yrn
