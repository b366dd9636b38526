// The status records and the virtual-link table.

#include "net/iface/virtual_links.h"

#include <cstring>
#include <vector>

#include "os/global_section.h"
#include "os/host_services.h"
#include "os/memory/pool_ptr.h"

namespace yrn {
namespace {

constexpr uint32_t kMemVLink = 0x500150;
constexpr uint32_t kGrowth = 256;
constexpr uint32_t kMaxIndex = 0xFFFF;  // the handle's low half
constexpr uint32_t kReuseStep = 0x10000;
constexpr uint32_t kIndexMask = 0xFFFF;
constexpr size_t kNameOffset = 18;
constexpr size_t kNameSize = 58;
constexpr size_t kAddressLengthOffset = 176;
constexpr size_t kAddressOffset = 180;
constexpr uint32_t kMacLength = 6;

enum class TableState : uint32_t { kNotMade = 0, kHasFree = 1, kFull = 2 };

struct IF_VLINK_ENTRY_S {
  uint32_t free_previous = 0;
  uint32_t free_next = 0;
  uint32_t used_previous = 0;
  uint32_t used_next = 0;
  uint32_t key = 0;
  uint32_t in_use = 0;
  uint32_t reuse = 0;
  stVLinkStatus status;
  uint32_t value = 0;
};

struct IF_VLINK_TABLE_S {
  TableState state = TableState::kNotMade;
  uint32_t last = 0;
  uint32_t lowest = 0;
  uint32_t highest = 0;
  uint32_t used_first = 0;
  uint32_t used_last = 0;
  uint32_t free_first = 0;
  uint32_t free_last = 0;
  std::vector<IF_VLINK_ENTRY_S, PoolAllocator<IF_VLINK_ENTRY_S, kMemVLink>> entries;
};
IF_VLINK_TABLE_S table;

// Chains entries first..last into the free list behind what is there.
void free_chain(uint32_t first, uint32_t last) {
  for (uint32_t i = first; i <= last; ++i) {
    IF_VLINK_ENTRY_S& entry = table.entries[i];
    entry.key = i;
    entry.free_previous = i == first ? table.free_last : i - 1;
    entry.free_next = i == last ? 0 : i + 1;
  }
  if (table.free_last != 0) {
    table.entries[table.free_last].free_next = first;
  } else {
    table.free_first = first;
  }
  table.free_last = last;
}

// Room for one more entry; false when memory is short or the handles have no index left.
bool make_room() {
  if (table.state == TableState::kHasFree) return true;
  const uint32_t new_last =
      table.state == TableState::kNotMade ? kGrowth - 1 : table.last + kGrowth;
  if (new_last > kMaxIndex) return false;
  if (!try_resize(table.entries, new_last + 1)) return false;
  free_chain(table.last + 1, new_last);
  table.last = table.highest = new_last;
  table.lowest = 1;
  table.state = TableState::kHasFree;
  return true;
}

IF_VLINK_ENTRY_S* valid_entry(uint32_t handle) {
  const uint32_t index = handle & kIndexMask;
  if (index < 1 || index > table.last) return nullptr;
  IF_VLINK_ENTRY_S& entry = table.entries[index];
  if (entry.in_use == 0 || entry.reuse != (handle & ~kIndexMask)) return nullptr;
  return &entry;
}

uint32_t take_entry(stVLinkStatus& record, uint32_t value) {
  if (!make_room()) return 0;
  const uint32_t index = table.free_first;
  IF_VLINK_ENTRY_S& entry = table.entries[index];
  table.free_first = entry.free_next;
  if (table.free_first != 0) {
    table.entries[table.free_first].free_previous = 0;
  } else {
    table.free_last = 0;
    table.state = TableState::kFull;
  }
  entry.in_use = 1;
  entry.key = record.if_index();
  entry.used_previous = table.used_last;
  entry.used_next = 0;
  if (table.used_last != 0) {
    table.entries[table.used_last].used_next = index;
  } else {
    table.used_first = index;
  }
  table.used_last = index;
  const uint32_t handle = index | entry.reuse;
  record.set_handle(handle);
  entry.status = record;
  entry.value = value;
  return handle;
}

uint32_t give_back(uint32_t handle) {
  IF_VLINK_ENTRY_S* entry = valid_entry(handle);
  if (entry == nullptr) return 0;
  const uint32_t index = handle & kIndexMask;
  entry->in_use = 0;
  (entry->used_previous != 0 ? table.entries[entry->used_previous].used_next : table.used_first) =
      entry->used_next;
  (entry->used_next != 0 ? table.entries[entry->used_next].used_previous : table.used_last) =
      entry->used_previous;
  entry->value = 0;
  entry->reuse += kReuseStep;
  free_chain(index, index);
  table.state = TableState::kHasFree;
  return handle;
}

// The fields that every record of an interface carries.
void common(stVLinkStatus& record, const IFNET_S& ifnet, uint16_t record_class, uint16_t sub_code) {
  record.put32(0, ifnet.if_ulIfIndex);
  record.put16(8, static_cast<uint16_t>(VOS_GetSelfSlot()));
  record.put16(10, record_class);
  record.put16(12, sub_code);
  record.put16(14, static_cast<uint16_t>(ifnet.if_ulFlags));
  record.put16(16, static_cast<uint16_t>(ifnet.if_ulLinkProtocol));
  record.put32(80, ifnet.if_ulBandwidth);
}

}  // namespace

uint32_t stVLinkStatus::u32(size_t at) const {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}
uint16_t stVLinkStatus::u16(size_t at) const {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
void stVLinkStatus::put32(size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
void stVLinkStatus::put16(size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void IF_VLinkInit() {
  const GlobalSection section;
  table = IF_VLINK_TABLE_S{};
}

uint32_t IF_VLinkForm(const IFNET_S& ifnet, uint32_t event, uintptr_t argument,
                      stVLinkStatus& record) {
  record = stVLinkStatus{};
  switch (event) {
    case 0:
      common(record, ifnet, kVLinkState, 1);
      return 0;
    case 1:
      common(record, ifnet, kVLinkState, 2);
      return 0;
    case 18:
      common(record, ifnet, 16, 2);
      return 0;
    case 19:
      common(record, ifnet, 128, 0);
      record.put16(8, static_cast<uint16_t>(argument));
      return 0;
    case 25:
      common(record, ifnet, kVLinkState, 4);
      // The events passed on as 25 carry no address of their own.
      if (argument != 0) {
        record.put32(kAddressLengthOffset, kMacLength);
        std::memcpy(&record.bytes[kAddressOffset], reinterpret_cast<const void*>(argument),
                    kMacLength);
      }
      return 0;
    case 30:
    case 34:
      common(record, ifnet, kVLinkMtu, 0);
      record.put32(76, ifnet.if_ulBandwidth);
      record.put32(84, ifnet.if_ulMtu);
      return 0;
    case 32:
    case 33:
      common(record, ifnet, 768, static_cast<uint16_t>(event - 32));
      return 0;
    default:
      return 1;
  }
}

uint32_t IF_VLinkNotify(IFNET_S& ifnet, uint32_t event, uintptr_t argument) {
  stVLinkStatus record;
  return IF_VLinkForm(ifnet, event, argument, record);
}

stVLinkStatus IF_VLinkAddRecord(const IFNET_S& ifnet) {
  stVLinkStatus record;
  common(record, ifnet, kVLinkAdd, 2);
  const size_t length = strnlen(ifnet.if_szIfName.data(), kNameSize - 1);
  std::memcpy(&record.bytes[kNameOffset], ifnet.if_szIfName.data(), length);
  record.put32(76, ifnet.if_ulBandwidth);
  record.put32(84, ifnet.if_ulCfgMtu);
  return record;
}

stVLinkStatus IF_VLinkDelRecord(const IFNET_S& ifnet) {
  stVLinkStatus record;
  record.put32(0, ifnet.if_ulIfIndex);
  record.put16(8, static_cast<uint16_t>(VOS_GetSelfSlot()));
  record.put16(10, kVLinkDelete);
  return record;
}

uint32_t IF_VLinkProcess(stVLinkStatus* record, uint32_t value) {
  if (record == nullptr) return 0;
  const GlobalSection section;
  switch (record->record_class()) {
    case kVLinkAdd:
      return value == 0 ? 0 : take_entry(*record, value);
    case kVLinkDelete:
      return give_back(record->handle());
    case kVLinkState: {
      IF_VLINK_ENTRY_S* entry = valid_entry(record->handle());
      if (entry == nullptr) return 0;
      entry->key = record->if_index();
      entry->status.put16(12, record->sub_code());
      return record->handle();
    }
    default:
      return 0;
  }
}

uint32_t IF_VLinkGetValue(uint32_t handle) {
  const GlobalSection section;
  const IF_VLINK_ENTRY_S* entry = valid_entry(handle);
  return entry ? entry->value : 0;
}

uint32_t IF_VLinkSetValue(uint32_t handle, uint32_t value) {
  const GlobalSection section;
  IF_VLINK_ENTRY_S* entry = valid_entry(handle);
  if (entry == nullptr) return kIfMissing;
  entry->value = value;
  return 0;
}

}  // namespace yrn
