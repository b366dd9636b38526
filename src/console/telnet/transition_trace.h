// The texts of the fsm debugging switch: one information item for each action of the telnet
// machine, naming the state, the byte, the next state and what was done. Runs in the VTY task.

#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "console/telnet/driver.h"
#include "console/telnet/state_machine.h"

namespace yrn {

VtyFsmTrace make_fsm_trace(uint32_t info_id, std::initializer_list<std::string> params);

// The byte in lower-case hexadecimal, right-aligned in two characters, bare or after "0x".
std::string trace_hex(uint8_t byte);
std::string trace_hex_0x(uint8_t byte);

const char* trace_state_name(uint32_t main_state);
const char* trace_option_command(uint8_t command);

// A byte that `VTY_FsmNoOp` passed over, in the main machine or in the sub-negotiation.
VtyFsmTrace trace_no_op(const VTYDRV& driver, uint8_t byte);
// A data byte as the trace names it: a character that a command line or an answer can hold is
// masked, since it may belong to a password; a control byte is named by value.
std::string trace_data_byte(uint8_t byte);
// A byte that `VTY_FsmData` took as data.
VtyFsmTrace trace_data(const VTYDRV& driver, uint8_t byte);
// A byte of a sub-negotiation, after the sub-negotiation machine has taken it.
VtyFsmTrace trace_sub_neg(const VTYDRV& driver, uint8_t byte);

// The end of a terminal type, as `VTY_FsmTermTypeIs` judged it.
enum class TermTypeVerdict { kVt100, kFirstAgain, kRepeated, kAskAgain };
VtyFsmTrace trace_term_type_end(const VTYDRV& before, TermTypeVerdict verdict);

}  // namespace yrn
