/*
 * Creates interfaces of each kind and checks what their records hold and how they are found,
 * walked, shut and freed. Physical kinds start from a port record whose driver callback may
 * refuse; logical ones start from a parsed name. Successful creation enters the record in the
 * index table, the name tree and the sorted main list, and sub-interfaces and channels hang below
 * their main record. The fixture starts the OS and the name tree first, because creation relies on
 * both. Hooks into the console are process-wide, so tests that check them take them out again.
 */
#include "net/iface/creators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/immortal.h"
#include "log/info_queues.h"
#include "net/iface/console_hooks.h"
#include "net/iface/index_table.h"
#include "net/iface/lists.h"
#include "net/iface/name_tree.h"
#include "net/iface/operations.h"
#include "os/global_section.h"
#include "os/memory/statistics.h"
#include "packet/queues.h"
#include "support/library/logged_info.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

// A text that does not parse is reported here, with the text itself, and the caller still gets a
// name back.
IFNAME_S parse(std::string_view text) {
  IFNAME_S name;
  EXPECT_EQ(IF_ParseIfName(name, text), 0U) << text;
  return name;
}

// A board's driver: port records whose callback may refuse.
class TestBoard {
 public:
  // Adds a record and returns a reference to it. The records live in a deque, so adding further
  // ones leaves earlier references valid. A nonzero result of the callback means that the driver
  // refuses the interface.
  IF_PORT_S& port(std::string_view name, uint16_t number, bool refuse = false) {
    IF_PORT_S& port = ports_.emplace_back();
    // Copies at most one character less than the field holds, which leaves room for the
    // terminator.
    name.copy(port.szName.data(), port.szName.size() - 1);
    port.usPort = number;
    port.pfRegister = refuse ? refuse_all : accept_all;
    return port;
  }
  // Chains the records in the order they were added and hands the first to board 0. Records added
  // later are not in the chain until this runs again.
  void link() {
    for (size_t i = 0; i + 1 < ports_.size(); ++i) ports_[i].pNext = &ports_[i + 1];
    IF_SetBoardPortList(0, ports_.empty() ? nullptr : &ports_.front());
  }

 private:
  static uint32_t accept_all(IF_PORT_S&, uint32_t&, const uint32_t*, uint32_t) { return 0; }
  static uint32_t refuse_all(IF_PORT_S&, uint32_t&, const uint32_t*, uint32_t) { return 1; }
  std::deque<IF_PORT_S> ports_;
};

class Interfaces : public testing::Test {
 protected:
  // The name tree has to exist before the first creation, since names are looked up there for
  // duplicates and entered on success.
  Interfaces() {
    test::start_os();
    EXPECT_EQ(IF_InitNameTree(), 0U);
  }
};

struct Kind {
  std::function<IFNET_S*()> create;
  std::string_view name;
  // The numbers in each row of the table follow this order.
  uint32_t type, port_type, link_protocol, bandwidth, mtu, cfg_mtu, flags, property, logic_if;
};

