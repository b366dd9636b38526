#include "net/iface/index_map.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "host/parker.h"
#include "net/iface/creators.h"
#include "net/iface/index_table.h"
#include "net/iface/name_tree.h"
#include "net/iface/operations.h"
#include "os/memory/allocate.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

IFNAME_S parse(std::string_view text) {
  IFNAME_S name;
  EXPECT_EQ(IF_ParseIfName(name, text), 0U) << text;
  return name;
}

class IndexMap : public testing::Test {
 protected:
  IndexMap() {
    test::start_os();
    EXPECT_EQ(IF_InitNameTree(), 0U);
    EXPECT_EQ(IF_MapInitTree(), 0U);
    IF_MapSetSettings({.on = 1});
  }

  // What a restart leaves: the saved buffer, a new index table, no interfaces.
  static std::vector<uint8_t> save_and_restart(const std::vector<IFNET_S*>& interfaces) {
    uint32_t length = 0;
    uint8_t* buffer = nullptr;
    EXPECT_EQ(IF_MapGetData(length, buffer, kIfMapPhase), 0U);
    std::vector<uint8_t> saved(buffer, buffer + length);
    VOS_Free_X(buffer);
    for (IFNET_S* ifnet : interfaces) EXPECT_EQ(IF_FreeIf(*ifnet), 0U);
    IF_MapFree();
    IF_MapSetSettings({});
    const IF_INDEX_ENTRY_S fresh[1] = {};
    EXPECT_EQ(IF_LoadIndexTable(fresh, 0), 0U);
    return saved;
  }

  static void restore(const std::vector<uint8_t>& saved) {
    EXPECT_EQ(IF_MapPutData(static_cast<uint32_t>(saved.size()), saved.data(), kIfMapPhase), 0U);
    EXPECT_TRUE(IF_MapIsOn());
    EXPECT_EQ(IF_MapLoadIndex(), 0U);
    EXPECT_EQ(IF_MapLoadTree(), 0U);
  }
};

