// Interface indexes: board << 26 | entry << 7 | generation << 3 | class. Other modules keep an
// index and not a pointer, because the index of a deleted interface finds nothing. Index 0 always
// names the stack's interface. Changes take the global section; look-ups expect it.

#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "net/iface/interface.h"

namespace yrn {

inline constexpr uint32_t kStackIfIndex = 0;

// The class bits of an index, by the kind of its interface.
inline constexpr uint32_t kIfClassMask = 7;
inline constexpr uint32_t kIfClassLoopback = 0;
inline constexpr uint32_t kIfClassGigabitEthernet = 1;
inline constexpr uint32_t kIfClassEthernet = 2;
inline constexpr uint32_t kIfClassVirtualTemplate = 3;
inline constexpr uint32_t kIfClassOther = 6;

// Results of the calls below besides 0 and kIfMissing.
inline constexpr uint32_t kIfIndexNoMemory = 1;
inline constexpr uint32_t kIfIndexMismatch = 2;  // out of range, or held under another tag
inline constexpr uint32_t kIfIndexNoTable = 6;

inline constexpr uint16_t kFreshIndexTag = 0xFF07;

struct IF_INDEX_ENTRY_S {
  uint16_t usTag = kFreshIndexTag;  // generation and class; the high byte is 0xFF while free
  IFNET_S* pstIfnet = nullptr;
  uint32_t ulUsedFlag = 0;  // 1 reserves the entry: it is given only to one who asks for it
  uint32_t ulFreeTime = 0;
};

// The record that an index names, or null.
IFNET_S* IF_GetIfByIndex(uint32_t index);

bool IF_IsTempIf(uint32_t index);
uint32_t IF_GetSlotByIfIndex(uint32_t index);
bool IF_IsLocalIfIndex(uint32_t index);

// The interface type that the class of an index stands for; 0 when it stands for none.
uint32_t IF_ClassToType(uint32_t index);

// Gives this board its tables, if it has none. The first allocation does so by itself.
uint32_t IF_InitIndexTable();

// Each sets the record's `if_ulIfIndex`. Virtual-access interfaces have a table of their own.
uint32_t IF_AllocIfIndex(IFNET_S& ifnet);
uint32_t IF_AllocGivenIfIndex(IFNET_S& ifnet, uint32_t index);
uint32_t IF_AllocVaIfIndex(IFNET_S& ifnet);

// Freeing an entry that is free already is no error. A virtual-access interface also gives back
// the number in its name.
uint32_t IF_FreeIfIndex(uint32_t index);
uint32_t IF_FreeVaIfIndex(uint32_t index);

// An entry freed less than 2 seconds ago is handed out again only after a pause of 200 ms, while
// the constant-ifindex map is on: the pause that an allocation for this name is due (0 or 200).
uint32_t IF_IndexReuseWaitMs(std::string_view name);
// Makes that pause. Creation calls it before it takes the global section, so that other tasks
// run meanwhile; holding the section, or with a given index, it does not pause.
void IF_WaitBeforeIndexReuse(std::string_view name, uint32_t given);

// Makes index 0 name a record that has an index of its own.
void set_stack_interface(IFNET_S& ifnet);

// Replaces a board's table by one of the image's size that keeps its entry 0 and its reservations.
uint32_t IF_LoadIndexTable(std::span<const IF_INDEX_ENTRY_S> image, uint32_t board);

// Keeps a free entry for the interface whose saved index it is: 0, kIfIndexMismatch for another
// board, entry 0 or an entry in use, kIfIndexNoMemory when the table cannot grow to it.
uint32_t IF_ReserveIndexEntry(uint32_t index);
// Gives back a reservation that no interface took.
void IF_ReleaseIndexReservation(uint32_t index);

// Calls `if_pfDelete` of each temporary interface of a board.
uint32_t IF_DelTempIfs(uint32_t board = 0);

}  // namespace yrn