TEST_F(Interfaces, EachKindIsMadeWithItsOwnValues) {
  TestBoard board;
  // Returns a function and creates nothing yet. Port record and interface come into being when the
  // loop calls create, so a failure shows up at its own row.
  auto by_port = [&](std::string_view name, uint16_t number) {
    return [&board, name, number] { return IF_RegByPort(board.port(name, number)); };
  };
  // Takes the creator as a function pointer, so one helper serves the creators that share this
  // signature.
  auto by_name = [](IFNET_S* (*create)(const IFNAME_S&, uint32_t), std::string_view name) {
    return [create, name] { return create(parse(name), 0); };
  };
  const Kind kKinds[] = {
      {by_port("Ethernet0/0", 1), "Ethernet0/0", 1, 1, 1, 100'000'000, 1400, 1400, 0x8002, 0, 0},
      {by_port("Serial0/1", 2), "Serial0/1", 2, 2, 3, 64'000, 1500, 1500, 0x8010, 0, 0},
      {by_port("Async3", 3), "Async3", 3, 3, 3, 9'600, 1500, 1500, 0x8010, 0, 0},
      {by_port("Atm1/0", 4), "Atm1/0", 14, 16, 2, 155'000'000, 1500, 1500, 0x8004, 0, 0},
      {by_port("Pos1/1", 5), "Pos1/1", 19, 2, 3, 155'520'000, 4470, 4470, 0x8010, 0, 0},
      {by_port("GigabitEthernet0/2", 6), "GigabitEthernet0/2", 20, 22, 32, 1'000'000'000, 1400,
       1400, 0x8002, 0, 0},
      {by_port("Aux0", 7), "Aux0", 22, 24, 3, 64'000, 1500, 1500, 0x8010, 0, 0},
      {by_port("Console0", 8), "Console0", 17, 19, 30, 0, 0, 0, 0, 12, 0},
      {by_port("E1 0/0", 9), "E1 0/0", 5, 7, 0, 0, 0, 0, 0, 0, 0},
      {by_name(IF_CreateLoopBack, "LoopBack5"), "LoopBack5", 8, 26, 23, 0, 1500, 1500, 0x8018, 1,
       1},
      {by_name(IF_CreateVt, "Virtual-Template3"), "Virtual-Template3", 9, 11, 3, 64'000, 1500, 1500,
       0x8004, 1, 1},
      {by_name(IF_CreateVe, "Virtual-Ethernet2"), "Virtual-Ethernet2", 18, 21, 31, 10'000'000, 1400,
       1400, 0x8002, 1, 0},
      {by_name(IF_CreateNull, "NULL0"), "NULL0", 23, 25, 24, 0, 1500, 1500, 0x8004, 0, 1},
      {[] { return IF_CreateInLoopBack(0, 0); }, "InLoopBack0", 8, 6, 23, 0, 1500, 1500, 0x8008, 12,
       1},
  };
  for (const Kind& kind : kKinds) {
    IFNET_S* ifnet = kind.create();
    ASSERT_NE(ifnet, nullptr) << kind.name;
    EXPECT_STREQ(ifnet->if_szIfName.data(), std::string(kind.name).c_str());
    EXPECT_EQ(ifnet->if_ulIfType, kind.type) << kind.name;
    EXPECT_EQ(ifnet->if_ulPortType, kind.port_type) << kind.name;
    EXPECT_EQ(ifnet->if_ulLinkProtocol, kind.link_protocol) << kind.name;
    EXPECT_EQ(ifnet->if_ulBandwidth, kind.bandwidth) << kind.name;
    EXPECT_EQ(ifnet->if_ulMtu, kind.mtu) << kind.name;
    EXPECT_EQ(ifnet->if_ulCfgMtu, kind.cfg_mtu) << kind.name;
    EXPECT_EQ(ifnet->if_ulFlags, kind.flags) << kind.name;
    EXPECT_EQ(ifnet->ulProperty, kind.property) << kind.name;
    EXPECT_EQ(ifnet->if_ulLogicIf, kind.logic_if) << kind.name;
    EXPECT_EQ(ifnet->if_ulHoldTime, 10U) << kind.name;
    EXPECT_NE(ifnet->if_ulIfIndex, kStackIfIndex) << kind.name;
    // These are main interfaces, so main and top index both point to the record itself.
    EXPECT_EQ(ifnet->if_ulMainIfIndex, ifnet->if_ulIfIndex) << kind.name;
    EXPECT_EQ(ifnet->if_ulTopIfIndex, ifnet->if_ulIfIndex) << kind.name;
    // The record has to be reachable by index, by name and as a main interface, each lookup giving
    // the same pointer.
    EXPECT_EQ(IF_GetIfByIndex(ifnet->if_ulIfIndex), ifnet) << kind.name;
    EXPECT_EQ(IF_GetIfByName(kind.name), ifnet) << kind.name;
    EXPECT_EQ(IF_FindMainIf(kind.name), ifnet) << kind.name;
    EXPECT_STRNE(ifnet->if_szDescript.data(), "") << kind.name;
  }
  EXPECT_EQ(IF_GetIfByIndex(IF_GetIfByName("InLoopBack0")->if_ulIfIndex)->if_pstIpCtl != nullptr,
            true);
  // Creators that find their name taken.
  EXPECT_EQ(IF_CreateInLoopBack(0, 0), nullptr);
  EXPECT_EQ(IF_CreateVt(parse("Virtual-Template3"), 0), nullptr);
  // No interface has this name; the number 1024 itself is refused.
  EXPECT_EQ(IF_CreateVt(parse("Virtual-Template1024"), 0), nullptr);
  // A second port record with a name in use is refused, although its driver would accept it.
  EXPECT_EQ(IF_RegByPort(board.port("Ethernet0/0", 1)), nullptr);

  // The main list is sorted by name.
  std::vector<std::string> order;
  for (IFNET_S* at = IF_GetIfListHead(); at != nullptr; at = at->if_pstNext) {
    order.emplace_back(at->if_szIfName.data());
  }
  // A nonzero result of IF_CompareIfName means that the first name stands before the second, which
  // is the ordering that is_sorted expects.
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return IF_CompareIfName(a, b) != 0;
  }));
  // Fourteen kinds give fourteen records, so the refused creations above left nothing in the list.
  EXPECT_EQ(order.size(), std::size(kKinds));
}

