// Making interfaces: one creator per kind, creation from a parsed name with the take-over of a
// Temporary interface, the registration of a board's port records, the logical interfaces, and
// the interface layer's full start-up. The configuring task calls them; each takes the global
// section for its steps.

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "net/iface/interface.h"
#include "net/iface/names.h"

namespace yrn {

// A hardware port of a board, as its driver describes it.
struct IF_PORT_S {
  std::array<char, 48> szName{};
  uint16_t usPort = 0;
  uint32_t ulBoard = 0;
  uint32_t ulFlags = 0;  // kPortHasE1 once an E1 controller is registered on it
  uint32_t ulIfIndex = 0;
  // 0 accepts the interface; anything else refuses it, which frees it again.
  uint32_t (*pfRegister)(IF_PORT_S& port, uint32_t& index, const uint32_t* channels,
                         uint32_t count) = nullptr;
  IF_PORT_S* pNext = nullptr;
};
inline constexpr uint32_t kPortHasE1 = 16;

// The configuration state in which a Temporary interface may be taken over.
inline constexpr uint32_t kCfgStateTakeOver = 12;
inline constexpr uint32_t kCfgStateSubIfAny = 10;

// Results of IF_CreateByName.
inline constexpr uint32_t kIfCreated = 0;
inline constexpr uint32_t kIfCreateFailed = 1;
inline constexpr uint32_t kIfCreatedTemporary = 2;

// The kinds' creators: null when memory or an index cannot be had.
IFNET_S* IF_CreateEthernet(std::string_view name, uint32_t given, uint32_t position);
IFNET_S* IF_CreateSerial(std::string_view name, uint32_t given, uint32_t position);
IFNET_S* IF_CreateAsync(std::string_view name, uint32_t given, uint32_t position);
IFNET_S* IF_CreateAtm(std::string_view name, uint32_t given, uint32_t position);
IFNET_S* IF_CreatePos(std::string_view name, uint32_t given, uint32_t position);
IFNET_S* IF_CreateAux(std::string_view name, uint32_t given, uint32_t position);
IFNET_S* IF_CreateConsole(std::string_view name, uint32_t given, uint32_t position);
IFNET_S* IF_CreateE1(std::string_view name, uint32_t given, uint32_t position);
IFNET_S* IF_CreateChanSet(std::string_view name, uint32_t given, uint32_t position);
IFNET_S* IF_CreateBri(const IFNAME_S& name, uint32_t given, uint32_t position);
IFNET_S* IF_CreateVirtualEthernet(std::string_view name, uint32_t given);
IFNET_S* IF_CreateVtRecord(std::string_view name, uint32_t given);
IFNET_S* IF_CreateVaRecord(const IFNAME_S& name, uint32_t given);
IFNET_S* IF_CreateLoopBackRecord(std::string_view name, uint32_t given);
IFNET_S* IF_CreateType7Record(std::string_view name, uint32_t given);
IFNET_S* IF_CreateType13Record(std::string_view name, uint32_t given);
IFNET_S* IF_CreateType21Record(std::string_view name, uint32_t given);
IFNET_S* IF_CreateType28(std::string_view name, uint32_t given, uint32_t position);
// The channel parent must be set by the caller: main and top index come from it.
IFNET_S* IF_CreateVaAlt(std::string_view name, IFNET_S& parent);

uint32_t IF_CreateByName(IFNET_S*& out, IF_PORT_S* port, const IFNAME_S& name, uint32_t given);

// Registration from a parsed name, with or without a port record.
IFNET_S* IF_RegAsync(IF_PORT_S* port, const IFNAME_S& name, uint32_t given);
IFNET_S* IF_RegAtm(IF_PORT_S* port, const IFNAME_S& name, uint32_t given);
IFNET_S* IF_RegConsole(IF_PORT_S* port, const IFNAME_S& name, uint32_t given);
IFNET_S* IF_RegE1(IF_PORT_S* port, const IFNAME_S& name, uint32_t given);
// IF_RegEthernet2, a second copy of this body that nothing called, is this one.
IFNET_S* IF_RegEthernet(IF_PORT_S* port, const IFNAME_S& name, uint32_t given);
IFNET_S* IF_RegSerial(IF_PORT_S* port, const IFNAME_S& name, uint32_t given);
IFNET_S* IF_RegPos(IF_PORT_S* port, const IFNAME_S& name, uint32_t given);
IFNET_S* IF_RegGigabitEthernet(IF_PORT_S* port, const IFNAME_S& name, uint32_t given);
IFNET_S* IF_RegAux(IF_PORT_S* port, const IFNAME_S& name, uint32_t given);
IFNET_S* IF_RegBri(IF_PORT_S* port, const IFNAME_S& name, uint32_t given,
                   std::array<uint32_t, 2> channel_indexes);
// The listed timeslots (0 to 31) go to the new channel set; a failure leaves them free.
IFNET_S* IF_RegChanSet(IF_PORT_S* port, IFNET_S& controller, const IFNAME_S& name,
                       std::span<const uint32_t> timeslots, uint32_t given);
IFNET_S* IF_RegByPort(IF_PORT_S& port);

// Creation by name without a port record.
IFNET_S* IF_CreateInLoopBack(uint32_t number, uint32_t given);
IFNET_S* IF_CreateNull(const IFNAME_S& name, uint32_t given);
IFNET_S* IF_CreateLoopBack(const IFNAME_S& name, uint32_t given);
IFNET_S* IF_CreateVt(const IFNAME_S& name, uint32_t given);
IFNET_S* IF_CreateVe(const IFNAME_S& name, uint32_t given);
IFNET_S* IF_CreateType7(const IFNAME_S& name, uint32_t given);
IFNET_S* IF_CreateType13(const IFNAME_S& name, uint32_t given);
IFNET_S* IF_CreateSubIf(std::string_view name, uint32_t given, uint32_t mode, IFNET_S* main);
IFNET_S* IF_CreateVa(uint32_t template_index);
IFNET_S* IF_CreateVaKind1(uint32_t template_index);

// The template's and the loopbacks' output slots.
uint32_t IF_VtOutput(PacketPtr packet);
uint32_t IF_LoopOutput(PacketPtr packet);

// Keeps an existing index table; makes InLoopBack0, NULL0 and one interface per port record.
uint32_t IFNET_Init();
IFNET_S* IF_CreateLogicIfs();
IFNET_S& IF_InitDefaultIf(IFNET_S& ifnet);

// The port records of a board, which a driver supplies.
IF_PORT_S* IFC_GetBoardPortList(uint16_t board);
void IF_SetBoardPortList(uint16_t board, IF_PORT_S* first);
uint32_t IFC_CountBoardPorts(const IF_PORT_S* first);
uint32_t IF_GetBoardCount();

// For a configurable interface: its configuration section counts as present again (state 0), and
// the information center hears "The ... interface is available". 0, or 1 for no record.
uint32_t IF_ReportAvailable(const IFNET_S* ifnet);

// Every slot counts as present.
uint32_t IF_IsSlotPresent(uint32_t slot);
uint32_t IF_SetSlotPresent(uint32_t slot);
uint32_t IF_ClearSlotPresent(uint32_t slot);

// The broadcast limit of each template (30 at first).
uint32_t IF_GetVtLinkLimit(uint32_t template_number);
void IF_SetVtLinkLimit(uint32_t template_number, uint32_t limit);

}  // namespace yrn
