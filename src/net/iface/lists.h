// The interface lists: the main interfaces sorted by name, each one's sub-interfaces sorted by
// name, and each interface's channel children in the order they came. Walks over them, with a
// safe form for a walk that may free the record it stands on, and the look-up by name. The task
// that configures interfaces changes and walks them inside the global section.

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "net/iface/interface.h"

namespace yrn {

struct IF_PORT_S;

// Walk orders of IF_GetNextByOrder.
inline constexpr uint32_t kIfWalkChannelsThenMains = 1;
inline constexpr uint32_t kIfWalkMainsAndSubIfs = 2;
inline constexpr uint32_t kIfWalkMains = 4;
inline constexpr uint32_t kIfWalkChannels = 8;
inline constexpr uint32_t kIfWalkSubIfs = 16;
inline constexpr uint32_t kIfWalkAll = 4095;
// Added to an order, IF_GetNextIf also gives Temporary interfaces.
inline constexpr uint32_t kIfWalkWithTemporary = 0x1000;

// The wait-list type of the safe walks.
inline constexpr uint32_t kIfWalkWaitType = 1000;

IFNET_S* IF_GetIfListHead();
IFNET_S* IF_GetNextByOrder(const IFNET_S* ifnet, uint32_t order);
IFNET_S* IF_GetNextIf(const IFNET_S* ifnet, uint32_t flags);

// A walk that survives the freeing of the record it stands on: a free moves the walk to the next
// record. Without a wait list (memory short) the walk gives nothing.
class IfSafeWalk {
 public:
  IfSafeWalk(IFNET_S* first, uint32_t order);
  IfSafeWalk(const IfSafeWalk&) = delete;
  IfSafeWalk& operator=(const IfSafeWalk&) = delete;
  ~IfSafeWalk();

  // The record to work on, or null at the end; the next call moves on from it, or from where a
  // free moved the walk.
  IFNET_S* next();

  // The get-next function of the wait list: moves the walk past the record being freed.
  static uintptr_t IF_WalkGetNext(uintptr_t cursor, uintptr_t& next_cursor);

 private:
  uint32_t handle_ = 0;
  uint32_t order_;
  IFNET_S* current_;
  IFNET_S* parked_ = nullptr;  // where the wait list stands
  bool started_ = false;
};

// Sorted insertion; with a parent the record becomes one of its sub-interfaces.
void IF_AddToList(IFNET_S* parent, IFNET_S& ifnet, std::string_view name);
// Out of the parent's sub-interface or channel list, or out of the main list without a parent.
void IF_DelFromList(IFNET_S* parent, IFNET_S& ifnet);

// Each gives the record after which the child was appended, or its predecessor.
IFNET_S* IF_AddChan(IFNET_S& parent, IFNET_S& ifnet);
IFNET_S* IF_DelChan(IFNET_S& parent, IFNET_S& ifnet);
IFNET_S* IF_GetNthChan(const IFNET_S* ifnet, uint32_t n);
uint32_t IF_CountChans(uint32_t index);
std::vector<uint32_t> IF_GetChanIfIndexes(const IFNET_S& ifnet);

IFNET_S* IF_FirstSubIf(const IFNET_S* ifnet);
IFNET_S* IF_NextSubIf(const IFNET_S* ifnet);

IFNET_S* IF_FindMainIf(std::string_view name);
IFNET_S* IF_FindSubIf(const IFNET_S* main, uint32_t number);
IFNET_S* IF_FindSubIfByName(std::string_view canonical);
IFNET_S* IF_GetIfByName(std::string_view name);

// The port record of that name, ignoring ASCII case, in the board's port list that begins at
// `first`; null when none.
IF_PORT_S* IF_FindDevByName(IF_PORT_S* first, std::string_view name);

}  // namespace yrn
