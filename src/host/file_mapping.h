// Linux files mapped into memory. Protection and flags are those of mmap() and msync(). A call that
// fails leaves the reason in errno.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace yrn::host {

struct FileMapping {
  std::span<uint8_t> pages;   // from the page that holds the offset
  std::span<uint8_t> origin;  // the bytes asked for
};

// The offset need not be that of a page. Whatever the flags, the host chooses the address and the
// mapping is one of the file.
std::optional<FileMapping> map_file(int descriptor, size_t length, size_t offset, int protection,
                                    int flags);
// Writes back the first `length` bytes, or as many as there are.
bool sync_mapping(const FileMapping& mapping, size_t length, int flags);
// Leaves the mapping empty; for an empty one it does nothing.
bool unmap_file(FileMapping& mapping);

// Whether changes to such a mapping reach the file: it is neither read-only nor private.
bool writes_through(int protection, int flags);

}  // namespace yrn::host
