// The interface and controller displays.

#include "console/interface/displays.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "base/gbk.h"
#include "console/interface/record_probe.h"
#include "console/interface/support.h"
#include "console/terminal/output.h"
#include "console/terminal/session_access.h"
#include "net/iface/creators.h"
#include "net/iface/index_table.h"
#include "net/iface/lists.h"
#include "net/iface/messages.h"
#include "net/iface/names.h"
#include "net/iface/operations.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

// Makes the interface and controller displays and writes them to a terminal. A detail function
// finds the record by its index, builds the state and description lines, lets the driver and the
// link layer add their sections through the record's function slots, and appends the result to the
// request's buffer if it fits. The show functions make the text inside the global section and
// pause the section for the write, so a record pointer may be stale once a show call returns.
// Walks over several interfaces therefore collect indexes first and look up each record again.
constexpr uint32_t kChinese = 1;
constexpr uint32_t kLinkCtlQueryState = 24;
constexpr uint32_t kLinkCtlShowSection = 9;
constexpr uint32_t kDrvShowSection = 15;
constexpr uint32_t kDrvShowState = 37;
constexpr uint32_t kDrvShowHeader = 39;
constexpr uint32_t kStateUp = 4;
constexpr uint32_t kTypeChannelSet = 5;
constexpr uint32_t kTypeBri = 4;
constexpr uint32_t kPortBri = 8;
constexpr uint32_t kPortBChannel = 10;
constexpr uint32_t kPortBundle = 11;
constexpr uint32_t kPortBundleMember = 12;
// The four sizes below are handed out as the room of one section. They bound the parts, while the
// caller's request bounds the whole display.
constexpr size_t kLinkSectionSize = 1000;
constexpr size_t kDriverHeaderSize = 700;
constexpr size_t kDriverSectionSize = 2000;
constexpr size_t kBundleListSize = 3600;

// A line of the display: its English text and Chinese twin.
struct ShowLine {
  std::string_view english;
  std::string_view chinese;
};

// Returns views into the message table, not copies. The constants below call this during static
// initialisation, so IF_Message has to answer before any run-time set-up.
ShowLine row(uint32_t number) {
  const IfMessage message = IF_Message(number);
  return {message.english, message.chinese};
}

// The state and detail lines of the interface message table; "%s" takes the name, "%d" a number.
const ShowLine kStateUpLine = row(164);
const ShowLine kStateDownLine = row(165);
const ShowLine kSpoofingLine = row(166);
const ShowLine kAdminDownLine = row(169);
const ShowLine kProtocolUpLine = row(170);
const ShowLine kProtocolDownLine = row(171);
const ShowLine kMtuLine = row(186);
const ShowLine kBaudrateLine = row(71);
const ShowLine kTimeslotsLine = row(127);
constexpr ShowLine kDescriptionLine{"Description : %s \r\n", "描述：%s \r\n"};
// Begins with a comma because it continues the MTU line, and ends that line. kHoldLine is the same
// statement standing alone.
constexpr ShowLine kHoldAfterMtu{", Hold timer is %d(sec) \r\n", "，保持时间为 %d（秒） \r\n"};
constexpr ShowLine kHoldLine{"Hold timer is %d(sec) \r\n", "保持时间为 %d（秒） \r\n"};
constexpr ShowLine kComma{",  ", "，  "};

// Language 1 takes the Chinese twin, converted to GBK for the terminal; any other value gives the
// English text.
std::string pick(const ShowLine& line, uint32_t language) {
  return language == kChinese ? to_gbk(line.chinese) : std::string(line.english);
}

// The line with its one "%s" or "%d" replaced.
std::string with(const ShowLine& line, uint32_t language, std::string_view value) {
  std::string text = pick(line, language);
  // Both marks are two characters long, hence the fixed length in the replacement. A line with
  // neither comes back unchanged, and a '%' inside the value is not looked at again. "Hold timer
  // is %d(sec)" with "10" becomes "Hold timer is 10(sec)".
  size_t at = text.find("%s");
  if (at == std::string::npos) at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

std::string number(uint32_t value) { return std::to_string(value); }

// Chooses by port type whether the detail shows a hold timer. A port type not listed gets no such
// line, whatever its record holds.
bool holds_timer(uint32_t port_type) {
  switch (port_type) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 8:
    case 20:
    case 22:
      return true;
    default:
      return false;
  }
}

