// Host calls on paths as they stand, past the tables and the watch log. Each gives true on success
// and logs its failure.

#pragma once

#include <cstdint>

struct dirent;

namespace yrn {

// Replaces the target's content. Refuses a directory, and a target that is the source.
bool FSM_Tool_LibcCopyFile(const char* source, const char* target);

// Whether the path exists.
bool FSM_Tool_LibcAccess(const char* path);

// Never replaces what is at the new path.
bool FSM_Tool_LibcRename(const char* old_path, const char* new_path);

// Frees what scandir() gave. With a negative count it frees nothing.
bool FSM_Tool_LibcFreeDirent(dirent** names, int32_t count);

}  // namespace yrn
