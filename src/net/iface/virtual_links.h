// Interface event records (the 188-byte status record formed on creation, deletion and every
// upper-layer notification) and the virtual-link table that keeps such records under handles:
// the entry index in the low 16 bits, the entry's reuse count in the high 16, so that a stale
// handle is refused. The table takes the global section.

#pragma once

#include <array>
#include <cstdint>

#include "net/iface/interface.h"

namespace yrn {

inline constexpr size_t kVLinkStatusSize = 188;

// Classes of a status record.
inline constexpr uint16_t kVLinkAdd = 1;
inline constexpr uint16_t kVLinkDelete = 2;
inline constexpr uint16_t kVLinkState = 4;
inline constexpr uint16_t kVLinkMtu = 8;

// The record as it leaves: little-endian at fixed offsets.
struct stVLinkStatus {
  std::array<uint8_t, kVLinkStatusSize> bytes{};

  uint32_t if_index() const { return u32(0); }
  uint32_t handle() const { return u32(4); }
  void set_handle(uint32_t handle) { put32(4, handle); }
  uint16_t record_class() const { return u16(10); }
  uint16_t sub_code() const { return u16(12); }

  uint32_t u32(size_t at) const;
  uint16_t u16(size_t at) const;
  void put32(size_t at, uint32_t value);
  void put16(size_t at, uint16_t value);
};

void IF_VLinkInit();
// Forms the record of an upper-layer event: 0, or 1 for an event it does not know.
uint32_t IF_VLinkNotify(IFNET_S& ifnet, uint32_t event, uintptr_t argument);
stVLinkStatus IF_VLinkAddRecord(const IFNET_S& ifnet);
stVLinkStatus IF_VLinkDelRecord(const IFNET_S& ifnet);
// The record an event forms; the result is that of IF_VLinkNotify.
uint32_t IF_VLinkForm(const IFNET_S& ifnet, uint32_t event, uintptr_t argument,
                      stVLinkStatus& record);

// Class 1 adds (a user value of 0 is refused), 2 deletes by handle, 4 updates the key and the
// sub-code. The handle, or 0.
uint32_t IF_VLinkProcess(stVLinkStatus* record, uint32_t value);
uint32_t IF_VLinkGetValue(uint32_t handle);
// 0, or 5 for a handle that names no entry in use.
uint32_t IF_VLinkSetValue(uint32_t handle, uint32_t value);

}  // namespace yrn