// Builds one line from two halves: the state of the interface, with its name, and the state of its
// protocol. The link layer's answer picks the pair, and the shutdown bit and spoofing then change
// it.
std::string state_lines(IFNET_S& ifnet, uint32_t language) {
  const bool spoofing = ifnet.if_ulLogicIf == 1;
  const bool admin = (ifnet.if_ulState & kIfStateShutdown) != 0;
  uint32_t code = 0;
  // A virtual template or an interface of type 7 with no state bit set counts as up without the
  // link layer being asked.
  if ((ifnet.if_ulIfType == kIfTypeVirtualTemplate || ifnet.if_ulIfType == 7) &&
      ifnet.if_ulState == 0) {
    code = kStateUp;
  } else if (ifnet.if_pfLinkCtl) {
    // Without a link function the code stays 0, which gives "down" for both halves unless the
    // interface is spoofing.
    code = ifnet.if_pfLinkCtl(ifnet, kLinkCtlQueryState, 0);
  }
  const ShowLine* first = &kStateDownLine;
  const ShowLine* second = spoofing ? &kSpoofingLine : &kProtocolDownLine;
  // In these two codes the protocol half is not up. The shutdown bit wins over both; without it,
  // code 1 still shows the interface itself as up and code 2 shows it as down.
  if (code == 1 || code == 2) {
    first = admin ? &kAdminDownLine : code == 1 ? &kStateUpLine : &kStateDownLine;
  } else if (code == kStateUp) {
    // Code 4 does not consult the shutdown bit.
    first = &kStateUpLine;
    second = spoofing ? &kSpoofingLine : &kProtocolUpLine;
  } else if (spoofing) {
    // A spoofing interface shows as up even when the link layer gives none of the codes above,
    // unless it has been shut down.
    first = admin ? &kAdminDownLine : &kStateUpLine;
  }
  std::string text = with(*first, language, ifnet.if_szIfName.data());
  text.append("  ").append(pick(*second, language)).append("\r\n");
  return text;
}

// The physical line of a channel interface; nullopt when an E1 channel set has no controller.
std::optional<std::string> channel_line(const IFNET_S& ifnet, uint32_t language) {
  std::string list;
  // Sub-interfaces are excluded here, so they need no controller and fall through to the branches
  // below.
  const bool channel_set = ifnet.if_ulIfType == kTypeChannelSet && ifnet.if_ulSubIfNo == 0 &&
                           (ifnet.if_ulPortType == 2 || ifnet.if_ulPortType == 9 ||
                            ifnet.if_ulPortType == kPortBChannel);
  if (channel_set) {
    // The controller is named from the main name's numbers: 'Serial0/0:1' is on 'E1 0/0'.
    IFNAME_S name;
    if (IF_ParseIfName(name, ifnet.if_szIfName.data()) != 0) return std::nullopt;
    // `numbers` is a view into `name`, so the parsed name has to live as long as it. An empty main
    // name means that the interface's own name is the one to take.
    std::string_view numbers =
        name.szMainName[0] != '\0' ? name.szMainName.data() : name.szIfName.data();
    std::array<char, kIfTypeWordMax + 1> word{};
    uint32_t length = 0;
    // The call takes the type word off the front of `numbers`. What remains, such as "0/0", is
    // then put behind "E1 " to name the controller.
    if (IF_GetIfTypeWord(numbers, word, kIfTypeWordMax, length) != 0) return std::nullopt;
    std::string controller_name = "E1 ";
    controller_name.append(numbers);
    const IFNET_S* controller = IF_GetIfByName(controller_name);
    if (controller == nullptr) return std::nullopt;
    list = IFC_FormatTimeSlots(controller->if_pstTimeSlots, ifnet);
  } else if (ifnet.if_ulPortType == kPortBri) {
    list = "1, 2";
  } else if (ifnet.if_ulIfType == kTypeBri && ifnet.if_ulPortType == kPortBChannel) {
    // The channel number counts from 0 in the record and from 1 in the display: channel 0 is shown
    // as "1".
    list = number(ifnet.if_ulChanNo + 1);
  } else {
    // An empty text means that there is no physical line to show. It must not become nullopt,
    // which makes IFC_GetIfDetail fail.
    return std::string();
  }
  std::string text = with(kBaudrateLine, language, number(ifnet.if_ulBandwidth));
  text.append(pick(kComma, language)).append(pick(kTimeslotsLine, language)).append(list);
  text.append("\r\n");
  return text;
}

