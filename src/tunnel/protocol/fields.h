// What the decoders share: taking a TLV's value into a field, and noting which TLVs have come.

#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

#include "tunnel/protocol/messages.h"

namespace yrn {

// What became of one TLV.
enum class Field { kStored, kWrongLength, kUnknown };

inline int type_of(const TlvView& tlv) { return static_cast<int>(tlv.type); }
inline int length_of(const TlvView& tlv) { return static_cast<int>(tlv.value.size()); }

// A number must have exactly the field's width.
template <typename Number>
Field store_number(const TlvView& tlv, Number& field) {
  if (tlv.value.size() != sizeof field) return Field::kWrongLength;
  uint32_t value = 0;
  for (const uint8_t byte : tlv.value) value = value << 8 | byte;
  field = static_cast<Number>(value);
  return Field::kStored;
}

inline Field store_bytes(const TlvView& tlv, MutableBytes field, uint32_t& length) {
  if (tlv.value.size() > field.size()) return Field::kWrongLength;
  std::fill(std::ranges::copy(tlv.value, field.begin()).out, field.end(), uint8_t{0});
  length = static_cast<uint32_t>(tlv.value.size());
  return Field::kStored;
}

// The four TLVs of a data key, in a register response or a cipher exchange.
inline Field store_cipher_field(const TlvView& tlv, ExchangeCipherInfo& info) {
  switch (tlv.type) {
    case Tlv::kCipherId:
      return store_number(tlv, info.algorithm_id);
    case Tlv::kKey:
      return store_bytes(tlv, info.key, info.key_length);
    case Tlv::kIv:
      return store_bytes(tlv, info.iv, info.iv_length);
    case Tlv::kKeyCheck:
      return store_bytes(tlv, info.key_check, info.key_check_length);
    default:
      return Field::kUnknown;
  }
}

// The TLVs without which a message means nothing; a type listed twice must come twice.
class RequiredTlvs {
 public:
  RequiredTlvs(std::initializer_list<Tlv> types) : count_(types.size()) {
    std::ranges::copy(types, types_.begin());
  }

  void saw(Tlv type) {
    for (size_t i = 0; i < count_; ++i) {
      const uint32_t bit = 1U << i;
      if (types_[i] == type && (seen_ & bit) == 0) {
        seen_ |= bit;
        return;
      }
    }
  }

  size_t count() const { return count_; }
  uint32_t seen() const { return seen_; }  // one bit for each, in the order listed
  bool complete() const { return seen_ == (1U << count_) - 1; }

 private:
  std::array<Tlv, 8> types_{};
  size_t count_;
  uint32_t seen_ = 0;
};

// Two fields that the occurrences of one TLV fill in turn.
template <typename Number>
class Alternating {
 public:
  Alternating(Number& first, Number& second) : next_(&first), other_(&second) {}

  Field store(const TlvView& tlv) {
    std::swap(next_, other_);
    return store_number(tlv, *other_);
  }

 private:
  Number* next_;
  Number* other_;
};

}  // namespace yrn
