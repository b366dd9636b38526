// Operations on one interface. Run in the configuring task, inside the global section.

#include "net/iface/operations.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "net/iface/access_numbers.h"
#include "net/iface/console_hooks.h"
#include "net/iface/index_table.h"
#include "net/iface/lists.h"
#include "net/iface/name_tree.h"
#include "net/iface/names.h"
#include "net/iface/stack_interface.h"
#include "net/iface/virtual_links.h"
#include "net/ip/control_block.h"
#include "os/global_section.h"
#include "os/host_services.h"
#include "os/kernel/assert.h"
#include "os/kernel/wait_lists.h"
#include "os/memory/pool_ptr.h"
#include "os/task.h"

namespace yrn {
namespace {

// Commands of `if_pfLinkCtl`.
constexpr uint32_t kLinkCtlRemoved = 3;
constexpr uint32_t kLinkCtlSubIfShut = 4;
constexpr uint32_t kLinkCtlSubIfUndoShut = 5;
constexpr uint32_t kLinkCtlQueryState = 24;
constexpr uint32_t kLinkCtlSubIfMade = 29;
constexpr uint32_t kLinkCtlHoldTime = 31;
// The answer to kLinkCtlQueryState that IF_GetOperStatus takes as up.
constexpr uint32_t kLinkStateUp = 4;

// Commands of `if_pfDrvIoctl`.
constexpr uint32_t kDrvShutdown = 2;
constexpr uint32_t kDrvUndoShutdown = 3;
constexpr uint32_t kDrvRestart = 8;
constexpr uint32_t kDrvDetached = 9;
// The ports whose interface carries a terminal line, and the line's event for a port gone for good.
constexpr uint32_t kPortSyncLine = 2;
constexpr uint32_t kPortAsyncLine = 3;
constexpr uint32_t kLineModeAsync = 2;
constexpr uint32_t kLineGoesForGood = 3;
constexpr uint32_t kDrvRefresh = 16;

// Event of `if_pfUpperNotify`.
constexpr uint32_t kUpperMtuChanged = 30;
// Flags of a state report that the interface layer makes itself.
constexpr uint32_t kLayerReport = 5;

// Values of `if_ulIfType` and `if_ulPortType` that the operations tell apart.
constexpr uint32_t kTypeChannelSet = 7;
constexpr uint32_t kTypeVirtualEthernet = 18;
constexpr uint32_t kTypeEthernetKind4 = 28;
constexpr uint32_t kPortSync = 2;
constexpr uint32_t kPortAsync = 3;
constexpr uint32_t kLinkProtocolNone = 23;
constexpr uint32_t kSubIfsPerPause = 10;
constexpr uint32_t kSubIfPauseMs = 10;
constexpr uint32_t kTemplates = 1024;

// Indexed by template number and changed by IF_AddVaCount alone. IF_DeleteVa takes one off after a
// successful delete.
std::array<uint32_t, kTemplates> g_va_counts{};

bool is_sub_interface(const IFNET_S& ifnet) { return ifnet.if_ulSubIfNo != 0; }
bool is_shut(const IFNET_S& ifnet) { return (ifnet.if_ulState & kIfStateShutdown) != 0; }
bool is_temporary(const IFNET_S& ifnet) { return (ifnet.ulProperty & kIfTemporary) != 0; }

// An interface without a link control function answers 0, which for a state query differs from
// kLinkStateUp and so reads as not up.
uint32_t link_ctl(IFNET_S& ifnet, uint32_t command, uintptr_t argument) {
  return ifnet.if_pfLinkCtl ? ifnet.if_pfLinkCtl(ifnet, command, argument) : 0;
}
uint32_t drv_ioctl(IFNET_S& ifnet, uint32_t command) {
  return ifnet.if_pfDrvIoctl ? ifnet.if_pfDrvIoctl(ifnet.if_ulDrvHandle, command, 0) : 0;
}
// Reports go out only for records with the lowest bit of if_ulLogicIf set and a notify function in
// place.
void notify_state(IFNET_S& ifnet, uint32_t event) {
  if ((ifnet.if_ulLogicIf & 1) != 0 && ifnet.if_pfStateNotify) {
    ifnet.if_pfStateNotify(kLayerReport, ifnet, event, 0);
  }
}

// The list a record hangs in: its channel parent, its main interface, or none.
IFNET_S* list_parent(const IFNET_S& ifnet, const IFNAME_S& name) {
  // The sub-interface test comes first because a name such as 'Serial0/0:1.2' has both separators,
  // and that record hangs from its main interface.
  if (name.ulSubPos != 0) return ifnet.if_pstMainIf;
  if (name.ulChannelPos != 0) return ifnet.if_pstChanParent;
  return nullptr;
}

void shut_one(IFNET_S& ifnet) {
  // The state bit changes before the driver and the notify function are called, so both already
  // see the interface as shut.
  ifnet.if_ulState |= kIfStateShutdown;
  drv_ioctl(ifnet, kDrvShutdown);
  notify_state(ifnet, kIfEventDown);
}

void undo_shut_one(IFNET_S& ifnet) {
  ifnet.if_ulState &= ~kIfStateShutdown;
  drv_ioctl(ifnet, kDrvUndoShutdown);
  notify_state(ifnet, kIfEventUp);
}

// The types whose configured MTU takes effect at once in IF_SetMtu.
bool is_eth_kind(const IFNET_S& ifnet) {
  switch (ifnet.if_ulIfType) {
    case kIfTypeEthernet:
    case kIfTypeGigabitEthernet:
    case kTypeVirtualEthernet:
    case kTypeEthernetKind4:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Works from the top down: IP lets go first, then output is turned to IF_OutputToTunnel, and only
// then are the link layer and the driver told. Nothing is sent through a link that has already
// been told of its removal.
uint32_t IF_DetachUpper(IFNET_S& ifnet) {
  if (ifnet.if_pstIpCtl != nullptr) IP_DetachIf(&ifnet);
  ifnet.if_pfOutput = ifnet.if_pfLinkOutput = IF_OutputToTunnel;
  link_ctl(ifnet, kLinkCtlRemoved, 0);
  // IF_InheritLink gives a sub-interface the driver handle of its main interface, so detaching
  // through it would cut off the main interface as well.
  if (!is_sub_interface(ifnet)) drv_ioctl(ifnet, kDrvDetached);
  return 0;
}

void IF_FreeRecord(IFNET_S* ifnet) {
  if (ifnet == nullptr) return;
  // The time slot table belongs to the record and must be released while the pointer to it can
  // still be read.
  PoolDelete{}(ifnet->if_pstTimeSlots);
  PoolDelete{}(ifnet);  // the send queue frees the packets it holds
}

uint32_t IF_FreeChans(IFNET_S* first) {
  uint32_t result = 0;
  while (first != nullptr) {
    // The link is read before IF_FreeIf, which gives back the memory that holds it. The result is
    // that of the last record freed, or 0 for an empty list.
    IFNET_S* next = first->if_pstNextChan;
    result = IF_FreeIf(*first);
    first = next;
  }
  return result;
}

uint32_t IF_FreeSubIfs(IFNET_S* first) {
  uint32_t result = 0;
  while (first != nullptr) {
    IFNET_S* next = first->if_pstNext;
    result = IF_FreeIf(*first);
    first = next;
  }
  return result;
}

// Takes a record apart completely. The order matters: the parent is picked while the links stand,
// the children and the users of the record go next to last of all its memory, and every lookup
// entry is gone before that memory is released. After a result of 0 the reference is dead. The
// children come back through this function, so the global section is entered again by the task
// that already holds it.
uint32_t IF_FreeIf(IFNET_S& ifnet) {
  const GlobalSection section;
  IFNAME_S name;
  // The parsed copy serves to the end: it tells which list the record is in, finds its tree entry
  // and decides whether the parent's count falls.
  if (IF_ParseIfName(name, ifnet.if_szIfName.data()) != 0) return 1;
  // Children point at their parent: they go first.
  IF_FreeChans(ifnet.if_pstFirstChan);
  IF_FreeSubIfs(ifnet.if_pstFirstSubIf);
  IFNET_S* parent = list_parent(ifnet, name);

  // Takes waiting walks off this record by its address, while its list links are still intact.
  VOS_WaitListDelFromList(kIfWalkWaitType, reinterpret_cast<uintptr_t>(&ifnet));
  if (!IF_IsRecovering()) {
    if (const uint32_t failure = IF_DetachUpper(ifnet)) return failure;
  } else if (ifnet.if_pstIpCtl != nullptr) {
    // A replay leaves the link and the driver alone, but the IP control block and its addresses
    // go with the record: nothing else frees them, and the address tree must not keep them.
    IP_DetachIf(&ifnet);
  }
  const char* view = nullptr;
  // Some types have no view, and IF_GetIfViewName reports those as found with a null view, hence
  // the separate null test.
  if (IF_IsConfigurable(ifnet) && IF_GetIfViewName(ifnet.if_szIfName.data(), view) != 0 &&
      view != nullptr) {
    if_console_hooks.delete_cmd_mode(view, ifnet.if_szIfName.data());
  }
  IF_VLinkDelRecord(ifnet);  // formed for a receiver that this system does not have
  IF_DelFromList(parent, ifnet);
  // Only this record's own entry: a namesake may stand in the tree.
  if (ifnet.if_ulIfType != kIfTypeVirtualAccess && IF_FindInNameTree(name) == &ifnet) {
    IF_DelFromNameTree(name);
  }
  // The index is given up after the list and the name tree, and before the record's memory goes.
  if (const uint32_t failure = IF_FreeIfIndex(ifnet.if_ulIfIndex)) return failure;
  // Only sub-interfaces are counted in the parent; channels are not. The test for more than 0
  // keeps the unsigned count from wrapping.
  if (name.ulSubPos != 0 && parent != nullptr && parent->if_ulSubIfCount > 0) {
    --parent->if_ulSubIfCount;
  }
  IF_FreeRecord(&ifnet);
  return 0;
}

// Must run before the record is freed, because the hook is handed the record itself.
void IF_DelLine(uint32_t index) {
  IFNET_S* ifnet = IF_GetIfByIndex(index);
  if (ifnet == nullptr) {
    VOS_Assert_X(false);
    return;
  }
  const bool async = ifnet->if_ulPortType == kPortAsyncLine;
  // A synchronous port carries a terminal line only while its line mode is asynchronous; in any
  // other mode no event is sent.
  const bool sync_as_line =
      ifnet->if_ulPortType == kPortSyncLine && ifnet->if_ulLineMode == kLineModeAsync;
  if (async || sync_as_line) if_console_hooks.hot_plug_line(ifnet, kLineGoesForGood);
}

uint32_t IF_Delete(IFNET_S& ifnet) {
  // A record that is neither movable nor temporary is fixed, and is refused here before anything
  // has been changed.
  if ((ifnet.ulProperty & (kIfMovable | kIfTemporary)) == 0) return kIfMissing;
  // A temporary record skips the shutdown, but its line event and the release still follow.
  if (!is_temporary(ifnet) && ifnet.if_pfShutdown) ifnet.if_pfShutdown(ifnet);
  IF_DelLine(ifnet.if_ulIfIndex);
  return IF_FreeIf(ifnet);
}

// Unlike IF_Delete it refuses a record that is only temporary, shuts a temporary one down if it is
// movable too, and sends no line event.
uint32_t IF_DeleteLeaf(IFNET_S& ifnet) {
  if ((ifnet.ulProperty & kIfMovable) == 0) return kIfMissing;
  if (ifnet.if_pfShutdown) ifnet.if_pfShutdown(ifnet);
  return IF_FreeIf(ifnet);
}

uint32_t IF_DeleteVt(IFNET_S& ifnet) {
  // The records in the channel list depend on the template, and IF_FreeIf would take them along,
  // so they have to be gone first.
  if (ifnet.if_pstFirstChan != nullptr) return kIfHasAccessIfs;
  if ((ifnet.ulProperty & kIfMovable) == 0) return kIfMissing;
  if (!is_temporary(ifnet) && ifnet.if_pfShutdown) ifnet.if_pfShutdown(ifnet);
  IFNAME_S name;
  if (IF_ParseIfName(name, ifnet.if_szIfName.data()) != 0) return kIfMissing;
  const uint32_t number = name.aulComponent[1];
  // A bare type word leaves component 1 at 0, which looks like template 0; the component count
  // tells the two apart. Templates run from 0 to 1023.
  if (name.ulComponentNum < 2 || number >= kTemplates) return kIfMissing;
  IF_DelLine(ifnet.if_ulIfIndex);
  const uint32_t result = IF_FreeIf(ifnet);
  // The number is released only once the record is really gone, so a failed delete keeps it
  // reserved.
  if (result == 0) IF_FreeVaNumMap(number);
  return result;
}

uint32_t IF_DeleteVe(IFNET_S& ifnet) {
  // Sub-interfaces are exempt because their handle is merely a copy of the main interface's.
  if (!is_sub_interface(ifnet) && ifnet.if_ulDrvHandle != 0) return kIfBoundToDriver;
  return IF_Delete(ifnet);
}

uint32_t IF_DeleteVa(IFNET_S& ifnet) {
  IFNAME_S name;
  if (IF_ParseIfName(name, ifnet.if_szIfName.data()) != 0) return 1;
  // Read before the delete, since the name can no longer be fetched from the record afterwards.
  const uint32_t template_number = name.aulComponent[1];
  const uint32_t result = IF_Delete(ifnet);
  if (result == 0) IF_AddVaCount(template_number, -1);
  return result;
}

uint32_t IF_DeleteChanSet(IFNET_S& ifnet) {
  IFNAME_S name;
  if (IF_ParseIfName(name, ifnet.if_szIfName.data()) != 0) return kIfMissing;
  // For 'Serial0/0:1' the last component, 1, is the channel set number.
  const uint32_t channel_set =
      name.ulChannelPos != 0 ? name.aulComponent[name.ulComponentNum - 1] : kFreeChannelSet;
  // The controller is named from the main name's numbers: 'Serial0/0:1' belongs to 'E1 0/0'.
  std::string_view numbers = name.szMainName.data();
  std::array<char, kIfTypeWordMax + 1> word{};
  uint32_t length = 0;
  // Moves `numbers` past the type word, leaving '0/0' of 'Serial0/0'. A name without ':' or '.'
  // has an empty main name and is turned away here.
  if (IF_GetIfTypeWord(numbers, word, kIfTypeWordMax, length) != 0) return kIfMissing;
  std::string controller_name = "E1 ";
  controller_name.append(numbers);
  IFNET_S* controller = IF_GetIfByName(controller_name);
  if (controller == nullptr) return kIfMissing;
  // Kept only to compare addresses: once IF_Delete succeeds it must not be followed.
  const IFNET_S* gone = &ifnet;
  if (IF_Delete(ifnet) != 0) return kIfMissing;
  if (controller->if_pstTimeSlots != nullptr) {
    for (IfTimeSlot& slot : *controller->if_pstTimeSlots) {
      // Both the number and the record must match, so time slots of another channel set on the
      // same controller stay assigned.
      if (slot.channel_set == channel_set && slot.ifnet == gone) slot = {kFreeChannelSet, nullptr};
    }
  }
  return 0;
}

uint32_t IF_DeleteSimple(IFNET_S& ifnet) { return IF_Delete(ifnet); }

uint32_t IF_Shutdown(IFNET_S& ifnet) {
  if (is_shut(ifnet)) return kIfAlreadyShut;
  // A sub-interface shares the driver with its main interface, so the shutdown goes to the link
  // layer only.
  if (is_sub_interface(ifnet)) return IF_ShutdownSubIf(ifnet);
  shut_one(ifnet);
  for (IFNET_S* child = ifnet.if_pstFirstChan; child != nullptr; child = child->if_pstNextChan) {
    // Channels that are already shut get no second driver command or event.
    if (!is_shut(*child)) shut_one(*child);
  }
  return 0;
}

uint32_t IF_ShutdownSubIf(IFNET_S& ifnet) {
  if (is_shut(ifnet)) return kIfAlreadyShut;
  ifnet.if_ulState |= kIfStateShutdown;
  return link_ctl(ifnet, kLinkCtlSubIfShut, 0);
}

uint32_t IF_UndoShutdown(IFNET_S& ifnet) {
  // Goes before the state test because IF_UndoShutdownSubIf makes that test itself.
  if (is_sub_interface(ifnet)) return IF_UndoShutdownSubIf(ifnet);
  if (!is_shut(ifnet)) return kIfNotShut;
  undo_shut_one(ifnet);
  for (IFNET_S* child = ifnet.if_pstFirstChan; child != nullptr; child = child->if_pstNextChan) {
    // Takes in each channel that is shut, including one that was shut by itself before its parent.
    if (is_shut(*child)) undo_shut_one(*child);
  }
  return 0;
}

uint32_t IF_UndoShutdownSubIf(IFNET_S& ifnet) {
  if (!is_shut(ifnet)) return kIfNotShut;
  ifnet.if_ulState &= ~kIfStateShutdown;
  return link_ctl(ifnet, kLinkCtlSubIfUndoShut, 0);
}

// First half of a change of link protocol; IF_FinishLinkChange is the second and needs the
// `was_up` stored here. In between, kIfOpChangingLink is set and traffic goes to the default
// functions. Sub-interfaces are refused with 1 and `was_up` untouched, as they follow their main
// interface.
uint32_t IF_PrepareLinkChange(IFNET_S& ifnet, uint32_t& was_up) {
  if (is_sub_interface(ifnet)) return 1;
  // The old sub-interfaces are deleted on an ordinary change, but kept when the calling task owns
  // the configuration run or a recovery is going on.
  if (ifnet.if_pstFirstSubIf != nullptr &&
      if_console_hooks.is_cfg_run_owner(VOS_GetSelfSlot()) == 0 && !IF_IsRecovering()) {
    for (IFNET_S* sub = ifnet.if_pstFirstSubIf; sub != nullptr;) {
      // The delete function may free the record, so the next link is fetched first.
      IFNET_S* next = sub->if_pstNext;
      if (sub->if_pfDelete) sub->if_pfDelete(*sub);
      sub = next;
    }
  }
  was_up = 0;
  // Set before the shutdown, so that whatever the shutdown calls can see that a link change is
  // under way.
  ifnet.if_ulOpFlags |= kIfOpChangingLink;
  if (!is_shut(ifnet) && ifnet.if_pfShutdown) {
    ifnet.if_pfShutdown(ifnet);
    // Remembers that this call did the shutting. An interface that was already shut keeps 0 and
    // stays shut after the change.
    was_up = 1;
  }
  // The active function is replaced only if it is still the link's own; one put in its place by
  // another user stays. The comparison needs the old saved pointer, so it must come before the
  // next assignment. The output pair below works the same way.
  if (ifnet.if_pfGetInput == ifnet.if_pfSavedGetInput) ifnet.if_pfGetInput = IF_GetInputFunc;
  ifnet.if_pfSavedGetInput = IF_GetInputFunc;
  if (ifnet.if_pfOutput == ifnet.if_pfLinkOutput) ifnet.if_pfOutput = IF_OutputToTunnel;
  ifnet.if_pfLinkOutput = IF_OutputToTunnel;
  link_ctl(ifnet, kLinkCtlRemoved, 0);
  return 0;
}

// Completes what IF_PrepareLinkChange began. The functions and flags of the main interface are
// settled first, because the loop hands them on to the sub-interfaces, and the interface is
// brought up only after these have been updated.
uint32_t IF_FinishLinkChange(IFNET_S& ifnet, uint32_t was_up) {
  IF_RestoreFuncs(ifnet);
  // Sets the address flags that go with the new protocol. A protocol not listed leaves the flags
  // as they were.
  switch (ifnet.if_ulLinkProtocol) {
    case 1:
    case 32:
      ifnet.if_ulFlags = kIfMulticast | kIfBroadcast;
      break;
    case kLinkProtocolPpp:
      // A virtual template keeps its flags under PPP.
      if (ifnet.if_ulIfType == kIfTypeVirtualTemplate) break;
      ifnet.if_ulFlags =
          kIfMulticast |
          (ifnet.if_ulIfType == kTypeChannelSet ? kIfNonBroadcastMultiAccess : kIfPointToPoint);
      break;
    case 5:
    case 18:
      ifnet.if_ulFlags = kIfMulticast | kIfPointToPoint;
      break;
    case 6:
    case 7:
      ifnet.if_ulFlags = kIfMulticast | kIfNonBroadcastMultiAccess;
      break;
    default:
      break;
  }
  uint32_t copied = 0;
  for (IFNET_S* sub = ifnet.if_pstFirstSubIf; sub != nullptr; sub = sub->if_pstNext) {
    IF_CopyLinkToSubIf(ifnet, *sub);
    sub->if_ulLinkProtocol = ifnet.if_ulLinkProtocol;
    sub->if_ulFlags = ifnet.if_ulFlags;
    // Pauses after each tenth sub-interface with the global section given up, so a long list does
    // not hold it throughout: 25 sub-interfaces make two pauses of 10 ms.
    if (++copied % kSubIfsPerPause == 0) {
      const GlobalSectionPause pause;
      VOS_T_Delay(kSubIfPauseMs);
    }
  }
  // Needs both conditions: the first half did the shutting, and nothing has brought the interface
  // up since.
  if (was_up == 1 && is_shut(ifnet) && ifnet.if_pfUndoShutdown) ifnet.if_pfUndoShutdown(ifnet);
  ifnet.if_ulOpFlags &= ~kIfOpChangingLink;
  return 0;
}

// Copies what a sub-interface shares with its main interface, the driver handle included. State,
// MTU and the input function are not among it.
void IF_InheritLink(const IFNET_S& main, IFNET_S& sub) {
  sub.if_ulBandwidth = main.if_ulBandwidth;
  sub.if_ulPortType = main.if_ulPortType;
  sub.if_ulIfType = main.if_ulIfType;
  sub.if_ulLinkProtocol = main.if_ulLinkProtocol;
  sub.if_ulLogicIf = main.if_ulLogicIf;
  sub.if_ulFlags = main.if_ulFlags;
  // Adds kIfMovable because a sub-interface can be deleted even where its main interface is fixed;
  // without the bit IF_Delete would refuse it.
  sub.ulProperty = main.ulProperty | kIfMovable;
  sub.if_pfOutput = main.if_pfOutput;
  sub.if_pfLinkOutput = main.if_pfLinkOutput;
  sub.if_pfLinkCtl = main.if_pfLinkCtl;
  sub.if_pfStateNotify = main.if_pfStateNotify;
  sub.if_pfSavedStateNotify = main.if_pfSavedStateNotify;
  sub.if_pfUpperNotify = main.if_pfUpperNotify;
  sub.if_pfShutdown = main.if_pfShutdown;
  sub.if_pfUndoShutdown = main.if_pfUndoShutdown;
  sub.if_pfDrvIoctl = main.if_pfDrvIoctl;
  sub.if_ulDrvHandle = main.if_ulDrvHandle;
}

void IF_CopyLinkToSubIf(IFNET_S& main, IFNET_S& sub) {
  IF_InheritLink(main, sub);
  sub.if_ulMtu = main.if_ulMtu;
  sub.if_ulCfgMtu = main.if_ulCfgMtu;
  sub.if_pfDelete = IF_Delete;
  // Sent to the main interface's link layer with the sub-interface's address as argument, after
  // the fields are filled in, so the receiver finds them set.
  link_ctl(main, kLinkCtlSubIfMade, reinterpret_cast<uintptr_t>(&sub));
  IF_RestoreFuncs(sub);
}

uint32_t IF_SetMtu(IFNET_S& ifnet, uint32_t mtu) {
  // The configured value is stored for every type, even where the working MTU does not follow;
  // IF_RecalcMtu falls back on it.
  ifnet.if_ulCfgMtu = mtu;
  if (ifnet.if_ulIfType == kIfTypeOfClass5 || is_eth_kind(ifnet)) ifnet.if_ulMtu = mtu;
  if (ifnet.if_ulPortType == kPortTypeBundle) {
    IF_SetBundleMtu(ifnet, mtu);
    // Sent whether or not IF_SetBundleMtu changed the working value.
    if (ifnet.if_pfUpperNotify) ifnet.if_pfUpperNotify(ifnet, kUpperMtuChanged, 0);
  }
  return 0;
}

uint32_t IF_SetBundleMtu(IFNET_S& ifnet, uint32_t mtu) {
  if (ifnet.if_ulPortType != kPortTypeBundle) return kIfMissing;
  for (const IFNET_S* m = ifnet.if_pstFirstChan; m != nullptr; m = m->if_pstNextChan) {
    // One member that is up is enough to leave the working MTU alone, since IF_RecalcMtu then
    // derives it from the members.
    if (m->if_ulLineState == kIfUp) return 0;
  }
  ifnet.if_ulMtu = mtu;
  return 0;
}

uint32_t IF_RecalcMtu(IFNET_S& ifnet) {
  if (ifnet.if_ulPortType != kPortTypeBundle) return kIfMissing;
  // 0 stands for no usable member yet. With members at 1500 and 1400 up and one at 1200 down, the
  // result is 1400; with none up, the configured MTU is used.
  uint32_t smallest = 0;
  for (const IFNET_S* m = ifnet.if_pstFirstChan; m != nullptr; m = m->if_pstNextChan) {
    if (m->if_ulLineState != kIfUp || m->if_ulMtu == 0) continue;
    smallest = smallest == 0 ? m->if_ulMtu : std::min(smallest, m->if_ulMtu);
  }
  ifnet.if_ulMtu = smallest != 0 ? smallest : ifnet.if_ulCfgMtu;
  if (ifnet.if_pfUpperNotify) ifnet.if_pfUpperNotify(ifnet, kUpperMtuChanged, 0);
  return 0;
}

uint32_t IF_GetEthKind(uint32_t index) {
  const IFNET_S* ifnet = IF_GetIfByIndex(index);
  if (ifnet == nullptr) return 0;
  switch (ifnet->if_ulIfType) {
    case kIfTypeEthernet:
      return 1;
    case kIfTypeGigabitEthernet:
      return 2;
    case kTypeVirtualEthernet:
      return 3;
    case kTypeEthernetKind4:
      return 4;
    default:
      return 0;
  }
}

uint32_t IF_SetHoldTime(IFNET_S& ifnet, uint32_t seconds) {
  // Checked before anything is stored, so a refused time leaves both the record and the link layer
  // on the old one.
  if (seconds > kIfMaxHoldTime) return kIfHoldTimeTooLong;
  ifnet.if_ulHoldTime = seconds;
  link_ctl(ifnet, kLinkCtlHoldTime, seconds);
  return 0;
}

uint32_t IF_GetHoldTime(const IFNET_S* ifnet, uint32_t& seconds) {
  if (ifnet == nullptr) return 1;
  seconds = ifnet->if_ulHoldTime;
  return 0;
}

uint32_t IF_SetDescript(IFNET_S& ifnet, std::string_view text) {
  const size_t length = std::min<size_t>(text.size(), kIfDescriptMax);
  // Clearing the whole array leaves no tail of a longer earlier text. The NUL after a text of full
  // length depends on the array being longer than kIfDescriptMax.
  ifnet.if_szDescript.fill('\0');
  text.copy(ifnet.if_szDescript.data(), length);
  return 0;
}

uint32_t IF_SetPortSync(IFNET_S& ifnet) {
  ifnet.if_ulPortType = kPortSync;
  return 0;
}

uint32_t IF_SetPortAsync(IFNET_S& ifnet) {
  ifnet.if_ulPortType = kPortAsync;
  return 0;
}

uint32_t IF_LinkCtl(IFNET_S& ifnet, uint32_t command, uintptr_t argument) {
  return link_ctl(ifnet, command, argument);
}

// Only triggers the query; the answer is dropped. IF_GetOperStatus is the one that evaluates it.
uint32_t IF_QueryLinkState(IFNET_S& ifnet) {
  link_ctl(ifnet, kLinkCtlQueryState, 0);
  return 0;
}

bool IF_IsWaitRecovery(uint32_t index) {
  const IFNET_S* ifnet = IF_GetIfByIndex(index);
  return ifnet != nullptr && (ifnet->ulProperty & kIfWaitRecovery) != 0;
}

// Gives the record whether or not the bit was set, and null for an unknown index.
IFNET_S* IF_ClearWaitRecovery(uint32_t index) {
  IFNET_S* ifnet = IF_GetIfByIndex(index);
  if (ifnet != nullptr) ifnet->ulProperty &= ~kIfWaitRecovery;
  return ifnet;
}

bool IF_IsConfigurable(const IFNET_S& ifnet) { return (ifnet.ulProperty & kIfNoConfig) == 0; }

bool IF_IsVisible(const IFNET_S& ifnet) { return (ifnet.ulProperty & kIfConfigInvisible) == 0; }

bool IF_IsRecovering() { return if_console_hooks.is_recovering() != 0; }

uint32_t IF_IsDown(const IFNET_S& ifnet, uint32_t& down) {
  if (is_sub_interface(ifnet)) {
    if (ifnet.if_pstMainIf == nullptr) return kIfMissing;
    // A sub-interface has no physical state of its own to go by: it is down when the main
    // interface's line is down or when it is itself shut.
    down = ifnet.if_pstMainIf->if_ulPhyState == kIfUp && !is_shut(ifnet) ? 0 : 1;
    return 0;
  }
  down = ifnet.if_ulPhyState == kIfUp ? 0 : 1;
  return 0;
}

// The order of the tests decides: temporary comes before everything, and an interface under test
// gives 3 even when it is shut. Otherwise 1 means up and 2 down.
uint32_t IF_GetOperStatus(IFNET_S& ifnet) {
  if (is_temporary(ifnet)) return 2;
  if ((ifnet.if_ulState & kIfStateTesting) != 0) return 3;
  if (is_shut(ifnet)) return 2;
  // These two types count as up whenever they are not shut, without asking the link layer.
  if (ifnet.if_ulIfType == kIfTypeVirtualTemplate || ifnet.if_ulIfType == kTypeChannelSet) return 1;
  return link_ctl(ifnet, kLinkCtlQueryState, 0) == kLinkStateUp ? 1 : 2;
}

uint32_t IF_IsOverloaded() {
  constexpr uint32_t kLoadWord = 100;
  constexpr uint32_t kOverload = 100;
  return kLoadWord > kOverload ? 1 : 0;
}

uint32_t IF_DisableLinkCmd(const IFNET_S& ifnet) {
  if (is_temporary(ifnet)) return 1;
  if_console_hooks.disable_cmd_in_mode(ifnet.if_szIfName.data(), "link-protocol");
  return 0;
}

namespace {

// The commands that a sub-interface's view lacks, by the main type.
constexpr std::string_view kAtmSubIfLacks[] = {"ima",
                                               "undo ima",
                                               "loopback",
                                               "undo loopback",
                                               "scramble",
                                               "undo scramble",
                                               "frame-format",
                                               "undo frame-format",
                                               "clock",
                                               "undo clock",
                                               "cable",
                                               "undo cable",
                                               "code",
                                               "undo code",
                                               "frame-length",
                                               "undo frame-length",
                                               "ima-detail",
                                               "ima-clock",
                                               "undo ima-clock",
                                               "differential-delay",
                                               "undo differential-delay",
                                               "min-active-links",
                                               "undo min-active-links"};
constexpr std::string_view kEthernetSubIfLacks[] = {"loopback",   "undo loopback", "speed",
                                                    "undo speed", "duplex",        "undo duplex"};
constexpr std::string_view kSerialSubIfLacks[] = {
    "loopback",  "undo loopback",  "baudrate",      "undo baudrate",
    "async",     "undo async",     "detect",        "undo detect",
    "invert",    "undo invert",    "physical-mode", "undo physical-mode",
    "idle-mark", "undo idle-mark", "code",          "undo code",
    "force-x21", "undo force-x21", "crc",           "undo crc"};
constexpr std::string_view kPosSubIfLacks[] = {
    "loopback", "undo loopback", "clock",        "undo clock",        "scramble", "undo scramble",
    "crc",      "undo crc",      "frame-format", "undo frame-format", "flag",     "undo flag"};
constexpr std::string_view kGigabitSubIfLacks[] = {
    "loopback", "undo loopback", "flow-control", "undo flow-control",
    "speed",    "undo speed",    "duplex",       "undo duplex"};

// The spans point at constant tables, so they stay valid after the return. A row without a table
// gives an empty span, and its sub-interfaces keep all commands.
std::span<const std::string_view> sub_if_lacks(IfTypeRow row) {
  switch (row) {
    case IfTypeRow::kAtm:
      return kAtmSubIfLacks;
    case IfTypeRow::kEthernet:
    case IfTypeRow::kVirtualEthernet:
      return kEthernetSubIfLacks;
    case IfTypeRow::kSerial:
      return kSerialSubIfLacks;
    case IfTypeRow::kPos:
      return kPosSubIfLacks;
    case IfTypeRow::kGigabitEthernet:
      return kGigabitSubIfLacks;
    default:
      return {};
  }
}

}  // namespace

// Expects the record to have its name already, since both the type row and the command mode come
// from it. Gives 1 for a temporary record or a main interface, and disables nothing then.
uint32_t IF_DisableSubIfCmds(const IFNET_S& ifnet) {
  IFNAME_S name;
  if (IF_ParseIfName(name, ifnet.if_szIfName.data()) != 0) return 1;
  if (is_temporary(ifnet) || !is_sub_interface(ifnet)) return 1;
  for (const std::string_view command :
       sub_if_lacks(static_cast<IfTypeRow>(name.aulComponent[0]))) {
    if_console_hooks.disable_cmd_in_mode(ifnet.if_szIfName.data(), command);
  }
  return 0;
}

uint32_t IF_DrvRefresh(IFNET_S& ifnet) {
  // With the default function there is no driver of its own behind the interface to refresh.
  if (is_temporary(ifnet) || ifnet.if_pfDrvIoctl == kIfDefaultDrvIoctl) return 0;
  drv_ioctl(ifnet, kDrvRefresh);
  return 0;
}

void IF_DrvRefreshAll() {
  IfSafeWalk walk(IF_GetIfListHead(), kIfWalkAll);
  while (IFNET_S* ifnet = walk.next()) IF_DrvRefresh(*ifnet);
}

namespace {

void refresh_with_sub_interfaces(IFNET_S& ifnet) {
  IF_DrvRefresh(ifnet);
  // Sub-interfaces are not in the name tree, so a walk over the tree reaches them only through
  // their main interface.
  IfSafeWalk walk(ifnet.if_pstFirstSubIf, kIfWalkSubIfs);
  while (IFNET_S* sub = walk.next()) IF_DrvRefresh(*sub);
}

// An index beyond an array, or an absent array, reads as empty.
void refresh_subtree(const IF_TREE_NODE_S& node) {
  // Starts at 0 rather than at ulLowest, since gaps read as mark 0 and are passed over. The test
  // for empty is needed because a node with ulLowest 1 and ulHighest 0 would otherwise still be
  // entered for index 0.
  for (uint32_t i = 0; i <= node.ulHighest && !node.empty(); ++i) {
    const uint32_t mark = node.mark(0, i);
    if (mark == kIfTreeRecord) {
      refresh_with_sub_interfaces(*node.apEntries[0][i].ifnet);
    } else if (mark == kIfTreeNextNode) {
      refresh_subtree(*node.apEntries[0][i].node);
    }
    // Looked at in addition to array 0, not instead of it: one port number can have both its own
    // record and a channel group.
    if (node.mark(1, i) == kIfTreeChannelNode) refresh_subtree(*node.apEntries[1][i].node);
  }
}

}  // namespace

// Only the type of the name counts; its numbers have to parse but select nothing, so 'Ethernet0/1'
// refreshes all Ethernet interfaces.
uint32_t IF_DrvRefreshType(std::string_view name) {
  IFNAME_S parsed;
  if (IF_ParseIfName(parsed, name) != 0) return kIfMissing;
  const IF_TREE_NODE_S* root = IF_NameTreeRoot();
  const uint32_t row = parsed.aulComponent[0];
  // Mark 0 under the root means that the tree holds no interface of this type. The entries there
  // are nodes, which is why any other mark may be followed.
  if (root == nullptr || row >= if_type_table().ulTypeNum || root->mark(0, row) == 0) {
    return kIfMissing;
  }
  refresh_subtree(*root->apEntries[0][row].node);
  return 0;
}

IFNET_S* IF_DrvRestartAll() {
  IFNET_S* last = nullptr;
  for (IFNET_S* ifnet = IF_GetIfListHead(); ifnet != nullptr; ifnet = ifnet->if_pstNext) {
    if (ifnet->if_ulLinkProtocol != kLinkProtocolNone) drv_ioctl(*ifnet, kDrvRestart);
    // Set for skipped records too, so the result is the end of the list, or null when the list is
    // empty.
    last = ifnet;
  }
  return last;
}

uint32_t IF_GetIfAuxWord(uint32_t index) { return IF_GetIfByIndex(index) ? 0 : UINT32_MAX; }

uint32_t IF_GetVaCount(uint32_t template_number) {
  return template_number < kTemplates ? g_va_counts[template_number] : 0;
}

void IF_AddVaCount(uint32_t template_number, int32_t change) {
  if (template_number >= kTemplates) return;
  uint32_t& count = g_va_counts[template_number];
  // Taking one off a count of 0 leaves it at 0 instead of wrapping to the largest value.
  if (change < 0 && count == 0) return;
  count = static_cast<uint32_t>(static_cast<int32_t>(count) + change);
}

}  // namespace yrn
