// Builds the interface sections' texts for the configuration file. Runs in the task that
// assembles or stores a section; reads the record inside the global section.

#include "console/interface/config_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "console/config_file/build_run.h"
#include "net/iface/creators.h"
#include "net/iface/lists.h"
#include "net/iface/names.h"
#include "net/iface/operations.h"
#include "os/global_section.h"

namespace yrn {
namespace {

// Turns interface records into configuration lines and registers the builders for the interface
// section types. A builder looks the section's name up inside the global section, compares the
// record with the defaults, collects the lines in a string and, with the hold ended, copies that
// string into a buffer for the caller. A setting that equals its default yields no line, so the
// defaults here must agree with what the creators and the undo commands set. Failure (1) and
// "nothing to write" (0 with a null text) are kept apart all the way up.
constexpr uint32_t kDefaultHoldTime = 10;
constexpr uint32_t kDefaultLinkLimit = 30;
constexpr uint16_t kTrapsDisabled = 2;
// Exclusive upper bound of a template number. It also serves as the number of a name that has
// none, which then fails the same check.
constexpr uint32_t kTemplates = 1024;
constexpr uint32_t kPrimaryRateSet = 50;
constexpr uint32_t kPrimaryRateSlot = 16;
constexpr uint32_t kAllUsableSlots = 31;
constexpr uint32_t kP2pMode = 1;
constexpr uint32_t kTypeNull = 23;

// The MTU that a type's creator gives, against which the text compares; 0 for no MTU line.
constexpr std::array<uint32_t, kIfTypeRows> kDefaultMtu = {
    1500,  // Async
    1500,  // Atm
    1500,  // Bri
    0,     // Console
    0,     // E1: the timeslot lines instead
    1400,  // Ethernet
    0,     // GroupE
    0,     // InLoopBack
    1500,  // Serial
    4470,  // Pos
    1500,  // Virtual-Template
    1400,  // Virtual-Ethernet
    1400,  // GigabitEthernet
    1500,  // Aux
    1500,  // NULL
    1500,  // LoopBack
};

// The section types of the interfaces, in the order of registration.
constexpr std::string_view kSectionTypes[] = {
    "e1 ",   "atm",    "pos",  "gigabitethernet",  "ethernet",         "serial",
    "async", "dialer", "bri",  "virtual-template", "virtual-ethernet", "groupE",
    "aux",   "tunnel", "null", "loopback",
};

// A settings line that ends in a number.
void append_line(std::string& out, std::string_view words, uint32_t value) {
  out.append(words).append(std::to_string(value));
}

// '1-3,5': the first number, then runs closed by "-%d" and the others after ','.
std::string range_list(const std::vector<uint32_t>& numbers) {
  // Needs the numbers ascending and without duplicates, since runs are found by comparing
  // neighbours. {1, 2} gives "1-2" and an empty list gives an empty text.
  std::string text;
  for (size_t i = 0; i < numbers.size(); ++i) {
    const bool continues = i > 0 && numbers[i] == numbers[i - 1] + 1;
    // Looks one ahead, so that the inside of a run prints nothing: in {1, 2, 3, 5} the 2 continues
    // a run that goes on and is skipped, the 3 closes it with "-3", and the 5 opens a new entry
    // with ",5".
    const bool run_goes_on = i + 1 < numbers.size() && numbers[i + 1] == numbers[i] + 1;
    if (i == 0) {
      text.append(std::to_string(numbers[i]));
    } else if (!continues) {
      text.append(",").append(std::to_string(numbers[i]));
    } else if (!run_goes_on) {
      text.append("-").append(std::to_string(numbers[i]));
    }
  }
  return text;
}

// `ifnet` points at the live record and holds good only during the hold in which it was found;
// `name` is a parsed copy.
struct Found {
  IFNET_S* ifnet = nullptr;
  IFNAME_S name;
};

// The caller must already hold the global section and keep it for as long as it uses the result.
std::optional<Found> find_interface(std::string_view section) {
  Found found;
  found.ifnet = IF_GetIfByName(section);
  if (found.ifnet == nullptr || IF_ParseIfName(found.name, found.ifnet->if_szIfName.data()) != 0) {
    return std::nullopt;
  }
  // settings_of indexes kDefaultMtu with this component and makes no check of its own, so a row
  // beyond the table has to stop here.
  if (found.name.aulComponent[0] >= kIfTypeRows) return std::nullopt;
  return found;
}

// A failed append becomes null, which both builders report as 1.
char* pooled_copy(const std::string& text) {
  char* copy = nullptr;
  return CFM_TextAppend(copy, text) == 0 ? copy : nullptr;
}

}  // namespace

// Appends to `out` without clearing it. The answer is 1 just for a null controller; a record
// without a timeslot table, or with no slot in use, answers 0 and adds nothing.
uint32_t IFC_BuildTimeSlotText(const IFNET_S* controller, std::string& out) {
  if (controller == nullptr) return 1;
  if (controller->if_pstTimeSlots == nullptr) return 0;
  const auto& slots = *controller->if_pstTimeSlots;
  std::vector<uint32_t> used;
  for (uint32_t i = 0; i < slots.size(); ++i) {
    // A slot counts as used by its interface pointer, not by its channel set number.
    if (slots[i].ifnet != nullptr) used.push_back(i);
  }
  if (used.empty()) return 0;
  // Slot 16 decides: when it is used by set 50, the used slots are written as one primary rate set
  // and the grouping below is skipped.
  if (slots[kPrimaryRateSlot].ifnet != nullptr &&
      slots[kPrimaryRateSlot].channel_set == kPrimaryRateSet) {
    // With 31 slots in use the bare word is enough. With 1, 2 and 16 in use the line is "pri-set
    // timeslot-list 1-2,16".
    if (used.size() == kAllUsableSlots) {
      out.append("\r\n pri-set");
    } else {
      out.append("\r\n pri-set timeslot-list ").append(range_list(used));
    }
    return 0;
  }
  std::vector<uint32_t> groups;  // in the order of their first timeslot
  for (const uint32_t i : used) {
    // A linear search keeps the order of first appearance. With slots 1 and 2 in group 5 and slot
    // 3 in group 0, the line of group 5 comes first.
    if (std::find(groups.begin(), groups.end(), slots[i].channel_set) == groups.end()) {
      groups.push_back(slots[i].channel_set);
    }
  }
  for (const uint32_t group : groups) {
    std::vector<uint32_t> members;
    for (const uint32_t i : used) {
      // `used` is ascending, so the members are too, as range_list requires.
      if (slots[i].channel_set == group) members.push_back(i);
    }
    out.append("\r\n channel-set ").append(std::to_string(group));
    out.append(" timeslot-list ").append(range_list(members));
  }
  return 0;
}

// An empty result means that no interface was found; a found one gives at least its leading word
// and the section's name. The name is written as the caller passed it, not as the record spells
// it.
std::string if_section_head(std::string_view section) {
  const GlobalSection hold;
  const auto found = find_interface(section);
  if (!found) return {};
  const auto row = static_cast<IfTypeRow>(found->name.aulComponent[0]);
  std::string head = row == IfTypeRow::kE1 ? "\r\ncontroller " : "\r\ninterface ";
  head.append(section);
  if (row == IfTypeRow::kE1) return head;
  const bool p2p_row =
      row == IfTypeRow::kAtm || row == IfTypeRow::kSerial || row == IfTypeRow::kPos;
  // The mark needs a sub-interface, hence a number other than 0, in mode 1. Another mode leaves
  // the head unmarked.
  if (p2p_row && found->ifnet->if_ulSubIfNo != 0 && found->ifnet->if_ulSubIfMode == kP2pMode) {
    head.append(" p2p");
  }
  return head;
}

// A row outside the table answers 0, like a row without an MTU setting. IFC_MtuProc uses this
// value for its undo form, so that an undone MTU compares equal to the default and loses its line.
uint32_t IFC_CreatorMtu(uint32_t row) { return row < kDefaultMtu.size() ? kDefaultMtu[row] : 0; }

namespace {

// The settings lines; nullopt when the interface cannot be written.
std::optional<std::string> settings_of(std::string_view section) {
  // Held to the end of the function, because the record is read through a reference down to the
  // last line. The returned string is a copy and outlives the hold.
  const GlobalSection hold;
  const auto found = find_interface(section);
  if (!found) return std::nullopt;
  const IFNET_S& ifnet = *found->ifnet;
  const uint32_t row = found->name.aulComponent[0];
  std::string out;
  if (row == static_cast<uint32_t>(IfTypeRow::kE1)) {
    // The answer can be dropped: 1 comes from a null controller alone, and the record has been
    // found.
    IFC_BuildTimeSlotText(&ifnet, out);
  } else if (kDefaultMtu[row] != 0 && ifnet.if_ulCfgMtu != kDefaultMtu[row]) {
    append_line(out, "\r\n mtu ", ifnet.if_ulCfgMtu);
  }
  if (row == static_cast<uint32_t>(IfTypeRow::kVirtualTemplate)) {
    // Component 0 is the type row and component 1 the template's number. A name with one component
    // takes 1024 and is turned away by the next check.
    const uint32_t number =
        found->name.ulComponentNum > 1 ? found->name.aulComponent[1] : kTemplates;
    // Gives up the whole section, so that IFC_BuildRun answers 1 and not a text with lines left
    // out.
    if (number >= kTemplates) return std::nullopt;
    if (IF_GetVtLinkLimit(number) != kDefaultLinkLimit) {
      append_line(out, "\r\n broadcast-limit link ", IF_GetVtLinkLimit(number));
    }
  }
  std::array<char, 84> default_description{};
  // The default description depends on the interface's name, so it is made afresh for the
  // comparison.
  IF_FormatDefaultDescription(ifnet.if_szIfName.data(), default_description);
  if (std::string_view(ifnet.if_szDescript.data()) != default_description.data()) {
    out.append("\r\n description ").append(ifnet.if_szDescript.data());
  }
  if (ifnet.if_ulHoldTime != kDefaultHoldTime)
    append_line(out, "\r\n timer hold ", ifnet.if_ulHoldTime);
  if (ifnet.if_ulQosMaxBandwidth != 0) {
    append_line(out, "\r\n qos max-bandwidth ", ifnet.if_ulQosMaxBandwidth);
  }
  // The state bit alone does not give the line: the NULL and loopback types are left out even with
  // the bit set.
  if ((ifnet.if_ulState & kIfStateShutdown) != 0 && ifnet.if_ulIfType != kTypeNull &&
      ifnet.if_ulIfType != kIfTypeLoopback) {
    out.append("\r\n shutdown");
  }
  if (ifnet.if_usTrapSwitch == kTrapsDisabled) out.append("\r\n undo enable snmp trap updown");
  return out;
}

}  // namespace

// Folds "cannot be written" and "nothing differs" into the same empty string. A caller that has to
// tell them apart needs IFC_BuildRun.
std::string if_settings_text(std::string_view section) { return settings_of(section).value_or(""); }

// The text is nulled before anything else, so that a failing return leaves the caller a null
// pointer.
uint32_t IFC_BuildSectionHead(std::string_view section, char*& text) {
  text = nullptr;
  const std::string head = if_section_head(section);
  if (head.empty()) return 1;
  text = pooled_copy(head);
  return text != nullptr ? 0 : 1;
}

// Unlike a head, an empty text is a good result here: an interface with default settings answers 0
// with a null text.
uint32_t IFC_BuildRun(std::string_view section, char*& text) {
  text = nullptr;
  const auto settings = settings_of(section);
  if (!settings) return 1;
  if (settings->empty()) return 0;
  text = pooled_copy(*settings);
  return text != nullptr ? 0 : 1;
}

// One builder serves the whole list of section types, since it learns the type from the section's
// name at each call.
void IFC_RegSectionHeads() {
  for (const std::string_view type : kSectionTypes) {
    CFM_RegBuildRun(type, kIfModuleSectionHead, IFC_BuildSectionHead);
  }
}

void IFC_RegBuildRun() {
  for (const std::string_view type : kSectionTypes) {
    CFM_RegBuildRun(type, kIfModuleBuildRun, IFC_BuildRun);
  }
}

}  // namespace yrn
