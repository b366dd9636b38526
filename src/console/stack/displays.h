// The stack's displays: sockets, the TCP connection table, one TCP control block, the TCP and
// UDP statistics and the static host table. They run in the task of the requesting terminal; each
// reads what the SOCK task changes inside the global section and writes outside it. Headings and
// errors go to the terminal's output, listings to its display output.

#pragma once

#include <cstdint>

namespace yrn {

struct INPCB;

// Writes the socket text of each PCB of the list: 1 when the terminal stopped the output.
uint32_t SOCK_ShowPcbList(INPCB& head, uint32_t terminal);

// Socket type 0 all, 1 stream, 2 datagram, 3 raw; the any-pair lists whole tables, any other pair
// the socket of that task's descriptor.
void SOCK_ShowSockets(uint32_t type, uint32_t task, uint32_t socket, uint32_t terminal);

void TCP_ShowStatus(uint32_t terminal);
// `address` is the low 32 bits of a control block's address, as the status display shows it.
void TCP_ShowTcpcb(uint32_t address, uint32_t terminal);
void TCP_ShowStatistics(uint32_t terminal);
void TCP_ResetStatistics();

// Logs the counters if an error counter moved; the terminal is shown nothing.
void UDP_DisplayStatistics(uint32_t terminal);
void UDP_ResetStatistics();

// Nothing when `flag` is not 0 or the table is empty.
void IP_ShowHosts(uint32_t flag, uint32_t terminal);

}  // namespace yrn
