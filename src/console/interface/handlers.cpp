// The handlers of the interface commands: entering and deleting interfaces and controllers,
// shutdown and restart, MTU, E1 channel sets, description, hold timer, QoS bandwidth, counters,
// the template's link limit, the constant-ifindex commands and the two displays. They run in the
// delivery of a command message, one at a time, and take the global section for every step on
// the interface records. Nothing is written to a terminal inside it: a write waits for a client
// that has stopped reading, and every task of the stack would wait with it.

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "console/cli/view_changes.h"
#include "console/config_file/build_run.h"
#include "console/config_file/sections.h"
#include "console/interface/commands.h"
#include "console/interface/config_text.h"
#include "console/interface/displays.h"
#include "console/interface/name_parameters.h"
#include "console/interface/record_probe.h"
#include "console/interface/support.h"
#include "console/terminal/output.h"
#include "console/terminal/session_access.h"
#include "console/terminal/text_tables.h"
#include "log/interface_selection.h"
#include "net/iface/creators.h"
#include "net/iface/index_map.h"
#include "net/iface/index_table.h"
#include "net/iface/lists.h"
#include "net/iface/messages.h"
#include "net/iface/names.h"
#include "net/iface/operations.h"
#include "net/iface/types.h"
#include "os/global_section.h"
#include "os/host_services.h"
#include "os/kernel/assert.h"
#include "os/kernel/time.h"
#include "os/task.h"

namespace yrn {
namespace {

// Carries out the interface commands that arrive as configuration messages. `handle` frames nearly
// all of them: it creates the reply, reads block 0 into Params, runs the command's function,
// writes the notes gathered for the terminal, marks an error in the reply and frees the request.
// The functions find their interface by index or name inside the global section and change it
// there; what has to outlast the hold is copied out first. IFC_ConstIfIndexProc stands outside
// this frame and works through its parameters in the order they came.
constexpr uint32_t kRefused = 1;
constexpr uint32_t kNoIndex = 0xFFFFFFFF;  // no interface: index 0 is the stack's own
// The group number of a timeslot that belongs to no channel set. It is also the fallback when a
// command carries no group.
constexpr uint32_t kFreeGroup = 64;
constexpr uint32_t kOidGroupPart = 0xFFFFFF00;  // an OID's module and group, without its record
// In seconds, as it is compared with a difference of uptimes.
constexpr uint32_t kShutdownInterval = 10;
constexpr uint32_t kDefaultHoldTime = 10;
constexpr uint32_t kDefaultLinkLimit = 30;
// The highest limit accepted. One more than this is used for a missing parameter, so that the
// range check refuses it.
constexpr uint32_t kMaxLinkLimit = 128;
constexpr uint32_t kTemplates = 1024;
// The starting mode of IFC_ConstIfIndexProc. It is neither 1 nor 3, so the map is neither shown
// nor freed until a record has set one of those.
constexpr uint32_t kModeAsTyped = 5;

// Message rows of the module's table.
enum Row : uint32_t {
  // These numbers index IFC_CmdMsgTable directly, so they have to change together with the table's
  // rows.
  kRowInterval = 52,
  kRowNoInterface = 53,
  kRowIfShut = 54,
  kRowIfNotShut = 55,
  kRowControllerShut = 56,
  kRowControllerNotShut = 57,
  kRowKeepalive = 58,
  kRowTemporary = 61,
  kRowGroupUsed = 63,
  kRowSlotsUsed = 64,
  kRowDeleted = 65,
};

// The buffers that the string parameters go into; a text of this length or more is refused.
struct Limit {
  uint32_t oid;
  // Exclusive: with 28, a text of 27 characters passes and one of 28 is refused.
  size_t size;
};
constexpr Limit kLimits[] = {
    {0x500102, 33}, {0x500103, 28}, {0x500104, 48}, {0x500201, 48}, {0x500202, 28},  {0x500203, 48},
    {0x500204, 50}, {0x500302, 33}, {0x500303, 28}, {0x500304, 48}, {0x500401, 48},  {0x500402, 28},
    {0x500403, 48}, {0x500502, 33}, {0x500503, 28}, {0x500504, 48}, {0x500903, 300}, {0x501002, 48},
    {0x501003, 28}, {0x501004, 48}, {0x501102, 81},
};

// An OID that the table does not list gets 256, which is exclusive in the same way.
size_t limit_of(uint32_t oid) {
  for (const Limit& limit : kLimits) {
    if (limit.oid == oid) return limit.size;
  }
  return 256;
}

// The parameters of block 0 by OID, in the order they came.
struct Params {
  // Counts the records of the block, refused texts included. Several handlers tell the forms of a
  // command apart by this number.
  uint32_t count = 0;
  uint32_t terminal = 0;
  // Keeps a repeated OID as often as it came, while the maps below keep its last value.
  // IFC_ConstIfIndexProc depends on this order.
  std::vector<uint32_t> order;
  std::map<uint32_t, uint32_t> values;
  std::map<uint32_t, std::string> texts;
  // One text over its limit is enough for `handle` to refuse the whole command.
  bool too_long = false;

