// The interface commands typed on a terminal: entering, describing, displaying and deleting an
// interface, the E1 controller's channel sets, and the dispatch of requests that no handler takes.

#include "console/interface/commands.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "console/cli/candidates.h"
#include "console/cli/help.h"
#include "console/info_center/info_center.h"
#include "console/info_center/oids.h"
#include "console/interface/info_center_interfaces.h"
#include "console/interface/info_center_request.h"
#include "console/interface/support.h"
#include "console/plane/message.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "log/debug_switches.h"
#include "net/iface/creators.h"
#include "net/iface/index_map.h"
#include "net/iface/index_table.h"
#include "net/iface/lists.h"
#include "net/iface/names.h"
#include "os/global_section.h"
#include "support/library/recording_terminal.h"

namespace yrn::test {
namespace {

// The terminal hands its output over in pieces, and a text that a test looks for may run across
// two of them, so the pieces are searched as one string.
std::string joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += text;
  return all;
}

// The global section is held for the lookup only, and the pointer is used after its release. Once
// a command has deleted the interface the pointer must not be read through; the tests look the
// name up again instead and expect nullptr.
IFNET_S* find(const std::string& name) {
  const GlobalSection hold;
  return IF_GetIfByName(name);
}

TEST(InterfaceCommands, ALoopBackIsMadeDescribedShownAndDeletedFromItsOwnView) {
  RecordingTerminal terminal;
  terminal.type("interface loopback5");
  EXPECT_EQ(terminal.view(), "LoopBack5");
  IFNET_S* loopback = find("LoopBack5");
  ASSERT_NE(loopback, nullptr);
  // Kept apart from the record, which cannot be read after the deletion, while the index is still
  // needed then to show that nothing is left under it.
  const uint32_t index = loopback->if_ulIfIndex;
  terminal.type("description x");
  EXPECT_STREQ(loopback->if_szDescript.data(), "x");
  // Neither the MTU nor shutdown is a loopback's command.
  terminal.type("mtu 1000");
  terminal.type("shutdown");
  EXPECT_EQ(loopback->if_ulMtu, 1500U);
  EXPECT_EQ(loopback->if_ulState, 0U);
  // display() hands over what has been written since it was last called, so calling it here and
  // dropping the result leaves the next call with the answer to a single command.
  terminal.display();
  terminal.type("display this");
  EXPECT_NE(joined(terminal.display()).find("\r\n description x"), std::string::npos);
  terminal.type("display this interface");
  EXPECT_NE(joined(terminal.display()).find("\r\nLoopBack5 current state : UP"), std::string::npos);
  terminal.type("display interface loopback5");
  EXPECT_EQ(joined(terminal.display()),
            "\r\nLoopBack5 current state : UP   \r\nLine protocol current state :UP (spoofing)\r\n"
            "Description : x \r\nThe Maximum Transmit Unit is 1500 bytes\r\n");
  // Typed in the view that it deletes: the line runs in the system view, and the terminal
  // that stood in the deleted view is moved back there.
  terminal.type("undo interface loopback5");
  EXPECT_EQ(terminal.view(), "system");
  EXPECT_EQ(find("LoopBack5"), nullptr);
  {
    const GlobalSection hold;
    EXPECT_EQ(IF_GetIfByIndex(index), nullptr);
  }
  terminal.type("undo interface loopback5");  // gone already: nothing to do
  EXPECT_EQ(terminal.view(), "system");
}

// A module whose switches show on the interface level only.
void show_interface_switches(std::string& text, uint32_t /*size*/, uint32_t /*if_index*/,
                             uintptr_t& continuation, uint32_t if_flag) {
  continuation = 0;
  if (if_flag != 0) text = "\r\n  TESTIF debugging is on";
}

// Calls ic_request past the command line, so that words which the matcher would refuse still reach
// the handler. The closure writes to a local by reference, so this relies on run() having finished
// it before it returns.
uint32_t run_request(RecordingTerminal& terminal, uint32_t fixed_oid, uint32_t fixed,
                     const std::vector<std::pair<uint32_t, std::string>>& words) {
  uint32_t code = 0;
  terminal.run([&] { code = ic_request(kCfgFileTerminal, fixed_oid, fixed, words); });
  return code;
}

// Gives the lines that would be saved for the log host. The text stays empty while no source is
// set, which is how the test sees that the undo form worked.
std::string log_host_lines(RecordingTerminal& terminal) {
  std::string text;
  terminal.run([&] { EXPECT_EQ(IC_LogHostBuildRun(text), 0U); });
  return text;
}

// A source can be named in one word or as a type and a number, and both ways must end in the same
// full name. Each refusal is followed by a look at the stored source, because an error code alone
// would not show that the earlier setting survived.
TEST(InterfaceCommands, TheLogHostSourceAndTheDebuggingDisplayTakeOnlyAnInterfaceThatExists) {
  RecordingTerminal terminal;
  IF_SELECT_TYPE_S selection;
  selection.ulMode = 0x40;
  ASSERT_EQ(IC_RegDebugSwitch(
                0x990000, "TESTIF", &selection, [] {}, [] {}, show_interface_switches),
            0U);
  // Leaving the view does not remove the interface: it stays as the one valid name for the lines
  // below, which are typed in the system view.
  terminal.type("interface loopback5");
  terminal.type("quit");
  terminal.display();

  terminal.type("info-center loghost source LoopBack5");
  EXPECT_EQ(IC_GetLogHostSource(), "LoopBack5");
  const std::string saved = log_host_lines(terminal);
  EXPECT_EQ(saved, "\r\n info-center loghost source LoopBack5");
  terminal.display();
  // The command line refuses a name that no interface has; an interface that went away before
  // the request arrived, or a number too long for a name, is refused by the handler (its text,
  // which 999 has no session to show, is seen over telnet).
  for (const char* line :
       {"info-center loghost source LoopBack6", "info-center loghost source loopback 6"}) {
    terminal.type(line);
    EXPECT_NE(joined(terminal.display()).find("% Wrong parameter"), std::string::npos) << line;
  }
  using namespace ic_oid;
  const std::vector<std::vector<std::pair<uint32_t, std::string>>> refused = {
      {{kHostSourceName, "LoopBack6"}},
      {{kHostSourceType, "loopback"}, {kHostSourceNumber, "6"}},
      {{kHostSourceType, "loopback"}, {kHostSourceNumber, std::string(45, '5')}},
  };
  for (const auto& words : refused) {
    EXPECT_EQ(run_request(terminal, kHostSourceForm, 0, words), 1U) << words.back().second;
    EXPECT_EQ(IC_GetLogHostSource(), "LoopBack5");
  }
  terminal.type("undo info-center loghost source");
  EXPECT_EQ(IC_GetLogHostSource(), "");
  EXPECT_EQ(log_host_lines(terminal), "");
  // The saved line replays to the same source.
  terminal.type(saved.substr(3));
  // The substr(3) above cuts off the carriage return, line feed and space that open the saved
  // text, which leaves the line as a user would type it.
  EXPECT_EQ(IC_GetLogHostSource(), "LoopBack5");
  // Cleared first, so that the source found afterwards can only come from the shortened line,
  // whose "loop" and separate "5" must resolve to the full name.
  terminal.type("undo info-center loghost source");
  terminal.type("info-center loghost source loop 5");
  EXPECT_EQ(IC_GetLogHostSource(), "LoopBack5");
  terminal.display();

  // With an interface named, the answer is the module's text alone; the "interface ..." header
  // belongs to the form that goes through all interfaces, checked at the end.
  const std::string shown = "\r\n  TESTIF debugging is on";
  for (const char* line :
       {"display debugging interface LoopBack5", "display debugging interface loopback 5",
        "display debugging testif interface LoopBack5"}) {
    terminal.type(line);
    EXPECT_EQ(joined(terminal.display()), shown) << line;
  }
  terminal.type("display debugging interface LoopBack6");
  EXPECT_NE(joined(terminal.display()).find("% Wrong parameter"), std::string::npos);
  // The same name that the command line has just refused is now handed to the handler directly,
  // which must refuse it by itself: it returns 1 and writes nothing to the terminal.
  EXPECT_EQ(run_request(terminal, kDebugDisplay, 1, {{kDebugIfName, "LoopBack6"}}), 1U);
  EXPECT_EQ(joined(terminal.display()), "");
  // Without an interface: every configurable one under its header.
  terminal.type("display debugging");
  EXPECT_EQ(joined(terminal.display()),
            "\r\ninterface LoopBack5" + shown + "\r\ninterface NULL0" + shown);
}

// A text that does not parse is recorded as a failure but does not stop the test, and the name is
// returned whatever the outcome, so callers pass only texts known to be valid.
IFNAME_S parsed(const char* text) {
  IFNAME_S name;
  EXPECT_EQ(IF_ParseIfName(name, text), 0U) << text;
  return name;
}

// An E1 board whose driver accepts every interface, with channel sets 1 (timeslots 1-2) and 2
// (4-6) on its controller.
struct E1Board {
  // The order counts: the driver callback and the names must be in the port records before these
  // are registered, and the controller must exist before channel sets can be put on it. If its
  // registration fails, the channel sets are skipped and the tests stop at their check of the
  // controller pointer.
  E1Board() {
    controller_port.pfRegister = [](IF_PORT_S&, uint32_t&, const uint32_t*, uint32_t) {
      return 0U;
    };
    std::string_view("E1 0/0").copy(controller_port.szName.data(), 47);
    controller_port.usPort = 1;
    // Both sets start as copies of the controller's port and so share its callback and port
    // number. They also still hold "E1 0/0": copy() writes no terminating zero, so a new name must
    // be at least as long as the old one. The eleven characters of "Serial0/0:1" cover those six;
    // a shorter name would keep the old tail.
    set_ports[0] = set_ports[1] = controller_port;
    std::string_view("Serial0/0:1").copy(set_ports[0].szName.data(), 47);
    std::string_view("Serial0/0:2").copy(set_ports[1].szName.data(), 47);
    IF_SetBoardPortList(0, &controller_port);
    controller = IF_RegByPort(controller_port);
    const uint32_t first[] = {1, 2};
    const uint32_t second[] = {4, 5, 6};
    if (controller != nullptr) {
      IF_RegChanSet(&set_ports[0], *controller, parsed("Serial0/0:1"), first, 0);
      IF_RegChanSet(&set_ports[1], *controller, parsed("Serial0/0:2"), second, 0);
    }
  }
  // The list points at a member of this object, so it is withdrawn before that member goes away.
  ~E1Board() { IF_SetBoardPortList(0, nullptr); }
  // The channel set of each timeslot; 64 for a free one.
  std::vector<uint32_t> groups() const {
    // Reads through the controller pointer, so a test has to check that pointer before its first
    // call.
    std::vector<uint32_t> out;
    const GlobalSection hold;
    for (const IfTimeSlot& slot : *controller->if_pstTimeSlots) {
      // The 100 marks a timeslot that has an interface as well as a set number: after "channel-set
      // 3 timeslot-list 8-9" entries 8 and 9 read 103, a slot given to set 3 without an interface
      // would read 3, and a free one reads 64. One comparison thus covers both fields.
      out.push_back(slot.ifnet == nullptr ? slot.channel_set : slot.channel_set + 100);
    }
    return out;
  }
  // Members rather than locals of the constructor, because the board's port list and the
  // registered interfaces go on referring to these records after it has returned.
  IF_PORT_S controller_port;
  std::array<IF_PORT_S, 2> set_ports;
  IFNET_S* controller = nullptr;
};

TEST(InterfaceCommands, AnE1ControllerShowsItsChannelSetsRefusesUsedTimeslotsAndFreesThemAll) {
  RecordingTerminal terminal;
  E1Board board;
  ASSERT_NE(board.controller, nullptr);
  ASSERT_NE(find("Serial0/0:1"), nullptr);
  ASSERT_NE(find("Serial0/0:2"), nullptr);
  terminal.display();
  terminal.type("display interface serial");
  const std::string serials = joined(terminal.display());
  EXPECT_NE(serials.find("Timeslot(s) Used: 1-2\r\n"), std::string::npos) << serials;
  EXPECT_NE(serials.find("Timeslot(s) Used: 4-6\r\n"), std::string::npos) << serials;
  EXPECT_LT(serials.find("Serial0/0:1 current state"), serials.find("Serial0/0:2 current state"));
  terminal.type("display controller e1 0/0");
  EXPECT_NE(joined(terminal.display()).find("E1 0/0 current state"), std::string::npos);

  terminal.type("controller e1 0/0");
  EXPECT_EQ(terminal.view(), "E1 0/0");
  // A snapshot of all timeslots shows more than the refusal itself. The range 1-4 takes in slot 3,
  // which is free, next to slots that are in use; if the command took slots one by one before it
  // met a used one, slot 3 would differ here.
  const std::vector<uint32_t> before = board.groups();
  // Timeslot 4 is set 2's; group 2 is taken. The refusals' texts and errors: below.
  terminal.type("channel-set 3 timeslot-list 1-4");
  EXPECT_EQ(board.groups(), before);
  EXPECT_EQ(find("Serial0/0:3"), nullptr);
  terminal.type("channel-set 2 timeslot-list 9");
  EXPECT_EQ(board.groups(), before);

  terminal.type("channel-set 3 timeslot-list 8-9");
  ASSERT_NE(find("Serial0/0:3"), nullptr);
  EXPECT_EQ(board.groups()[8], 103U);
  EXPECT_EQ(board.groups()[9], 103U);
  terminal.type("undo channel-set 3");
  EXPECT_EQ(find("Serial0/0:3"), nullptr);
  EXPECT_EQ(board.groups()[8], 64U);

  // Without a number the undo form removes all the sets at once, so each of the 32 entries must
  // read 64, slot 0 included, and both serial interfaces must be gone.
  terminal.type("undo channel-set");
  EXPECT_EQ(board.groups(), std::vector<uint32_t>(32, 64));
  EXPECT_EQ(find("Serial0/0:1"), nullptr);
  EXPECT_EQ(find("Serial0/0:2"), nullptr);
}

// One element of a request. The text decides the kind: an empty one makes send() add the four-byte
// number, so an empty string cannot be sent this way. {0x500903, 0, "1-4"} goes out as a string
// and its 0 is ignored.
struct Record {
  uint32_t oid;
  uint32_t value = 0;
  std::string text = {};
};

// What send() keeps of a reply before freeing it. The last field tells whether the request itself
// came back as the reply instead of a message of its own.
struct Answer {
  uint32_t error;
  uint32_t index;
  bool request_returned;
};

// Builds a request as the command line would and gives it straight to IFC_CmdProc, so that values
// which the line's own checks would stop can be tried on the handlers. The caller has to list the
// records in the order in which the handler is to find them.
Answer send(std::initializer_list<Record> records) {
  CfgMsg* request = nullptr;
  EXPECT_EQ(CFG_CreateMsg(kIfModule, 0, request), 0U);
  CFG_SetMsgOpType(request, kCfgOpCommand);
  for (const Record& record : records) {
    if (record.text.empty()) {
      EXPECT_EQ(CFG_AddMsgPara(request, 0, record.oid, kCfgParaU32, record.value, 4), 0U);
    } else {
      // The length passed is that of the text alone, so the string travels without a terminating
      // zero.
      EXPECT_EQ(CFG_AddMsgPara(request, 0, record.oid, kCfgParaString,
                               ByteView(reinterpret_cast<const uint8_t*>(record.text.data()),
                                        record.text.size())),
                0U);
    }
  }
  CfgMsg* reply = nullptr;
  IFC_CmdProc(request, reply);
  // The two pointers are compared by address only, and before the free. Only the reply is freed
  // here; when it is the request, that one call covers both, and a second free would hit the same
  // message.
  Answer answer{0, 0, reply == request};
  CFG_GetMsgError(reply, answer.error, answer.index);
  CFG_FreeMsg(reply);
  return answer;
}

TEST(InterfaceCommands, EveryRefusalComesBackAsErrorOneAndAnUnroutedGroupAsItsOwnReply) {
  RecordingTerminal terminal;
  E1Board board;
  ASSERT_NE(board.controller, nullptr);
  const uint32_t e1 = board.controller->if_ulIfIndex;
  IFNET_S* loopback = IFC_CreateIfByName("LoopBack7", 0);
  ASSERT_NE(loopback, nullptr);
  const uint32_t lo = loopback->if_ulIfIndex;
  // A reference and not a copy: the checks after the loop read the live record, and compare it
  // with the MTU and description saved here before any request was sent.
  const IFNET_S& stack = *IF_GetIfByIndex(kStackIfIndex);
  const uint32_t stack_mtu = stack.if_ulMtu;
  const std::string stack_description = stack.if_szDescript.data();
  // The stack's record under its own index, which a request can name as well as 0.
  const uint32_t own = stack.if_ulIfIndex;
  // If the two indexes were equal, the rows that use the stack's own index would only repeat the
  // case of index 0.
  ASSERT_NE(own, kStackIfIndex);
  const std::vector<uint32_t> before = board.groups();
  // Each refused row is built to fail for one reason. In "a used group" timeslot 20 is free, so
  // only group 1 can be the cause; in "a used timeslot" group 3 is free. Error 0 does not mean
  // that something changed: an MTU of 9 and the deletion of an absent interface are both answered
  // with 0 and do nothing. An initializer_list does not own its elements; they live as long as
  // this array, so a list must not be kept beyond it.
  const struct {
    const char* what;
    std::initializer_list<Record> records;
    uint32_t error;
  } rows[] = {
      {"a used timeslot",
       {{0x500904, e1}, {0x500905, 0}, {0x500901, 0}, {0x500902, 3}, {0x500903, 0, "1-4"}},
       1},
      {"a used group",
       {{0x500904, e1}, {0x500905, 0}, {0x500901, 0}, {0x500902, 1}, {0x500903, 0, "20"}},
       1},
      {"a timeslot list too long for its buffer",
       {{0x500904, e1},
        {0x500905, 0},
        {0x500901, 0},
        {0x500902, 3},
        {0x500903, 0, std::string(300, '1')}},
       1},
      {"a controller name too long for its buffer", {{0x500504, 0, std::string(50, 'e')}}, 1},
      {"a name over 28 characters still fits the controller buffer",
       {{0x500504, 0, "E1 0/0" + std::string(30, ' ')}},
       0},
      // Without the extended element no interface is named, not even the stack's own.
      {"mtu without index", {{0x500804, 0}, {0x500801, 0}, {0x500802, 1000}}, 1},
      {"shutdown without index", {{0x500702, 0}, {0x500701, 0}}, 1},
      {"mtu of the stack's interface",
       {{0x500803, own}, {0x500804, 0}, {0x500801, 0}, {0x500802, 1000}},
       1},
      {"shutdown of the stack's interface", {{0x500703, own}, {0x500702, 0}, {0x500701, 0}}, 1},
      {"restart of the stack's interface", {{0x505301, own}}, 1},
      {"description of the stack's interface",
       {{0x501101, own}, {0x501103, 0}, {0x501102, 0, "x"}},
       1},
      {"hold time of the stack's interface",
       {{0x501203, own}, {0x501204, 0}, {0x501201, 0}, {0x501202, 5}},
       1},
      {"a description", {{0x501101, lo}, {0x501103, 0}, {0x501102, 0, "uplink"}}, 0},
      {"hold time above 32767",
       {{0x501203, e1}, {0x501204, 0}, {0x501201, 0}, {0x501202, 40000}},
       1},
      {"deleting InLoopBack0, which is neither Movable nor Temporary",
       {{0x500301, 1}, {0x500304, 0, "InLoopBack0"}},
       1},
      {"deleting an interface that does not exist",
       {{0x500301, 1}, {0x500304, 0, "LoopBack99"}},
       0},
      {"mtu out of range, ignored",
       {{0x500803, lo}, {0x500804, 0}, {0x500801, 0}, {0x500802, 9}},
       0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Answer answer = send(row.records);
    EXPECT_EQ(answer.error, row.error);
    // The index is compared for refusals only; an accepted request promises nothing about it here.
    if (row.error != 0) {
      EXPECT_EQ(answer.index, kCfgWholeRequest);
    }
    EXPECT_FALSE(answer.request_returned);
  }
  // The error codes alone would not show a handler that changes something and then refuses. These
  // checks cover what the refused rows aimed at: the timeslots, the stack's own record and
  // InLoopBack0. The loopback shows the opposite, one accepted description and an MTU that stayed
  // at 1500.
  EXPECT_EQ(board.groups(), before);
  EXPECT_EQ(find("Serial0/0:3"), nullptr);
  EXPECT_EQ(stack.if_ulMtu, stack_mtu);
  EXPECT_EQ(stack.if_ulState, 0U);
  EXPECT_EQ(stack.if_szDescript.data(), stack_description);
  EXPECT_NE(find("InLoopBack0"), nullptr);
  EXPECT_STREQ(loopback->if_szDescript.data(), "uplink");
  EXPECT_EQ(loopback->if_ulMtu, 1500U);
  // An Answer holds numbers only, so the wording of the two channel-set refusals is checked in the
  // table.
  EXPECT_STREQ(IFC_CmdMsgTable()[64].english, "\r\n Some of the timeslots have been used");
  EXPECT_STREQ(IFC_CmdMsgTable()[63].english, "\r\n The group number has been used");

  // broadcast-limit link has a handler that nothing routes to.
  const Answer unrouted = send({{0x501303, lo}, {0x501304, 0}, {0x501302, 5}});
  EXPECT_TRUE(unrouted.request_returned);
  EXPECT_EQ(unrouted.error, kIfcNoGroup);
  EXPECT_EQ(unrouted.index, kCfgWholeRequest);
}

TEST(InterfaceCommands, SettingsAndTheirUndoFormsReachTheRecordAndTheMapSettings) {
  RecordingTerminal terminal;
  IFNET_S* loopback = IFC_CreateIfByName("LoopBack8", 0);
  ASSERT_NE(loopback, nullptr);
  const uint32_t lo = loopback->if_ulIfIndex;
  // A description over 64 characters is cut without an error: 70 go in, the first 64 are stored.
  EXPECT_EQ(send({{0x501101, lo}, {0x501103, 0}, {0x501102, 0, std::string(70, 'd')}}).error, 0U);
  EXPECT_EQ(std::string(loopback->if_szDescript.data()), std::string(64, 'd'));
  // In this and the next two pairs the second record holds 0 to set and 1 to undo, and the undo
  // request leaves the value out. Undoing restores a default, which need not be empty or zero: the
  // description becomes a text built around the interface's name, the bandwidth 0 and the hold
  // time 10.
  EXPECT_EQ(send({{0x501101, lo}, {0x501103, 1}}).error, 0U);
  EXPECT_STREQ(loopback->if_szDescript.data(), "TALVOR, Brennix Series, LoopBack8 Interface");
  EXPECT_EQ(send({{0x505003, lo}, {0x505004, 0}, {0x505001, 0}, {0x505002, 2048}}).error, 0U);
  EXPECT_EQ(loopback->if_ulQosMaxBandwidth, 2048U);
  EXPECT_EQ(send({{0x505003, lo}, {0x505004, 1}, {0x505001, 0}}).error, 0U);
  EXPECT_EQ(loopback->if_ulQosMaxBandwidth, 0U);
  EXPECT_EQ(send({{0x501203, lo}, {0x501204, 0}, {0x501201, 0}, {0x501202, 30}}).error, 0U);
  EXPECT_EQ(loopback->if_ulHoldTime, 30U);
  EXPECT_EQ(send({{0x501203, lo}, {0x501204, 1}, {0x501201, 0}}).error, 0U);
  EXPECT_EQ(loopback->if_ulHoldTime, 10U);
  // A restart leaves the interface up, with no interval stored.
  EXPECT_EQ(send({{0x505301, lo}}).error, 0U);
  EXPECT_EQ(loopback->if_ulState & 1U, 0U);
  EXPECT_EQ(loopback->if_ulShutdownTime, 0U);

  // The constant-ifindex settings: the maximum and the mode need the switch on.
  const IfMapSettings start = IF_MapGetSettings();
  // Error 0 again does not mean stored: while the switch is off the 300 is dropped, and only the
  // request sent after the switch is turned on makes it the maximum. Undoing the maximum brings
  // back 65535.
  EXPECT_EQ(send({{0x503002, 0}, {0x503007, 0}, {0x503008, 300}}).error, 0U);
  EXPECT_EQ(IF_MapGetSettings().max_saved, start.max_saved);
  EXPECT_EQ(send({{0x503002, 0}, {0x503001, 0}}).error, 0U);
  EXPECT_EQ(IF_MapGetSettings().on, 1U);
  EXPECT_EQ(send({{0x503007, 0}, {0x503008, 300}}).error, 0U);
  EXPECT_EQ(IF_MapGetSettings().max_saved, 300U);
  EXPECT_EQ(send({{0x503002, 1}, {0x503007, 0}}).error, 0U);
  EXPECT_EQ(IF_MapGetSettings().max_saved, 65535U);
  // A new mode is only noted as the next one; the mode in force keeps its value, so a reader of
  // these settings must not take one for the other.
  EXPECT_EQ(send({{0x50300a, 0}}).error, 0U);
  EXPECT_EQ(IF_MapGetSettings().next_sub_mode, 1U);
  EXPECT_EQ(IF_MapGetSettings().sub_mode, start.sub_mode);
  EXPECT_EQ(send({{0x503003, 0}, {0x503005, 0}}).error, 0U);  // the file form does nothing
  EXPECT_EQ(send({{0x503002, 1}, {0x503001, 0}}).error, 0U);
  EXPECT_EQ(IF_MapGetSettings().on, 0U);
}

// A port record whose driver accepts every interface, registered as its interface; the record
// must outlive the interface.
IFNET_S* register_port(IF_PORT_S& port, std::string_view name, uint16_t number) {
  name.copy(port.szName.data(), 47);
  port.usPort = number;
  // Has to be in place before IF_RegByPort is given the record; the callback's 0 is what accepts
  // the interface.
  port.pfRegister = [](IF_PORT_S&, uint32_t&, const uint32_t*, uint32_t) { return 0U; };
  return IF_RegByPort(port);
}

// Serial0/1 with a link protocol that lets sub-interfaces be made.
IFNET_S* register_serial(IF_PORT_S& port) {
  IFNET_S* serial = register_port(port, "Serial0/1", 1);
  // The flag belongs to the interface record, so it can only be set once registration has made
  // one. Without it the same port refuses sub-interfaces, a refusal that the test of writes in the
  // global section makes use of.
  if (serial != nullptr) serial->if_ulFlags |= kIfNonBroadcastMultiAccess;
  return serial;
}

TEST(InterfaceCommands, TheSubInterfaceTypeWordIsTakenByItsBeginningOnlyAfterASubInterfaceName) {
  RecordingTerminal terminal;
  IF_PORT_S port;
  IFNET_S* serial = register_serial(port);
  ASSERT_NE(serial, nullptr);
  // An "x" begins neither type word, and the line must fail before anything is made: a
  // sub-interface left behind by a refused line would be found here.
  terminal.type("interface serial0/1.1 x");
  EXPECT_EQ(find("Serial0/1.1"), nullptr);
  terminal.type("interface serial0/1 p");  // no sub-interface: no type word either
  EXPECT_EQ(terminal.view(), "system");
  terminal.type("interface serial0/1.1 P");
  // "P" could begin p2p as well as p2mp. It is taken as p2p, which is mode 1, and upper case makes
  // no difference. Further down "p2m" fits p2mp only and gives mode 2.
  IFNET_S* sub = find("Serial0/1.1");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->if_ulSubIfMode, 1U);
  EXPECT_EQ(terminal.view(), "Serial0/1.1");
  terminal.type("quit");
  terminal.type("interface serial0/1.1 p2mp");  // not the mode it has
  EXPECT_EQ(terminal.view(), "system");
  terminal.type("interface serial0/1.2 p2m");
  ASSERT_NE(find("Serial0/1.2"), nullptr);
  EXPECT_EQ(find("Serial0/1.2")->if_ulSubIfMode, 2U);
}

// The first half depends on time: the three shutdown requests have to run within ten seconds of
// each other, since the last is expected to be refused for coming too soon. The interval holds
// back a repeated shutdown but not the undo form between them.
TEST(InterfaceCommands, TheFirstShutdownHasNoIntervalAndUndoMtuReturnsToTheCreatorsMtu) {
  RecordingTerminal terminal;
  IF_PORT_S port;
  IFNET_S* ethernet = register_port(port, "Ethernet0/1", 1);
  ASSERT_NE(ethernet, nullptr);
  ASSERT_NE(IFC_CreateIfByName("Ethernet0/1.1", 2), nullptr);
  const uint32_t index = ethernet->if_ulIfIndex;
  EXPECT_EQ(ethernet->if_ulSubIfCount, 1U);
  // At once after start-up: the first shutdown goes through, a second within 10 s does not.
  EXPECT_EQ(send({{0x500703, index}, {0x500702, 0}, {0x500701, 0}}).error, 0U);
  EXPECT_NE(ethernet->if_ulState & 1U, 0U);
  EXPECT_EQ(send({{0x500703, index}, {0x500702, 1}, {0x500701, 0}}).error, 0U);
  EXPECT_EQ(ethernet->if_ulState & 1U, 0U);
  EXPECT_EQ(send({{0x500703, index}, {0x500702, 0}, {0x500701, 0}}).error, 1U);
  EXPECT_EQ(ethernet->if_ulState & 1U, 0U);

  EXPECT_EQ(ethernet->if_ulCfgMtu, 1400U);
  EXPECT_EQ(send({{0x500803, index}, {0x500804, 0}, {0x500801, 0}, {0x500802, 1000}}).error, 0U);
  EXPECT_EQ(ethernet->if_ulCfgMtu, 1000U);
  // The answer is 0 although 1600 is above the range, so only the stored value tells that it was
  // ignored. The undo form then returns to 1400, the value the interface was created with, and not
  // to the upper limit of 1500.
  EXPECT_EQ(send({{0x500803, index}, {0x500804, 0}, {0x500801, 0}, {0x500802, 1600}}).error, 0U);
  EXPECT_EQ(ethernet->if_ulCfgMtu, 1000U);  // out of range: nothing changes
  EXPECT_EQ(send({{0x500803, index}, {0x500804, 1}, {0x500801, 0}}).error, 0U);
  EXPECT_EQ(ethernet->if_ulCfgMtu, 1400U);

  // Typed in the interface's view, the value is checked against the kind's range.
  terminal.type("interface ethernet0/1");
  EXPECT_EQ(terminal.view(), "Ethernet0/1");
  terminal.type("mtu 1600");
  EXPECT_EQ(ethernet->if_ulCfgMtu, 1400U);
  terminal.type("mtu 1200");
  EXPECT_EQ(ethernet->if_ulCfgMtu, 1200U);
  terminal.type("undo mtu");
  EXPECT_EQ(ethernet->if_ulCfgMtu, 1400U);
  terminal.display();
  terminal.type("display interface");
  const std::string all = joined(terminal.display());
  EXPECT_NE(all.find("\r\nEthernet0/1 current state"), std::string::npos) << all;
  EXPECT_NE(all.find("\r\nEthernet0/1.1 current state"), std::string::npos);
  EXPECT_NE(all.find("\r\nNULL0 current state"), std::string::npos);
}

// A write to a terminal may wait for a client that has stopped reading: inside the global section,
// every task of the stack would wait with it. Debug builds count such writes; every command of
// the set that writes, on each of its ways to a message, makes none.
TEST(InterfaceCommands, NoCommandWritesToItsTerminalInsideTheGlobalSection) {
#ifdef NDEBUG
  // Ends the test at this point, so in such a build none of the steps below run.
  GTEST_SKIP() << "the writes are counted in debug builds only";
#endif
  RecordingTerminal terminal;
  // The count is compared by difference, so writes counted before this test do not matter. One
  // write is then made inside the section on purpose: if the counter did not work, the final check
  // would pass without having shown anything.
  const uint32_t start = exec_writes_in_global_section();
  terminal.run([] {
    const GlobalSection hold;
    EXEC_OutString(kCfgFileTerminal, "\r\n counted");
  });
  ASSERT_EQ(exec_writes_in_global_section(), start + 1) << "a write in the section is counted";

  E1Board board;
  ASSERT_NE(board.controller, nullptr);
  IF_PORT_S serial_port;
  ASSERT_NE(register_port(serial_port, "Serial0/1", 1), nullptr);  // takes no sub-interface
  IF_PORT_S ethernet_port;
  IFNET_S* ethernet = register_port(ethernet_port, "Ethernet0/2", 2);
  ASSERT_NE(ethernet, nullptr);
  ASSERT_NE(IFC_CreateIfByName("Ethernet0/2.1", 2), nullptr);
  const uint32_t index = ethernet->if_ulIfIndex;
  // The order matters, since each line runs in the view that the lines before it have left:
  // channel-set works only after the controller has been entered. Many lines are meant to be
  // refused, because refusals write messages too; 1-4 includes used timeslots and group 2 exists.
  // Repeated lines such as the second shutdown lead the handler down another way than the first.
  for (const std::string& line : {
           std::string("interface serial0/1.1"),
           std::string("interface loopback7"),
           "description " + std::string(70, 'd'),
           std::string("quit"),
           std::string("undo interface inloopback0"),
           std::string("controller e1 0/0"),
           std::string("shutdown"),
           std::string("shutdown"),
           std::string("undo shutdown"),
           std::string("undo shutdown"),
           std::string("restart"),
           std::string("channel-set 3 timeslot-list 1-4"),
           std::string("channel-set 2 timeslot-list 9"),
           std::string("undo channel-set 2"),
           std::string("quit"),
           std::string("interface ethernet0/2"),
           std::string("shutdown"),
           std::string("undo shutdown"),
           std::string("shutdown"),
           std::string("restart"),
           std::string("quit"),
           std::string("display interface"),
           std::string("display interface ethernet"),
           std::string("display interface ethernet0/2.1"),
           std::string("display controller"),
           std::string("display controller e1 0/0"),
           std::string("set constant-ifindex max-number 20"),
           std::string("ifindex constant"),
           std::string("set constant-ifindex subinterface sparse-mode"),
           std::string("display constant-ifindex configuration"),
           std::string("undo ifindex constant"),
       }) {
    terminal.type(line);
  }
  // Shows that the lines got as far as real output; a run in which nothing was written would pass
  // the count without proving anything.
  EXPECT_NE(joined(terminal.display()).find("Ethernet0/2.1 current state"), std::string::npos);
  // What the command line refuses before the handler: as the requests would come.
  EXPECT_EQ(send({{0x500702, 0}, {0x500701, 0}}).error, 1U);  // no interface
  EXPECT_EQ(send({{0x505301, 0xFFFF}}).error, 1U);
  EXPECT_EQ(send({{0x501203, index}, {0x501204, 0}, {0x501201, 0}, {0x501202, 40000}}).error, 1U);
  using namespace ic_oid;
  EXPECT_EQ(run_request(terminal, kHostSourceForm, 0, {{kHostSourceName, "LoopBack6"}}), 1U);
  // Still only the one deliberate write from the beginning.
  EXPECT_EQ(exec_writes_in_global_section(), start + 1);
}

// The words of a line as the matcher hands them to a callback: each with the OID of its element.
class MatchedLine {
 public:
  // Fills two vectors in step: slot i of the path has the element with the OID, and slot i of the
  // words has the word typed for it. That is how a callback can find a word by its OID. There is
  // room for four words; at() throws on a fifth. The vectors are given addresses, so the caller's
  // strings must outlive the object.
  MatchedLine(std::initializer_list<std::pair<uint32_t, const char*>> words) {
    path_ = CLI_VectorInit(1);
    words_ = CLI_VectorInit(1);
    size_t i = 0;
    for (const auto& [oid, word] : words) {
      elements_.at(i) = CmdElement{.oid = oid};
      CLI_VectorSetIndex(*path_, i, &elements_.at(i));
      CLI_VectorSetIndex(*words_, i, const_cast<char*>(word));
      ++i;
    }
    candidate_.path = path_;
  }
  // The candidate's path is the same vector as path_, so it is freed once, through path_. The
  // elements are members and need no freeing.
  ~MatchedLine() {
    CLI_VectorFree(path_);
    CLI_VectorFree(words_);
  }
  // A copy would free the same two vectors a second time, and its path would still point at the
  // elements of the first object.
  MatchedLine(const MatchedLine&) = delete;
  MatchedLine& operator=(const MatchedLine&) = delete;

