// The paths that callers of the HTTP client hand in. Both '/' and '\' separate their parts.

#pragma once

#include <string>
#include <string_view>

namespace yrn {

// A directory counts too.
bool HTTP_FileExists(const char* path);

// Whether the directory part of a path of less than 260 characters exists. A bare name has none.
bool HTTP_FilePathExists(const char* path);

struct SplitPath {
  std::string_view directory;  // without its last separator, unless that is the root
  std::string_view name;
};

SplitPath HTTP_SplitFilePath(std::string_view path);

void HTTP_SlashToBackslash(std::string& text);

}  // namespace yrn