  bool has(uint32_t oid) const { return values.contains(oid) || texts.contains(oid); }
  // Looks among the numbers alone: an OID that came as a string yields the fallback.
  uint32_t value(uint32_t oid, uint32_t fallback) const {
    const auto found = values.find(oid);
    return found == values.end() ? fallback : found->second;
  }
  // The view points into the map, so it must not outlive these parameters.
  std::optional<std::string_view> text(uint32_t oid) const {
    const auto found = texts.find(oid);
    if (found == texts.end()) return std::nullopt;
    return std::string_view(found->second);
  }
};

// A command's records all belong to its group (the second byte of the OID), which the dispatcher
// chose from the last record; any other is reported.
Params read_params(const CfgMsg* request) {
  Params params;
  params.count = CFG_GetParaCount(request);
  params.terminal = CFG_GetTermIndex(request);
  // Masks off the record's own byte: 0x500804 belongs to the group 0x500800.
  const uint32_t group = CFG_GetLastParaOID(request) & kOidGroupPart;
  for (uint32_t i = 0; i < params.count; ++i) {
    const uint32_t length = CFG_GetParaLen(request, 0, i);
    VOS_Assert_X(length != 0);
    const uint32_t oid = CFG_GetParaOID(request, 0, i);
    VOS_Assert_X((oid & kOidGroupPart) == group);
    params.order.push_back(oid);
    if (CFG_GetParaType(request, 0, i) == kCfgParaString) {
      const size_t limit = limit_of(oid);
      // The record is skipped but the loop goes on. The text is not stored, so `has` does not find
      // it.
      if (length >= limit) {
        params.too_long = true;
        continue;
      }
      std::string text(length, '\0');
      CFG_GetParaString(request, 0, i, text);
      // A terminator inside the given length ends the text, so that neither it nor what follows
      // becomes part of a name.
      if (const size_t end = text.find('\0'); end != std::string::npos) text.resize(end);
      params.texts[oid] = text;
    } else {
      params.values[oid] = CFG_GetParaUlong(request, 0, i);
    }
  }
  return params;
}

// A row in the terminal's language, its "%s" filled with the name.
std::string message(uint32_t terminal, uint32_t row, std::string_view name = {}) {
  // The row is used as an index without a check, so callers pass the constants of Row.
  const CliMessageRow& entry = IFC_CmdMsgTable()[row];
  const uint32_t language = EXEC_GetLangId(terminal);
  // Language 1 takes the Chinese text converted to GBK, 2 the spare column, and any other value
  // the English text. A null entry gives an empty message.
  const char* text = language == 1   ? exec_gbk_text(entry.chinese)
                     : language == 2 ? entry.spare
                                     : entry.english;
  std::string out = text != nullptr ? text : "";
  // Replaces the first "%s" alone. A name that itself contains one is not expanded again, because
  // the result is built from the parts around the mark.
  if (const size_t at = out.find("%s"); at != std::string::npos) {
    std::string filled = out.substr(0, at);
    filled.append(name).append(out.substr(at + 2));
    out = filled;
  }
  return out;
}

// What a handler has to tell its terminal, gathered while it works, inside the global section or
// not, and written once it is done.
class Notes {
 public:
  // Keeps nothing but the terminal's number and the text. There is no write on destruction, so
  // notes reach the terminal only through `write`.
  explicit Notes(uint32_t terminal) : terminal_(terminal) {}

  void row(uint32_t number, std::string_view name = {}) {
    text_.append(message(terminal_, number, name));
  }
  // English, or the Chinese twin for a terminal whose language is not English.
  void handler_text(uint32_t number) {
    const CliMessageRow& text = IFC_HandlerTexts()[number];
    text_.append(EXEC_GetLanguage(terminal_) != 0 ? exec_gbk_text(text.chinese) : text.english);
  }
  void plain(std::string_view text) { text_.append(text); }

  // Must run outside the global section, because a terminal can block. An empty text writes
  // nothing.
  void write() const {
    if (!text_.empty()) EXEC_OutString(terminal_, text_);
  }