  CliVector* words() { return words_; }
  CmdCandidate* context() { return &candidate_; }

 private:
  std::array<CmdElement, 4> elements_{};
  CliVector* path_ = nullptr;
  CliVector* words_ = nullptr;
  CmdCandidate candidate_{};
};

// Two callbacks that no template carries judge the words of their line all the same: the log
// host's sub-interface link type as the "interface" command takes it, and the MTU by the kind of
// the interface whose index the line sends.
TEST(InterfaceCommands, TheCallbacksThatNoTemplateCarriesJudgeTheWordsOfTheirLine) {
  RecordingTerminal terminal;
  IF_PORT_S serial_port;
  IFNET_S* serial = register_serial(serial_port);
  ASSERT_NE(serial, nullptr);
  ASSERT_NE(IFC_CreateIfByName("Serial0/1.1", 1), nullptr);

  using namespace ic_oid;
  // Serial0/1.1 was made above with mode 1, so p2mp is refused for it, while Serial0/1.2 does not
  // exist yet and takes either word or a beginning such as "p2". An empty word is refused, and so
  // is any type after "0/1", which names no sub-interface.
  const struct {
    const char* number;
    const char* link_type;
    uint32_t verdict;
  } kLinkTypes[] = {
      {"0/1.1", "p2p", 0},  {"0/1.1", "P", 0},  {"0/1.1", "p2mp", 1},  // the existing mode only
      {"0/1.2", "p2mp", 0}, {"0/1.2", "p2", 0}, {"0/1.2", "x", 1},
      {"0/1.2", "", 1},     {"0/1", "p2p", 1},
  };
  for (const auto& row : kLinkTypes) {
    MatchedLine line{{kHostSourceType, "serial"},
                     {kHostSourceNumber, row.number},
                     {kHostSourceLinkType, row.link_type}};
    EXPECT_EQ(IC_LogHostLinkTypeCheck(row.link_type, line.words(), line.context()), row.verdict)
        << row.number << " " << row.link_type;
  }
  {
    MatchedLine line{{kHostSourceName, "ser0/1.2"}, {kHostSourceLinkType, "?"}};
    // Passed by the address of the pointer, so the callback may put another vector in its place;
    // the pointer is therefore checked again after the call. The name is given here in one
    // shortened word, the other way in which a line can carry it.
    CliVector* help = CLI_VectorInit(1);
    EXPECT_EQ(IC_LogHostLinkTypeHelp("?", line.words(), line.context(), &help), 0U);
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(help->used, 2U);
    const auto* p2p = CLI_VectorSlot<CmdHelpItem>(*help, 0);
    const auto* p2mp = CLI_VectorSlot<CmdHelpItem>(*help, 1);
    EXPECT_STREQ(p2p->keyword, "p2p");
    EXPECT_STREQ(p2p->table[p2p->row].english, "Point to point");
    EXPECT_STREQ(p2mp->keyword, "p2mp");
    EXPECT_STREQ(p2mp->table[p2mp->row].english, "One point to multipoint");
    CLI_FreeHelpList(help);
  }

  IF_PORT_S ethernet_port;
  IFNET_S* ethernet = register_port(ethernet_port, "Ethernet0/1", 2);
  ASSERT_NE(ethernet, nullptr);
  // The rows below hold references to these two strings, and each line is built from their
  // c_str(), so they need names of their own; a temporary would not last until the loop.
  const std::string ethernet_index = std::to_string(ethernet->if_ulIfIndex);
  const std::string serial_index = std::to_string(serial->if_ulIfIndex);
  // The values sit on the edges of the ranges: Ethernet takes 46 and 1500 but neither 45 nor 1501.
  // The same 46 is too small for the serial interface, which shows that the range follows the
  // index in the line and not the value alone.
  const struct {
    const std::string& index;
    const char* mtu;
    uint32_t verdict;
  } kMtus[] = {
      {ethernet_index, "46", 0},   {ethernet_index, "45", 1}, {ethernet_index, "1500", 0},
      {ethernet_index, "1501", 1}, {serial_index, "46", 1},   {serial_index, "128", 0},
      {serial_index, "x", 1},
  };
  for (const auto& row : kMtus) {
    MatchedLine line{{0x500803, row.index.c_str()}, {0x500802, row.mtu}};
    EXPECT_EQ(IFC_MtuRangeCheck(row.mtu, line.words(), line.context()), row.verdict)
        << row.index << " " << row.mtu;
  }
  // 1000 lies well inside the Ethernet range, so the refusal can only come from the index, which
  // belongs to no interface: without a kind there is no range to allow the value.
  MatchedLine missing{{0x500803, "99999"}, {0x500802, "1000"}};
  EXPECT_EQ(IFC_MtuRangeCheck("1000", missing.words(), missing.context()), 1U);
}

}  // namespace
}  // namespace yrn::test
