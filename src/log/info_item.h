// An information item: the typed parameters of one event, on their way from any thread to the INFO
// task, which puts them into the event's description. See log/info_center.h for sending one.
//
// The item is one pool block of big-endian words: a 24-byte header (version, slot, used length,
// information id, parameter count, free bytes), then for each parameter its type, its length, the
// offset of its value, and the value.

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"

namespace yrn {

// In a description the placeholder of a type is its name in brackets: [ULONG], [IPADDR].
enum class InfoType : uint32_t {
  kLong,
  kUlong,
  kShort,
  kUshort,
  kUchar,
  kString,
  kIpAddr,  // given in host order
  kDate,    // given as year << 16 | month << 8 | day
  kTime,    // given as hour << 16 | minute << 8 | second
  kInteger,
  kCounter,
  kGauge,
  kTimeTick,
  kOctet,
  kOpaque,
  kOid,        // given as 32-bit words
  kCounter64,  // given as two 32-bit words
};

// The placeholder's word; empty for a number that is no type.
std::string_view info_type_name(InfoType type);

// Strings, octets and opaque values are cut to this.
inline constexpr size_t kMaxInfoText = 1024;

// Owns an item's block. Empty when memory ran out.
class InfoItem {
 public:
  InfoItem() = default;
  explicit InfoItem(uint8_t* block) : block_(block) {}
  InfoItem(InfoItem&& other) noexcept : block_(other.release()) {}
  InfoItem& operator=(InfoItem&& other) noexcept;
  ~InfoItem();

  explicit operator bool() const { return block_ != nullptr; }
  uint8_t* release() { return std::exchange(block_, nullptr); }

  // The header and the parameters.
  ByteView bytes() const;
  void set_id(uint32_t info_id);

  // Appends a parameter record and gives the zeroed room for its value. When the block cannot grow
  // it is freed.
  std::optional<MutableBytes> append(InfoType type, size_t length);

 private:
  uint8_t* block_ = nullptr;
};

InfoItem IC_CreateInfo();

// Appends a parameter given in host order: 0, or 1 when the item is empty or has become so for want
// of memory. `length` counts only for kOctet, kOpaque and kOid; a kString is terminated.
uint32_t IC_AddInfoParam(InfoItem& item, InfoType type, uint32_t length, const void* value);

// Appends a text that need not be terminated, with the same results.
uint32_t add_info_text(InfoItem& item, std::string_view text);

// Discards an item that will not be sent: 0, or 1 when it is empty.
uint32_t IC_FreeInfo(InfoItem& item);

// These read a non-empty item.
uint32_t IC_GetInfoId(const InfoItem& item);
uint32_t IC_GetInfoParamNum(const InfoItem& item);
// Copies a parameter out as it was given: 0, or 1 for an index beyond the last or an unknown type.
uint32_t IC_GetInfoParam(const InfoItem& item, uint32_t index, InfoType& type,
                         std::vector<uint8_t>& value);

// Walks an item's parameters.
struct ParamCursor {
  explicit ParamCursor(const InfoItem& item);

  struct Record {
    InfoType type;
    ByteView value;
  };
  // Steps over the next record and gives it.
  std::optional<Record> take();

  ByteView records;
  uint32_t left;  // parameters that a description may still ask for
};

}  // namespace yrn