// A section that the interface's layers fill through its slots.
std::string section(IFNET_S& ifnet, uint32_t language, size_t size, bool driver, uint32_t command) {
  std::string text;
  // The request and the text it points to live in this frame, so a layer has to fill them before
  // its call returns. The slots take a plain integer argument, hence the cast of the address
  // below.
  IFC_SHOW_INFO_S request{0, language, &text, static_cast<uint32_t>(size)};
  const auto argument = reinterpret_cast<uintptr_t>(&request);
  // A slot without a function leaves the text empty, and the display goes on without that section.
  if (!driver && ifnet.if_pfLinkCtl) ifnet.if_pfLinkCtl(ifnet, command, argument);
  if (driver && ifnet.if_pfDrvIoctl) ifnet.if_pfDrvIoctl(ifnet.if_ulDrvHandle, command, argument);
  // The limit is exclusive for the assertion: a section of 700 characters in a room of 700 already
  // reports. A longer one is cut to the room's size.
  if (text.size() >= size) {
    VOS_Assert_X(false);
    text.resize(size);
  }
  return text;
}

// Strictly less, so a request of 4200 holds at most 4199 characters. What the buffer already
// contains counts too.
bool fits(const IFC_SHOW_INFO_S& request, size_t length) {
  return request.pBuffer->size() + length < request.ulSize;
}

}  // namespace

// Gathers the whole text in local strings first and appends it in one step, so that a failure
// halfway leaves the caller's buffer untouched.
uint32_t IFC_GetIfDetail(uint32_t if_index, IFC_SHOW_INFO_S& request) {
  if (request.pBuffer == nullptr) return 1;
  // IFC_ShowIfInfo calls this inside its own hold, so the holds nest.
  const GlobalSection hold;
  IFNET_S* ifnet = IF_GetIfByIndex(if_index);
  if (ifnet == nullptr) return 1;
  // An invisible interface is reported as an error here. IFC_ShowIfInfo skips such interfaces
  // before it calls.
  if (!IF_IsVisible(*ifnet)) {
    VOS_Assert_X(false);
    return 1;
  }
  const uint32_t language = request.ulLanguage;
  std::string header = state_lines(*ifnet, language);
  header.append(with(kDescriptionLine, language, ifnet->if_szDescript.data()));
  // The MTU text does not end its line: the hold timer's text does that, or the bare line end
  // below for a port type without a timer.
  const bool mtu_line = ifnet->if_ulMtu != 0;
  if (mtu_line) header.append(with(kMtuLine, language, number(ifnet->if_ulMtu)));
  if (holds_timer(ifnet->if_ulPortType)) {
    header.append(
        with(mtu_line ? kHoldAfterMtu : kHoldLine, language, number(ifnet->if_ulHoldTime)));
  } else if (mtu_line) {
    header.append("\r\n");
  }
  const auto physical = channel_line(*ifnet, language);
  if (!physical) {
    VOS_Assert_X(false);
    return 1;
  }
  header.append(*physical);
  // The IP layer's address lines would come from event 17, which hands the request to the address
  // commands as a socket address to fill: that section stays empty.
  const std::string driver_header =
      section(*ifnet, language, kDriverHeaderSize, true, kDrvShowHeader);
  // These calls run in the order in which their texts appear: driver header, link section, driver
  // section.
  const std::string link = section(*ifnet, language, kLinkSectionSize, false, kLinkCtlShowSection);
  const std::string driver = section(*ifnet, language, kDriverSectionSize, true, kDrvShowSection);
  // The 2 stands for the line end that is put before the header.
  const size_t total = 2 + header.size() + driver_header.size() + link.size() + driver.size();
  // All or nothing: a text that does not fit is left out whole, and the answer is still 0.
  if (fits(request, total)) {
    request.pBuffer->append("\r\n")
        .append(header)
        .append(driver_header)
        .append(link)
        .append(driver);
  }
  if (ifnet->if_ulPortType == kPortBundle) {
    std::string members;
    // The members get a buffer and a limit of their own, and their list joins the display whole or
    // not at all.
    IFC_SHOW_INFO_S list{if_index, language, &members, static_cast<uint32_t>(kBundleListSize)};
    // The answer can be dropped, since the index and the port type have been checked in this same
    // hold.
    IFC_ListBundleMembers(if_index, list);
    if (fits(request, members.size())) request.pBuffer->append(members);
  }
  return 0;
}