 private:
  uint32_t terminal_;
  std::string text_;
};

// The frame of every handler: the checks, the reply, the parameters; a refusal goes into the
// reply as error 1 with no record named. A handler that takes notes has them written after it has
// returned, when it holds the section no more.
template <typename Act>
uint32_t handle(CfgMsg* request, CfgMsg*& reply, Act act) {
  const uint32_t operation = CFG_GetMsgOpType(request);
  // The assertion reports but does not stop the handling. An operation other than a command skips
  // the work below and gets a reply without an error.
  VOS_Assert_X(CFG_GetBlockCount(request) == 1 && CFG_GetMsgReserved(request) == 0 &&
               operation == kCfgOpCommand);
  if (const uint32_t created = CFG_CreateReplyMsg(request, reply); created != 0) {
    // The request comes back as the reply, so that the sender reads the error.
    reply = request;
    // On this path the request must not be freed, since it now is the reply.
    CFG_SetMsgError(reply, created, kCfgWholeRequest);
    return created;
  }
  uint32_t result = 0;
  if (operation == kCfgOpCommand) {
    const Params params = read_params(request);
    if (params.too_long) {
      result = kRefused;
    } else if constexpr (std::is_invocable_v<Act, const Params&, Notes&>) {
      // The function's own signature selects this branch: one that takes Notes gets them, and one
      // that takes the parameters alone is called without.
      Notes notes(params.terminal);
      result = act(params, notes);
      // The function has returned, so the holds it opened in its own scope have ended and the
      // write may wait.
      notes.write();
    } else {
      result = act(params);
    }
  }
  // Whatever the function answered, the reply carries error 1. The exact value goes back through
  // the return value.
  if (result != 0) CFG_SetMsgError(reply, kRefused, kCfgWholeRequest);
  // Parameters were copied out of the request, and each path that created a reply ends here, so
  // the request is freed once.
  CFG_FreeMsg(request);
  return result;
}

// The interface that an extended element names; never the stack's own.
IFNET_S* by_index(uint32_t index) { return ifc_interface_by_index(index); }

// A whole name expanded, or a type word expanded with the number part appended.
std::optional<std::string> expanded_name(IfParaTypeFunc type, const Params& params,
                                         uint32_t type_oid, uint32_t number_oid,
                                         uint32_t name_oid) {
  std::array<char, 48> out{};
  // A whole name takes precedence; the type word and the number are looked at only when there is
  // none.
  if (const auto whole = params.text(name_oid)) {
    IfParaCall call{{}, *whole, &out};
    if (type(kIfParaExpandName, call) != 0) return std::nullopt;
    return std::string(out.data());
  }
  const auto type_word = params.text(type_oid);
  if (!type_word) return std::nullopt;
  IfParaCall call{{}, *type_word, &out};
  if (type(kIfParaExpandTypeWord, call) != 0) return std::nullopt;
  std::string name(out.data());
  // The number part is appended as typed. "Ethernet" with "0/1" gives "Ethernet0/1", and a missing
  // number leaves the type word alone.
  name.append(params.text(number_oid).value_or(""));
  return name;
}

// A typed word other than a beginning of "p2p" asks for multipoint.
uint32_t mode_of(std::string_view word) { return IFC_SubIfMode(word) == 1 ? 1 : 2; }

// The message of a shutdown or its undo, by the operation's result.
void note_shutdown(Notes& notes, const IFNET_S& ifnet, uint32_t result) {
  // Two results give a message, already shut and not shut; another result is passed over in
  // silence. The wording depends on whether the record is a controller's.
  const bool controller = IFC_IsController(ifnet) != 0;
  if (result == kIfAlreadyShut) {
    notes.row(controller ? kRowControllerShut : kRowIfShut, ifnet.if_szIfName.data());
  } else if (result == kIfNotShut) {
    notes.row(controller ? kRowControllerNotShut : kRowIfNotShut, ifnet.if_szIfName.data());
  }
}

uint32_t uptime_seconds() {
  uint32_t seconds = 0;
  uint32_t microseconds = 0;
  VOS_Tm_GetUptime(seconds, microseconds);
  return seconds;
}

// The port record of a controller, on the list of its board.
IF_PORT_S* find_port(const IFNET_S& controller) {
  // The board is in the upper half of the position: 0x00020005 is on board 2.
  const uint32_t board = controller.if_ulHwPosition >> 16;
  // Checked before the cast to 16 bits and before the board's list is asked for.
  if (board >= IF_GetBoardCount()) return nullptr;
  return IF_FindDevByName(IFC_GetBoardPortList(static_cast<uint16_t>(board)),
                          controller.if_szIfName.data());
}

// Must be called outside the section. A null text with the answer 0 is passed on too: it means
// that no setting differs from its default any more, and the stored text has to follow. A failed
// build leaves the stored text as it was.
void rebuild_controller_text(const std::string& name) {
  char* text = nullptr;
  if (IFC_BuildRun(name, text) == 0) CFM_ReplaceBuildRun(name, kIfModuleBuildRun, text);
}

// Both parts must agree: a slot with the free number that still names an interface counts as
// taken.
bool is_free(const IfTimeSlot& slot) {
  return slot.channel_set == kFreeGroup && slot.ifnet == nullptr;
}

// The caller makes the controller's text again once it has left the section, for the storing of
// a text may report a missing section on the console line.
uint32_t undo_channel_set(IFNET_S& controller, const Params& params) {
  // With a group parameter one channel set is removed, without it all of them. In both forms the
  // interface is deleted through a slot that still points to it, and that slot is freed
  // afterwards.
  auto& slots = *controller.if_pstTimeSlots;
  auto free_group = [&](uint32_t group) {
    for (IfTimeSlot& slot : slots) {
      if (slot.channel_set == group) slot = {kFreeGroup, nullptr};
    }
  };
  if (params.has(0x500902)) {
    const uint32_t group = params.value(0x500902, kFreeGroup);
    for (IfTimeSlot& slot : slots) {
      // The first slot of the group leads to its interface. The loop ends there, so the interface
      // is deleted once however many slots it has.
      if (slot.channel_set != group) continue;
      // A refused deletion returns before the group is freed, so its slots stay assigned.
      if (slot.ifnet != nullptr && IF_Delete(*slot.ifnet) != 0) return kRefused;
      break;
    }
    free_group(group);
  } else {
    for (size_t i = 0; i < slots.size(); ++i) {
      if (slots[i].channel_set == kFreeGroup) continue;
      const uint32_t group = slots[i].channel_set;
      // The later slots of the group are freed first, so that the outer loop does not meet the
      // group again. With slots 1, 2 and 3 in one group, slot 1 frees 2 and 3 and its interface is
      // deleted once.
      for (size_t j = i + 1; j < slots.size(); ++j) {
        if (slots[j].channel_set == group) slots[j] = {kFreeGroup, nullptr};
      }
      // A slot with a group but no interface is reported and passed over; the sweep after the loop
      // clears it.
      if (!VOS_Assert_X(slots[i].ifnet != nullptr)) continue;
      if (IF_Delete(*slots[i].ifnet) != 0) return kRefused;
      slots[i] = {kFreeGroup, nullptr};
    }
    for (IfTimeSlot& slot : slots) slot = {kFreeGroup, nullptr};
  }
  return 0;
}

uint32_t set_channel_set(IFNET_S& controller, const Params& params, Notes& notes) {
  std::array<uint32_t, kTimeSlots> flags{};
  TimeSlotHelp help;
  // A missing list is parsed as an empty text. The parser fills one flag per timeslot.
  if (IFC_ParseTimeSlotList(params.text(0x500903).value_or(""), flags, help) != 0) return kRefused;
  auto& slots = *controller.if_pstTimeSlots;
  const uint32_t group = params.value(0x500902, kFreeGroup);
  // The set's name: "Serial" and the controller's number part, then ':' and the group.
  std::string_view rest(controller.if_szIfName.data());
  std::array<char, 48> type_word{};
  uint32_t type_length = 0;
  // Takes the type word off the front of `rest`. The controller 'E1 0/0' with group 1 thus gives
  // the name "Serial0/0:1".
  IF_GetIfTypeWord(rest, type_word, 47, type_length);
  std::string set_name = "Serial";
  set_name.append(rest).append(":").append(std::to_string(group));
  const IFNET_S* existing = IF_GetIfByName(set_name);
  // A Temporary interface of this name may be claimed outside recovery. The two checks below are
  // skipped then, because slots that already carry its group would refuse it.
  const bool taking_over =
      existing != nullptr && IF_IsTempIf(existing->if_ulIfIndex) && !IF_IsRecovering();
  if (!taking_over) {
    for (const IfTimeSlot& slot : slots) {
      // The group number has to be unused on the whole controller, not just in the listed slots,
      // so a set cannot be extended by naming its group again.
      if (slot.channel_set == group) {
        notes.row(kRowGroupUsed);
        return kRefused;
      }
    }
    for (uint32_t i = 0; i < kTimeSlots; ++i) {
      // One taken slot in the list refuses the command before anything has been changed.
      if (flags[i] != 0 && !is_free(slots[i])) {
        notes.row(kRowSlotsUsed);
        return kRefused;
      }
    }
  }
  std::vector<uint32_t> listed;
  // Turns the flags into slot numbers, which come out ascending.
  for (uint32_t i = 0; i < kTimeSlots; ++i) {
    if (flags[i] != 0) listed.push_back(i);
  }
  IFNAME_S parsed;
  if (IF_ParseIfName(parsed, set_name) != 0) return kRefused;
  IF_PORT_S* port = find_port(controller);
  // The registration takes the timeslots, and a failed one leaves them free.
  return IF_RegChanSet(port, controller, parsed, listed, 0) == nullptr ? kRefused : 0;
}

// A row of the interface message table in the terminal's language, its one mark filled.
std::string if_row(uint32_t terminal, uint32_t number, std::string_view value = {}) {
  const IfMessage text = IF_Message(number);
  // The conversion needs a terminated string, which a view does not promise, hence the temporary
  // std::string. The result is copied into `line` before that temporary goes.
  std::string line(EXEC_GetLanguage(terminal) == 1
                       ? std::string_view(exec_gbk_text(std::string(text.chinese).c_str()))
                       : text.english);
  // Searches for the '%' alone and drops two characters, so "%s" and "%d" are both filled.
  if (const size_t at = line.find('%'); at != std::string::npos) {
    std::string filled = line.substr(0, at);
    filled.append(value).append(line.substr(at + 2));
    line = filled;
  }
  return line;
}

}  // namespace

void IFC_ShowConstIfIndexCfg(uint32_t terminal) {
  // A copy, so the four lines describe the settings of one moment.
  const IfMapSettings settings = IF_MapGetSettings();
  // Each line as a 256-byte buffer would hold it.
  auto row = [terminal](uint32_t number, std::string_view value) {
    EXEC_OutString(terminal, if_row(terminal, number, value).substr(0, 255));
  };
  row(kIfMsgConstSwitch, settings.on == 1 ? "Enable" : "Disable");
  row(kIfMsgConstMaxNumber, std::to_string(settings.max_saved));
  // Two modes are shown because IFC_SetSubIfAllocMode changes the next one and leaves the current
  // one alone.
  row(kIfMsgConstSubMode, settings.sub_mode == 1 ? "sparse-mode" : "dense-mode");
  row(kIfMsgConstNextSubMode, settings.next_sub_mode == 1 ? "sparse-mode" : "dense-mode");
}

void IFC_ShowConstIfIndexMap(uint32_t terminal) {
  uint32_t count = 0;
  // An empty map writes nothing, not even the heading.
  if (IF_MapGetCount(count) != 0 || count == 0) return;
  EXEC_OutString(terminal, "\r\n The total number of constant-ifindex : " + std::to_string(count));
  // The name column: 27 characters, left-aligned and cut.
  auto column = [](std::string_view text) {
    std::string out(text.substr(0, 27));
    out.resize(27, ' ');
    return out;
  };
  EXEC_OutString(terminal, "\r\n " + column("interface_name") + " interface_index");
  // The loop runs until a record cannot be read or the output is stopped. The count above serves
  // the heading only, so a map that changes meanwhile does not upset the end of the walk.
  for (uint32_t i = 0;; ++i) {
    std::array<char, 48> name{};
    uint32_t index = 0;
    if (IF_MapGetRecord(i, name, index) != 0) break;
    std::string line = "\r\n ";
    // The index is printed as a signed number: 0xFFFFFFFF appears as -1.
    line.append(column(name.data()))
        .append(" ")
        .append(std::to_string(static_cast<int32_t>(index)));
    if (EXEC_OutStringToLog(terminal, line) == 1) break;
    VOS_T_DelayIfBusy(2000, 10);
  }
}

void IFC_SetConstIfIndexSwitch(uint32_t undo) {
  // The settings are stored as one block, so they are read first and written back with one field
  // changed. The other setters work the same way.
  IfMapSettings settings = IF_MapGetSettings();
  settings.on = undo == 1 ? 0 : 1;
  IF_MapSetSettings(settings);
}

uint32_t IFC_GetConstIfIndexSwitch() { return IF_MapGetSettings().on; }

void IFC_SetConstIfIndexMax(uint32_t terminal, uint32_t number) {
  // The maximum can be set only while the switch is on; otherwise the terminal gets a message and
  // nothing changes.
  if (!IF_MapIsOn()) {
    EXEC_OutString(terminal, if_row(terminal, kIfMsgConstNeedsSwitch));
    return;
  }
  IfMapSettings settings = IF_MapGetSettings();
  settings.max_saved = number;
  IF_MapSetSettings(settings);
}

void IFC_SetSubIfAllocMode(uint32_t terminal, uint32_t mode) {
  if (!IF_MapIsOn()) {
    EXEC_OutString(terminal, if_row(terminal, kIfMsgConstNeedsSwitch));
    return;
  }
  IfMapSettings settings = IF_MapGetSettings();
  // Sets the next mode and not the current one; the message afterwards tells the user about the
  // setting.
  settings.next_sub_mode = mode;
  IF_MapSetSettings(settings);
  EXEC_OutString(terminal, if_row(terminal, kIfMsgConstModeSet));
}

namespace {

// The walk of the bare display: the indexes of every interface of the kind, gathered inside the
// section; each is found again when its turn comes, so one deleted meanwhile is passed over.
std::vector<uint32_t> all_of_kind(uint32_t attribute) {
  std::vector<uint32_t> out;
  const GlobalSection hold;
  for (const IFNET_S* ifnet = IF_GetIfListHead(); ifnet != nullptr;
       ifnet = IF_GetNextIf(ifnet, kIfWalkAll)) {
    if ((IF_GetIfTypeAttr(ifnet->if_szIfName.data()) & attribute) != 0) {
      out.push_back(ifnet->if_ulIfIndex);
    }
  }
  return out;
}

// Serves both display commands. The number of parameters selects the form: one for the bare
// display, two with a type word for the interfaces of a type, and otherwise one interface by name.
uint32_t display(const Params& params, bool controller) {
  // The two commands number their parameters alike from different bases: +2 is the type word, +3
  // the number and +4 the whole name, so the controller's type word is 0x500502.
  const uint32_t base = controller ? 0x500500 : 0x500100;
  if (!controller && params.has(0x500106)) {
    IFC_ShowAllIfLink(params.terminal);
    return 0;
  }
  if (!controller && params.has(0x500107)) {
    IFC_ShowSlotStatus(params.terminal);
    return 0;
  }
  const IfParaTypeFunc type = controller ? IFC_ControllerParaType : IFC_IfNameParaType;
  auto show = [&](const IFNET_S* ifnet) {
    return controller ? IFC_ShowControllerInfo(ifnet, params.terminal)
                      : IFC_ShowIfInfo(ifnet, params.terminal);
  };
  // The parameter 0x100b01 can accompany the command without being part of its form, so it is left
  // out of the count.
  const uint32_t count = params.count - (params.has(0x100b01) ? 1 : 0);
  if (count == 1) {
    for (const uint32_t index : all_of_kind(controller ? kIfTypeController : kIfTypeInterface)) {
      // Found again in the hold that shows it: one deleted meanwhile is passed over.
      const GlobalSection hold;
      const IFNET_S* ifnet = by_index(index);
      // An interface deleted meanwhile gives 0, so that the loop continues.
      const uint32_t result = ifnet != nullptr ? show(ifnet) : 0;
      // The two show functions signal a stop differently: a controller answers 1 and an interface
      // 2. An interface that answers 1 does not end the listing.
      if (controller ? result != 0 : result == kIfcShowStopped) break;
    }
    return 0;
  }
  if (count == 2 && params.has(base + 2)) {
    std::array<char, 48> out{};
    IfParaCall call{{}, *params.text(base + 2), &out};
    if (type(kIfParaExpandTypeWord, call) == 0) {
      // Called without a hold: the function takes its own.
      IFC_ShowIfsOfType(out.data(), params.terminal, controller);
    }
    return 0;
  }
  const auto name = expanded_name(type, params, base + 2, base + 3, base + 4);
  if (!name) return 0;
  // The lookup and the show must share this hold. The show function pauses it for the write, so
  // `ifnet` must not be used afterwards.
  const GlobalSection hold;
  if (const IFNET_S* ifnet = IF_GetIfByName(*name)) show(ifnet);
  return 0;
}

}  // namespace

// With a null argument the outputs are left untouched. A type that no branch names gets the range
// 0 to 0, which in IFC_MtuProc leaves no MTU to set.
void IFC_GetMtuRange(const IFNET_S* ifnet, uint32_t* minimum, uint32_t* maximum) {
  if (ifnet == nullptr || minimum == nullptr || maximum == nullptr) return;
  const uint32_t type = ifnet->if_ulIfType;
  uint32_t low = 0;
  uint32_t high = 0;
  if (type == 1 || type == 16 || type == 18) {
    low = 46, high = 1500;
  } else if ((type >= 2 && type <= 12) || type == 15 || type == 22) {
    low = 128, high = 1500;
  } else if (type == 13) {
    low = 128, high = 1530;
  } else if (type == 14) {
    low = 128, high = 2000;
  } else if (type == 19) {
    low = 46, high = 16352;
  } else if (type == 20) {
    low = 46, high = 16000;
  }
  *minimum = low;
  *maximum = high;
}

// Goes by the type word in the record's name, not by its numeric type.
uint32_t IFC_IsController(const IFNET_S& ifnet) {
  return (IF_GetIfTypeAttr(ifnet.if_szIfName.data()) & kIfTypeController) != 0 ? 1 : 0;
}

namespace {

// What entering an interface's view needs of its record, read in the hold that finds it.
struct ViewEntry {
  // The entry holds copies, so it can be used after the hold while the record changes or goes.
  std::string name;
  bool temporary = false;
  bool waiting = false;
};

// The answer is nullopt when no interface has the name. The flags and the name are read in one
// hold, so they belong together.
std::optional<ViewEntry> find_for_view(const std::string& name) {
  const GlobalSection hold;
  const IFNET_S* ifnet = IF_GetIfByName(name);
  if (ifnet == nullptr) return std::nullopt;
  ifc_record_use_probe();
  const uint32_t index = ifnet->if_ulIfIndex;
  return ViewEntry{ifnet->if_szIfName.data(), IF_IsTempIf(index), IF_IsWaitRecovery(index)};
}

// The interface of that name, made when there is none; it is looked up again after the making,
// which holds the section only while it works.
std::optional<ViewEntry> find_or_create(const std::string& name, uint32_t argument) {
  std::optional<ViewEntry> found = find_for_view(name);
  // The created pointer is tested for null and not followed: the section has been given up since,
  // so the record is looked up again by name.
  if (!found && IFC_CreateIfByName(name, argument) != nullptr) found = find_for_view(name);
  return found;
}

}  // namespace

// Enters the view of an interface and makes the interface first when there is none. The view is
// entered outside any hold, with the name as the record spells it.
uint32_t IFC_InterfaceProc(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, [](const Params& params, Notes& notes) -> uint32_t {
    const uint32_t mode = params.has(0x500204) ? mode_of(*params.text(0x500204)) : 2;
    const auto name = expanded_name(IFC_IfNameParaTypeAll, params, 0x500201, 0x500202, 0x500203);
    // A name that cannot be expanded and an interface that cannot be made both end in the same
    // message and refusal.
    const std::optional<ViewEntry> found = name ? find_or_create(*name, mode) : std::nullopt;
    if (!found) {
      notes.handler_text(kIfcTextCannotCreate);
      return kRefused;
    }
    // Entry is held back only when all three conditions meet: a Temporary interface that waits for
    // recovery during a take-over. The command still answers 0.
    if (found->temporary && found->waiting && CFM_GetCfgState() == kCfgStateTakeOver) {
      notes.plain("\r\nThe interface " + found->name + " can't be enter ");
    } else {
      CLI_EnterCmdMode(params.terminal, found->name);
    }
    return 0;
  });
}

