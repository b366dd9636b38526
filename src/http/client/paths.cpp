#include "http/client/paths.h"

#include <algorithm>
#include <cstring>

#include "host/file.h"
#include "http/client/log.h"

namespace yrn {

bool HTTP_FileExists(const char* path) {
  const HttpTrace trace;
  if (!path) {
    HTTP_ERROR("NULL == path !");
    return false;
  }
  return host::path_exists(path);
}

bool HTTP_FilePathExists(const char* path) {
  constexpr size_t kMaxPath = 260;
  const HttpTrace trace;
  if (!path) {
    HTTP_ERROR("NULL == pcPath !");
    return false;
  }
  if (std::strlen(path) >= kMaxPath) {
    HTTP_ERROR("MAX_PATH < pathLength !");
    return false;
  }
  const std::string_view directory = HTTP_SplitFilePath(path).directory;
  if (directory.empty()) {
    HTTP_ERROR("NULL == filePath !");
    return false;
  }
  return host::path_exists(directory);
}

SplitPath HTTP_SplitFilePath(std::string_view path) {
  const size_t separator = path.find_last_of("/\\");
  if (separator == std::string_view::npos) return {{}, path};
  return {path.substr(0, std::max<size_t>(separator, 1)), path.substr(separator + 1)};
}

void HTTP_SlashToBackslash(std::string& text) { std::ranges::replace(text, '/', '\\'); }

}  // namespace yrn