// A refusal comes after the creator has begun its work, so name and timeslots must be given back.
// Creating the same channel set with an accepting driver then proves that nothing blocks a second
// try.
TEST_F(Interfaces, ARefusingDriverLeavesNothingBehindAndEveryTimeslotFree) {
  TestBoard board;
  IFNET_S* e1 = IF_RegByPort(board.port("E1 0/0", 1));
  ASSERT_NE(e1, nullptr);
  IF_PORT_S& refusing = board.port("Serial0/0:1", 2, true);
  const std::vector<uint32_t> slots{1, 2, 3, 4};
  EXPECT_EQ(IF_RegChanSet(&refusing, *e1, parse("Serial0/0:1"), slots, 0), nullptr);
  // Goes over every timeslot of the controller, not just the four requested.
  for (const IfTimeSlot& slot : *e1->if_pstTimeSlots) {
    EXPECT_EQ(slot.channel_set, kFreeChannelSet);
    EXPECT_EQ(slot.ifnet, nullptr);
  }
  EXPECT_EQ(IF_GetIfByName("Serial0/0:1"), nullptr);
  EXPECT_EQ(IF_RegByPort(board.port("Ethernet1/0", 3, true)), nullptr);
  EXPECT_EQ(IF_GetIfByName("Ethernet1/0"), nullptr);

  IFNET_S* set = IF_RegChanSet(&board.port("Serial0/0:1", 2), *e1, parse("Serial0/0:1"), slots, 0);
  ASSERT_NE(set, nullptr);
  // Each timeslot carries 64,000 bit/s, so four give 256,000.
  EXPECT_EQ(set->if_ulBandwidth, 4 * 64'000U);
  EXPECT_EQ((*e1->if_pstTimeSlots)[3].ifnet, set);
  // The channel set number is the 1 behind the colon in the name.
  EXPECT_EQ((*e1->if_pstTimeSlots)[3].channel_set, 1U);
  // The channel set finds its controller from its main name and frees its timeslots.
  ASSERT_EQ(set->if_pfDelete, &IF_DeleteChanSet);
  // Marks the record as removable. IF_Delete turns away a record that is neither movable nor
  // temporary, as the InLoopBack0 check in the next test shows.
  set->ulProperty |= kIfMovable;
  EXPECT_EQ(set->if_pfDelete(*set), 0U);
  for (const IfTimeSlot& slot : *e1->if_pstTimeSlots) EXPECT_EQ(slot.ifnet, nullptr);
}

// A repeated request is answered with its own code in both directions: undoing a shutdown that is
// not in force, and shutting twice.
TEST_F(Interfaces, ShutdownAndHoldTimeRefuseWhatTheyCannotDo) {
  IFNET_S* loopback = IF_CreateLoopBack(parse("LoopBack1"), 0);
  ASSERT_NE(loopback, nullptr);
  EXPECT_EQ(IF_UndoShutdown(*loopback), kIfNotShut);
  EXPECT_EQ(IF_Shutdown(*loopback), 0U);
  EXPECT_EQ(IF_Shutdown(*loopback), kIfAlreadyShut);
  EXPECT_EQ(IF_GetOperStatus(*loopback), 2U);
  EXPECT_EQ(IF_UndoShutdown(*loopback), 0U);
  // 32767 is the longest hold time. One second more is refused, and the default of 10 stays in
  // place.
  EXPECT_EQ(IF_SetHoldTime(*loopback, 32768), kIfHoldTimeTooLong);
  EXPECT_EQ(loopback->if_ulHoldTime, 10U);
  EXPECT_EQ(IF_SetHoldTime(*loopback, 32767), 0U);
  uint32_t seconds = 0;
  EXPECT_EQ(IF_GetHoldTime(loopback, seconds), 0U);
  EXPECT_EQ(seconds, 32767U);
  EXPECT_EQ(IF_GetHoldTime(nullptr, seconds), 1U);

  IFNET_S* fixed = IF_CreateInLoopBack(0, 0);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(IF_Delete(*fixed), kIfMissing);  // neither Movable nor Temporary
  EXPECT_EQ(IF_GetIfByName("InLoopBack0"), fixed);
  // The stack's own interface need not exist here, but if it does, it must refuse to be freed.
  IFNET_S* stack = IF_GetIfByIndex(kStackIfIndex);
  if (stack != nullptr) {
    EXPECT_EQ(IF_FreeIf(*stack), 1U);
  }
}

TEST_F(Interfaces, APortRecordIsFoundByItsNameInAnyCase) {
  TestBoard board;
  IF_PORT_S& e1 = board.port("E1 0/0", 1);
  IF_PORT_S& serial = board.port("Serial0/1", 2);
  // The records become visible to the lookups below through this call; until then board 0 knows
  // nothing of them.
  board.link();
  IF_PORT_S* first = IFC_GetBoardPortList(0);
  EXPECT_EQ(IF_FindDevByName(first, "E1 0/0"), &e1);
  EXPECT_EQ(IF_FindDevByName(first, "e1 0/0"), &e1);
  EXPECT_EQ(IF_FindDevByName(first, "SERIAL0/1"), &serial);
  // The whole name: neither a beginning nor a longer name is it.
  EXPECT_EQ(IF_FindDevByName(first, "E1 0"), nullptr);
  EXPECT_EQ(IF_FindDevByName(first, "Serial0/10"), nullptr);
  EXPECT_EQ(IF_FindDevByName(nullptr, "E1 0/0"), nullptr);
  // The port records die with the board at the end of the test, so the list must stop pointing to
  // them first.
  IF_SetBoardPortList(0, nullptr);
}

TEST_F(Interfaces, AnAvailableInterfaceGetsItsSectionBackAndIsReported) {
  ASSERT_TRUE(open_info_queues());
  // Static, since the hook's lambda has no capture to reach a local with. The clear covers a
  // repeated run in the same process.
  static std::vector<std::pair<std::string, uint32_t>> states;
  states.clear();
  if_console_hooks.set_section_state.set(
      [](std::string_view section, uint32_t state) { states.emplace_back(section, state); });
  IFNET_S* loopback = IF_CreateLoopBack(parse("LoopBack6"), 0);
  IFNET_S* fixed = IF_CreateInLoopBack(0, 0);  // not configurable
  ASSERT_NE(loopback, nullptr);
  ASSERT_NE(fixed, nullptr);
  // Empties what creating the interfaces has logged, so that the later comparison sees the reports
  // alone.
  test::take_logged_info_texts();

  EXPECT_EQ(IF_ReportAvailable(loopback), 0U);
  // An interface that is not configurable is accepted with 0 but causes neither a section state
  // nor a logged text.
  EXPECT_EQ(IF_ReportAvailable(fixed), 0U);
  EXPECT_EQ(IF_ReportAvailable(nullptr), 1U);
  const std::vector<std::pair<std::string, uint32_t>> only_loopback{{"LoopBack6", 0}};
  EXPECT_EQ(states, only_loopback);
  EXPECT_EQ(test::take_logged_info_texts(), std::vector<std::string>{"LoopBack6"});
  if_console_hooks.set_section_state.set(nullptr);
}

TEST_F(Interfaces, FreeingAMainInterfaceFreesItsChildrenFirst) {
  TestBoard board;
  IFNET_S* ethernet = IF_RegByPort(board.port("Ethernet0/0", 1));
  ASSERT_NE(ethernet, nullptr);
  IFNET_S* sub = IF_CreateSubIf("Ethernet0/0.1", 0, 0, nullptr);
  ASSERT_NE(sub, nullptr);
  // Saved now because the sub-interface's record is gone once its main interface has been freed.
  const uint32_t sub_index = sub->if_ulIfIndex;
  EXPECT_EQ(ethernet->if_ulSubIfCount, 1U);
  // Names are found regardless of case.
  EXPECT_EQ(IF_GetIfByName("ethernet0/0.1"), sub);
  // The number 4097 is beyond the range for sub-interfaces. The null argument leaves it to the
  // creator to find the main interface from the name.
  EXPECT_EQ(IF_CreateSubIf("Ethernet0/0.4097", 0, 0, nullptr), nullptr);
  // A sub-interface has none of its own, named through its main interface or handed over.
  EXPECT_EQ(IF_CreateSubIf("Ethernet0/0.1.2", 0, 0, nullptr), nullptr);
  EXPECT_EQ(IF_CreateSubIf("Ethernet0/0.2", 0, 0, sub), nullptr);
  EXPECT_EQ(ethernet->if_ulSubIfCount, 1U);
  EXPECT_EQ(sub->if_ulSubIfCount, 0U);
  EXPECT_EQ(sub->if_pstFirstSubIf, nullptr);
  // One call on the main interface removes the sub-interface as well, which the empty list and the
  // failed index lookup confirm.
  EXPECT_EQ(IF_FreeIf(*ethernet), 0U);
  EXPECT_EQ(IF_GetIfByIndex(sub_index), nullptr);
  EXPECT_EQ(IF_GetIfByName("Ethernet0/0"), nullptr);
  EXPECT_EQ(IF_GetIfListHead(), nullptr);
}

// A replay does not detach the upper layers of an interface that it frees, but the record's IP
// control block goes with it: the address tree keeps no pointer into it and no block is lost.
TEST_F(Interfaces, FreeingDuringAReplayFreesTheIpControlBlock) {
  // The control block's and its addresses' slices.
  const auto ip_slices = [] {
    uint32_t count = 0;
    for (const uint32_t filter : {0x1180000U, 0x1190000U}) {
      for (const uint32_t in_class : count_matching_slices(filter)) count += in_class;
    }
    return count;
  };
  // Pretends that a replay is under way, which makes freeing skip the detaching of the upper
  // layers.
  if_console_hooks.is_recovering.set([]() -> uint32_t { return 1; });
  const uint32_t before = ip_slices();
  // Three rounds under one name: a block lost in each would add up in the slice count, and a name
  // left behind would make the next creation fail.
  for (int round = 0; round < 3; ++round) {
    IFNET_S* loopback = IF_CreateLoopBack(parse("LoopBack9"), 0);
    ASSERT_NE(loopback, nullptr);
    ASSERT_NE(loopback->if_pstIpCtl, nullptr);
    EXPECT_EQ(IF_FreeIf(*loopback), 0U);
  }
  const uint32_t after = ip_slices();
  // Taken out before the check, so that later tests do not run as if during a replay.
  if_console_hooks.is_recovering.set(nullptr);
  EXPECT_EQ(after, before);
}

// Records in the walk order: mains with their sub-interfaces, then channels.
std::vector<IFNET_S*> make_family(TestBoard& board) {
  IFNET_S* ethernet = IF_RegByPort(board.port("Ethernet0/0", 1));
  IF_CreateSubIf("Ethernet0/0.1", 0, 0, ethernet);
  IF_CreateSubIf("Ethernet0/0.2", 0, 0, ethernet);
  IF_CreateLoopBack(parse("LoopBack1"), 0);
  IF_CreateLoopBack(parse("LoopBack2"), 0);
  IFNET_S* vt = IF_CreateVt(parse("Virtual-Template1"), 0);
  IF_CreateVa(vt->if_ulIfIndex);
  IF_CreateVa(vt->if_ulIfIndex);
  // Created last, yet it stands before the template in the walk, because the main list is sorted
  // by name.
  IF_CreateLoopBack(parse("LoopBack3"), 0);
  std::vector<IFNET_S*> all;
  // The main list's head starts the walk, and IF_GetNextIf goes down into sub-interfaces and
  // channels before it moves on to the next main record.
  for (IFNET_S* at = IF_GetIfListHead(); at != nullptr; at = IF_GetNextIf(at, kIfWalkAll)) {
    all.push_back(at);
  }
  return all;
}

// Freeing a main record takes its children along, so the walk tests free leaves alone and each
// free removes exactly one record.
bool is_leaf(const IFNET_S* ifnet) {
  return ifnet->if_pstFirstSubIf == nullptr && ifnet->if_pstFirstChan == nullptr;
}

TEST_F(Interfaces, ASafeWalkSurvivesFreeingTheRecordItStandsOn) {
  TestBoard board;
  const std::vector<IFNET_S*> all = make_family(board);
  // The order is Ethernet0/0 with its two sub-interfaces, LoopBack1 to LoopBack3, then
  // Virtual-Template1 with its two channels: nine records.
  ASSERT_EQ(all.size(), 9U);
  EXPECT_STREQ(all[1]->if_szIfName.data(), "Ethernet0/0.1");
  EXPECT_STREQ(all[7]->if_szIfName.data(), "Virtual-Template1:0");
  std::vector<IFNET_S*> visited;
  // Held for the whole walk and released after it, since locals are destroyed in reverse order.
  const GlobalSection section;
  IfSafeWalk walk(IF_GetIfListHead(), kIfWalkAll);
  while (IFNET_S* ifnet = walk.next()) {
    visited.push_back(ifnet);
    if (is_leaf(ifnet)) {
      // The record is gone when next is called again, so the walk must not read its links
      // afterwards.
      EXPECT_EQ(IF_FreeIf(*ifnet), 0U);
    }
  }
  // Compares pointer values and never follows them, which matters because most of these records
  // have been freed.
  EXPECT_EQ(visited, all);
}

// The harder case for a walk that has already noted its next record: that very record is freed
// before the walk reaches it.
TEST_F(Interfaces, ASafeWalkSurvivesFreeingTheNextRecord) {
  TestBoard board;
  const std::vector<IFNET_S*> all = make_family(board);
  // The model: each record visited frees the one after it when that one is a leaf.
  std::list<IFNET_S*> left(all.begin(), all.end());
  std::vector<IFNET_S*> expected;
  for (auto at = left.begin(); at != left.end(); ++at) {
    expected.push_back(*at);
    const auto next = std::next(at);
    // From nine records the model keeps five visits: Ethernet0/0, Ethernet0/0.2, LoopBack2,
    // Virtual-Template1 and its second channel. Each of the other four is erased just before its
    // turn.
    if (next != left.end() && is_leaf(*next)) left.erase(next);
  }
  // Makes sure that the model really leaves records out; otherwise the test would say no more than
  // the previous one.
  ASSERT_LT(expected.size(), all.size());

  std::vector<IFNET_S*> visited;
  const GlobalSection section;
  IfSafeWalk walk(IF_GetIfListHead(), kIfWalkAll);
  while (IFNET_S* ifnet = walk.next()) {
    visited.push_back(ifnet);
    IFNET_S* next = IF_GetNextIf(ifnet, kIfWalkAll);
    if (next != nullptr && is_leaf(next)) {
      EXPECT_EQ(IF_FreeIf(*next), 0U);
    }
  }
  EXPECT_EQ(visited, expected);
}

// At namespace scope because the queue's handler is a lambda without captures.
Immortal<std::vector<uint32_t>> arrived;

TEST_F(Interfaces, APacketSentOnInLoopBackReachesIpInputAsReceivedThere) {
  IFNET_S* loop = IF_CreateInLoopBack(0, 0);
  ASSERT_NE(loop, nullptr);
  ASSERT_EQ(
      QUE_Register(
          PacketQueue::kIpInput, 16,
          [](PacketPtr packet) { arrived->push_back(packet->info.ulRcvIfIndex); }, nullptr, 0),
      0U);
  ASSERT_EQ(QUE_Activate(PacketQueue::kIpInput), 0U);
  const uint8_t byte = 0x45;
  PacketPtr packet = MBUF_CreateByCopyBuffer(0, bytes_at(&byte, 1), MbufType::kData, 0x500150);
  ASSERT_TRUE(packet);
  packet->info.ulSndIfIndex = loop->if_ulIfIndex;
  // A wrong receive index on purpose. The output function has to replace it with the loopback's
  // own, or 77 would arrive at the handler.
  packet->info.ulRcvIfIndex = 77;
  packet->info.ulRcvIfFlags = 0x401;
  packet->info.protocol = kPacketProtocolIp;
  EXPECT_EQ(loop->if_pfOutput(std::move(packet)), 0U);
  // Output merely queues the packet. The handler runs when the queues are scheduled, which the
  // test does itself if a request is pending.
  if (take_schedule_request()) QUE_Schedule();
  EXPECT_EQ(*arrived, std::vector<uint32_t>{loop->if_ulIfIndex});
}

Immortal<std::vector<uint32_t>> sent_by_access;

// Stands in for the output function of an access interface: it notes the send index that the copy
// carries and consumes the packet.
uint32_t record_access_output(PacketPtr packet) {
  sent_by_access->push_back(packet->info.ulSndIfIndex);
  return 0;
}

// A 20-byte IPv4 header to the destination, sent on the interface.
PacketPtr ip_packet(uint32_t destination, uint32_t send_index) {
  std::array<uint8_t, 20> header{0x45};
  // Writes the destination into bytes 16 to 19 in network order: 0xE0000005 becomes E0 00 00 05,
  // which is 224.0.0.5.
  for (int i = 0; i < 4; ++i) header[16 + i] = static_cast<uint8_t>(destination >> (24 - 8 * i));
  PacketPtr packet = MBUF_CreateByCopyBuffer(0, header, MbufType::kData, 0x500150);
  packet->info.ulSndIfIndex = send_index;
  packet->info.ulIpDst = destination;
  return packet;
}

// Each access interface must get its own copy, with the send index changed from the template's to
// its own.
TEST_F(Interfaces, TheTemplateCopiesBroadcastsToItsAccessInterfacesUpToItsLimit) {
  IFNET_S* vt = IF_CreateVt(parse("Virtual-Template7"), 0);
  ASSERT_NE(vt, nullptr);
  std::vector<uint32_t> accesses;
  for (int i = 0; i < 3; ++i) {
    IFNET_S* va = IF_CreateVa(vt->if_ulIfIndex);
    ASSERT_NE(va, nullptr);
    va->if_pfOutput = record_access_output;
    accesses.push_back(va->if_ulIfIndex);
  }
  // The count is asked for by the template's number, here 7 from its name, and not by interface
  // index.
  EXPECT_EQ(IF_GetVaCount(7), 3U);
  EXPECT_EQ(IF_VtOutput(ip_packet(0xE0000005, vt->if_ulIfIndex)), 0U);
  // Both lists are sorted, so the test does not depend on the order in which the copies go out.
  std::sort(accesses.begin(), accesses.end());
  std::sort(sent_by_access->begin(), sent_by_access->end());
  EXPECT_EQ(*sent_by_access, accesses);

  sent_by_access->clear();
  // Above the limit no copy is sent at all, not even to the first two interfaces, and the call
  // still returns 0.
  IF_SetVtLinkLimit(7, 2);  // three access interfaces are above it
  EXPECT_EQ(IF_VtOutput(ip_packet(0xE0000005, vt->if_ulIfIndex)), 0U);
  EXPECT_TRUE(sent_by_access->empty());

  // A unicast finds no route in a table without root; one without a send interface is refused.
  EXPECT_EQ(IF_VtOutput(ip_packet(0x0A000001, vt->if_ulIfIndex)), kIfMissing);
  EXPECT_EQ(IF_VtOutput(ip_packet(0x0A000001, 0x12345)), kIfNotFound);
  EXPECT_TRUE(sent_by_access->empty());
  // A template cannot be deleted while access interfaces hang on it.
  EXPECT_EQ(vt->if_pfDelete(*vt), kIfHasAccessIfs);
}

}  // namespace
}  // namespace yrn

