// Walks over everything in the pool, for the statistics and the displays. They hold the pool lock,
// step over what is damaged and say so in the debug log.

#pragma once

#include <functional>

#include "os/memory/pool.h"

namespace yrn {

void for_each_group(const BlkMemCtrl& control, const std::function<void(PageGroupHead&)>& visit);

// The carved slices, used or free.
void for_each_slice(PageGroupHead& group, const std::function<void(SliceHead&)>& visit);
void for_each_slice(const BlkMemCtrl& control, const std::function<void(SliceHead&)>& visit);

// Used or free.
void for_each_raw_slice(const std::function<void(RawSliceHead&)>& visit);

// Whether the slice has a class and belongs to the group. If not, it says so in the debug log.
bool vouch_for_slice(const SliceHead& slice, const PageGroupHead* group);

}  // namespace yrn
