// The texts of a line set and copied whole. Any task.

#include "console/terminal/line_texts.h"

#include <cstring>
#include <mutex>

namespace yrn {
namespace {

std::mutex& line_text_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void set_line_text(char* field, size_t size, std::string_view value) {
  if (size == 0) return;
  const size_t length = value.size() < size ? value.size() : size - 1;
  const std::lock_guard lock(line_text_mutex());
  std::memset(field, 0, size);
  std::memcpy(field, value.data(), length);
}

void copy_line_text(const char* field, size_t size, char* out) {
  const std::lock_guard lock(line_text_mutex());
  std::memcpy(out, field, size);
}

}  // namespace yrn
