/*
 * Builds and reads event parameters packed into one growing block that a move-only handle owns.
 * Values enter in host order, are byte-swapped unit by unit into a fresh record, and are swapped
 * back when read out by index. Each append keeps the used length, the free length and the count in
 * the header in step, and readers depend on these to find the end. Once an append fails for want
 * of memory the item is empty, and later appends fail as well.
 */
#include "log/info_item.h"

#include "os/error.h"
#include "os/host_services.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr uint32_t kMemInfoItem = 0x1750001;
constexpr uint32_t kItemVersion = 2;
constexpr size_t kFirstSize = 128;
constexpr size_t kGrowth = 64;
// Three 32-bit words: type, length and value offset.
constexpr size_t kRecordHeadSize = 12;

// Offsets in the header.
enum Field : size_t { kVersion = 0, kSlot = 4, kUsed = 8, kId = 12, kCount = 16, kFree = 20 };
constexpr size_t kHeaderSize = 24;

// The unit decides how bytes are swapped. On a little-endian host the date 0x07E80506 lies as 06
// 05 E8 07, and with unit 2 it is stored as 05 06 07 E8, each half swapped by itself.
struct TypeRule {
  std::string_view name;
  size_t length;  // 0: the value's own
  size_t unit;    // the width of the numbers that the value is made of
};

// In the order of InfoType.
constexpr TypeRule kTypeRules[] = {
    {"LONG", 4, 4},    {"ULONG", 4, 4},     {"SHORT", 2, 2},    {"USHORT", 2, 2}, {"UCHAR", 1, 1},
    {"STRING", 0, 1},  {"IPADDR", 4, 4},    {"DATE", 4, 2},     {"TIME", 4, 2},   {"INTEGER", 4, 4},
    {"COUNTER", 4, 4}, {"GAUGE", 4, 4},     {"TIMETICK", 4, 4}, {"OCTET", 0, 1},  {"OPAQUE", 0, 1},
    {"OID", 0, 4},     {"COUNTER64", 8, 4},
};

// Null for a number beyond the table, so callers must test it. A new InfoType needs its row at the
// same position.
const TypeRule* rule_of(InfoType type) {
  const auto index = static_cast<size_t>(type);
  return index < std::size(kTypeRules) ? &kTypeRules[index] : nullptr;
}

// Between host and network order, either way. An incomplete last unit is left out.
void copy_swapped(ByteView from, MutableBytes to, size_t unit) {
  for (size_t at = 0; at + unit <= from.size(); at += unit) {
    std::ranges::reverse_copy(from.subspan(at, unit), &to[at]);
  }
}

uint32_t add_value(InfoItem& item, InfoType type, ByteView value, size_t unit) {
  // Cut before the room is made, so the record's length matches what is stored. Word-based values
  // such as OID are not cut.
  if (unit == 1) value = value.first(std::min(value.size(), kMaxInfoText));
  const std::optional<MutableBytes> room = item.append(type, value.size());
  if (!room) return VOS_ERR;
  copy_swapped(value, *room, unit);
  return VOS_OK;
}

}  // namespace

std::string_view info_type_name(InfoType type) {
  const TypeRule* rule = rule_of(type);
  return rule ? rule->name : "";
}

InfoItem& InfoItem::operator=(InfoItem&& other) noexcept {
  // The old block passes to a local that frees it on return. Moving an item onto itself is
  // harmless: release() empties it and the exchange puts the block back.
  const InfoItem replaced(std::exchange(block_, other.release()));
  return *this;
}

InfoItem::~InfoItem() {
  if (block_) VOS_Free_X(block_);
}

// Needs a non-empty item, as the length is read from the block itself.
ByteView InfoItem::bytes() const { return {block_, load_be32(block_ + kUsed)}; }

void InfoItem::set_id(uint32_t info_id) { store_be32(block_ + kId, info_id); }