// Appends one line per member to whatever the buffer already holds. An interface that is not a
// bundle answers 1.
uint32_t IFC_ListBundleMembers(uint32_t if_index, IFC_SHOW_INFO_S& request) {
  if (request.pBuffer == nullptr) return 1;
  const GlobalSection hold;
  const IFNET_S* ifnet = IF_GetIfByIndex(if_index);
  if (ifnet == nullptr || ifnet->if_ulPortType != kPortBundle) return 1;
  for (const IFNET_S* m = ifnet->if_pstFirstChan; m != nullptr; m = m->if_pstNextChan) {
    // The kind sits in the top byte: 0x01000000 shifted by 24 gives 1 and passes. Channels that
    // fail either test are passed over without ending the walk.
    if (m->if_ulPortType != kPortBundleMember || (m->if_ulVaKind >> 24) != 1) continue;
    std::string line = m->if_szIfName.data();
    line.append("\r\n");
    // Ends the list at the first line without room, so that the text stops at a line end and not
    // inside a name.
    if (!fits(request, line.size())) break;
    request.pBuffer->append(line);
  }
  return 0;
}

// Differs from the interface detail in asking the driver, not the link layer, for the state, and
// in making no test of visibility.
uint32_t IFC_GetControllerDetail(uint32_t if_index, IFC_SHOW_INFO_S& request) {
  if (request.pBuffer == nullptr) return 1;
  const GlobalSection hold;
  IFNET_S* controller = IF_GetIfByIndex(if_index);
  if (controller == nullptr) return 1;
  const uint32_t language = request.ulLanguage;
  // A controller without a driver function counts as not up. A non-zero answer wins over the
  // shutdown bit below.
  const uint32_t up = controller->if_pfDrvIoctl
                          ? controller->if_pfDrvIoctl(controller->if_ulDrvHandle, kDrvShowState, 0)
                          : 0;
  const ShowLine& state = up != 0                                            ? kStateUpLine
                          : (controller->if_ulState & kIfStateShutdown) != 0 ? kAdminDownLine
                                                                             : kStateDownLine;
  std::string header = with(state, language, controller->if_szIfName.data());
  header.append("\r\n").append(with(kDescriptionLine, language, controller->if_szDescript.data()));
  // The driver describes the timeslots; event 17's address section stays empty, as above.
  const std::string driver =
      section(*controller, language, kDriverHeaderSize, true, kDrvShowSection);
  const size_t total = 2 + header.size() + driver.size();
  if (fits(request, total)) request.pBuffer->append("\r\n").append(header).append(driver);
  return 0;
}

uint32_t IFC_ShowIfInfo(const IFNET_S* ifnet, uint32_t terminal) {
  if (ifnet == nullptr) return 1;
  std::string text;
  {
    const GlobalSection hold;
    ifc_record_use_probe();
    // Skipping answers 0, like a shown interface, so that a walk over many goes on to the next.
    if (IF_IsTempIf(ifnet->if_ulIfIndex) || !IF_IsVisible(*ifnet)) return 0;
    const uint32_t index = ifnet->if_ulIfIndex;
    IFC_SHOW_INFO_S request{index, EXEC_GetLanguage(terminal), &text, kIfDetailSize};
    // The assertion hands its condition back, so a failure is both reported and replaced by a
    // message. That message is written like a normal text and does not change the answer.
    if (!VOS_Assert_X(IFC_GetIfDetail(index, request) == 0)) {
      text = "\r\nGet information of interface ";
      text.append(ifnet->if_szIfName.data()).append(" fail\r\n");
    }
  }
  // The end of the block above closes this function's own hold only. The caller's is still in
  // force, and this pause gives it up while the write waits for the terminal.
  const GlobalSectionPause pause;
  return EXEC_OutStringToLog(terminal, text) == 0 ? 0 : kIfcShowStopped;
}

