// Views of raw bytes, byte order, and the bounds-checked reader and writer through which all wire
// and file formats pass.

#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace yrn {

static_assert(std::endian::native == std::endian::little);

using ByteView = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;

inline ByteView bytes_at(const void* data, size_t size) {
  return {static_cast<const uint8_t*>(data), size};
}
inline MutableBytes mutable_bytes_at(void* data, size_t size) {
  return {static_cast<uint8_t*>(data), size};
}
inline ByteView bytes_of(std::string_view text) { return bytes_at(text.data(), text.size()); }
inline std::string_view text_of(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The text in a fixed field, which need not be terminated.
inline std::string_view field_text(std::span<const char> field) {
  const std::string_view all(field.data(), field.size());
  return all.substr(0, all.find('\0'));
}

// Between host and network order, either way.
constexpr uint16_t swap16(uint16_t value) { return __builtin_bswap16(value); }
constexpr uint32_t swap32(uint32_t value) { return __builtin_bswap32(value); }

// Loads and stores at any alignment.
template <typename T>
T load(const void* from) {
  T value;
  std::memcpy(&value, from, sizeof value);
  return value;
}
template <typename T>
void store(void* to, const T& value) {
  std::memcpy(to, &value, sizeof value);
}

inline uint16_t load_be16(const void* from) { return swap16(load<uint16_t>(from)); }
inline uint32_t load_be32(const void* from) { return swap32(load<uint32_t>(from)); }
inline uint32_t load_le32(const void* from) { return load<uint32_t>(from); }
inline void store_be16(void* to, uint16_t value) { store(to, swap16(value)); }
inline void store_be32(void* to, uint32_t value) { store(to, swap32(value)); }
inline void store_le32(void* to, uint32_t value) { store(to, value); }

// Takes fields off the front of a buffer. A read past the end gives zero or an empty view and
// fails the reader for good, so a parser reads all its fields and asks ok() once.
class ByteReader {
 public:
  explicit ByteReader(ByteView bytes) : rest_(bytes) {}

  uint8_t u8() { return number<uint8_t>(); }
  uint16_t be16() { return swap16(number<uint16_t>()); }
  uint32_t be32() { return swap32(number<uint32_t>()); }
  uint16_t le16() { return number<uint16_t>(); }
  uint32_t le32() { return number<uint32_t>(); }

  ByteView bytes(size_t count) {
    if (count > rest_.size()) {
      ok_ = false;
      rest_ = {};
      return {};
    }
    const ByteView taken = rest_.first(count);
    rest_ = rest_.subspan(count);
    return taken;
  }
  void copy_to(MutableBytes to) { std::ranges::copy(bytes(to.size()), to.begin()); }
  void skip(size_t count) { bytes(count); }

  ByteView rest() const { return rest_; }
  size_t remaining() const { return rest_.size(); }
  bool empty() const { return rest_.empty(); }
  bool ok() const { return ok_; }

 private:
  template <typename T>
  T number() {
    const ByteView field = bytes(sizeof(T));
    return field.empty() ? T{} : load<T>(field.data());
  }

  ByteView rest_;
  bool ok_ = true;
};

// Appends fields to a buffer. A field that does not fit fails the writer for good.
class ByteWriter {
 public:
  explicit ByteWriter(MutableBytes buffer) : buffer_(buffer) {}

  void u8(uint8_t value) { number(value); }
  void be16(uint16_t value) { number(swap16(value)); }
  void be32(uint32_t value) { number(swap32(value)); }
  void le16(uint16_t value) { number(value); }
  void le32(uint32_t value) { number(value); }

  void bytes(ByteView value) {
    const MutableBytes field = reserve(value.size());
    if (!field.empty()) std::memcpy(field.data(), value.data(), field.size());
  }
  void text(std::string_view value) { bytes(bytes_of(value)); }
  void zeros(size_t count) { std::ranges::fill(reserve(count), uint8_t{0}); }

  // The next `count` bytes, for the caller to fill now or later; empty when they do not fit.
  MutableBytes reserve(size_t count) {
    ok_ = ok_ && count <= buffer_.size() - size_;
    if (!ok_) return {};
    size_ += count;
    return buffer_.subspan(size_ - count, count);
  }

  MutableBytes written() const { return buffer_.first(size_); }
  size_t size() const { return size_; }
  bool ok() const { return ok_; }

 private:
  template <typename T>
  void number(T value) {
    bytes(bytes_at(&value, sizeof value));
  }

  MutableBytes buffer_;
  size_t size_ = 0;
  bool ok_ = true;
};

}  // namespace yrn