// A name that does not expand, or a controller that cannot be found or made, ends without a
// message and with the answer 0.
uint32_t IFC_ControllerProc(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, [](const Params& params, Notes& notes) -> uint32_t {
    const auto name = expanded_name(IFC_ControllerParaType, params, 0x500401, 0x500402, 0x500403);
    if (!name) return 0;
    const std::optional<ViewEntry> found = find_or_create(*name, 0);
    if (!found) return 0;
    const std::string& own_name = found->name;
    const bool temporary = found->temporary;
    // A Temporary controller can be entered during recovery or outside a take-over. In the
    // remaining case the view stays closed, and a message is given only when this slot does not
    // own the running configuration.
    if (!temporary || IF_IsRecovering() || CFM_GetCfgState() != kCfgStateTakeOver) {
      CLI_EnterCmdMode(params.terminal, own_name);
    } else if (CFM_IsCfgRunOwner(VOS_GetSelfSlot()) == 0 && !IF_IsRecovering()) {
      notes.row(kRowTemporary, own_name);
    }
    return 0;
  });
}

uint32_t IFC_UndoInterfaceProc(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, [](const Params& params, Notes& notes) -> uint32_t {
    const auto name = expanded_name(IFC_IfNameParaTypeVirt, params, 0x500302, 0x500303, 0x500304);
    if (!name) return kRefused;
    uint32_t result = 0;
    {
      const GlobalSection hold;
      IFNET_S* ifnet = IF_GetIfByName(*name);
      // Nothing to delete counts as done, so the undo of a missing interface answers 0.
      if (ifnet == nullptr) return 0;
      // Either property is enough: an interface that is neither movable nor Temporary cannot be
      // deleted by this command.
      const bool movable = (ifnet->ulProperty & (kIfMovable | kIfTemporary)) != 0;
      // The main interface of a channel set is refused here; IFC_ChannelSetProc removes it
      // together with its timeslots.
      if ((ifnet->if_ulIfType == 5 && ifnet->if_ulSubIfNo == 0) || !movable ||
          ifnet->if_pfDelete == nullptr) {
        result = kRefused;
      } else {
        // The record may be gone after this call, so the code below uses the result alone.
        result = ifnet->if_pfDelete(*ifnet);
      }
    }
    if (result == kRefused) {
      notes.handler_text(kIfcTextCannotDelete);
      return kRefused;
    }
    // These two results have messages of their own. Another non-zero result is refused without
    // one.
    if (result == kIfBoundToDriver) {
      notes.plain(
          "\r\n  The virtual-ethernet has been linked to physical layer, so can't be deleted\r\n");
    } else if (result == kIfHasAccessIfs) {
      notes.plain("\r\n  The virtual-template has been used, so can't be deleted\r\n");
    }
    // A deletion that did not happen is no success.
    return result == 0 ? 0 : kRefused;
  });
}

