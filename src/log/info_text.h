// Turns an information item into text by the template of its description.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "log/info_item.h"

namespace yrn {

inline constexpr size_t kMaxInfoLine = 1600;

enum class ParamResult : uint32_t { kDone = 0, kOtherType = 1, kUnknownName = 2, kUnknownType = 3 };

// Renders the parameter under the cursor, provided that its type has that name, and moves on.
ParamResult IC_ParamToText(ParamCursor& cursor, std::string_view type_name, std::string& text);

// Replaces each [TYPE] of the template with the next parameter; a backslash makes the next
// character plain. Gives the length of `out`, which is cut to kMaxInfoLine, or -1 when a
// placeholder had to be left as it is.
int32_t IC_FormatInfoDesc(std::string& out, std::string_view description, ParamCursor cursor);

}  // namespace yrn
