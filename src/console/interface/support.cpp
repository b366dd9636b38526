// Support of the interface commands.

#include "console/interface/support.h"

#include <algorithm>
#include <vector>

#include "base/strings.h"
#include "console/cli/help.h"
#include "console/cli/term_state.h"
#include "console/config_file/sections.h"
#include "net/iface/index_table.h"
#include "net/iface/information.h"
#include "net/iface/lists.h"
#include "net/iface/messages.h"
#include "net/iface/number_text.h"
#include "net/iface/operations.h"
#include "os/global_section.h"
#include "os/host_services.h"

namespace yrn {
namespace {

constexpr size_t kTimeSlotTextMax = 250;
constexpr size_t kPieceMax = 49;
constexpr uint32_t kFirstSlot = 1;
constexpr uint32_t kLastSlot = 31;
constexpr uint32_t kPortAllSlots = 9;
constexpr uint32_t kHighestSlot = 0;  // the boards of this system: one

constexpr uint32_t kInfoDumpBegin = 0x50101D;
constexpr uint32_t kInfoDumpBoard = 0x50101E;
constexpr uint32_t kInfoDumpPort = 0x50101F;
constexpr uint32_t kInfoDumpEnd = 0x501020;

void slot_help(TimeSlotHelp& help) {
  help.keyword = "INTEGER<1-31>";
  help.english = IF_Message(kIfMsgTimeslotRange).english.data();
  help.chinese = IF_Message(kIfMsgTimeslotRange).chinese.data();
}

uint32_t wrong(TimeSlotHelp& help) {
  help.keyword.clear();
  help.english = IF_Message(kIfMsgWrongParameters).english.data();
  help.chinese = IF_Message(kIfMsgWrongParameters).chinese.data();
  return 1;
}

bool all_digits(std::string_view word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A slot number that is present; the main board's own when `own_slot` allows it.
bool present_slot(std::string_view word, bool own_slot) {
  if (!all_digits(word) || word.size() > 9) return false;
  const uint32_t slot = static_cast<uint32_t>(std::stoul(std::string(word)));
  if (slot > kHighestSlot || IF_IsSlotPresent(slot) == 0) return false;
  return own_slot || slot != VOS_GetMainSlot();
}

}  // namespace

IFNET_S* ifc_interface_by_index(uint32_t index) {
  IFNET_S* ifnet = IF_GetIfByIndex(index);
  return ifnet == IF_GetIfByIndex(kStackIfIndex) ? nullptr : ifnet;
}

IFNET_S* IFC_CreateIfByName(std::string_view text, uint32_t argument) {
  IFNAME_S name;
  if (IF_ParseIfName(name, text) != 0) return nullptr;
  const uint32_t attributes = name.pstTypeInfo->ulAttribute;
  if ((attributes & (kIfTypeLogical | kIfTypeVirtual | kIfTypeHasSubIf)) == 0 &&
      CFM_IsRecovering() == 0) {
    return nullptr;
  }
  const auto row = static_cast<IfTypeRow>(name.aulComponent[0]);
  const bool sub = name.ulSubPos != 0;
  if (sub && (row == IfTypeRow::kAtm || row == IfTypeRow::kEthernet || row == IfTypeRow::kSerial ||
              row == IfTypeRow::kPos || row == IfTypeRow::kGigabitEthernet)) {
    return IF_CreateSubIf(name.szIfName.data(), 0, argument, nullptr);
  }
  IF_PORT_S* no_port = nullptr;
  switch (row) {
    case IfTypeRow::kAsync:
      return IF_RegAsync(no_port, name, 0);
    case IfTypeRow::kAtm:
      return IF_RegAtm(no_port, name, 0);
    case IfTypeRow::kBri:
      return IF_RegBri(no_port, name, 0, {0, 0});
    case IfTypeRow::kE1:
      return IF_RegE1(no_port, name, 0);
    case IfTypeRow::kEthernet:
      return IF_RegEthernet(no_port, name, 0);
    case IfTypeRow::kSerial:
      return name.ulChannelPos == 0 ? IF_RegSerial(no_port, name, 0) : nullptr;
    case IfTypeRow::kPos:
      return IF_RegPos(no_port, name, 0);
    case IfTypeRow::kVirtualTemplate:
      return IF_CreateVt(name, 0);
    case IfTypeRow::kVirtualEthernet:
      return sub ? nullptr : IF_CreateVe(name, 0);
    case IfTypeRow::kGigabitEthernet:
      return IF_RegGigabitEthernet(no_port, name, 0);
    case IfTypeRow::kNull:
      return IF_CreateNull(name, 0);
    case IfTypeRow::kLoopBack:
      return IF_CreateLoopBack(name, 0);
    default:
      return nullptr;
  }
}

uint32_t IFC_GetBusyState() {
  if (CFM_IsCfgRunOwner(kCfgNoOwner) != 0 || IF_IsOverloaded() != 0) return kIfcBusyRun;
  return CFM_IsBuildingCfg() != 0 ? kIfcBusyBuilding : kIfcBusyNone;
}

uint32_t IFC_ParseTimeSlotRange(std::string_view piece, uint32_t& first, uint32_t& last) {
  const size_t dash = piece.find('-');
  const std::string_view low = piece.substr(0, dash);
  const std::string_view high = dash == std::string_view::npos ? low : piece.substr(dash + 1);
  if (!all_digits(low) || !all_digits(high) || low.size() > 2 || high.size() > 2) return 1;
  first = static_cast<uint32_t>(std::stoul(std::string(low)));
  last = static_cast<uint32_t>(std::stoul(std::string(high)));
  if (first < kFirstSlot || last > kLastSlot || first > last) return 1;
  return 0;
}

uint32_t IFC_ParseTimeSlotList(std::string_view text, std::array<uint32_t, kTimeSlots>& flags,
                               TimeSlotHelp& help) {
  if (text.size() >= kTimeSlotTextMax) return wrong(help);
  if (text == "?" || text.empty() || text.back() == ',' || text.back() == '-') {
    slot_help(help);
    return 1;
  }
  std::array<uint32_t, kTimeSlots> chosen{};
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view piece = text.substr(0, comma);
    uint32_t first = 0;
    uint32_t last = 0;
    if (piece.empty() || piece.size() > kPieceMax ||
        IFC_ParseTimeSlotRange(piece, first, last) != 0) {
      return wrong(help);
    }
    for (uint32_t i = first; i <= last; ++i) chosen[i] = 1;
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  }
  for (uint32_t i = 0; i < kTimeSlots; ++i) flags[i] |= chosen[i];
  slot_help(help);
  return 0;
}

std::string IFC_FormatTimeSlots(const std::array<IfTimeSlot, kTimeSlots>* table,
                                const IFNET_S& owner) {
  if (table == nullptr) return {};
  std::vector<uint32_t> held;
  for (uint32_t i = 0; i < kTimeSlots; ++i) {
    const IfTimeSlot& slot = (*table)[i];
    if (slot.ifnet != nullptr && (slot.ifnet == &owner || owner.if_ulPortType == kPortAllSlots)) {
      held.push_back(i);
    }
  }
  std::string text;
  for (size_t i = 0; i < held.size();) {
    size_t end = i;
    while (end + 1 < held.size() && held[end + 1] == held[end] + 1) ++end;
    text.append(std::to_string(held[i]));
    if (end > i) text.append("-").append(std::to_string(held[end]));
    text.append(",");
    i = end + 1;
  }
  if (!text.empty()) text.pop_back();  // only a comma that was written
  return text;
}

uint32_t IFC_JoinNumberList(std::span<const uint32_t> numbers, std::string& out, size_t maximum) {
  out.clear();
  if (numbers.empty()) return 1;
  std::string text = std::to_string(numbers[0]);
  bool after_gap = false;
  for (const uint32_t number : numbers.subspan(1)) {
    if (number == 0) {
      if (!after_gap) text.append("-");
      after_gap = true;
      continue;
    }
    if (!after_gap) text.append(",");
    text.append(std::to_string(number));
    after_gap = false;
  }
  out = text.substr(0, maximum);
  return 0;
}

uint32_t IFC_CheckSlot(std::string_view word) {
  if (CFM_IsRecovering() != 0) return 0;
  return present_slot(word, true) ? 0 : 1;
}

uint32_t IFC_CheckOtherSlot(std::string_view word) {
  if (CFM_IsRecovering() != 0) return 0;
  return present_slot(word, false) ? 0 : 1;
}

uint32_t IFC_SlotHelp(std::string_view word, uint32_t terminal, CliVector** help, bool own_slot) {
  CLI_SetCompleteBlank(terminal, 1);
  if (help == nullptr) return 1;
  const IfMessage exist{"Exist slot number", "存在的槽位号"};
  if (word == "?") {
    std::vector<uint32_t> slots;
    for (uint32_t slot = 0; slot <= kHighestSlot; ++slot) {
      if (IF_IsSlotPresent(slot) != 0 && (own_slot || slot != VOS_GetMainSlot()))
        slots.push_back(slot);
    }
    if (slots.empty()) {
      CLI_AddHelpItem("no current active IO board", "no current active IO board",
                      "当前没有活动的IO板", help);
      return 0;
    }
    CLI_AddHelpItem(IF_FormatNumList(slots), exist.english.data(), exist.chinese.data(), help);
    return 0;
  }
  if (!present_slot(word, own_slot)) return 1;
  CLI_AddHelpItem(word, exist.english.data(), exist.chinese.data(), help);
  return 0;
}

uint32_t IFC_GetShortIfName(std::string_view text, std::string& out) {
  IFNAME_S name;
  if (IF_ParseIfName(name, text) != 0) return 1;
  std::string_view numbers = name.szIfName.data();
  std::array<char, kIfTypeWordMax + 1> word{};
  uint32_t length = 0;
  if (IF_GetIfTypeWord(numbers, word, kIfTypeWordMax, length) != 0) return 1;
  out = name.pstTypeInfo->szShortName.data();
  out.append(numbers);
  return 0;
}

IFNET_S* IFC_FindVirtualTemplate(uint32_t number) {
  std::string name = "Virtual-Template";
  name.append(std::to_string(number));
  const GlobalSection section;
  return IF_FindMainIf(name);
}

IFNET_S* IFC_FindIfByNameEx(std::string_view text, bool deep) {
  const GlobalSection section;
  if (!deep) {
    IFNAME_S name;
    if (IF_ParseIfName(name, text) != 0) return nullptr;
    const std::string_view main =
        name.szMainName[0] != '\0' ? name.szMainName.data() : name.szIfName.data();
    for (IFNET_S* at = IF_GetIfListHead(); at != nullptr; at = at->if_pstNext) {
      if (starts_case_blind(at->if_szIfName.data(), main)) return at;
    }
    return nullptr;
  }
  for (IFNET_S* at = IF_GetIfListHead(); at != nullptr; at = IF_GetNextIf(at, kIfWalkAll)) {
    if (starts_case_blind(at->if_szIfName.data(), text)) return at;
  }
  return nullptr;
}

uint32_t IFC_LogBoardPorts() {
  IF_IcLog(kInfoDumpBegin, {}, 0, 0, IfInfoForm::kNothing);
  for (uint32_t board = 0; board < IF_GetBoardCount(); ++board) {
    const IF_PORT_S* first = IFC_GetBoardPortList(static_cast<uint16_t>(board));
    if (first == nullptr) continue;
    IF_IcLog(kInfoDumpBoard, {}, board, 0, IfInfoForm::kNumber);
    for (const IF_PORT_S* port = first; port != nullptr; port = port->pNext) {
      IF_IcLog(kInfoDumpPort, {port->szName.data()}, port->usPort, 0, IfInfoForm::kStringAndNumber);
    }
  }
  IF_IcLog(kInfoDumpEnd, {}, 0, 0, IfInfoForm::kNothing);
  return 0;
}

}  // namespace yrn
