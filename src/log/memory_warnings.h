// The memory module's one information item: a warning with a text.

#pragma once

#include <string_view>

namespace yrn {

void VOS_MemRegInfoDesc();

// An empty text is not sent.
void VOS_SendWarningInfo(std::string_view text);

}  // namespace yrn