uint32_t IFC_ShutdownProc(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, [](const Params& params, Notes& notes) -> uint32_t {
    const bool undo = params.value(0x500702, 0) == 1;
    const GlobalSection hold;
    IFNET_S* ifnet = by_index(params.value(0x500703, kNoIndex));
    if (ifnet == nullptr) {
      notes.row(kRowNoInterface);
      return kRefused;
    }
    // The undo form is not subject to the interval and leaves the stored time alone.
    if (undo) {
      note_shutdown(notes, *ifnet, ifnet->if_pfUndoShutdown(*ifnet));
      return 0;
    }
    // The interval applies to interfaces with sub-interfaces. After a shutdown accepted at 100
    // seconds, one at 105 is refused and one at 110 goes through. The unsigned difference stays
    // right when the counter wraps.
    const uint32_t now = uptime_seconds();
    // The interval counts from an accepted shutdown; before the first there is none.
    if (ifnet->if_ulSubIfCount > 0 && ifnet->if_ulShutdownTime != 0 &&
        now - ifnet->if_ulShutdownTime < kShutdownInterval) {
      notes.row(kRowInterval);
      return kRefused;
    }
    const uint32_t result = ifnet->if_pfShutdown(*ifnet);
    note_shutdown(notes, *ifnet, result);
    // A shutdown that changed nothing does not restart the interval. A time of 0 means "none yet",
    // so a shutdown in the very first second is stored as 1.
    if (result != kIfAlreadyShut && result != kIfNotShut)
      ifnet->if_ulShutdownTime = now == 0 ? 1 : now;
    return 0;
  });
}

