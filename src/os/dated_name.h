// Names for files that are called after the second in which they are begun.

#pragma once

#include <functional>
#include <span>
#include <string>

#include "base/calendar.h"

namespace yrn {

// The path for the local time, or for the first later second whose path neither exists nor is
// among the `reserved`.
std::string unused_dated_name(const std::function<std::string(VOS_DATE_S, VOS_TIME_S)>& path_at,
                              std::span<const std::string> reserved = {});

}  // namespace yrn
