#include "base/md5.h"

#include <bit>

namespace yrn {
namespace {

constexpr size_t kBlockSize = 64;
constexpr size_t kLengthOffset = 56;

// The integer part of 2^32 * |sin(step + 1)|.
constexpr std::array<uint32_t, 64> kSines = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

constexpr int kRotations[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

struct Mix {
  uint32_t value;
  size_t word;  // of the block, modulo 16
};

Mix mix(size_t step, uint32_t b, uint32_t c, uint32_t d) {
  switch (step / 16) {
    case 0:
      return {(b & c) | (~b & d), step};
    case 1:
      return {(b & d) | (c & ~d), 5 * step + 1};
    case 2:
      return {b ^ c ^ d, 3 * step + 5};
    default:
      return {c ^ (b | ~d), 7 * step};
  }
}

void transform(VOS_MD5_CTX_S& context) {
  std::array<uint32_t, 4> words = context.state;
  for (size_t step = 0; step < kSines.size(); ++step) {
    const auto [a, b, c, d] = words;
    const Mix mixed = mix(step, b, c, d);
    const uint32_t input = load_le32(&context.pending[mixed.word % 16 * 4]);
    const uint32_t sum = a + mixed.value + input + kSines[step];
    words = {d, b + std::rotl(sum, kRotations[step / 16][step % 4]), b, c};
  }
  for (size_t i = 0; i < words.size(); ++i) context.state[i] += words[i];
}

size_t pending_size(const VOS_MD5_CTX_S& context) { return context.bit_count / 8 % kBlockSize; }

}  // namespace

void VOS_MD5Init(VOS_MD5_CTX_S& context) {
  context = {.state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476}};
}

void VOS_MD5Update(VOS_MD5_CTX_S& context, ByteView data) {
  while (!data.empty()) {
    const size_t filled = pending_size(context);
    const size_t taken = std::min(data.size(), kBlockSize - filled);
    std::memcpy(&context.pending[filled], data.data(), taken);
    context.bit_count += taken * 8;
    data = data.subspan(taken);
    if (filled + taken == kBlockSize) transform(context);
  }
}

void VOS_MD5Final(Md5Digest& digest, VOS_MD5_CTX_S& context) {
  static constexpr std::array<uint8_t, kBlockSize> kPadding = {0x80};
  const uint64_t message_bits = context.bit_count;
  const size_t padding = (kBlockSize + kLengthOffset - 1 - pending_size(context)) % kBlockSize + 1;
  VOS_MD5Update(context, ByteView(kPadding).first(padding));
  VOS_MD5Update(context, bytes_at(&message_bits, sizeof message_bits));
  digest = std::bit_cast<Md5Digest>(context.state);
  explicit_bzero(&context, sizeof context);
}

void VOS_MD5Digest(Md5Digest& digest, ByteView data) {
  VOS_MD5_CTX_S context;
  VOS_MD5Init(context);
  VOS_MD5Update(context, data);
  VOS_MD5Final(digest, context);
}

}  // namespace yrn
