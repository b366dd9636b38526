#include "host/file_mapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace yrn::host {

std::optional<FileMapping> map_file(int descriptor, size_t length, size_t offset, int protection,
                                    int flags) {
  const size_t lead = offset % static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  flags &= ~(MAP_FIXED | MAP_FIXED_NOREPLACE | MAP_ANONYMOUS);
  void* address = ::mmap(nullptr, lead + length, protection, flags, descriptor,
                         static_cast<off_t>(offset - lead));
  if (address == MAP_FAILED) return std::nullopt;
  const std::span pages(static_cast<uint8_t*>(address), lead + length);
  return FileMapping{pages, pages.subspan(lead)};
}

bool sync_mapping(const FileMapping& mapping, size_t length, int flags) {
  const size_t lead = mapping.pages.size() - mapping.origin.size();
  return ::msync(mapping.pages.data(), std::min(lead + length, mapping.pages.size()), flags) == 0;
}

bool unmap_file(FileMapping& mapping) {
  const std::span<uint8_t> pages = std::exchange(mapping, {}).pages;
  return pages.empty() || ::munmap(pages.data(), pages.size()) == 0;
}

bool writes_through(int protection, int flags) {
  return (protection & PROT_WRITE) != 0 && (flags & MAP_SHARED) != 0;
}

}  // namespace yrn::host
