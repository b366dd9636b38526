// The constant interface-index map. The look-up by name is an ordered map keyed by the canonical
// name, which answers as a tree of the names' levels would; the numbers are checked against the
// levels' sizes all the same. So no level is ever reserved: the map tree's IF_MapTreeReserve, and
// with it the packing of a level under sub-interface mode 1, have nothing to do here.

#include "net/iface/index_map.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "net/iface/index_table.h"
#include "net/iface/information.h"
#include "net/iface/messages.h"
#include "net/iface/types.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"
#include "os/memory/pool_ptr.h"
#include "os/task.h"

namespace yrn {
namespace {

constexpr uint32_t kMemMap = 0x500000;
constexpr uint32_t kInfoMapFailure = 0x501051;
constexpr size_t kRecordGrowth = 256;
constexpr uint32_t kMinRecord = 9;
constexpr uint32_t kNameMax = 48;
constexpr uint32_t kYieldAfterMs = 2000;
constexpr uint32_t kYieldMs = 10;
constexpr uint32_t kMinPortLevel = 1024;
constexpr uint32_t kSmallLevel = 32;

using Name = std::array<char, kNameMax>;
using EntryMap = std::map<std::string, IF_MAP_ENTRY_S, std::less<>,
                          PoolAllocator<std::pair<const std::string, IF_MAP_ENTRY_S>, kMemMap>>;

struct MapState {
  IfMapSettings settings;
  std::vector<IF_MAP_RECORD_S, PoolAllocator<IF_MAP_RECORD_S, kMemMap>> records;
  bool tree_made = false;
  EntryMap entries;
};
MapState map;

void report(const char* text) { IF_IcLog(kInfoMapFailure, {text}, 0, 0, IfInfoForm::kString); }

void yield() { VOS_T_DelayIfBusy(kYieldAfterMs, kYieldMs); }

void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t get32(const uint8_t* at) {
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// A level holds the number: below its size when the size is small, else up to it.
bool fits(uint32_t number, uint32_t size) {
  return number < size || (size >= kSmallLevel && number == size);
}

// 0, or what the tree would refuse the name with.
uint32_t check_levels(const IFNAME_S& name) {
  const IF_TYPE_TABLE_S& table = if_type_table();
  const IF_TYPE_INFO_S& row = *name.pstTypeInfo;
  if (name.ulComponentNum < 2 || name.ulComponentNum % 2 == 1) return 1;
  const uint32_t slots = IF_GetSlotLevelCount(&name);
  const uint32_t allowed = (row.ulAttribute & kIfTypeLogical) != 0 ? 0 : table.ulMaxSlotLevel;
  if (slots > allowed) return 1;
  uint32_t position = 1;
  for (uint32_t level = 0; level < slots; ++level, position += 2) {
    if (!fits(name.aulComponent[position], table.pstSlotLayout->ulSize)) return 2;
  }
  if (!fits(name.aulComponent[position], std::max(kMinPortLevel, row.stIfNumber.size))) return 2;
  for (position += 1; position + 1 < name.ulComponentNum; position += 2) {
    const uint32_t separator = name.aulComponent[position];
    const uint32_t number = name.aulComponent[position + 1];
    const uint32_t size = separator == kIfSepChannel ? row.stChanNumber.size
                          : separator == kIfSepSubIf ? row.stSubIfNumber.size
                                                     : 0;
    if (separator == kIfSepSlot || !fits(number, size)) return 2;
  }
  return 0;
}

// The class bits that the creators give the index of an interface of this name; nullopt for a
// name whose index the map never gives (access interfaces have a table of their own).
std::optional<uint32_t> class_of_name(std::string_view text) {
  IFNAME_S name;
  if (IF_ParseIfName(name, text) != 0) return std::nullopt;
  switch (static_cast<IfTypeRow>(name.aulComponent[0])) {
    case IfTypeRow::kLoopBack:
    case IfTypeRow::kInLoopBack:
      return kIfClassLoopback;
    case IfTypeRow::kGigabitEthernet:
      return kIfClassGigabitEthernet;
    case IfTypeRow::kEthernet:
      return kIfClassEthernet;
    case IfTypeRow::kVirtualTemplate:
      if (name.ulChannelPos != 0) return std::nullopt;
      return kIfClassVirtualTemplate;
    default:
      return kIfClassOther;
  }
}

}  // namespace

IfMapSettings IF_MapGetSettings() {
  const GlobalSection section;
  return map.settings;
}

void IF_MapSetSettings(const IfMapSettings& settings) {
  const GlobalSection section;
  map.settings = settings;
}

bool IF_MapIsOn() { return map.settings.on == 1; }

uint32_t IF_MapBuildData(uint8_t*& buffer, uint32_t& length) {
  buffer = nullptr;
  length = 0;
  std::vector<uint8_t> out;
  uint32_t count = 0;
  {
    const GlobalSection section;
    count = std::min<uint32_t>(static_cast<uint32_t>(map.records.size()), map.settings.max_saved);
    put32(out, map.settings.on);
    put32(out, map.settings.next_sub_mode);
    put32(out, map.settings.max_saved);
    put32(out, count);
  }
  uint32_t written = 0;
  for (; written < count; ++written) {
    {
      const GlobalSection section;
      if (written >= map.records.size()) break;
      const IF_MAP_RECORD_S& record = map.records[written];
      const size_t name_length = strnlen(record.szName.data(), kNameMax - 1);
      put32(out, record.ulIfIndex);
      put32(out, static_cast<uint32_t>(name_length));
      out.insert(out.end(), record.szName.data(), record.szName.data() + name_length);
    }
    yield();
  }
  // Records that went meanwhile are not counted.
  const uint32_t head_count = written;
  for (int i = 0; i < 4; ++i) out[12 + i] = static_cast<uint8_t>(head_count >> (8 * i));
  buffer = static_cast<uint8_t*>(
      VOS_Malloc_X(kMemMap, kIfMapHeadSize + static_cast<size_t>(count) * kIfMapRecordRoom));
  if (buffer == nullptr) return 1;
  std::memcpy(buffer, out.data(), out.size());
  length = static_cast<uint32_t>(out.size());
  return 0;
}

uint32_t IF_MapGetData(uint32_t& length, uint8_t*& buffer, uint32_t phase) {
  length = 0;
  buffer = nullptr;
  if (phase != kIfMapPhase) return 0;
  if (!IF_MapIsOn()) return 1;
  if (IF_MapBuildData(buffer, length) != 0 || length == 0) {
    VOS_Free_X(buffer);
    length = 0;
    report("Assembling map data fail when PDF gets data.");
    return 1;
  }
  return 0;
}

uint32_t IF_MapTakeRecord(std::span<const uint8_t>& rest, Name& name, uint32_t& index) {
  name.fill('\0');
  if (rest.size() < kMinRecord) {
    report("PrivateData buffer is error when taking interface out.");
    return 1;
  }
  index = get32(rest.data());
  const uint32_t length = get32(rest.data() + 4);
  if (length >= kNameMax || length > rest.size() - 8) {
    report("PrivateData buffer is error when taking interface out.");
    return 1;
  }
  std::memcpy(name.data(), rest.data() + 8, length);
  rest = rest.subspan(8 + length);
  return 0;
}

uint32_t IF_MapPutData(uint32_t length, const uint8_t* buffer, uint32_t phase) {
  if (phase != kIfMapPhase || length == 0) return 0;
  if (buffer == nullptr || length < kIfMapHeadSize) {
    report("Private data buffer is error when PDF send data.");
    return 1;
  }
  const uint32_t count = get32(buffer + 12);
  {
    const GlobalSection section;
    map.settings.on = get32(buffer);
    map.settings.sub_mode = map.settings.next_sub_mode = get32(buffer + 4);
    map.settings.max_saved = get32(buffer + 8);
    if (count > map.settings.max_saved) {
      report("Saved interface number is larger than max interface number when PDF send data.");
      return 1;
    }
    if (map.settings.on != 1) return 0;
  }
  std::span<const uint8_t> rest(buffer + kIfMapHeadSize, length - kIfMapHeadSize);
  for (uint32_t i = 0; i < count; ++i) {
    Name name{};
    uint32_t index = 0;
    if (IF_MapTakeRecord(rest, name, index) != 0) {
      report("Failed to get interface when PDF send data.");
      return 1;
    }
    // An index whose class is another kind's would make an interface that cannot be freed.
    if (class_of_name(name.data()) != (index & kIfClassMask)) {
      report("Saved interface index does not fit its interface when PDF send data.");
      continue;
    }
    if (IF_MapAddRecord(name.data(), index) != 0) {
      report("Failed to add interface into map when PDF send data.");
      return 1;
    }
    yield();
  }
  return 0;
}

uint32_t IF_MapAddRecord(std::string_view name, uint32_t index) {
  const GlobalSection section;
  if (map.records.size() == map.records.capacity()) {
    try {
      map.records.reserve(map.records.size() + kRecordGrowth);
    } catch (const std::bad_alloc&) {
      return 1;
    }
  }
  IF_MAP_RECORD_S record;
  name.substr(0, kNameMax - 1).copy(record.szName.data(), kNameMax - 1);
  record.ulIfIndex = index;
  map.records.push_back(record);
  return 0;
}

uint32_t IF_MapGetRecord(uint32_t position, Name& name, uint32_t& index) {
  const GlobalSection section;
  if (position >= map.records.size()) {
    report("The specified interface does not exist in index map.");
    return 1;
  }
  name = map.records[position].szName;
  index = map.records[position].ulIfIndex;
  return 0;
}

uint32_t IF_MapGetCount(uint32_t& count) {
  const GlobalSection section;
  count = static_cast<uint32_t>(map.records.size());
  return 0;
}

uint32_t IF_MapReset() {
  const GlobalSection section;
  decltype(map.records)().swap(map.records);
  return 0;
}

void IF_MapFree() {
  const GlobalSection section;
  for (const IF_MAP_RECORD_S& record : map.records) {
    map.entries.erase(std::string(record.szName.data()));
    IF_ReleaseIndexReservation(record.ulIfIndex);
  }
  decltype(map.records)().swap(map.records);
}

uint32_t IF_MapInitTree() {
  const GlobalSection section;
  map.tree_made = true;
  return 0;
}

uint32_t IF_MapTreeAdd(const IFNAME_S& name, const IFNET_S& ifnet) {
  if (name.pstTypeInfo == nullptr) return 1;
  const GlobalSection section;
  if (!VOS_Assert_X(map.tree_made)) return 1;
  if (const uint32_t refused = check_levels(name)) return refused;
  IF_MAP_ENTRY_S entry;
  entry.ulIfIndex = ifnet.if_ulIfIndex;
  entry.ulNumber = name.aulComponent[name.ulComponentNum - 1];
  entry.szName = name.szIfName;
  try {
    return map.entries.emplace(std::string(name.szIfName.data()), entry).second ? 0 : 1;
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

uint32_t IF_MapTreeDel(const IFNAME_S& name) {
  const GlobalSection section;
  if (!map.tree_made) return 1;
  map.entries.erase(std::string(name.szIfName.data()));
  return 0;
}

uint32_t IF_MapTreeFind(const IFNAME_S& name, uint32_t& valid, uint32_t& index) {
  const GlobalSection section;
  const auto found = map.entries.find(std::string_view(name.szIfName.data()));
  if (found == map.entries.end()) return 1;
  valid = found->second.ulValid;
  index = found->second.ulIfIndex;
  return 0;
}

uint32_t IF_MapFindIfIndex(std::string_view text, uint32_t& valid, uint32_t& index) {
  IFNAME_S name;
  if (IF_ParseIfName(name, text) != 0) return 1;
  return IF_MapTreeFind(name, valid, index);
}

uint32_t IF_MapLoadIndex() {
  uint32_t count = 0;
  IF_MapGetCount(count);
  for (uint32_t i = 0; i < count; ++i) {
    {
      const GlobalSection section;
      if (i >= map.records.size()) break;
      // An index of another board, or one whose entry is in use, reserves nothing.
      IF_ReserveIndexEntry(map.records[i].ulIfIndex);
    }
    yield();
  }
  return 0;
}

uint32_t IF_MapLoadTree() {
  if (!VOS_Assert_X(map.tree_made)) return 1;
  uint32_t count = 0;
  IF_MapGetCount(count);
  for (uint32_t i = 0; i < count; ++i) {
    IFNET_S record;
    IFNAME_S name;
    {
      const GlobalSection section;
      if (i >= map.records.size()) break;
      if (IF_ParseIfName(name, map.records[i].szName.data()) != 0) return 1;
      record.if_ulIfIndex = map.records[i].ulIfIndex;
    }
    if (check_levels(name) != 0) return 1;
    uint32_t valid = 0;
    uint32_t index = 0;
    const bool known = IF_MapTreeFind(name, valid, index) == 0;  // a record saved twice
    if (!known && IF_MapTreeAdd(name, record) != 0) return 1;
    yield();
  }
  return 0;
}

}  // namespace yrn
