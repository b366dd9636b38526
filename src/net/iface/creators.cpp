// The creators of each interface kind, creation from a parsed name, registration and the full
// start-up of the interface layer. Runs in the configuring task (or start-up); each step takes
// the global section.

#include "net/iface/creators.h"

#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/gbk.h"
#include "net/iface/access_numbers.h"
#include "net/iface/accessors.h"
#include "net/iface/console_hooks.h"
#include "net/iface/index_map.h"
#include "net/iface/index_table.h"
#include "net/iface/information.h"
#include "net/iface/information_tables.h"
#include "net/iface/lists.h"
#include "net/iface/name_tree.h"
#include "net/iface/operations.h"
#include "net/iface/stack_interface.h"
#include "net/iface/virtual_links.h"
#include "net/ip/address.h"
#include "net/ip/control_block.h"
#include "net/route/table.h"
#include "net/socket/types.h"
#include "os/global_section.h"
#include "os/host_services.h"
#include "os/kernel/assert.h"
#include "os/memory/pool_ptr.h"
#include "os/task.h"
#include "packet/queues.h"

namespace yrn {
namespace {

constexpr uint32_t kMemInterface = 0x500150;
constexpr uint32_t kModuleSectionHead = 0x500000;
constexpr uint32_t kModuleBuildRun = 0x500001;

constexpr uint32_t kInfoCreateNoType = 0x501048;
constexpr uint32_t kInfoTreeFailed = 0x501049;
constexpr uint32_t kInfoNotTemporary = 0x50104A;
constexpr uint32_t kInfoTemplateDeleted = 0x502024;
constexpr uint32_t kInfoAvailable = 0x50103E;
constexpr uint32_t kSectionPresent = 0;  // the state of a section whose interface is there

// Commands of `if_pfDrvIoctl` and `if_pfLinkCtl` that creation issues.
constexpr uint32_t kDrvStart = 0;
constexpr uint32_t kDrvChannelsRegistered = 1;
constexpr uint32_t kDrvCanSwitchPhysical = 19;
constexpr uint32_t kLinkCtlSubIfMade = 29;
constexpr uint32_t kIoctlAsyncLine = 4;
// The terminal line's event for an arriving port.
constexpr uint32_t kLineArrives = 0;
constexpr uint32_t kLinkProtocolNone = 23;

constexpr uint32_t kTemplates = 1024;
constexpr uint32_t kDefaultLinkLimit = 30;
constexpr uint32_t kBoards = 2;
constexpr uint32_t kVaKind1 = 0x1000000;

// Values of `if_ulIfType` and `if_ulPortType` of the kinds.
constexpr uint32_t kPortSync = 2;
constexpr uint32_t kPortBChannel = 10;
constexpr uint32_t kPortPosChannel = 9;
constexpr uint32_t kPortAtmPhysical = 16;
constexpr uint32_t kTypeE1 = 5;
constexpr uint32_t kTypeVirtualTemplateMain = 6;

// What a kind's creator puts into a new record.
struct IfKind {
  uint32_t type;
  uint32_t port_type;
  uint32_t link_protocol;
  uint32_t bandwidth;
  uint32_t mtu;
  uint32_t cfg_mtu;
  uint32_t flags;
  uint32_t property;
  uint32_t logic_if;
};

// clang-format off
//                                type port link  bandwidth     mtu   cfg   flags   prop logic
constexpr IfKind kEthernet      {1,   1,   1,    100'000'000,  1400, 1400, 0x8002, 0,   0};
constexpr IfKind kSerial        {2,   2,   3,    64'000,       1500, 1500, 0x8010, 0,   0};
constexpr IfKind kAsync         {3,   3,   3,    9'600,        1500, 1500, 0x8010, 0,   0};
constexpr IfKind kAtm           {14,  16,  2,    155'000'000,  1500, 1500, 0x8004, 0,   0};
constexpr IfKind kPos           {19,  2,   3,    155'520'000,  4470, 4470, 0x8010, 0,   0};
constexpr IfKind kAux           {22,  24,  3,    64'000,       1500, 1500, 0x8010, 0,   0};
constexpr IfKind kConsole       {17,  19,  30,   0,            0,    0,    0,      12,  0};
constexpr IfKind kE1            {5,   7,   0,    0,            0,    0,    0,      0,   0};
constexpr IfKind kChanSet       {5,   2,   3,    0,            1500, 1500, 0x8010, 1,   0};
constexpr IfKind kBri           {4,   8,   3,    128'000,      1500, 1500, 0x8004, 0,   1};
constexpr IfKind kBChannel      {4,   10,  3,    64'000,       1500, 1500, 0x8004, 8,   1};
constexpr IfKind kVirtualEth    {18,  21,  31,   10'000'000,   1400, 1400, 0x8002, 1,   0};
constexpr IfKind kVirtualTmpl   {9,   11,  3,    64'000,       1500, 1500, 0x8004, 1,   1};
constexpr IfKind kVirtualAccess {10,  12,  3,    64'000,       1500, 1500, 0x8010, 9,   0};
constexpr IfKind kLoopBack      {8,   26,  23,   0,            1500, 1500, 0x8018, 1,   1};
constexpr IfKind kType7         {7,   5,   3,    64'000,       1500, 1500, 0x8004, 1,   1};
constexpr IfKind kType13        {13,  15,  29,   64'000,       1500, 1500, 0x8010, 1,   0};
constexpr IfKind kType21        {21,  23,  0,    64'000,       1500, 0,    0,      0,   1};
constexpr IfKind kType28        {28,  31,  1,    100'000'000,  1400, 1400, 0x8002, 0,   0};
constexpr IfKind kVaAlt         {10,  12,  3,    64'000,       1500, 1500, 0x8004, 0,   0};
constexpr IfKind kInLoopBack    {8,   6,   23,   0,            1500, 1500, 0x8008, 12,  1};
constexpr IfKind kNull          {23,  25,  24,   0,            1500, 1500, 0x8004, 0,   1};
// clang-format on

enum class IndexFrom { kMainTable, kAccessTable };

struct CreatorState {
  std::array<uint32_t, kTemplates> link_limits;
  std::array<IF_PORT_S*, kBoards> ports{};
  std::array<uint8_t, kBoards> present{};
};
CreatorState creators = [] {
  CreatorState state;
  state.link_limits.fill(kDefaultLinkLimit);
  return state;
}();

void set_kind(IFNET_S& ifnet, const IfKind& kind) {
  ifnet.if_ulIfType = kind.type;
  ifnet.if_ulPortType = kind.port_type;
  ifnet.if_ulLinkProtocol = kind.link_protocol;
  ifnet.if_ulBandwidth = kind.bandwidth;
  ifnet.if_ulMtu = kind.mtu;
  ifnet.if_ulCfgMtu = kind.cfg_mtu;
  ifnet.if_ulFlags = kind.flags;
  ifnet.ulProperty = kind.property;
  ifnet.if_ulLogicIf = kind.logic_if;
}

// Frees a record that never got further than its creator.
void discard(IFNET_S* ifnet) {
  if (ifnet == nullptr) return;
  if (ifnet->if_ulIfIndex != 0) IF_FreeIfIndex(ifnet->if_ulIfIndex);
  IF_FreeRecord(ifnet);
}

// The common creator: the record, its kind, an index, the slots.
IFNET_S* create(const IfKind& kind, std::string_view name, uint32_t given, uint32_t position,
                bool slots_first = false, IndexFrom from = IndexFrom::kMainTable) {
  PoolPtr<IFNET_S> ifnet = make_pooled<IFNET_S>(kMemInterface);
  if (!ifnet) return nullptr;
  IF_SetNameAndDescription(*ifnet, name);
  ifnet->if_ulHwPosition = position;
  if (slots_first) IF_SetDefaultFuncs(*ifnet);
  set_kind(*ifnet, kind);
  const GlobalSection section;
  uint32_t result = 0;
  if (given != 0) {
    result = IF_AllocGivenIfIndex(*ifnet, given);
  } else {
    result = from == IndexFrom::kAccessTable ? IF_AllocVaIfIndex(*ifnet) : IF_AllocIfIndex(*ifnet);
  }
  if (result != 0) return nullptr;
  ifnet->if_ulMainIfIndex = ifnet->if_ulTopIfIndex = ifnet->if_ulIfIndex;
  if (!slots_first) IF_SetDefaultFuncs(*ifnet);
  return ifnet.release();
}

uint32_t self_slot() { return VOS_GetSelfSlot(); }

uint32_t position_of(const IF_PORT_S* port) {
  return port != nullptr ? port->ulBoard << 16 | port->usPort : 0;
}

void store_section_head(const IFNET_S& ifnet) {
  const std::string text = if_console_hooks.build_section_head(ifnet.if_szIfName.data());
  if (text.empty()) return;
  if_console_hooks.replace_build_run(ifnet.if_szIfName.data(), kModuleSectionHead, text);
}

void store_build_run(const IFNET_S& ifnet) {
  const std::string text = if_console_hooks.build_run(ifnet.if_szIfName.data());
  if_console_hooks.replace_build_run(ifnet.if_szIfName.data(), kModuleBuildRun, text);
}

void make_view(const IFNET_S& ifnet) {
  if (!IF_IsConfigurable(ifnet)) return;
  const char* view = nullptr;
  if (IF_GetIfViewName(ifnet.if_szIfName.data(), view) != 0 && view != nullptr) {
    if_console_hooks.create_cmd_mode(view, ifnet.if_szIfName.data(), ifnet.if_ulIfIndex);
  }
}

uint32_t cfg_state() { return if_console_hooks.get_cfg_state(); }

void disable_commands(const IFNET_S& ifnet, std::span<const std::string_view> commands) {
  for (const std::string_view command : commands) {
    if_console_hooks.disable_cmd_in_mode(ifnet.if_szIfName.data(), command);
  }
}

// Whether the port's driver takes the interface; stores the index when it does.
bool port_accepts(IF_PORT_S* port, IFNET_S& ifnet, const uint32_t* channels = nullptr,
                  uint32_t count = 0) {
  if (port == nullptr) return true;
  if (port->pfRegister != nullptr &&
      port->pfRegister(*port, ifnet.if_ulIfIndex, channels, count) != 0) {
    return false;
  }
  port->ulIfIndex = ifnet.if_ulIfIndex;
  return true;
}

IFNET_S* create_for_row(const IFNAME_S& name, uint32_t given, uint32_t position) {
  const std::string_view text = name.szIfName.data();
  switch (static_cast<IfTypeRow>(name.aulComponent[0])) {
    case IfTypeRow::kAsync:
      return IF_CreateAsync(text, given, position);
    case IfTypeRow::kAtm:
      return IF_CreateAtm(text, given, position);
    case IfTypeRow::kBri:
      return IF_CreateBri(name, given, position);
    case IfTypeRow::kConsole:
      return IF_CreateConsole(text, given, position);
    case IfTypeRow::kE1:
      return IF_CreateE1(text, given, position);
    case IfTypeRow::kEthernet:
      return IF_CreateEthernet(text, given, position);
    case IfTypeRow::kSerial:
      return name.ulChannelPos != 0 ? IF_CreateChanSet(text, given, position)
                                    : IF_CreateSerial(text, given, position);
    case IfTypeRow::kPos:
      return IF_CreatePos(text, given, position);
    case IfTypeRow::kGigabitEthernet:
      return IF_CreateGigabitEthernet(text, given, position);
    case IfTypeRow::kAux:
      return IF_CreateAux(text, given, position);
    default:
      return nullptr;
  }
}

}  // namespace

IFNET_S* IF_CreateEthernet(std::string_view name, uint32_t given, uint32_t position) {
  return create(kEthernet, name, given, position);
}
IFNET_S* IF_CreateSerial(std::string_view name, uint32_t given, uint32_t position) {
  return create(kSerial, name, given, position);
}
IFNET_S* IF_CreateAsync(std::string_view name, uint32_t given, uint32_t position) {
  return create(kAsync, name, given, position);
}
IFNET_S* IF_CreateAtm(std::string_view name, uint32_t given, uint32_t position) {
  return create(kAtm, name, given, position);
}
IFNET_S* IF_CreatePos(std::string_view name, uint32_t given, uint32_t position) {
  return create(kPos, name, given, position);
}
IFNET_S* IF_CreateAux(std::string_view name, uint32_t given, uint32_t position) {
  return create(kAux, name, given, position, true);
}
IFNET_S* IF_CreateConsole(std::string_view name, uint32_t given, uint32_t position) {
  return create(kConsole, name, given, position, true);
}

IFNET_S* IF_CreateE1(std::string_view name, uint32_t given, uint32_t position) {
  auto slots = make_pooled<std::array<IfTimeSlot, 32>>(kMemInterface);
  if (!slots) return nullptr;
  slots->fill({kFreeChannelSet, nullptr});
  IFNET_S* ifnet = create(kE1, name, given, position);
  if (ifnet != nullptr) ifnet->if_pstTimeSlots = slots.release();
  return ifnet;
}

IFNET_S* IF_CreateChanSet(std::string_view name, uint32_t given, uint32_t position) {
  IFNET_S* ifnet = create(kChanSet, name, given, position);
  if (ifnet != nullptr) ifnet->if_pfDelete = IF_DeleteChanSet;
  return ifnet;
}

IFNET_S* IF_CreateBri(const IFNAME_S& name, uint32_t given, uint32_t position) {
  const bool b_channel = name.ulChannelPos != 0 && name.ulSubPos == 0;
  return create(b_channel ? kBChannel : kBri, name.szIfName.data(), given, position);
}

IFNET_S* IF_CreateVirtualEthernet(std::string_view name, uint32_t given) {
  IFNET_S* ifnet = create(kVirtualEth, name, given, self_slot());
  if (ifnet != nullptr) ifnet->if_pfDelete = IF_DeleteVe;
  return ifnet;
}

IFNET_S* IF_CreateVtRecord(std::string_view name, uint32_t given) {
  IFNET_S* ifnet = create(kVirtualTmpl, name, given, VOS_GetMainSlot());
  if (ifnet == nullptr) {
    VOS_Assert_X(false);
    return nullptr;
  }
  ifnet->if_ulVaKind = 0;
  ifnet->if_pfOutput = IF_VtOutput;
  ifnet->if_pfDelete = IF_DeleteVt;
  return ifnet;
}

IFNET_S* IF_CreateVaRecord(const IFNAME_S& name, uint32_t given) {
  return create(kVirtualAccess, name.szIfName.data(), given, self_slot(), false,
                IndexFrom::kAccessTable);
}

IFNET_S* IF_CreateLoopBackRecord(std::string_view name, uint32_t given) {
  IFNET_S* ifnet = create(kLoopBack, name, given, self_slot());
  if (ifnet == nullptr) return nullptr;
  ifnet->if_pfOutput = IF_LoopOutput;
  ifnet->if_pfLinkCtl = IF_NullFunc;
  return ifnet;
}

IFNET_S* IF_CreateType7Record(std::string_view name, uint32_t given) {
  IFNET_S* ifnet = create(kType7, name, given, self_slot());
  if (ifnet != nullptr) ifnet->if_pfDelete = IF_DeleteSimple;
  return ifnet;
}
IFNET_S* IF_CreateType13Record(std::string_view name, uint32_t given) {
  return create(kType13, name, given, self_slot());
}
IFNET_S* IF_CreateType21Record(std::string_view name, uint32_t given) {
  return create(kType21, name, given, self_slot());
}
IFNET_S* IF_CreateType28(std::string_view name, uint32_t given, uint32_t position) {
  return create(kType28, name, given, position);
}

IFNET_S* IF_CreateVaAlt(std::string_view name, IFNET_S& parent) {
  IFNET_S* ifnet = create(kVaAlt, name, 0, self_slot());
  if (ifnet == nullptr) return nullptr;
  ifnet->if_pstChanParent = &parent;
  ifnet->if_ulMainIfIndex = parent.if_ulMainIfIndex;
  ifnet->if_ulTopIfIndex = parent.if_ulTopIfIndex;
  return ifnet;
}

uint32_t IF_CreateByName(IFNET_S*& out, IF_PORT_S* port, const IFNAME_S& name, uint32_t given) {
  out = nullptr;
  IF_WaitBeforeIndexReuse(name.szIfName.data(), given);
  const GlobalSection section;
  if (IFNET_S* existing = IF_GetIfByName(name.szIfName.data())) {
    existing->ulProperty |= kIfWaitRecovery;
    if ((existing->ulProperty & kIfTemporary) == 0) {
      IF_IcLog(kInfoNotTemporary, {}, 0, 0, IfInfoForm::kNothing);
      return kIfCreateFailed;
    }
    if (cfg_state() != kCfgStateTakeOver) {
      IF_FreeIf(*existing);
      return kIfCreateFailed;
    }
    // With its port here, it is an interface like any other.
    if (port != nullptr) existing->ulProperty &= ~kIfTemporary;
    out = existing;
    return kIfCreated;
  }
  if (port == nullptr && !IF_IsRecovering()) return kIfCreateFailed;
  const uint32_t row = name.aulComponent[0];
  if (row >= kIfTypeRows || row == static_cast<uint32_t>(IfTypeRow::kVirtualEthernet)) {
    IF_IcLog(kInfoCreateNoType, {}, 0, 0, IfInfoForm::kNothing);
    return kIfCreateFailed;
  }
  IFNET_S* ifnet = create_for_row(name, given, position_of(port));
  if (ifnet == nullptr) return kIfCreateFailed;

  if (IF_AddToNameTree(name, ifnet) != 0) {
    discard(ifnet);
    IF_IcLog(kInfoTreeFailed, {}, 0, 0, IfInfoForm::kNothing);
    return kIfCreateFailed;
  }
  if (name.ulSubPos == 0) {
    if (name.ulChannelPos == 0 || ifnet->if_ulPortType == kPortSync ||
        ifnet->if_ulPortType == kPortPosChannel) {
      IF_AddToList(nullptr, *ifnet, ifnet->if_szIfName.data());
    } else if (ifnet->if_ulPortType != kPortBChannel) {
      IFNET_S* parent = IF_GetIfByName(name.szMainName.data());
      if (!VOS_Assert_X(parent != nullptr)) {
        IF_DelFromNameTree(name);
        discard(ifnet);
        return kIfCreateFailed;
      }
      IF_AddChan(*parent, *ifnet);
    }
  }
  if (port == nullptr) ifnet->ulProperty |= kIfTemporary;
  make_view(*ifnet);
  out = ifnet;
  return port == nullptr ? kIfCreatedTemporary : kIfCreated;
}

namespace {

// What sets registrations apart from the common pattern.
struct RegSteps {
  bool link_protocol = true;
  bool virtual_link = true;
  bool ip = true;
  bool send_queue = true;
  bool section_text = true;
  bool delete_on_ip_failure = false;
};

// A temporary namesake that the replay made while the port's board was absent, which the
// registration of the port takes over.
bool takes_over_temporary(const IF_PORT_S* port, const IFNAME_S& name) {
  if (port == nullptr || cfg_state() != kCfgStateTakeOver) return false;
  const GlobalSection section;
  const IFNET_S* existing = IF_GetIfByName(name.szIfName.data());
  return existing != nullptr && (existing->ulProperty & kIfTemporary) != 0;
}

// A port's section from the moment its registration takes it over until the registration is
// through: the lines typed in its view answer the busy text, so that none runs under the replay of
// its saved settings. The take-over holds a mark of its own until its replay has ended.
class ArrivalMark {
 public:
  explicit ArrivalMark(std::string name) : name_(std::move(name)) {
    if_console_hooks.port_arriving(name_, true);
  }
  ArrivalMark(const ArrivalMark&) = delete;
  ArrivalMark& operator=(const ArrivalMark&) = delete;
  ~ArrivalMark() { if_console_hooks.port_arriving(name_, false); }

  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// The sub-interfaces that an interface kept while it was temporary, made again now that it is
// not: each creation gives up the section for a moment, so they are named (and marked as
// arriving) beforehand and each finds its main interface again. Stops at the first that fails;
// gives the marks of those made.
std::deque<ArrivalMark> recreate_sub_interfaces(uint32_t main_index) {
  struct SubIf {
    std::string name;
    uint32_t index;
    uint32_t mode;
  };
  std::vector<SubIf> subs;
  {
    const GlobalSection section;
    const IFNET_S* main = IF_GetIfByIndex(main_index);
    if (main == nullptr) return {};
    for (const IFNET_S* sub = main->if_pstFirstSubIf; sub != nullptr; sub = sub->if_pstNext) {
      subs.push_back({sub->if_szIfName.data(), sub->if_ulIfIndex, sub->if_ulSubIfMode});
    }
  }
  std::deque<ArrivalMark> made;
  for (const SubIf& sub : subs) {
    made.emplace_back(sub.name);
    if (IF_CreateSubIf(sub.name, sub.index, sub.mode, nullptr) == nullptr) {
      made.pop_back();
      break;
    }
  }
  return made;
}

// The registration pattern: the record, its section head, IP, the driver's consent.
IFNET_S* register_interface(IF_PORT_S* port, const IFNAME_S& name, uint32_t given,
                            const RegSteps& steps, void (*after_port)(IFNET_S&) = nullptr) {
  const bool taking_over = takes_over_temporary(port, name);
  std::optional<ArrivalMark> arriving;
  if (taking_over) arriving.emplace(name.szIfName.data());
  IFNET_S* ifnet = nullptr;
  const uint32_t created = IF_CreateByName(ifnet, port, name, given);
  if (created == kIfCreateFailed) return nullptr;
  if (steps.section_text) store_section_head(*ifnet);
  if (created == kIfCreatedTemporary) return ifnet;
  if (steps.link_protocol) IF_DisableLinkCmd(*ifnet);
  if (steps.virtual_link) IF_VLinkAddRecord(*ifnet);
  if (steps.ip && IP_AttachIf(ifnet) != 0) {
    steps.delete_on_ip_failure ? IF_Delete(*ifnet) : IF_FreeIf(*ifnet);
    return nullptr;
  }
  if (!port_accepts(port, *ifnet)) {
    IF_FreeIf(*ifnet);
    return nullptr;
  }
  if (after_port != nullptr) after_port(*ifnet);
  IF_RestoreFuncs(*ifnet);
  if (steps.send_queue) IF_InitSendQueue(*ifnet);
  if (!taking_over) return ifnet;
  // The settings that its section kept while the board was absent take effect now, and so do its
  // sub-interfaces with theirs.
  const uint32_t index = ifnet->if_ulIfIndex;
  if_console_hooks.take_over_section(ifnet->if_szIfName.data());
  for (const ArrivalMark& sub : recreate_sub_interfaces(index)) {
    if_console_hooks.take_over_section(sub.name());
  }
  const GlobalSection section;
  return IF_GetIfByIndex(index);
}

constexpr std::string_view kAtmPhysicalLacks[] = {"ima",
                                                  "undo ima",
                                                  "code",
                                                  "undo code",
                                                  "cable",
                                                  "undo cable",
                                                  "frame-format crc4-adm",
                                                  "frame-format no-crc4-adm",
                                                  "frame-format esf-adm",
                                                  "frame-format sf-adm",
                                                  "loopback payload",
                                                  "frame-format g751-adm",
                                                  "frame-format g751-plcp",
                                                  "frame-format g832-adm",
                                                  "frame-format cbit-plcp",
                                                  "frame-format cbit-adm",
                                                  "frame-format m23-plcp",
                                                  "frame-format m23-adm",
                                                  "frame-length",
                                                  "undo frame-length",
                                                  "ima-detail",
                                                  "ima-clock",
                                                  "undo ima-clock",
                                                  "differential-delay",
                                                  "undo differential-delay",
                                                  "min-active-links",
                                                  "undo min-active-links",
                                                  "adsl",
                                                  "undo adsl",
                                                  "activate",
                                                  "undo activate"};

constexpr std::string_view kChanSetLacks[] = {
    "loopback",  "undo loopback",  "baudrate",      "undo baudrate",
    "async",     "undo async",     "detect",        "undo detect",
    "invert",    "undo invert",    "physical-mode", "undo physical-mode",
    "idle-mark", "undo idle-mark", "code",          "undo code",
    "crc",       "undo crc",       "force-x21",     "undo force-x21"};

}  // namespace

IFNET_S* IF_RegEthernet(IF_PORT_S* port, const IFNAME_S& name, uint32_t given) {
  return register_interface(port, name, given, {});
}
IFNET_S* IF_RegGigabitEthernet(IF_PORT_S* port, const IFNAME_S& name, uint32_t given) {
  return register_interface(port, name, given, {});
}
IFNET_S* IF_RegPos(IF_PORT_S* port, const IFNAME_S& name, uint32_t given) {
  return register_interface(port, name, given, {});
}

IFNET_S* IF_RegSerial(IF_PORT_S* port, const IFNAME_S& name, uint32_t given) {
  return register_interface(port, name, given, {}, [](IFNET_S& ifnet) {
    uint32_t can_switch = 0;
    if (ifnet.if_pfDrvIoctl) {
      ifnet.if_pfDrvIoctl(ifnet.if_ulDrvHandle, kDrvCanSwitchPhysical,
                          reinterpret_cast<uintptr_t>(&can_switch));
    }
    if (can_switch != 1) {
      if_console_hooks.disable_cmd_in_mode(ifnet.if_szIfName.data(), "physical-layer");
    }
  });
}

IFNET_S* IF_RegAsync(IF_PORT_S* port, const IFNAME_S& name, uint32_t given) {
  return register_interface(port, name, given, {}, [](IFNET_S& ifnet) {
    if (ifnet.if_pfIoctl) ifnet.if_pfIoctl(ifnet, kIoctlAsyncLine, 0);
    if_console_hooks.hot_plug_line(&ifnet, kLineArrives);
  });
}

IFNET_S* IF_RegAtm(IF_PORT_S* port, const IFNAME_S& name, uint32_t given) {
  IFNET_S* ifnet = register_interface(port, name, given, {.link_protocol = false});
  if (ifnet != nullptr && ifnet->if_ulPortType == kPortAtmPhysical) {
    disable_commands(*ifnet, kAtmPhysicalLacks);
  }
  return ifnet;
}

IFNET_S* IF_RegAux(IF_PORT_S* port, const IFNAME_S& name, uint32_t given) {
  return register_interface(port, name, given,
                            {.link_protocol = false, .delete_on_ip_failure = true},
                            [](IFNET_S& ifnet) {
                              if_console_hooks.hot_plug_line(&ifnet, kLineArrives);
                              if (ifnet.if_pfStateNotify) {
                                ifnet.if_pfStateNotify(5, ifnet, kIfEventUp, 0);
                              }
                            });
}

IFNET_S* IF_RegConsole(IF_PORT_S* port, const IFNAME_S& name, uint32_t given) {
  return register_interface(
      port, name, given,
      {.link_protocol = false,
       .virtual_link = false,
       .ip = false,
       .send_queue = false,
       .section_text = false},
      [](IFNET_S& ifnet) { if_console_hooks.hot_plug_line(&ifnet, kLineArrives); });
}

IFNET_S* IF_RegE1(IF_PORT_S* port, const IFNAME_S& name, uint32_t given) {
  if (port != nullptr) port->ulFlags |= kPortHasE1;
  return register_interface(
      port, name, given,
      {.link_protocol = false, .virtual_link = false, .ip = false, .send_queue = false});
}

namespace {

void free_timeslots(IFNET_S& controller, const IFNET_S* owner) {
  if (controller.if_pstTimeSlots == nullptr) return;
  for (IfTimeSlot& slot : *controller.if_pstTimeSlots) {
    if (slot.ifnet == owner) slot = {kFreeChannelSet, nullptr};
  }
}

}  // namespace

IFNET_S* IF_RegChanSet(IF_PORT_S* port, IFNET_S& controller, const IFNAME_S& name,
                       std::span<const uint32_t> timeslots, uint32_t given) {
  if (controller.if_pstTimeSlots == nullptr || name.ulChannelPos == 0) return nullptr;
  for (const uint32_t slot : timeslots) {
    if (slot >= controller.if_pstTimeSlots->size()) return nullptr;
  }
  IFNET_S* ifnet = nullptr;
  const uint32_t created = IF_CreateByName(ifnet, port, name, given);
  if (created == kIfCreateFailed) return nullptr;
  if (given != 0) ifnet->if_ulIfIndex = given;
  const uint32_t channel_set = name.aulComponent[name.ulComponentNum - 1];
  for (const uint32_t slot : timeslots) (*controller.if_pstTimeSlots)[slot] = {channel_set, ifnet};
  ifnet->if_ulBandwidth = static_cast<uint32_t>(timeslots.size()) * 64'000;
  ifnet->if_ulBandwidthKbps = ifnet->if_ulBandwidth / 1000;
  store_section_head(*ifnet);
  store_build_run(controller);
  if (created == kIfCreatedTemporary) return ifnet;

  // A refusal leaves the timeslots as they were before.
  const auto fail = [&] {
    free_timeslots(controller, ifnet);
    IF_FreeIf(*ifnet);
    store_build_run(controller);
    return nullptr;
  };
  IF_DisableLinkCmd(*ifnet);
  disable_commands(*ifnet, kChanSetLacks);
  IF_VLinkAddRecord(*ifnet);
  if (IP_AttachIf(ifnet) != 0) return fail();
  std::vector<uint32_t> list(timeslots.begin(), timeslots.end());
  if (!port_accepts(port, *ifnet, list.data(), static_cast<uint32_t>(list.size()))) return fail();
  if (port != nullptr && ifnet->if_pfDrvIoctl &&
      ifnet->if_pfDrvIoctl(ifnet->if_ulDrvHandle, kDrvChannelsRegistered, 0) != 0) {
    return fail();
  }
  IF_RestoreFuncs(*ifnet);
  IF_InitSendQueue(*ifnet);
  return ifnet;
}

IFNET_S* IF_RegBri(IF_PORT_S* port, const IFNAME_S& name, uint32_t given,
                   std::array<uint32_t, 2> channel_indexes) {
  IFNET_S* bri = nullptr;
  const uint32_t created = IF_CreateByName(bri, port, name, given);
  if (created == kIfCreateFailed) return nullptr;
  store_section_head(*bri);
  std::array<IFNET_S*, 2> channels{};
  for (uint32_t i = 0; i < channels.size(); ++i) {
    std::string channel_name = bri->if_szIfName.data();
    channel_name.append(":").append(std::to_string(i + 1));
    IFNAME_S parsed;
    if (IF_ParseIfName(parsed, channel_name) != 0 ||
        IF_CreateByName(channels[i], port, parsed, channel_indexes[i]) == kIfCreateFailed) {
      IF_FreeIf(*bri);  // with the channels made so far
      return nullptr;
    }
    channels[i]->if_ulMainIfIndex = bri->if_ulIfIndex;
    channels[i]->if_ulChanNo = i;
    IF_AddChan(*bri, *channels[i]);
  }
  if (created == kIfCreatedTemporary) return bri;
  IF_DisableLinkCmd(*bri);
  for (IFNET_S* channel : channels) IF_RestoreFuncs(*channel);
  if (IP_AttachIf(bri) != 0) {
    IF_FreeIf(*bri);
    return nullptr;
  }
  IF_VLinkAddRecord(*bri);
  constexpr std::array<uint32_t, 2> kChannelNumbers{0, 1};
  if (!port_accepts(port, *bri, kChannelNumbers.data(), kChannelNumbers.size())) {
    IF_FreeIf(*bri);
    return nullptr;
  }
  if (bri->if_pfDrvIoctl) bri->if_pfDrvIoctl(bri->if_ulDrvHandle, kDrvChannelsRegistered, 0);
  for (IFNET_S* channel : channels) {
    if (channel->if_pfDrvIoctl) {
      channel->if_pfDrvIoctl(channel->if_ulDrvHandle, kDrvChannelsRegistered, 0);
    }
  }
  if (bri->if_pfStateNotify) bri->if_pfStateNotify(5, *bri, kIfEventUp, 0);
  IF_RestoreFuncs(*bri);
  IF_InitSendQueue(*bri);
  return bri;
}

IFNET_S* IF_RegByPort(IF_PORT_S& port) {
  IFNAME_S name;
  if (IF_ParseIfName(name, port.szName.data()) != 0) return nullptr;
  switch (static_cast<IfTypeRow>(name.aulComponent[0])) {
    case IfTypeRow::kAsync:
      return IF_RegAsync(&port, name, 0);
    case IfTypeRow::kAtm:
      return IF_RegAtm(&port, name, 0);
    case IfTypeRow::kBri:
      return IF_RegBri(&port, name, 0, {0, 0});
    case IfTypeRow::kConsole:
      return IF_RegConsole(&port, name, 0);
    case IfTypeRow::kE1:
      return IF_RegE1(&port, name, 0);
    case IfTypeRow::kEthernet:
      return IF_RegEthernet(&port, name, 0);
    case IfTypeRow::kSerial:
      return IF_RegSerial(&port, name, 0);
    case IfTypeRow::kPos:
      return IF_RegPos(&port, name, 0);
    case IfTypeRow::kGigabitEthernet:
      return IF_RegGigabitEthernet(&port, name, 0);
    case IfTypeRow::kAux:
      return IF_RegAux(&port, name, 0);
    default:
      return nullptr;
  }
}

namespace {

// What the creators by name without a port record do with a namesake.
enum class Namesake { kSameIndex, kTakeOver, kNotLookedUp };

struct ByNameSteps {
  Namesake namesake;
  bool section_text;
  bool notify_up;
  bool restore;
};

// The tail shared by the creators by name: tree, list, view, IP, send queue.
IFNET_S* finish_by_name(IFNET_S* ifnet, const IFNAME_S& name, const ByNameSteps& steps) {
  if (ifnet == nullptr) return nullptr;
  if (IF_AddToNameTree(name, ifnet) != 0) {
    discard(ifnet);
    return nullptr;
  }
  IF_AddToList(nullptr, *ifnet, ifnet->if_szIfName.data());
  make_view(*ifnet);
  if (steps.section_text) store_section_head(*ifnet);
  IF_VLinkAddRecord(*ifnet);
  if (IP_AttachIf(ifnet) != 0) {
    IF_FreeIf(*ifnet);
    return nullptr;
  }
  IF_InitSendQueue(*ifnet);
  if (steps.notify_up && ifnet->if_pfStateNotify) {
    ifnet->if_pfStateNotify(5, *ifnet, kIfEventUp, 0);
  }
  if (steps.restore) IF_RestoreFuncs(*ifnet);
  return ifnet;
}

// A namesake's answer: the namesake itself, null, or nothing decided (make a new one).
std::optional<IFNET_S*> settle_namesake(const IFNAME_S& name, uint32_t given, Namesake rule) {
  if (rule == Namesake::kNotLookedUp) return std::nullopt;
  IFNET_S* existing = IF_GetIfByName(name.szIfName.data());
  if (existing == nullptr) return std::nullopt;
  if (rule == Namesake::kSameIndex) {
    return existing->if_ulIfIndex == given ? existing : nullptr;
  }
  const bool takes_over =
      (existing->ulProperty & kIfTemporary) != 0 && cfg_state() == kCfgStateTakeOver;
  return takes_over ? existing : nullptr;
}

// The logical interfaces that fill their record themselves.
IFNET_S* create_logical(const IfKind& kind, std::string_view name, uint32_t given) {
  PoolPtr<IFNET_S> ifnet = make_pooled<IFNET_S>(kMemInterface);
  if (!ifnet) return nullptr;
  IF_SetDefaultFuncs(*ifnet);
  IF_SetNameAndDescription(*ifnet, name);
  set_kind(*ifnet, kind);
  ifnet->if_ulHwPosition = self_slot();
  const GlobalSection section;
  const uint32_t result =
      given != 0 ? IF_AllocGivenIfIndex(*ifnet, given) : IF_AllocIfIndex(*ifnet);
  if (result != 0) return nullptr;
  // Its own index: index 0 would make its events act on the stack's interface.
  ifnet->if_ulMainIfIndex = ifnet->if_ulTopIfIndex = ifnet->if_ulIfIndex;
  return ifnet.release();
}

}  // namespace

IFNET_S* IF_CreateInLoopBack(uint32_t number, uint32_t given) {
  std::string text = "InLoopBack";
  text.append(std::to_string(number));
  IFNAME_S name;
  if (IF_ParseIfName(name, text) != 0) return nullptr;
  IF_WaitBeforeIndexReuse(text, given);
  const GlobalSection section;
  if (auto settled = settle_namesake(name, given, Namesake::kSameIndex)) return *settled;
  IFNET_S* ifnet = create_logical(kInLoopBack, text, given);
  if (ifnet != nullptr) {
    ifnet->if_pfLinkCtl = IF_NullFunc;
    ifnet->if_pfOutput = IF_LoopOutput;
  }
  return finish_by_name(ifnet, name, {Namesake::kSameIndex, false, true, false});
}

IFNET_S* IF_CreateNull(const IFNAME_S& name, uint32_t given) {
  IF_WaitBeforeIndexReuse(name.szIfName.data(), given);
  const GlobalSection section;
  if (auto settled = settle_namesake(name, given, Namesake::kSameIndex)) return *settled;
  IFNET_S* ifnet = create_logical(kNull, name.szIfName.data(), given);
  if (ifnet != nullptr) {
    ifnet->if_pfLinkCtl = IF_LogicLinkCtl;
    ifnet->if_pfOutput = IF_LogicOutput;
  }
  return finish_by_name(ifnet, name, {Namesake::kSameIndex, false, true, true});
}

IFNET_S* IF_CreateLoopBack(const IFNAME_S& name, uint32_t given) {
  IF_WaitBeforeIndexReuse(name.szIfName.data(), given);
  const GlobalSection section;
  if (auto settled = settle_namesake(name, given, Namesake::kTakeOver)) return *settled;
  return finish_by_name(IF_CreateLoopBackRecord(name.szIfName.data(), given), name,
                        {Namesake::kTakeOver, true, true, true});
}

IFNET_S* IF_CreateVt(const IFNAME_S& name, uint32_t given) {
  IF_WaitBeforeIndexReuse(name.szIfName.data(), given);
  const GlobalSection section;
  // One template per name, and only as many as the per-template tables have room for.
  if (name.ulComponentNum != 2 || name.aulComponent[1] >= kTemplates ||
      IF_GetIfByName(name.szIfName.data()) != nullptr) {
    return nullptr;
  }
  return finish_by_name(IF_CreateVtRecord(name.szIfName.data(), given), name,
                        {Namesake::kNotLookedUp, false, true, true});
}

IFNET_S* IF_CreateVe(const IFNAME_S& name, uint32_t given) {
  IF_WaitBeforeIndexReuse(name.szIfName.data(), given);
  const GlobalSection section;
  IFNET_S* existing = IF_GetIfByName(name.szIfName.data());
  if (auto settled = settle_namesake(name, given, Namesake::kTakeOver)) {
    if (*settled == nullptr || existing == nullptr) return *settled;
    // A taken-over template brings back its sub-interfaces.
    const uint32_t index = existing->if_ulIfIndex;
    recreate_sub_interfaces(index);
    return IF_GetIfByIndex(index);
  }
  return finish_by_name(IF_CreateVirtualEthernet(name.szIfName.data(), given), name,
                        {Namesake::kTakeOver, true, false, true});
}

IFNET_S* IF_CreateType7(const IFNAME_S& name, uint32_t given) {
  IF_WaitBeforeIndexReuse(name.szIfName.data(), given);
  const GlobalSection section;
  if (auto settled = settle_namesake(name, given, Namesake::kSameIndex)) return *settled;
  IFNET_S* ifnet = finish_by_name(IF_CreateType7Record(name.szIfName.data(), given), name,
                                  {Namesake::kSameIndex, true, true, true});
  if (ifnet != nullptr) IF_DisableLinkCmd(*ifnet);
  return ifnet;
}

IFNET_S* IF_CreateType13(const IFNAME_S& name, uint32_t given) {
  IF_WaitBeforeIndexReuse(name.szIfName.data(), given);
  const GlobalSection section;
  if (auto settled = settle_namesake(name, given, Namesake::kTakeOver)) return *settled;
  return finish_by_name(IF_CreateType13Record(name.szIfName.data(), given), name,
                        {Namesake::kTakeOver, true, false, true});
}

namespace {

// A refusal told to the terminal that asked, in its language.
struct Refusal {
  std::string_view english;
  std::string_view chinese;
};

void say_to_caller(const Refusal& refusal) {
  const uint32_t line = if_console_hooks.get_self_line();
  if_console_hooks.out_string(line, if_console_hooks.get_lang_id(line) == 1
                                        ? to_gbk(refusal.chinese)
                                        : std::string(refusal.english));
}

constexpr Refusal kTooManySubIfs{"\r\n More than allowable subinterfaces, creation failed",
                                 "\r\n 子接口数目超过允许值，创建失败"};
constexpr Refusal kNotNbma{
    "\r\n The subinterface can only be created under the link encapsulated by NBMA or broadcast "
    "protocol, such as FR, X25 and ETHERNET ",
    "\r\n 子接口只能在NBMA或广播类型的链路协议（如FR、X25和以太网）封装下创建 "};

// A new sub-interface runs as its main interface does, its send slots too.
void inherit_from_main(const IFNET_S& main, IFNET_S& sub) {
  IF_InheritLink(main, sub);
  sub.if_pfSendNext = main.if_pfSendNext;
  sub.if_pfTransmit = main.if_pfTransmit;
  sub.if_pfDrvTransmit = main.if_pfDrvTransmit;
}

constexpr std::string_view kSubIfLacks[] = {"link-protocol", "qos max-bandwidth",
                                            "undo qos max-bandwidth"};

}  // namespace

namespace {

// Whether the main interface takes one more sub-interface of this type; a refusal to be told is
// named. A point-to-multipoint mode of 0 becomes 2 where the link decides.
bool may_add_sub_interface(const IFNET_S& main, const IFNAME_S& name, uint32_t& mode,
                           const Refusal*& refusal) {
  if (main.if_ulSubIfCount >= name.pstTypeInfo->stSubIfNumber.size) {
    refusal = &kTooManySubIfs;
    return false;
  }
  switch (static_cast<IfTypeRow>(name.aulComponent[0])) {
    case IfTypeRow::kAtm:
    case IfTypeRow::kSerial:
    case IfTypeRow::kPos:
      if ((main.if_ulFlags & kIfNonBroadcastMultiAccess) == 0 &&
          (main.ulProperty & kIfTemporary) == 0 && cfg_state() != kCfgStateSubIfAny) {
        refusal = &kNotNbma;
        return false;
      }
      if (mode == 0) mode = 2;
      return true;
    case IfTypeRow::kEthernet:
    case IfTypeRow::kGigabitEthernet:
      return true;
    default:
      return false;
  }
}

IFNET_S* create_sub_record(IfTypeRow type, std::string_view name, uint32_t given,
                           uint32_t position) {
  switch (type) {
    case IfTypeRow::kAtm:
      return IF_CreateAtm(name, given, position);
    case IfTypeRow::kEthernet:
      return IF_CreateEthernet(name, given, position);
    case IfTypeRow::kSerial:
      return IF_CreateSerial(name, given, position);
    case IfTypeRow::kPos:
      return IF_CreatePos(name, given, position);
    default:
      return IF_CreateGigabitEthernet(name, given, position);
  }
}

IFNET_S* make_sub_interface(IFNET_S& main, const IFNAME_S& name, uint32_t given, uint32_t mode) {
  IFNET_S* sub = create_sub_record(static_cast<IfTypeRow>(name.aulComponent[0]),
                                   name.szIfName.data(), given, main.if_ulHwPosition);
  if (sub == nullptr) return nullptr;
  ++main.if_ulSubIfCount;
  sub->if_ulSubIfMode = mode;
  inherit_from_main(main, *sub);
  sub->if_pfDelete = main.if_ulIfType == kTypeE1 || main.if_ulIfType == kTypeVirtualTemplateMain
                         ? IF_Delete
                         : main.if_pfDelete;
  sub->if_ulSubIfNo = name.aulComponent[name.ulComponentNum - 1] + 1;
  IF_AddToList(&main, *sub, sub->if_szIfName.data());
  make_view(*sub);
  store_section_head(*sub);
  return sub;
}

// The making of a sub-interface, inside the section; a refusal for the asking terminal is named
// there and told by the caller.
IFNET_S* create_sub_if(std::string_view text, uint32_t given, uint32_t mode, IFNET_S* main,
                       const Refusal*& refusal) {
  IFNAME_S name;
  if (IF_ParseIfName(name, text) != 0 || name.ulSubPos == 0) return nullptr;
  // A sub-interface has no sub-interfaces: 'Ethernet0/0.1.2' names none.
  if (std::string_view(name.szMainName.data()).find('.') != std::string_view::npos) return nullptr;
  const uint32_t number = name.aulComponent[name.ulComponentNum - 1];
  if (number > name.pstTypeInfo->stSubIfNumber.max) return nullptr;
  IF_WaitBeforeIndexReuse(name.szIfName.data(), given);
  const GlobalSection section;
  if (main == nullptr) main = IF_GetIfByName(name.szMainName.data());
  if (main == nullptr || main->if_ulSubIfNo != 0) return nullptr;

  IFNET_S* sub = IF_FindSubIf(main, number);
  if (sub != nullptr) {
    sub->ulProperty |= kIfWaitRecovery;
    if ((sub->ulProperty & kIfTemporary) == 0 || cfg_state() != kCfgStateTakeOver) return nullptr;
    if ((main->ulProperty & kIfTemporary) != 0) return sub;
    // Its main interface's port is here: it is an interface like any other.
    sub->ulProperty &= ~kIfTemporary;
    sub->if_ulBandwidth = main->if_ulBandwidth;
    sub->if_ulPortType = main->if_ulPortType;
  } else {
    if (!may_add_sub_interface(*main, name, mode, refusal)) return nullptr;
    sub = make_sub_interface(*main, name, given, mode);
    if (sub == nullptr || (sub->ulProperty & kIfTemporary) != 0) return sub;
  }
  disable_commands(*sub, kSubIfLacks);
  {
    // Another task may delete either meanwhile: they are found again afterwards.
    const uint32_t sub_index = sub->if_ulIfIndex;
    const uint32_t main_index = main->if_ulIfIndex;
    {
      const GlobalSectionPause pause;
      VOS_T_Delay(1);
    }
    sub = IF_GetIfByIndex(sub_index);
    main = IF_GetIfByIndex(main_index);
    if (sub == nullptr || main == nullptr) return nullptr;
  }
  IF_DisableSubIfCmds(*sub);
  IF_VLinkAddRecord(*sub);
  if (IP_AttachIf(sub) != 0) {
    IF_Delete(*sub);
    return nullptr;
  }
  IF_InitSendQueue(*sub);
  if (main->if_pfLinkCtl) {
    main->if_pfLinkCtl(*main, kLinkCtlSubIfMade, reinterpret_cast<uintptr_t>(sub));
  }
  IF_RestoreFuncs(*sub);
  return sub;
}

}  // namespace

IFNET_S* IF_CreateSubIf(std::string_view text, uint32_t given, uint32_t mode, IFNET_S* main) {
  const Refusal* refusal = nullptr;
  IFNET_S* sub = create_sub_if(text, given, mode, main, refusal);
  // Told once the section is left: a terminal whose client does not read holds up its writer.
  if (refusal != nullptr) say_to_caller(*refusal);
  return sub;
}

namespace {

IFNET_S* create_access(uint32_t template_index, uint32_t kind) {
  const GlobalSection section;
  IFNET_S* vt = IF_GetIfByIndex(template_index);
  if (vt == nullptr) return nullptr;
  IFNAME_S vt_name;
  if (IF_ParseIfName(vt_name, vt->if_szIfName.data()) != 0 || vt_name.ulComponentNum < 2) {
    IF_IcLog(kInfoTemplateDeleted, {vt->if_szIfName.data()}, 0, 0, IfInfoForm::kString);
    return nullptr;
  }
  const uint32_t n = vt_name.aulComponent[1];
  uint32_t number = 0;
  if (n >= kTemplates || IF_AllocVaNum(n, number) != 0) return nullptr;
  std::string text = vt->if_szIfName.data();
  text.append(":").append(std::to_string(number));
  IFNAME_S name;
  IFNET_S* va = IF_ParseIfName(name, text) == 0 ? IF_CreateVaRecord(name, 0) : nullptr;
  if (va == nullptr) {
    free_access_number({n, number});
    return nullptr;
  }
  // Right after the first child, so that the newest is found early.
  va->if_pstChanParent = vt;
  if (vt->if_pstFirstChan == nullptr) {
    vt->if_pstFirstChan = va;
  } else {
    va->if_pstNextChan = vt->if_pstFirstChan->if_pstNextChan;
    vt->if_pstFirstChan->if_pstNextChan = va;
  }
  va->if_ulMainIfIndex = va->if_ulTopIfIndex = vt->if_ulIfIndex;
  va->if_ulMtu = vt->if_ulMtu;
  va->if_ulCfgMtu = vt->if_ulCfgMtu;
  va->if_ulHoldTime = vt->if_ulHoldTime;
  va->if_ulVaKind = kind;
  IF_RestoreFuncs(*va);
  IF_AddVaCount(n, 1);
  va->if_pfDelete = IF_DeleteVa;
  return va;
}

}  // namespace

IFNET_S* IF_CreateVa(uint32_t template_index) { return create_access(template_index, 0); }
IFNET_S* IF_CreateVaKind1(uint32_t template_index) {
  return create_access(template_index, kVaKind1);
}

namespace {

constexpr uint32_t kInfoNoRoute = 0x501021;
constexpr uint32_t kInfoBadAccessIndex = 0x501022;
constexpr uint32_t kInfoNoVirtualLink = 0x501024;
constexpr uint32_t kMemBroadcastCopy = 0x1160000;

// Hands a packet to the virtual-access interface that a virtual link names.
uint32_t out_by_link(const IFNET_S& vt, PacketPtr packet, uint32_t link, uint32_t missing) {
  IFNET_S* va = IF_GetIfByIndex(IF_VLinkGetValue(link));
  if (va == nullptr || !va->if_pfOutput) {
    IF_IcLog(kInfoBadAccessIndex, {vt.if_szIfName.data()}, 0, 0, IfInfoForm::kString);
    return missing;
  }
  packet->info.ulSndIfIndex = va->if_ulIfIndex;
  return va->if_pfOutput(std::move(packet));
}

uint32_t broadcast(const IFNET_S& vt, const MBUF_S& packet) {
  IFNAME_S name;
  if (IF_ParseIfName(name, vt.if_szIfName.data()) != 0 || name.ulComponentNum < 2)
    return kIfMissing;
  const uint32_t number = name.aulComponent[1];
  if (number >= kTemplates) return kIfMissing;
  if (IF_GetVaCount(number) > creators.link_limits[number]) return 0;
  for (IFNET_S* va = vt.if_pstFirstChan; va != nullptr;
       va = IF_GetNextByOrder(va, kIfWalkChannels)) {
    PacketPtr copy = MBUF_ReferenceCopy(packet, 0, packet.total_length, kMemBroadcastCopy);
    if (!copy || !va->if_pfOutput) continue;
    copy->info.ulSndIfIndex = va->if_ulIfIndex;
    va->if_pfOutput(std::move(copy));
  }
  return 0;
}

}  // namespace

uint32_t IF_VtOutput(PacketPtr packet) {
  if (!packet) return kIfNotFound;
  const GlobalSection section;
  const IFNET_S* vt = IF_GetIfByIndex(packet->info.ulSndIfIndex);
  if (vt == nullptr) return kIfNotFound;
  if (IP_IsMulticastPkt(*packet) || IP_IsNetBroadcastPkt(*packet) ||
      IP_IsSubnetBroadcastPkt(*packet)) {
    return broadcast(*vt, *packet);
  }
  if (const uint32_t link = packet->info.virtual_link; link != 0) {
    return out_by_link(*vt, std::move(packet), link, 0);
  }
  RT_QUERY_S query;
  query.destination.sin_len = sizeof(SockAddrIn);
  query.destination.sin_family = kAfInet;
  query.destination.sin_addr = swap32(packet->info.ulIpDst);  // IP notes it in host order
  if (RT_LookupClass(query) != kRtClassNormal || query.route == nullptr) {
    IF_IcLog(kInfoNoRoute, {vt->if_szIfName.data()}, 0, 0, IfInfoForm::kString);
    return kIfMissing;
  }
  // The route keeps the virtual link in its ninth word.
  const uint32_t link = query.route->ulWord9;
  if (link == 0) {
    IF_IcLog(kInfoNoVirtualLink, {vt->if_szIfName.data()}, 0, 0, IfInfoForm::kString);
    return kIfMissing;
  }
  packet->info.ulSndIfIndex = query.route->ulIfIndex;
  packet->info.virtual_link = link;
  return out_by_link(*vt, std::move(packet), link, kIfMissing);
}

uint32_t IF_LoopOutput(PacketPtr packet) {
  if (!packet) return kIfNotFound;
  PacketInfo& info = packet->info;
  if (IF_GetIfByIndex(info.ulSndIfIndex) == nullptr) return kIfNotFound;
  info.set_receiving_interface(info.ulSndIfIndex);
  info.ulQueueId = static_cast<uint32_t>(PacketQueue::kIpInput);
  if (info.protocol != kPacketProtocolIp) return kIfMissing;
  QUE_Enqueue(std::move(packet));
  return 0;
}

uint32_t IFNET_Init() {
  IF_IcReg();
  // An existing table stays: the stack's interface and every packet's output rely on it.
  IF_InitIndexTable();
  IF_InitNameTree();
  IF_MapInitTree();
  if (IF_MapIsOn()) {
    IF_MapLoadIndex();
    IF_MapLoadTree();
  }
  IF_VLinkInit();
  IF_CreateLogicIfs();
  return 0;
}

IFNET_S* IF_CreateLogicIfs() {
  IFNET_S* inloopback = IF_CreateInLoopBack(0, 0);
  IFNAME_S null_name;
  if (IF_ParseIfName(null_name, "NULL0") == 0) IF_CreateNull(null_name, 0);
  for (IF_PORT_S* port = IFC_GetBoardPortList(static_cast<uint16_t>(self_slot())); port != nullptr;
       port = port->pNext) {
    IF_RegByPort(*port);
  }
  const GlobalSection section;
  for (IFNET_S* ifnet = IF_GetIfListHead(); ifnet != nullptr; ifnet = ifnet->if_pstNext) {
    if (ifnet->if_ulLinkProtocol != kLinkProtocolNone && ifnet->if_pfDrvIoctl) {
      ifnet->if_pfDrvIoctl(ifnet->if_ulDrvHandle, kDrvStart, 0);
    }
  }
  return inloopback;
}

IFNET_S& IF_InitDefaultIf(IFNET_S& ifnet) {
  ifnet = IFNET_S{};
  std::string_view("DefaultIf").copy(ifnet.if_szIfName.data(), ifnet.if_szIfName.size() - 1);
  ifnet.if_ulMtu = 1500;
  ifnet.if_pfLinkOutput = IF_OutputToTunnel;
  ifnet.if_pfLinkCtl = IF_NullFunc;
  ifnet.if_pfStateNotify = IF_NullFunc;
  ifnet.if_pfSavedStateNotify = IF_NullFunc;
  ifnet.if_pfUpperNotify = IF_NullFunc;
  ifnet.if_pfDrvIoctl = kIfDefaultDrvIoctl;
  ifnet.if_pfGetInput = ifnet.if_pfSavedGetInput = IF_GetInputFunc;
  ifnet.if_pfSendNext = IF_SendNext;
  ifnet.if_pfTransmit = IF_Transmit;
  ifnet.if_pfIoctl = IF_Ioctl;
  return ifnet;
}

IF_PORT_S* IFC_GetBoardPortList(uint16_t board) {
  return board < kBoards ? creators.ports[board] : nullptr;
}

void IF_SetBoardPortList(uint16_t board, IF_PORT_S* first) {
  if (board < kBoards) creators.ports[board] = first;
}

uint32_t IFC_CountBoardPorts(const IF_PORT_S* first) {
  uint32_t count = 0;
  for (; first != nullptr; first = first->pNext) ++count;
  return count;
}

uint32_t IF_GetBoardCount() { return 1; }

uint32_t IF_ReportAvailable(const IFNET_S* ifnet) {
  if (ifnet == nullptr) return 1;
  if (!IF_IsConfigurable(*ifnet)) return 0;
  if_console_hooks.set_section_state(ifnet->if_szIfName.data(), kSectionPresent);
  IF_IcLog(kInfoAvailable, {ifnet->if_szIfName.data()}, 0, 0, IfInfoForm::kString);
  return 0;
}

uint32_t IF_IsSlotPresent(uint32_t /*slot*/) { return 1; }

uint32_t IF_SetSlotPresent(uint32_t slot) {
  if (slot != 0) return kIfMissing;
  creators.present[slot] = 1;
  return 0;
}

uint32_t IF_ClearSlotPresent(uint32_t slot) {
  if (slot != 0) return kIfMissing;
  creators.present[slot] = 0;
  return 0;
}

uint32_t IF_GetVtLinkLimit(uint32_t template_number) {
  return template_number < kTemplates ? creators.link_limits[template_number] : 0;
}

void IF_SetVtLinkLimit(uint32_t template_number, uint32_t limit) {
  if (template_number < kTemplates) creators.link_limits[template_number] = limit;
}

}  // namespace yrn
