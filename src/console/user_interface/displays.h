// The displays of the user-interface module: the lines in use and their users, the table of all
// lines or of one, their summary, and the typing terminal's command history and the global command
// log. They run in the executive task of the terminal that asked and write to it through its
// display output; a write that fails ends the display.

#pragma once

#include <cstdint>
#include <string>

#include "console/plane/message.h"

namespace yrn {

// "display users [ all ]", "display user-interface ...", "display history-command" and the hidden
// "_display history all".
uint32_t LINE_CfgDisplayUsers(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgDisplayUserInterface(CfgMsg* request, CfgMsg*& reply);  // 1 for an unknown type
uint32_t LINE_CfgDisplayHistoryCommand(CfgMsg* request, CfgMsg*& reply);
uint32_t LINE_CfgDisplayHistory(CfgMsg* request, CfgMsg*& reply);

void LINE_ShowUsers(uint32_t terminal);
void LINE_ShowAllUsers(uint32_t terminal);
void LINE_ShowAllLines(uint32_t terminal);
void LINE_ShowSummary(uint32_t terminal);
void LINE_ShowSessionHistory(uint32_t terminal);
void LINE_ShowCmdLog(uint32_t terminal);
void LINE_ShowOneLine(uint32_t index, uint32_t terminal);
void LINE_ShowOneSummary(uint32_t index, uint32_t terminal);

// "CON", "TTY", "AUX" or "VTY"; another type gives nothing (reported).
std::string LINE_GetTypeName(uint32_t type);

// The absolute index that a command's type name and number name: kLineCount or more when they
// name no line, and false for a type name that no type begins.
bool LINE_IndexOfTypedLine(const std::string& type_name, uint32_t number, uint32_t& index);

}  // namespace yrn
