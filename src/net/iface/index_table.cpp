#include "net/iface/index_table.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "host/immortal.h"
#include "net/iface/access_numbers.h"
#include "net/iface/index_map.h"
#include "net/iface/information.h"
#include "net/iface/names.h"
#include "os/global_section.h"
#include "os/host_services.h"
#include "os/kernel/assert.h"
#include "os/kernel/time.h"
#include "os/memory/pool_ptr.h"
#include "os/task.h"

namespace yrn {
namespace {

constexpr uint32_t kMemIndexTable = 0x500152;

constexpr uint32_t kBoards = 2;
constexpr size_t kFirstTableSize = 128;
constexpr size_t kLargestImage = 100000;

constexpr uint32_t kBoardShift = 26;
constexpr uint32_t kEntryShift = 7;
constexpr uint32_t kEntryMask = 0x7FFFF;
constexpr uint16_t kTagMask = 0x7F;
constexpr uint16_t kGenerationMask = 0x78;
constexpr uint16_t kGenerationStep = 0x08;
constexpr uint16_t kClassMask = 0x07;

constexpr std::array<uint32_t, 8> kTypeOfClass{kIfTypeLoopback,      kIfTypeGigabitEthernet,
                                               kIfTypeEthernet,      kIfTypeVirtualTemplate,
                                               kIfTypeVirtualAccess, kIfTypeOfClass5};
constexpr uint16_t kAccessClass = 4;
constexpr uint16_t kOtherClass = 6;

struct Table {
  std::vector<IF_INDEX_ENTRY_S, PoolAllocator<IF_INDEX_ENTRY_S, kMemIndexTable>> entries;
  uint32_t hint = 1;  // no entry below it is free; entry 0 is never handed out
};

struct Board {
  Table main;
  Table access;  // for virtual-access interfaces
};

Immortal<std::array<Board, kBoards>> g_boards;

Board& own_board() { return (*g_boards)[VOS_GetSelfSlot()]; }

uint32_t entry_number(uint32_t index) { return (index >> kEntryShift) & kEntryMask; }
uint16_t tag_of(uint32_t index) { return index & kTagMask; }
bool is_access_index(uint32_t index) { return (index & kClassMask) == kAccessClass; }
bool is_free(const IF_INDEX_ENTRY_S& entry) { return entry.usTag > kTagMask; }

uint16_t class_of(uint32_t type) {
  const auto found = std::find(kTypeOfClass.begin(), kTypeOfClass.begin() + kOtherClass, type);
  return static_cast<uint16_t>(found - kTypeOfClass.begin());
}

Table* table_of(uint32_t index) {
  if (IF_GetSlotByIfIndex(index) >= kBoards) return nullptr;
  Board& board = (*g_boards)[IF_GetSlotByIfIndex(index)];
  return is_access_index(index) ? &board.access : &board.main;
}

IF_INDEX_ENTRY_S* entry_of(uint32_t index) {
  Table* table = table_of(index);
  if (!table || entry_number(index) >= table->entries.size()) return nullptr;
  return &table->entries[entry_number(index)];
}

// Doubles the table until it has an entry of that number.
bool make_room(Table& table, uint32_t number) {
  size_t size = std::max(table.entries.size(), kFirstTableSize);
  while (size <= number) size *= 2;
  return number <= kEntryMask && try_resize(table.entries, size);
}

uint32_t allocate(Table& table, IFNET_S& ifnet, uint16_t interface_class) {
  const GlobalSection section;
  if (table.entries.empty() && IF_InitIndexTable() != 0) return kIfIndexNoMemory;
  uint32_t number = table.hint;
  while (number < table.entries.size() &&
         (!is_free(table.entries[number]) || table.entries[number].ulUsedFlag == 1)) {
    ++number;
  }
  if (!make_room(table, number)) return kIfIndexNoMemory;

  IF_INDEX_ENTRY_S& entry = table.entries[number];
  entry.usTag = (entry.usTag & kGenerationMask) | interface_class;
  entry.pstIfnet = &ifnet;
  table.hint = number + 1;
  ifnet.if_ulIfIndex = VOS_GetSelfSlot() << kBoardShift | number << kEntryShift | entry.usTag;
  return 0;
}

constexpr uint32_t kInfoMapIndexAdded = 0x50904E;
constexpr uint32_t kInfoNewMapIndexAdded = 0x50904F;
constexpr uint32_t kReuseSeconds = 2;
constexpr uint32_t kReuseWaitMs = 200;
constexpr uint32_t kNoWait = 0;

// The table of the board of a saved index, grown by a whole factor to hold its entry.
Table* table_for_saved(uint32_t index) {
  Table* table = table_of(index);
  if (table == nullptr || entry_number(index) == 0) return nullptr;
  if (table->entries.empty() && IF_InitIndexTable() != 0) return nullptr;
  const size_t size = table->entries.size();
  const size_t factor = entry_number(index) / size + 1;
  if (entry_number(index) >= size && !try_resize(table->entries, size * factor)) return nullptr;
  return table;
}

// The up-time in whole seconds; 0 stands for "never freed", so the first second counts as 1.
uint32_t uptime_seconds() {
  uint32_t seconds = 0;
  uint32_t microseconds = 0;
  VOS_Tm_GetUptime(seconds, microseconds);
  return std::max<uint32_t>(seconds, 1);
}

bool freed_lately(const IF_INDEX_ENTRY_S& entry) {
  return entry.ulFreeTime != 0 && uptime_seconds() - entry.ulFreeTime < kReuseSeconds;
}

// The entry that an ordinary allocation would take, when there is one.
const IF_INDEX_ENTRY_S* next_free_entry(const Table& table) {
  for (uint32_t number = table.hint; number < table.entries.size(); ++number) {
    const IF_INDEX_ENTRY_S& entry = table.entries[number];
    if (is_free(entry) && entry.ulUsedFlag != 1) return &entry;
  }
  return nullptr;
}

// The index that the map saved for this name, given to it again.
uint32_t allocate_saved(IFNET_S& ifnet, uint32_t index) {
  const GlobalSection section;
  Table* table = table_for_saved(index);
  IF_INDEX_ENTRY_S* entry = table ? entry_of(index) : nullptr;
  if (entry == nullptr) return kIfIndexNoMemory;
  if (!is_free(*entry)) return kIfIndexMismatch;
  entry->pstIfnet = &ifnet;
  entry->usTag = tag_of(index);
  entry->ulUsedFlag = 1;
  if (table->hint >= entry_number(index))
    table->hint = std::max(table->hint, entry_number(index) + 1);
  ifnet.if_ulIfIndex = index;
  return 0;
}

uint32_t release(uint32_t index) {
  IF_INDEX_ENTRY_S* entry = entry_of(index);
  if (!entry) return kIfIndexMismatch;
  if (is_free(*entry)) return 0;
  if (entry->usTag != tag_of(index)) return kIfIndexMismatch;

  entry->usTag = kFreshIndexTag | ((entry->usTag + kGenerationStep) & kGenerationMask);
  entry->pstIfnet = nullptr;
  entry->ulFreeTime = IF_MapIsOn() ? uptime_seconds() : 0;
  uint32_t& hint = table_of(index)->hint;
  hint = std::min(hint, entry_number(index));
  return 0;
}

}  // namespace

IFNET_S* IF_GetIfByIndex(uint32_t index) {
  const IF_INDEX_ENTRY_S* entry = entry_of(index);
  if (!entry) return nullptr;
  return index == kStackIfIndex || entry->usTag == tag_of(index) ? entry->pstIfnet : nullptr;
}

bool IF_IsTempIf(uint32_t index) {
  const IFNET_S* ifnet = IF_GetIfByIndex(index);
  return ifnet && (ifnet->ulProperty & kIfTemporary) != 0;
}

uint32_t IF_GetSlotByIfIndex(uint32_t index) { return index >> kBoardShift; }

bool IF_IsLocalIfIndex(uint32_t index) { return IF_GetSlotByIfIndex(index) == VOS_GetSelfSlot(); }

uint32_t IF_ClassToType(uint32_t index) { return kTypeOfClass[index & kClassMask]; }

uint32_t IF_InitIndexTable() {
  const GlobalSection section;
  return make_room(own_board().main, 0) && make_room(own_board().access, 0) ? 0 : kIfIndexNoMemory;
}

uint32_t IF_AllocIfIndex(IFNET_S& ifnet) {
  if (!VOS_Assert_X(ifnet.if_ulIfType != kIfTypeVirtualAccess)) return IF_AllocVaIfIndex(ifnet);
  const std::string name(field_text(ifnet.if_szIfName));
  const bool constant = IF_MapIsOn();
  uint32_t valid = 0;
  uint32_t saved = 0;
  if (constant && IF_MapFindIfIndex(name, valid, saved) == 0 && valid == 1 &&
      (saved & kClassMask) == class_of(ifnet.if_ulIfType) && allocate_saved(ifnet, saved) == 0) {
    IF_IcLog(kInfoMapIndexAdded, {name, std::to_string(saved)}, 0, 0, IfInfoForm::kTwoStrings);
    return 0;
  }
  const uint32_t result = allocate(own_board().main, ifnet, class_of(ifnet.if_ulIfType));
  if (result != 0) return result;
  if (!constant) {
    IF_IcLog(kIfInfoIndexAdded, {name, std::to_string(ifnet.if_ulIfIndex)}, 0, 0,
             IfInfoForm::kTwoStrings);
    return 0;
  }
  {
    const GlobalSection section;
    entry_of(ifnet.if_ulIfIndex)->ulUsedFlag = 1;
  }
  IFNAME_S parsed;
  if (IF_ParseIfName(parsed, name) == 0 && IF_MapTreeAdd(parsed, ifnet) == 0) {
    IF_MapAddRecord(parsed.szIfName.data(), ifnet.if_ulIfIndex);
  }
  IF_IcLog(kInfoNewMapIndexAdded, {name, std::to_string(ifnet.if_ulIfIndex)}, 0, 0,
           IfInfoForm::kTwoStrings);
  return 0;
}

uint32_t IF_ReserveIndexEntry(uint32_t index) {
  const GlobalSection section;
  if (IF_GetSlotByIfIndex(index) >= kBoards || entry_number(index) == 0) return kIfIndexMismatch;
  if (table_for_saved(index) == nullptr) return kIfIndexNoMemory;
  IF_INDEX_ENTRY_S& entry = *entry_of(index);
  if (!is_free(entry)) return kIfIndexMismatch;
  entry.ulUsedFlag = 1;
  return 0;
}

void IF_ReleaseIndexReservation(uint32_t index) {
  const GlobalSection section;
  IF_INDEX_ENTRY_S* entry = entry_of(index);
  if (entry != nullptr && is_free(*entry)) entry->ulUsedFlag = 0;
}

uint32_t IF_AllocVaIfIndex(IFNET_S& ifnet) {
  return allocate(own_board().access, ifnet, kAccessClass);
}

uint32_t IF_AllocGivenIfIndex(IFNET_S& ifnet, uint32_t index) {
  const GlobalSection section;
  Table* table = table_of(index);
  if (!table || table->entries.empty()) return kIfIndexNoTable;
  if (entry_number(index) == 0) return kIfIndexMismatch;
  if (!make_room(*table, entry_number(index))) return kIfIndexNoMemory;

  IF_INDEX_ENTRY_S& entry = *entry_of(index);
  if (!is_free(entry) && entry.usTag != tag_of(index)) return kIfIndexMismatch;
  entry.usTag = tag_of(index);
  entry.pstIfnet = &ifnet;
  ifnet.if_ulIfIndex = index;
  return 0;
}

uint32_t IF_FreeIfIndex(uint32_t index) {
  const GlobalSection section;
  return is_access_index(index) ? IF_FreeVaIfIndex(index) : release(index);
}

uint32_t IF_FreeVaIfIndex(uint32_t index) {
  const GlobalSection section;
  const IFNET_S* ifnet = IF_GetIfByIndex(index);
  const auto number = ifnet ? access_number_in(field_text(ifnet->if_szIfName)) : std::nullopt;
  if (!number) return kIfMissing;
  if (const uint32_t failure = release(index)) return failure;
  return free_access_number(*number) ? 0 : kIfIndexMismatch;
}

uint32_t IF_IndexReuseWaitMs(std::string_view name) {
  if (!IF_MapIsOn()) return kNoWait;
  uint32_t valid = 0;
  uint32_t saved = 0;
  const bool has_saved = IF_MapFindIfIndex(name, valid, saved) == 0 && valid == 1;
  const GlobalSection section;
  const IF_INDEX_ENTRY_S* entry = nullptr;
  if (has_saved) {
    entry = entry_of(saved);
  } else if (!own_board().main.entries.empty()) {
    entry = next_free_entry(own_board().main);
  }
  return entry != nullptr && is_free(*entry) && freed_lately(*entry) ? kReuseWaitMs : kNoWait;
}

void IF_WaitBeforeIndexReuse(std::string_view name, uint32_t given) {
  // Held, the section would keep out the very tasks that the pause is for.
  if (given != 0 || global_section_depth() != 0) return;
  if (const uint32_t pause = IF_IndexReuseWaitMs(name); pause != kNoWait) VOS_T_Delay(pause);
}

void set_stack_interface(IFNET_S& ifnet) {
  const GlobalSection section;
  entry_of(kStackIfIndex)->pstIfnet = &ifnet;
}

uint32_t IF_LoadIndexTable(std::span<const IF_INDEX_ENTRY_S> image, uint32_t board) {
  if (!VOS_Assert_X(!image.empty() && image.size() <= kLargestImage && board < kBoards)) {
    return kIfMissing;
  }
  Table table;
  if (!try_resize(table.entries, image.size())) return kIfIndexNoMemory;
  std::ranges::copy(image, table.entries.begin());
  for (IF_INDEX_ENTRY_S& entry : std::span(table.entries).subspan(1)) {
    entry.usTag = kFreshIndexTag;
    entry.pstIfnet = nullptr;
  }
  // New interfaces start behind the entries that the image's own will ask for again.
  const auto first_free = std::find_if(image.begin() + 1, image.end(), is_free);
  if (first_free != image.end()) table.hint = static_cast<uint32_t>(first_free - image.begin());

  const GlobalSection section;
  (*g_boards)[board].main = std::move(table);
  return 0;
}

uint32_t IF_DelTempIfs(uint32_t board) {
  if (board >= kBoards) return kIfMissing;
  const GlobalSection section;
  const Table& table = (*g_boards)[board].main;
  for (size_t number = 1; number < table.entries.size(); ++number) {
    if (is_free(table.entries[number])) continue;
    IFNET_S* ifnet = table.entries[number].pstIfnet;
    if (!ifnet) return kIfMissing;
    if ((ifnet->ulProperty & kIfTemporary) != 0 && ifnet->if_pfDelete) ifnet->if_pfDelete(*ifnet);
  }
  return 0;
}

}  // namespace yrn
