// Linux files by their descriptors. A call that fails leaves the reason in errno. All retry when a
// signal interrupts them, and every descriptor is closed on exec.

#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

namespace yrn::host {

// The flags and permissions are those of open(). Gives -1 on failure, and for a directory.
int open_file(const char* path, int flags, uint32_t permissions);
// The descriptor is gone either way.
bool close_file(int descriptor);

// That of a stream. Gives -1 for a directory, which Linux opens for reading as if it were a file.
int file_descriptor_of(std::FILE* stream);

// For a file that was opened with these flags.
bool stop_appending(int descriptor, int flags);

// The new position and the size; -1 on failure.
int64_t seek_file(int descriptor, int64_t offset, int origin);
int64_t open_file_size(int descriptor);

bool resize_file(int descriptor, int64_t size);
bool write_all(int descriptor, std::span<const uint8_t> data);
// Fills the buffer unless the file ends first, and gives the number of bytes.
std::optional<size_t> read_all(int descriptor, std::span<uint8_t> buffer);

// What the flags of open() mean.

// Whether nothing that the file held outlives the open.
bool starts_afresh(int flags);
bool appends(int flags);
// Write-only becomes read and write.
int with_reading(int flags);
// The same access, but neither creating, truncating nor appending.
int for_reopening(int flags);

}  // namespace yrn::host
