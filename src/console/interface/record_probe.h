// A hand for tests at the moment a display or a handler of the interface commands goes to use a
// record (or a name-tree node) that it has found. The library leaves it empty; calling it then
// costs one load.

#pragma once

#include "base/slot.h"

namespace yrn {

inline constinit Slot<void()> ifc_record_use_probe;

}  // namespace yrn