// Growing may move the block, so views taken earlier from bytes() or append() must not be used
// afterwards. A new block has 24 bytes used and 104 free; a 5-byte value needs 17, leaving 41 used
// and 87 free.
std::optional<MutableBytes> InfoItem::append(InfoType type, size_t length) {
  if (!block_) return std::nullopt;
  const size_t used = load_be32(block_ + kUsed);
  const size_t needed = kRecordHeadSize + length;
  size_t room = load_be32(block_ + kFree);
  if (room < needed) {
    // With 10 bytes free, a need of 17 raises the room to 74, while a need of 112 raises it to
    // exactly 112.
    room = std::max(room + kGrowth, needed);
    void* grown = VOS_Mem_Realloc_X(block_, used + room);
    // A failed call leaves the old block owned here, and assigning an empty item frees it.
    if (!grown) {
      *this = {};
      return std::nullopt;
    }
    block_ = static_cast<uint8_t*>(grown);
  }

  ByteWriter record({block_ + used, needed});
  record.be32(static_cast<uint32_t>(type));
  record.be32(length);
  // Counted from the start of the block, so the first value lies at 36.
  record.be32(used + kRecordHeadSize);
  // Bytes that copy_swapped() leaves out, such as the last 2 of a 6-byte OID, therefore stay zero.
  record.zeros(length);
  store_be32(block_ + kCount, load_be32(block_ + kCount) + 1);
  store_be32(block_ + kUsed, used + needed);
  store_be32(block_ + kFree, room - needed);
  return record.written().last(length);
}

InfoItem IC_CreateInfo() {
  // The zeroed block already gives id 0 and count 0, so only the other fields are stored.
  auto* block = static_cast<uint8_t*>(VOS_RawMallocZero_X(kMemInfoItem, "IC", kFirstSize));
  if (!block) return {};
  store_be32(block + kVersion, kItemVersion);
  store_be32(block + kSlot, VOS_GetSelfSlot());
  store_be32(block + kUsed, kHeaderSize);
  store_be32(block + kFree, kFirstSize - kHeaderSize);
  return InfoItem(block);
}

uint32_t IC_AddInfoParam(InfoItem& item, InfoType type, uint32_t length, const void* value) {
  const TypeRule* rule = rule_of(type);
  // An unknown type still gets a record, with a zeroed value of the given length; the caller's
  // value is not read.
  if (!rule) return item.append(type, length) ? VOS_OK : VOS_ERR;
  if (type == InfoType::kString) return add_info_text(item, static_cast<const char*>(value));
  return add_value(item, type, bytes_at(value, rule->length != 0 ? rule->length : length),
                   rule->unit);
}

uint32_t add_info_text(InfoItem& item, std::string_view text) {
  return add_value(item, InfoType::kString, bytes_of(text), 1);
}

// The temporary that receives the old item frees its block at the end of the statement.
uint32_t IC_FreeInfo(InfoItem& item) { return std::exchange(item, {}) ? VOS_OK : VOS_ERR; }

uint32_t IC_GetInfoId(const InfoItem& item) { return load_be32(&item.bytes()[kId]); }

uint32_t IC_GetInfoParamNum(const InfoItem& item) { return load_be32(&item.bytes()[kCount]); }

// Index 0 is the first parameter. For an unknown type the outputs are already set, to that type
// and zeros, when the error is returned.
uint32_t IC_GetInfoParam(const InfoItem& item, uint32_t index, InfoType& type,
                         std::vector<uint8_t>& value) {
  ParamCursor cursor(item);
  std::optional<ParamCursor::Record> record = cursor.take();
  for (; record && index > 0; --index) record = cursor.take();
  if (!record) return VOS_ERR;

  type = record->type;
  value.assign(record->value.size(), 0);
  const TypeRule* rule = rule_of(type);
  if (!rule) return VOS_ERR;
  copy_swapped(record->value, value, rule->unit);
  return VOS_OK;
}

ParamCursor::ParamCursor(const InfoItem& item)
    : records(item.bytes().subspan(kHeaderSize)), left(IC_GetInfoParamNum(item)) {}

// The reads are checked together at the end, and the cursor moves only after a complete record. At
// the end it stays put and gives nothing again. The caller counts down left itself.
std::optional<ParamCursor::Record> ParamCursor::take() {
  ByteReader reader(records);
  const auto type = static_cast<InfoType>(reader.be32());
  const uint32_t length = reader.be32();
  reader.skip(sizeof(uint32_t));  // the value's offset says nothing new
  const ByteView value = reader.bytes(length);
  if (!reader.ok()) return std::nullopt;
  records = reader.rest();
  return Record{type, value};
}

}  // namespace yrn
