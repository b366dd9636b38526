// The registry of the four-byte names that queues and their semaphores go by. It takes the global
// section itself.

#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace yrn {

using ObjectName = std::array<char, 4>;

// The text cut or zero-padded to four bytes.
constexpr ObjectName object_name(std::string_view text) {
  ObjectName name{};
  for (size_t i = 0; i < name.size() && i < text.size(); ++i) name[i] = text[i];
  return name;
}

// All give 0 or 1. Until VOS_NameInit has succeeded, every name is refused.
uint32_t VOS_NameInit();
uint32_t VOS_NameRegister(const ObjectName& name);
uint32_t VOS_NameUnregister(const ObjectName& name);

// Makes and registers a free name. Its bytes are 127 or above, so it equals no printable one.
uint32_t VOS_NameGenerate(ObjectName& name);

}  // namespace yrn