// Takes the same path as IFC_ShowIfInfo, but a stopped output answers 1, not 2, so callers have to
// treat 1 from here as a stop as well.
uint32_t IFC_ShowControllerInfo(const IFNET_S* ifnet, uint32_t terminal) {
  if (ifnet == nullptr) return 1;
  std::string text;
  {
    const GlobalSection hold;
    ifc_record_use_probe();
    if (IF_IsTempIf(ifnet->if_ulIfIndex)) return 0;
    const uint32_t index = ifnet->if_ulIfIndex;
    IFC_SHOW_INFO_S request{index, EXEC_GetLanguage(terminal), &text, kControllerDetailSize};
    if (IFC_GetControllerDetail(index, request) != 0) {
      text = "\r\nGet information of controller ";
      text.append(ifnet->if_szIfName.data()).append(" fail\r\n");
    }
  }
  const GlobalSectionPause pause;
  return EXEC_OutStringToLog(terminal, text) == 0 ? 0 : 1;
}

uint32_t IFC_ShowThisInterface(uint32_t if_index, uint32_t terminal) {
  const GlobalSection hold;
  const IFNET_S* ifnet = ifc_interface_by_index(if_index);
  if (ifnet == nullptr) return 1;
  // The type word in the name decides which display is used.
  const bool controller = (IF_GetIfTypeAttr(ifnet->if_szIfName.data()) & kIfTypeController) != 0;
  const uint32_t result =
      controller ? IFC_ShowControllerInfo(ifnet, terminal) : IFC_ShowIfInfo(ifnet, terminal);
  // A stopped output is no failure of the command, so 2 becomes 0. A controller answers 1 for its
  // stop, and that 1 is passed on.
  return result == 1 ? 1 : 0;
}

namespace {

uint32_t show(const IFNET_S* ifnet, uint32_t terminal, bool controller) {
  return controller ? IFC_ShowControllerInfo(ifnet, terminal) : IFC_ShowIfInfo(ifnet, terminal);
}

// The interfaces of a node in index order, each with its channel group and sub-interfaces. The
// records to show are gathered inside the section and shown outside it.
void gather(const IF_TREE_NODE_S& node, std::vector<const IFNET_S*>& out) {
  // ulHighest is inclusive. The test for an empty node is needed because the index 0 would
  // otherwise still be visited.
  for (uint32_t i = 0; !node.empty() && i <= node.ulHighest; ++i) {
    // In row 0 a mark of 0 is an empty place, kIfTreeRecord is an interface, and another value is
    // a node one level down.
    const uint32_t mark = node.mark(0, i);
    if (mark == kIfTreeRecord) {
      const IFNET_S* ifnet = node.apEntries[0][i].ifnet;
      out.push_back(ifnet);
      // Row 1 holds a further node under the same number. It is walked after the interface itself
      // and before its sub-interfaces.
      if (node.mark(1, i) != 0) gather(*node.apEntries[1][i].node, out);
      for (const IFNET_S* sub = ifnet->if_pstFirstSubIf; sub != nullptr;
           sub = IF_GetNextIf(sub, kIfWalkSubIfs)) {
        out.push_back(sub);
      }
    } else if (mark != 0) {
      gather(*node.apEntries[0][i].node, out);
    } else if (node.mark(1, i) != 0) {
      // A number can carry such a node without an interface of its own; it must be walked all the
      // same.
      gather(*node.apEntries[1][i].node, out);
    }
  }
}

}  // namespace

