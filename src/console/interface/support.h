// Support of the interface commands: creation from a typed name, the timeslot lists of E1
// controllers, slot numbers, short names, look-ups by name, the boards' port lists and the busy
// state that the executive asks before each command. Runs in the task that serves the terminal.

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/cli/vector.h"
#include "net/iface/creators.h"

namespace yrn {

// Results of IFC_GetBusyState, the test that the executive asks before it runs a typed line.
// This system is never a slave or a warm backup.
inline constexpr uint32_t kIfcBusyNone = 0;
inline constexpr uint32_t kIfcBusySlave = 1;
inline constexpr uint32_t kIfcBusyWarmBackup = 2;
inline constexpr uint32_t kIfcBusyRun = 3;  // a configuration run owns the system
inline constexpr uint32_t kIfcBusyBuilding = 6;

inline constexpr uint32_t kTimeSlots = 32;

IFNET_S* IFC_CreateIfByName(std::string_view name, uint32_t argument);
uint32_t IFC_GetBusyState();

// What a timeslot list gives the command line: the help keyword and its texts.
struct TimeSlotHelp {
  std::string keyword;
  const char* english = nullptr;
  const char* chinese = nullptr;
};

// Sets the flags of the listed timeslots (1 to 31): 0, or 1 with the help to show.
uint32_t IFC_ParseTimeSlotList(std::string_view text, std::array<uint32_t, kTimeSlots>& flags,
                               TimeSlotHelp& help);
uint32_t IFC_ParseTimeSlotRange(std::string_view piece, uint32_t& first, uint32_t& last);
// The timeslots that the owner holds ("1-3,5"); every held one for a port of type 9. Empty for
// none.
std::string IFC_FormatTimeSlots(const std::array<IfTimeSlot, kTimeSlots>* table,
                                const IFNET_S& owner);
// The non-zero entries joined by ',', each run of zeros as one '-'; at most `maximum` characters.
uint32_t IFC_JoinNumberList(std::span<const uint32_t> numbers, std::string& out, size_t maximum);

// 0 accepted, 1 refused. The replay of the saved configuration accepts every slot.
uint32_t IFC_CheckSlot(std::string_view word);
uint32_t IFC_CheckOtherSlot(std::string_view word);
// "?" lists the slots present; a typed number is echoed when present. 0, or 1 when refused.
// Its two forms are one call: IFC_SlotHelpAll is `own_slot` true (the main board's slot is
// listed), IFC_SlotHelpOther is `own_slot` false.
uint32_t IFC_SlotHelp(std::string_view word, uint32_t terminal, CliVector** help, bool own_slot);

// The interface that an index names, unless it is the stack's own, which answers to index 0 and to
// an index of its own and which no command configures or shows. Call inside the global section.
IFNET_S* ifc_interface_by_index(uint32_t index);

// 'Ethernet0/1' gives 'Eth0/1'.
uint32_t IFC_GetShortIfName(std::string_view name, std::string& out);
IFNET_S* IFC_FindVirtualTemplate(uint32_t number);
IFNET_S* IFC_FindIfByNameEx(std::string_view name, bool deep);

uint32_t IFC_LogBoardPorts();

}  // namespace yrn
