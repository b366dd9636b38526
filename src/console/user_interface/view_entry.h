// The "user-interface" command, which selects a line or a range of lines and enters the
// user-interface view for them, and "user-interface maximum-vty", which sets, resets and shows how
// many telnet users may be connected at once. Both run in the executive task of the terminal that
// typed them and take no lock: the maximum is one atomic word that the VTY task reads.

#pragma once

#include <cstdint>

#include "console/plane/message.h"

namespace yrn {

inline constexpr uint32_t kLineDefaultMaxVty = 5;

// Answers of LINE_CheckMaxVty.
inline constexpr uint32_t kMaxVtyAllowed = 0;
inline constexpr uint32_t kMaxVtyLineInUse = 1;  // or the VTY list is short
inline constexpr uint32_t kMaxVtyTooManyUsers = 2;

// 0 entered or reported, 1 for an unknown type name or a parameter too long to take, or the
// reply's creation error.
uint32_t LINE_CfgUserInterface(CfgMsg* request, CfgMsg*& reply);
// 0 set or shown, 1 refused.
uint32_t LINE_CfgMaxVty(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CheckMaxVty(uint32_t maximum);

}  // namespace yrn