namespace yrn {
namespace {

std::vector<std::pair<std::string, uint32_t>> g_line_events;

// Records the name instead of the pointer, so the entries stay valid after the interface is gone.
uint32_t record_line_event(IFNET_S* ifnet, uint32_t event) {
  g_line_events.emplace_back(ifnet->if_szIfName.data(), event);
  return 0;
}

// Event 0 announces an arrival and 3 a departure. Async, Aux and Console ports have a terminal
// line and report when they are created; the serial and Ethernet ports stay silent.
TEST_F(Interfaces, PortsWithATerminalLineTellItOfTheirArrivalAndDeparture) {
  if_console_hooks.hot_plug_line.set(record_line_event);
  TestBoard board;
  for (const auto& [name, number] : {std::pair{"Async3", 3},
                                     {"Aux0", 7},
                                     {"Console0", 8},
                                     {"Serial0/1", 2},
                                     {"Ethernet0/0", 1}}) {
    ASSERT_NE(IF_RegByPort(board.port(name, static_cast<uint16_t>(number))), nullptr) << name;
  }
  EXPECT_EQ(g_line_events, (std::vector<std::pair<std::string, uint32_t>>{
                               {"Async3", 0}, {"Aux0", 0}, {"Console0", 0}}));
  // Drops the arrivals so that the departures are compared by themselves.
  g_line_events.clear();
  IFNET_S* serial = IF_GetIfByName("Serial0/1");
  IF_DelLine(IF_GetIfByName("Async3")->if_ulIfIndex);
  IF_DelLine(IF_GetIfByName("Ethernet0/0")->if_ulIfIndex);
  IF_DelLine(serial->if_ulIfIndex);  // a synchronous port only as an asynchronous line
  // Mode 2 makes the serial port an asynchronous line. The same call that did nothing before now
  // reports its departure, which is why Serial0/1 appears just once.
  serial->if_ulLineMode = 2;
  IF_DelLine(serial->if_ulIfIndex);
  EXPECT_EQ(g_line_events,
            (std::vector<std::pair<std::string, uint32_t>>{{"Async3", 3}, {"Serial0/1", 3}}));
  if_console_hooks.hot_plug_line.set(nullptr);
}

}  // namespace
}  // namespace yrn
