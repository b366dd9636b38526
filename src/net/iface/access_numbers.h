// The numbers of virtual-access interfaces, which are named "<template's name>:<number>" and
// counted for each virtual template (0 to 1023) apart. The calls take the global section.

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace yrn {

struct AccessNumber {
  uint32_t template_number;
  uint32_t number;
};

// Makes the template's first 128 numbers available: 0, or 1 when memory is short.
uint32_t IF_InitVaNumMap(uint32_t template_number);

// Takes the lowest free number, with the same results.
uint32_t IF_AllocVaNum(uint32_t template_number, uint32_t& number);

// Forgets the template's numbers, as when the template is deleted. 0, or 2 beyond 1023.
uint32_t IF_FreeVaNumMap(uint32_t template_number);

// False for a number beyond those that the template has had.
bool free_access_number(AccessNumber access);

// The two numbers at the end of an interface's name.
std::optional<AccessNumber> access_number_in(std::string_view name);

}  // namespace yrn
