#include "files/base64.h"

#include <algorithm>

namespace yrn {
namespace {

constexpr size_t kGroupSize = 4;
constexpr size_t kMaxDecodedSize = 512;

bool is_digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-';
}

// The digits of a group before its padding; nothing for a group that is not well formed.
std::optional<std::string_view> digits_of(std::string_view group) {
  if (!std::ranges::all_of(group, [](char c) { return is_digit(c) || c == '='; })) {
    return std::nullopt;
  }
  const std::string_view digits = group.substr(0, group.find('='));
  if (digits.size() < 2) return std::nullopt;
  return digits;
}

}  // namespace

std::string FSM_Tool_Base64Encode(ByteView bytes) {
  std::string text = base64_encode(bytes);
  std::ranges::replace(text, '/', '-');
  return text;
}

std::optional<std::vector<uint8_t>> FSM_Tool_Base64Decode(std::string_view text) {
  if (text.size() % kGroupSize != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  // Group by group, because padding may end any of them.
  for (; !text.empty(); text.remove_prefix(kGroupSize)) {
    const auto digits = digits_of(text.substr(0, kGroupSize));
    if (!digits) return std::nullopt;
    std::string group(*digits);
    std::ranges::replace(group, '-', '/');
    group.resize(base64_decode_in_place(mutable_bytes_at(group.data(), group.size())));
    bytes.insert(bytes.end(), group.begin(), group.end());
    if (bytes.size() > kMaxDecodedSize) return std::nullopt;
  }
  return bytes;
}

}  // namespace yrn