TEST_F(IndexMap, TheSameNamesGetTheSameIndexesAfterARestart) {
  const std::vector<std::string> names{"LoopBack1", "LoopBack7", "Virtual-Template3", "LoopBack2"};
  std::map<std::string, uint32_t> before;
  std::vector<IFNET_S*> made;
  for (const std::string& name : names) {
    IFNET_S* ifnet =
        name.starts_with("Loop") ? IF_CreateLoopBack(parse(name), 0) : IF_CreateVt(parse(name), 0);
    ASSERT_NE(ifnet, nullptr) << name;
    before[name] = ifnet->if_ulIfIndex;
    made.push_back(ifnet);
  }
  uint32_t count = 0;
  IF_MapGetCount(count);
  EXPECT_EQ(count, names.size());
  restore(save_and_restart(made));

  // A new name first: it must not take an index that the map keeps for another.
  IFNET_S* newcomer = IF_CreateLoopBack(parse("LoopBack9"), 0);
  ASSERT_NE(newcomer, nullptr);
  for (const auto& [name, index] : before) EXPECT_NE(newcomer->if_ulIfIndex, index) << name;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    IFNET_S* ifnet = name->starts_with("Loop") ? IF_CreateLoopBack(parse(*name), 0)
                                               : IF_CreateVt(parse(*name), 0);
    ASSERT_NE(ifnet, nullptr) << *name;
    EXPECT_EQ(ifnet->if_ulIfIndex, before[*name]) << *name;
    EXPECT_EQ(IF_GetIfByIndex(before[*name]), ifnet) << *name;
  }
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> buffer_of(uint32_t on, std::vector<std::pair<std::string, uint32_t>> records,
                               uint32_t claimed = UINT32_MAX) {
  std::vector<uint8_t> out;
  put32(out, on);
  put32(out, 0);
  put32(out, kIfMapDefaultMax);
  put32(out, claimed != UINT32_MAX ? claimed : static_cast<uint32_t>(records.size()));
  for (const auto& [name, index] : records) {
    put32(out, index);
    put32(out, static_cast<uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
  }
  return out;
}

TEST_F(IndexMap, BadBuffersAndForeignIndexesHarmNothing) {
  const std::vector<uint8_t> head = buffer_of(1, {});
  EXPECT_EQ(IF_MapPutData(15, head.data(), kIfMapPhase), 1U);
  EXPECT_EQ(IF_MapPutData(16, head.data(), kIfMapPhase), 0U);
  EXPECT_EQ(IF_MapPutData(16, head.data(), 2), 0U);

  // A name of 48 characters, and a count that claims more records than there are.
  const std::string long_name(48, 'L');
  auto too_long = buffer_of(1, {{long_name, 1 << 7 | 1}});
  EXPECT_EQ(IF_MapPutData(static_cast<uint32_t>(too_long.size()), too_long.data(), kIfMapPhase),
            1U);
  auto short_of_records = buffer_of(1, {{"LoopBack1", 1 << 7 | 1}}, 2);
  EXPECT_EQ(IF_MapPutData(static_cast<uint32_t>(short_of_records.size()), short_of_records.data(),
                          kIfMapPhase),
            1U);
  IF_MapFree();

  // Board 63, an entry that an interface holds already, and indexes whose class bits name
  // another kind than the name's (a virtual-access index would make a loopback that no delete
  // frees; access interfaces take no index from the map at all).
  IFNET_S* holder = IF_CreateLoopBack(parse("LoopBack3"), 0);
  ASSERT_NE(holder, nullptr);
  const uint32_t held = holder->if_ulIfIndex;
  constexpr uint32_t kAccessClass = 4;
  const uint32_t as_access = 9 << 7 | kAccessClass;
  auto foreign = buffer_of(1, {{"LoopBack4", 63U << 26 | 5 << 7},
                               {"LoopBack5", held},
                               {"LoopBack6", as_access},
                               {"Virtual-Template2:1", 7 << 7 | kAccessClass},
                               {"Ethernet0/1", 8 << 7 | kIfClassLoopback}});
  uint32_t before = 0;
  IF_MapGetCount(before);
  EXPECT_EQ(IF_MapPutData(static_cast<uint32_t>(foreign.size()), foreign.data(), kIfMapPhase), 0U);
  uint32_t after = 0;
  IF_MapGetCount(after);
  EXPECT_EQ(after - before, 2U);
  EXPECT_EQ(IF_MapLoadIndex(), 0U);
  EXPECT_EQ(IF_MapLoadTree(), 0U);
  IFNET_S* four = IF_CreateLoopBack(parse("LoopBack4"), 0);
  IFNET_S* five = IF_CreateLoopBack(parse("LoopBack5"), 0);
  IFNET_S* six = IF_CreateLoopBack(parse("LoopBack6"), 0);
  ASSERT_NE(four, nullptr);
  ASSERT_NE(five, nullptr);
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(IF_GetSlotByIfIndex(four->if_ulIfIndex), 0U);
  EXPECT_NE(five->if_ulIfIndex, held);
  EXPECT_EQ(IF_GetIfByIndex(held), holder);
  const uint32_t six_index = six->if_ulIfIndex;
  EXPECT_NE(six_index, as_access);
  EXPECT_EQ(six_index & kIfClassMask, kIfClassLoopback);
  EXPECT_EQ(IF_Delete(*six), 0U);
  EXPECT_EQ(IF_GetIfByIndex(six_index), nullptr);

  // Switched off: the get refuses and the restore reads the head only.
  IF_MapSetSettings({});
  uint32_t length = 1;
  uint8_t* buffer = nullptr;
  EXPECT_EQ(IF_MapGetData(length, buffer, kIfMapPhase), 1U);
  EXPECT_EQ(buffer, nullptr);
  IF_MapFree();
  auto off = buffer_of(0, {{"LoopBack6", 1 << 7 | 1}});
  EXPECT_EQ(IF_MapPutData(static_cast<uint32_t>(off.size()), off.data(), kIfMapPhase), 0U);
  uint32_t count = 9;
  IF_MapGetCount(count);
  EXPECT_EQ(count, 0U);
}

// An entry freed less than 2 seconds ago goes to its name again only after 200 ms, which the
// creation waits before it takes the global section.
TEST_F(IndexMap, AnEntryFreedLatelyIsGivenAgainAfterAPause) {
  using std::chrono_literals::operator""s;
  IFNET_S* first = IF_CreateLoopBack(parse("LoopBack8"), 0);
  ASSERT_NE(first, nullptr);
  const uint32_t index = first->if_ulIfIndex;
  EXPECT_EQ(IF_IndexReuseWaitMs("LoopBack8"), 0U);  // in use
  ASSERT_EQ(IF_FreeIf(*first), 0U);
  EXPECT_EQ(IF_IndexReuseWaitMs("LoopBack8"), 200U);
  advance_monotonic_clock(1s);
  EXPECT_EQ(IF_IndexReuseWaitMs("LoopBack8"), 200U);

  IFNET_S* again = nullptr;
  test::run_in_task([&] { again = IF_CreateLoopBack(parse("LoopBack8"), 0); });
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->if_ulIfIndex, index);
  ASSERT_EQ(IF_FreeIf(*again), 0U);
  advance_monotonic_clock(3s);
  EXPECT_EQ(IF_IndexReuseWaitMs("LoopBack8"), 0U);

  // Off, the map keeps no time of a free.
  IFNET_S* other = IF_CreateLoopBack(parse("LoopBack9"), 0);
  ASSERT_NE(other, nullptr);
  IF_MapSetSettings({});
  ASSERT_EQ(IF_FreeIf(*other), 0U);
  IF_MapSetSettings({.on = 1});
  EXPECT_EQ(IF_IndexReuseWaitMs("LoopBack9"), 0U);
}

}  // namespace
}  // namespace yrn
