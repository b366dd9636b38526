#include "base/base64.h"

namespace yrn {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kDigitBits = 6;
constexpr int kByteBits = 8;
constexpr uint32_t kDigitMask = 0x3F;

}  // namespace

size_t base64_encode(ByteView bytes, char* text) {
  size_t size = 0;
  uint32_t bits = 0;
  int count = 0;
  for (const uint8_t byte : bytes) {
    bits = bits << kByteBits | byte;
    for (count += kByteBits; count >= kDigitBits; count -= kDigitBits) {
      text[size++] = kAlphabet[bits >> (count - kDigitBits) & kDigitMask];
    }
  }
  if (count > 0) text[size++] = kAlphabet[bits << (kDigitBits - count) & kDigitMask];
  while (size < base64_size(bytes.size())) text[size++] = '=';
  return size;
}

std::string base64_encode(ByteView bytes) {
  std::string text(base64_size(bytes.size()), '\0');
  base64_encode(bytes, text.data());
  return text;
}

size_t base64_decode_in_place(MutableBytes text) {
  size_t size = 0;
  uint32_t bits = 0;
  int count = 0;
  for (const uint8_t character : text) {
    const size_t digit = kAlphabet.find(static_cast<char>(character));
    if (digit == std::string_view::npos) continue;
    bits = bits << kDigitBits | static_cast<uint32_t>(digit);
    count += kDigitBits;
    if (count >= kByteBits) {
      count -= kByteBits;
      text[size++] = static_cast<uint8_t>(bits >> count);
    }
  }
  return size;
}

}  // namespace yrn