uint32_t IFC_RestartProc(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, [](const Params& params, Notes& notes) -> uint32_t {
    const GlobalSection hold;
    IFNET_S* ifnet = by_index(params.value(0x505301, kNoIndex));
    if (ifnet == nullptr) {
      notes.row(kRowNoInterface);
      return kRefused;
    }
    // Runs both steps in one hold, so no other task sees the interface between them. An interface
    // that was already shut gives its message here and is then brought up. The shutdown interval
    // is neither checked nor restarted.
    note_shutdown(notes, *ifnet, ifnet->if_pfShutdown(*ifnet));
    note_shutdown(notes, *ifnet, ifnet->if_pfUndoShutdown(*ifnet));
    return 0;
  });
}

uint32_t IFC_MtuProc(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, [](const Params& params) -> uint32_t {
    const GlobalSection hold;
    IFNET_S* ifnet = by_index(params.value(0x500803, kNoIndex));
    if (ifnet == nullptr) return kRefused;
    // Zero means that there is nothing to set, in both forms below.
    uint32_t mtu = 0;
    if (params.value(0x500804, 0) == 1) {
      IFNAME_S name;
      // The undo form returns to what the kind's creator gave.
      if (IF_ParseIfName(name, ifnet->if_szIfName.data()) == 0) {
        // Takes the same table as the text builder, so that after an undo no MTU line is written.
        // A type without an MTU setting gives 0.
        mtu = IFC_CreatorMtu(name.aulComponent[0]);
      }
    } else {
      uint32_t minimum = 0;
      uint32_t maximum = 0;
      IFC_GetMtuRange(ifnet, &minimum, &maximum);
      mtu = params.value(0x500802, 0);
      // A value outside the type's range becomes 0, so the MTU stays as it is and the command
      // answers 0. For a type with the range 128 to 1500, 1501 is such a value.
      if (mtu < minimum || mtu > maximum) mtu = 0;
    }
    if (mtu == 0) return 0;
    return IF_SetMtu(*ifnet, mtu) == 0 ? 0 : kRefused;
  });
}

