#include "base/printable_codec.h"

namespace yrn {
namespace {

constexpr size_t kGroupBytes = 3;
constexpr size_t kGroupCharacters = 4;
constexpr uint32_t kSixBits = 0x3F;
constexpr char kZero = '!';

}  // namespace

uint32_t VOS_PrintableEncode(ByteView bytes, std::span<char> text) {
  const size_t groups = (bytes.size() + kGroupBytes - 1) / kGroupBytes;
  if (text.size() < groups * kGroupCharacters) return 1;
  ByteReader reader(bytes);
  auto out = text.begin();
  while (!reader.empty()) {
    uint32_t group = 0;
    for (size_t i = 0; i < kGroupBytes; ++i) group = group << 8 | reader.u8();
    for (const int shift : {18, 12, 6, 0}) {
      *out++ = VOS_PrintableMapOut(static_cast<char>(kZero + (group >> shift & kSixBits)));
    }
  }
  return 0;
}

uint32_t VOS_PrintableDecode(MutableBytes bytes, std::string_view text) {
  if (bytes.size() < text.size() / kGroupCharacters * kGroupBytes) return 1;
  auto out = bytes.begin();
  for (; text.size() >= kGroupCharacters; text.remove_prefix(kGroupCharacters)) {
    uint32_t group = 0;
    for (const char character : text.substr(0, kGroupCharacters)) {
      group = group << 6 | (static_cast<uint8_t>(VOS_PrintableMapIn(character) - kZero) & kSixBits);
    }
    for (const int shift : {16, 8, 0}) *out++ = static_cast<uint8_t>(group >> shift);
  }
  return 0;
}

}  // namespace yrn