uint32_t IFC_ShowTreeNode(const IF_TREE_NODE_S* node, uint32_t terminal, bool controller) {
  if (node == nullptr) return 0;
  std::vector<uint32_t> indexes;
  {
    const GlobalSection hold;
    ifc_record_use_probe();
    std::vector<const IFNET_S*> records;
    // The pointers are turned into indexes within this hold, because the writes below give the
    // section up and the records may go.
    gather(*node, records);
    for (const IFNET_S* ifnet : records) indexes.push_back(ifnet->if_ulIfIndex);
  }
  // Each found again by its index: one deleted while an earlier one was written is passed over,
  // and so is the node, which goes with the last of them.
  for (const uint32_t index : indexes) {
    // A new hold for each interface: it covers the lookup and the making of the text, and ends
    // before the next index is taken.
    const GlobalSection hold;
    const IFNET_S* ifnet = IF_GetIfByIndex(index);
    if (ifnet != nullptr && show(ifnet, terminal, controller) != 0) return kIfcShowStopped;
  }
  return 1;
}

uint32_t IFC_ShowIfsOfType(std::string_view type_name, uint32_t terminal, bool controller) {
  IFNAME_S name;
  // The name is parsed for its first component, the type row. A row beyond the table cannot be
  // looked up and gives 0.
  if (IF_ParseIfName(name, type_name) != 0 || name.aulComponent[0] >= kIfTypeRows) return 0;
  const GlobalSection hold;
  const IF_TREE_NODE_S* root = IF_NameTreeRoot();
  if (root == nullptr || root->mark(0, name.aulComponent[0]) == 0) return 0;
  // The walk's answer is dropped: a listing that the user stopped still counts as walked and gives
  // 1.
  IFC_ShowTreeNode(root->apEntries[0][name.aulComponent[0]].node, terminal, controller);
  return 1;
}

namespace {

// The listing's title and one line per interface, Temporary ones included, read inside the section.
std::vector<std::string> all_link_lines() {
  std::vector<std::string> lines{"\r\nShow All Interfaces in IFNET_S Link :"};
  const GlobalSection hold;
  for (const IFNET_S* ifnet = IF_GetIfListHead(); ifnet != nullptr;
       ifnet = IF_GetNextByOrder(ifnet, kIfWalkAll)) {
    const uint32_t property = ifnet->ulProperty;
    std::string text = "\r\n Interface ";
    text.append(ifnet->if_szIfName.data());
    text.append(" (ulProperty=").append(number(property)).append(") is");
    if ((property & kIfTemporary) != 0) text.append(" Temporay ");
    if ((property & kIfMovable) != 0) text.append(" Movable ");
    // One of these two words is written for every interface, while the other properties appear
    // only when their bit is set.
    text.append((property & kIfConfigInvisible) != 0 ? " Config-InVisible " : " Config-Visible ");
    if ((property & kIfNoConfig) != 0) text.append(" NoConfig");
    if ((property & kIfWaitRecovery) != 0) text.append(" WaitRecovery");
    text.append(" Interface \r\n");
    lines.push_back(std::move(text));
  }
  return lines;
}

}  // namespace

std::string if_all_link_text() {
  std::string text;
  for (const std::string& line : all_link_lines()) text.append(line);
  return text;
}

// Written line by line, so that a user who stops the output ends the listing.
void IFC_ShowAllIfLink(uint32_t terminal) {
  // The lines are copies and the hold inside all_link_lines has ended before the first write, so a
  // slow terminal does not keep the section.
  for (const std::string& line : all_link_lines()) {
    if (EXEC_OutStringToLog(terminal, line) == 1) return;
  }
}

std::string if_slot_status_text() {
  std::string text = "\r\nSlot Status (This Cmd only for debug) :\r\n";
  const uint32_t slot = 0;
  text.append(" Slot ").append(number(slot));
  text.append(IF_IsSlotPresent(slot) != 0 ? "  is Online\r\n" : "  is Offline\r\n");
  return text;
}

void IFC_ShowSlotStatus(uint32_t terminal) { EXEC_OutStringToLog(terminal, if_slot_status_text()); }

std::string IFC_FormatMacAddr(const std::array<uint8_t, 6>& address) {
  // The text takes 14 characters and its terminator, within the 16 here. The bytes 00 1a 2b 3c 4d
  // 5e give "001a-2b3c-4d5e".
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%02x%02x-%02x%02x-%02x%02x", address[0], address[1],
                address[2], address[3], address[4], address[5]);
  return text.data();
}

}  // namespace yrn
