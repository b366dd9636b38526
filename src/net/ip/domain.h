// The internet domain and its protocol switch, through which the socket layer and IP find a
// protocol. The tables are constant, so the look-ups need no lock.

#pragma once

#include <cstdint>
#include <span>

#include "net/socket/protocol.h"

namespace yrn {

// Initialises the socket layer and every protocol.
void DOM_Init();

// The first row of that socket type, or null.
const PROTOSW_S* PF_FindType(int32_t family, int32_t type);
// The row of that protocol and type; a raw socket of any other protocol gets the wildcard row.
const PROTOSW_S* PF_FindProto(int32_t family, int32_t protocol, int32_t type);
// The row that receives datagrams of this protocol number.
const PROTOSW_S& protocol_for(uint8_t number);

// The name is {family, protocol, ...}. Gives -21 for fewer than three words, 0 for family 0, -42
// when there is nobody to ask, and otherwise the protocol's answer.
int32_t PF_SysCtl(std::span<const int32_t> name, const SysCtlValues& values);
// For a protocol whose only variable is number 1: gives -20 for a longer name, -42 for another
// number, and otherwise 1, since no variable of the stack can be read or set this way.
int32_t IP_SysCtlInt(std::span<const int32_t> name);

// Each calls that slot of every row.
void PF_CtlInput(int32_t command, const SockAddrIn& destination);
void PF_FastTimo();
void PF_SlowTimo();

}  // namespace yrn