uint32_t IFC_ChannelSetProc(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, [](const Params& params, Notes& notes) -> uint32_t {
    const bool undo = params.value(0x500905, 0) == 1;
    // The undo form has three parameters for all channel sets or four with a group; setting one
    // has five. Another count is refused before a record is touched.
    if (undo ? params.count != 3 && params.count != 4 : params.count != 5) return kRefused;
    std::string name;
    uint32_t result = 0;
    {
      const GlobalSection hold;
      IFNET_S* controller = by_index(params.value(0x500904, kNoIndex));
      if (controller == nullptr || controller->if_pstTimeSlots == nullptr) return kRefused;
      if (!undo) return set_channel_set(*controller, params, notes);
      // Copied, because the text is rebuilt after the hold when the record may no longer be used.
      name = controller->if_szIfName.data();
      result = undo_channel_set(*controller, params);
    }
    // Done even when the undo was refused: groups deleted before the failure are gone from the
    // record, and the stored text has to show that.
    rebuild_controller_text(name);
    return result;
  });
}

uint32_t IFC_ResetCountersProc(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, [](const Params& params) -> uint32_t {
    IF_SELECT_TYPE_S selection{};
    // The selection limits which type words the two expansions below accept. It is emptied first
    // and then filled with the listed codes.
    IF_ResetSelectType(&selection);
    for (const uint32_t code : {2U, 8U, 3U, 4U, 0U, 1U, 13U, 12U, 14U, 11U, 5U, 6U, 27U}) {
      IF_SelectType(&selection, code);
    }
    // Adapts the extended function, which also takes the selection, to the two arguments used
    // below.
    auto type = [&](uint32_t op, IfParaCall& call) {
      return IFC_IfNameParaTypeEx(&selection, op, call);
    };
    std::array<char, 48> out{};
    // Four forms by count: one parameter for all interfaces, two for a type word or a whole name,
    // and otherwise a type word with a number.
    if (params.count == 1) {
      const GlobalSection hold;
      IF_DrvRefreshAll();
      return 0;
    }
    std::string name;
    if (params.count == 2 && params.has(0x501002)) {
      IfParaCall call{{}, *params.text(0x501002), &out};
      if (type(kIfParaExpandTypeWord, call) != 0) return 0;
      const GlobalSection hold;
      IF_DrvRefreshType(out.data());
      return 0;
    }
    // The type word form has been handled above, so two parameters here mean a whole name.
    if (params.count == 2) {
      IfParaCall call{{}, params.text(0x501004).value_or(""), &out};
      if (type(kIfParaExpandName, call) != 0) return 0;
      name = out.data();
    } else {
      IfParaCall call{{}, params.text(0x501002).value_or(""), &out};
      if (type(kIfParaExpandTypeWord, call) != 0) return 0;
      name = out.data();
      name.append(params.text(0x501003).value_or(""));
    }
    const GlobalSection hold;
    // An unknown name is passed over and the command answers 0.
    if (IFNET_S* ifnet = IF_GetIfByName(name); ifnet != nullptr) IF_DrvRefresh(*ifnet);
    return 0;
  });
}

