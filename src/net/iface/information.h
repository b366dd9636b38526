// What the interface layer reports to the information center. Any task may call.

#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace yrn {

inline constexpr uint32_t kIfInfoLineState = 0x501028;  // name, "UP" or "DOWN"
inline constexpr uint32_t kIfInfoIpcpState = 0x501029;  // likewise
inline constexpr uint32_t kIfInfoOversized = 0x501031;
inline constexpr uint32_t kIfInfoIndexAdded = 0x509050;  // name, index

// The parameters of an item: first its strings, then its numbers.
enum class IfInfoForm : uint32_t {
  kNothing = 1,
  kString,
  kTwoStrings,
  kStringAndNumber,
  kTwoStringsAndNumber,
  kThreeStringsAndTwoNumbers,
  kNumber,
  kTwoNumbers,
};

// Sends an item: 0, or 1 when a string of the form is missing or memory is short.
uint32_t IF_IcLog(uint32_t info_id, std::initializer_list<std::string_view> strings,
                  uint32_t first_number, uint32_t second_number, IfInfoForm form);

}  // namespace yrn
