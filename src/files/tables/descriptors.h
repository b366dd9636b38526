// What both file tables do through a file's descriptor.

#pragma once

#include <cstdint>

#include "files/tables/file_ops.h"

namespace yrn {

// A host offset or size as the layer's word. False, with errno set, for -1 or one that is too big.
bool narrow_offset(int64_t offset, uint32_t& narrowed);

bool is_seek_origin(int32_t origin);

int32_t libcGetFileSize(HostFile& file, uint32_t& size);
int32_t libcChangeSize(HostFile& file, uint32_t size);

}  // namespace yrn