uint32_t IFC_DescriptionProc(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, [](const Params& params, Notes& notes) -> uint32_t {
    const GlobalSection hold;
    IFNET_S* ifnet = by_index(params.value(0x501101, kNoIndex));
    if (ifnet == nullptr) return kRefused;
    std::string text;
    // The undo form writes the default description again, which the text builder then recognises
    // and leaves out.
    if (params.value(0x501103, 0) == 1) {
      std::array<char, 84> fallback{};
      IF_FormatDefaultDescription(ifnet->if_szIfName.data(), fallback);
      text = fallback.data();
    } else {
      text = params.text(0x501102).value_or("");
    }
    // A longer text is cut and not refused: 80 characters become 64, with a note. Texts of 81 or
    // more do not get here, since the parameter's limit refuses them first.
    if (text.size() > 64) {
      text.resize(64);
      notes.plain("\r\nInterface description exceed 64 characters, using pre_64 characters");
    }
    return IF_SetDescript(*ifnet, text) == 0 ? 0 : kRefused;
  });
}

uint32_t IFC_HoldTimerProc(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, [](const Params& params, Notes& notes) -> uint32_t {
    const GlobalSection hold;
    IFNET_S* ifnet = by_index(params.value(0x501203, kNoIndex));
    if (ifnet == nullptr) return kRefused;
    // The undo form takes the default of 10, for which the text builder writes no line. A missing
    // value counts as 0.
    const uint32_t seconds =
        params.value(0x501204, 0) == 1 ? kDefaultHoldTime : params.value(0x501202, 0);
    const uint32_t result = IF_SetHoldTime(*ifnet, seconds);
    // This refusal is the one with an explanation for the user; other failures are refused without
    // a message.
    if (result == kIfHoldTimeTooLong) notes.row(kRowKeepalive);
    return result == 0 ? 0 : kRefused;
  });
}

uint32_t IFC_QosBandwidthProc(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, [](const Params& params) -> uint32_t {
    const GlobalSection hold;
    IFNET_S* ifnet = by_index(params.value(0x505003, kNoIndex));
    if (ifnet == nullptr) return kRefused;
    // Zero means no limit is configured, and the text builder writes no line for it. The undo form
    // and a missing value both store 0.
    ifnet->if_ulQosMaxBandwidth = params.value(0x505004, 0) == 1 ? 0 : params.value(0x505002, 0);
    return 0;
  });
}

uint32_t IFC_LinkLimitProc(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, [](const Params& params, Notes& notes) -> uint32_t {
    const GlobalSection hold;
    IFNET_S* ifnet = by_index(params.value(0x501303, kNoIndex));
    if (ifnet == nullptr) return kRefused;
    IFNAME_S name;
    if (IF_ParseIfName(name, ifnet->if_szIfName.data()) != 0) {
      notes.row(kRowDeleted, ifnet->if_szIfName.data());
      return kRefused;
    }
    // Component 1 of the name is the template's number. A name without one takes 1024 and is
    // refused by the next line, before the limits are read or written.
    const uint32_t number = name.ulComponentNum > 1 ? name.aulComponent[1] : kTemplates;
    if (number >= kTemplates) return kRefused;
    const bool undo = params.value(0x501304, 0) == 1;
    // A missing value becomes 129 and fails the range check. The undo form takes 30, for which no
    // line is written to the configuration.
    const uint32_t limit = undo ? kDefaultLinkLimit : params.value(0x501302, kMaxLinkLimit + 1);
    if (limit > kMaxLinkLimit) return kRefused;
    // Stores a limit only when it differs from the present one.
    if (IF_GetVtLinkLimit(number) != limit) IF_SetVtLinkLimit(number, limit);
    return 0;
  });
}

uint32_t IFC_ConstIfIndexProc(CfgMsg* request, CfgMsg*& reply) {
  VOS_Assert_X(CFG_GetBlockCount(request) == 1);
  if (const uint32_t created = CFG_CreateReplyMsg(request, reply); created != 0) {
    reply = request;
    CFG_SetMsgError(reply, created, kCfgWholeRequest);
    return created;
  }
  const Params params = read_params(request);
  // Records act on what earlier ones have set, so their order matters: the undo record with value
  // 1 before 0x503001 turns the switch off, while 0x503001 coming first would turn it on.
  uint32_t undo = 0;
  uint32_t mode = kModeAsTyped;
  for (const uint32_t oid : params.order) {
    switch (oid) {
      case 0x503001:
        IFC_SetConstIfIndexSwitch(undo);
        break;
      case 0x503002:
        undo = params.value(oid, 0);
        break;
      case 0x503003:
        mode = 1;
        break;
      case 0x503004:
        // The same record shows the map in mode 1 and frees it in mode 3, so the record that sets
        // the mode has to come before it.
        if (mode == 1) IFC_ShowConstIfIndexMap(params.terminal);
        if (mode == 3) IF_MapFree();
        break;
      case 0x503006:
        mode = 3;
        break;
      case 0x503007:
        // The undo of the maximum returns it to 65535; without the undo record this one does
        // nothing.
        if (undo == 1) IFC_SetConstIfIndexMax(params.terminal, 65535);
        break;
      case 0x503008:
        IFC_SetConstIfIndexMax(params.terminal, params.value(oid, 0));
        break;
      case 0x503009:
        IFC_SetSubIfAllocMode(params.terminal, 0);
        break;
      case 0x50300a:
        IFC_SetSubIfAllocMode(params.terminal, 1);
        break;
      case 0x50300b:
        IFC_ShowConstIfIndexCfg(params.terminal);
        break;
      default:
        // An unknown record is reported and the ones after it are still carried out.
        VOS_Assert_X(false);
        break;
    }
  }
  // Freed after the loop; the reply has been created separately by then.
  CFG_FreeMsg(request);
  return 0;
}

uint32_t IFC_DisplayIfProc(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, [](const Params& params) { return display(params, false); });
}

uint32_t IFC_DisplayControllerProc(CfgMsg* request, CfgMsg*& reply) {
  return handle(request, reply, [](const Params& params) { return display(params, true); });
}

}  // namespace yrn
