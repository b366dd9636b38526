/*
 * Turns a control message into bytes and back. Encoding writes a 16-byte header, then for each
 * field a 2-byte tag, a 2-byte length and the value, with numbers in big-endian order. Decoding
 * reads the same layout and builds its fields through the same add that callers use, so a decoded
 * message encodes to the record it came from.
 */
#include "support/gateway/message.h"

#include <algorithm>

namespace yrn::test {
namespace {

// Version 9 sits in the high four bits; decode compares the whole byte, so the low four must be
// zero too.
constexpr uint8_t kFirstByte = 0x90;
constexpr size_t kHeaderSize = 16;
constexpr size_t kFieldHeaderSize = 4;

}  // namespace

Message& Message::add(Tag tag, View value) {
  fields.push_back({tag, {value.begin(), value.end()}});
  return *this;
}

Message& Message::add_number(Tag tag, size_t width, uint32_t value) {
  Bytes bytes;
  put_be(bytes, width, value);
  return add(tag, bytes);
}

const Bytes* Message::find(Tag tag) const {
  const auto field = std::ranges::find(fields, tag, &Field::tag);
  return field == fields.end() ? nullptr : &field->value;
}

std::optional<uint32_t> Message::number(Tag tag) const {
  const Bytes* value = find(tag);
  return value ? std::optional(get_be(*value, 0, value->size())) : std::nullopt;
}

std::optional<std::string> Message::text(Tag tag) const {
  const Bytes* value = find(tag);
  return value ? std::optional(to_text(*value)) : std::nullopt;
}

Bytes Message::encode() const {
  Bytes record{kFirstByte, static_cast<uint8_t>(type)};
  put_be(record, 2, fields.size());
  put_be(record, 4, session >> 32);
  put_be(record, 4, session);
  put_be(record, 4, serial);
  for (const Field& field : fields) {
    put_be(record, 2, static_cast<uint16_t>(field.tag));
    put_be(record, 2, field.value.size());
    put(record, field.value);
  }
  return record;
}

std::optional<Message> Message::decode(View record) {
  if (record.size() < kHeaderSize || record[0] != kFirstByte) return std::nullopt;
  // A type without an enumerator is kept as its number, not refused.
  Message message{.type = Msg{record[1]},
                  .session = uint64_t{get_be(record, 4, 4)} << 32 | get_be(record, 8, 4),
                  .serial = get_be(record, 12, 4)};
  View rest = record.subspan(kHeaderSize);
  for (uint32_t left = get_be(record, 2, 2); left > 0; --left) {
    if (rest.size() < kFieldHeaderSize) return std::nullopt;
    const size_t length = get_be(rest, 2, 2);
    // subspan has no bounds check of its own, so the length must fit first: a length of 6 needs 10
    // bytes left.
    if (rest.size() < kFieldHeaderSize + length) return std::nullopt;
    message.add(static_cast<Tag>(get_be(rest, 0, 2)), rest.subspan(kFieldHeaderSize, length));
    rest = rest.subspan(kFieldHeaderSize + length);
  }
  return rest.empty() ? std::optional(message) : std::nullopt;
}

}  // namespace yrn::test
