// The user view's commands that act on terminals: "lock" holds the typing terminal behind a
// password of the user's choice, "send" writes a message to every terminal in use or to one line,
// and "free user-interface" ends the session of another line. They run in the executive task of
// the typing terminal and wait there for its answers.

#pragma once

#include <cstdint>

#include "console/plane/message.h"

namespace yrn {

uint32_t LINE_CfgLock(CfgMsg* request, CfgMsg*& reply);  // 1 for a terminal without line
uint32_t LINE_CfgSend(CfgMsg* request, CfgMsg*& reply);  // 1 for an unknown type name
uint32_t LINE_CfgFreeUserInterface(CfgMsg* request, CfgMsg*& reply);  // the same

void LINE_SendToAll(uint32_t terminal);
void LINE_SendToLine(uint32_t index, uint32_t terminal);
void LINE_FreeLine(uint32_t index, uint32_t terminal);

}  // namespace yrn
