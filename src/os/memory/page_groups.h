// Page groups: where a size class gets room for its slices, and where an emptied group goes. All
// calls expect the pool lock.

#pragma once

#include "os/memory/pool.h"

namespace yrn {

// Gives the class a group to carve, from the free area or from another class, if there is one.
void VOS_PageGroupNew(BlkMemCtrl& control, uint8_t slice_class);

// The same from the parked groups only.
void VOS_PageGroupSwap(BlkMemCtrl& control, uint8_t slice_class);

// Sets pages of the block aside for each class in advance. Start-up sets none aside.
void VOS_Mem_GenBlockPageGroups(PhyMemBlock& block, const PerClass<uint32_t>& pages);

// Takes a group whose slices are all free, and off the free list. The topmost group goes back to
// the free area; any other is parked.
void retire_group(BlkMemCtrl& control, PageGroupHead& group);

// Takes the group off the parked list of its class. False when it is not on it.
bool remove_if_parked(BlkMemCtrl& control, const PageGroupHead& group);

// Makes the free slices of a parked group the free list of its class, which was empty.
void unpark_group(BlkMemCtrl& control, uint8_t slice_class);

}  // namespace yrn
