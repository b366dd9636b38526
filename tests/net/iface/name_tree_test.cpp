#include "net/iface/name_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "net/iface/messages.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn {
namespace {

struct ParseCase {
  std::string_view name;
  uint32_t result;
  std::string_view canonical;
  std::vector<uint32_t> components;
  std::string_view main_name;
  uint32_t channel_pos;
  uint32_t sub_pos;
};

TEST(InterfaceNameParser, GivesTheCanonicalNameAndTheComponents) {
  const ParseCase kCases[] = {
      {"E1 0/0", 0, "E1 0/0", {4, 0, 51, 0}, "", 0, 0},
      {"E10/0", 1, "", {}, "", 0, 0},
      {"E1", 1, "", {}, "", 0, 0},
      {"ethernet00/01", 0, "Ethernet0/1", {5, 0, 51, 1}, "", 0, 0},
      {"Serial0/0:1", 0, "Serial0/0:1", {8, 0, 51, 0, 49, 1}, "Serial0/0", 4, 0},
      {"Ethernet0/0/0.1", 0, "Ethernet0/0/0.1", {5, 0, 51, 0, 51, 0, 50, 1}, "Ethernet0/0/0", 0, 6},
      {"Serial0:1.2", 0, "Serial0:1.2", {8, 0, 49, 1, 50, 2}, "Serial0:1", 2, 4},
      {"Ethernet0/0/0/0.1", 2, "", {}, "", 0, 0},
      {"Ethernet0/0/0/0/", 2, "", {}, "", 0, 0},
      {"Ethernet//0", 2, "", {}, "", 0, 0},
      {"Ethernet4294967295", 0, "Ethernet4294967295", {5, 4294967295U}, "", 0, 0},
      {"Ethernet4294967296", 2, "", {}, "", 0, 0},
      {"Ethernet0/", 0, "Ethernet0/", {5, 0, 51}, "", 0, 0},
      {"LOOPBACK", 0, "LoopBack", {15}, "", 0, 0},
      {"0/0", 1, "", {}, "", 0, 0},
      {"Virtual-Template4294967295:4294967295.4294967295", 2, "", {}, "", 0, 0},
      {"Virtual-Template4294967295:4294967295.42949",
       0,
       "Virtual-Template4294967295:4294967295.42949",
       {10, 4294967295U, 49, 4294967295U, 50, 42949},
       "Virtual-Template4294967295:4294967295",
       2,
       4},
      {std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef0"), 1, "", {}, "", 0, 0},
  };
  for (const ParseCase& c : kCases) {
    IFNAME_S parsed;
    parsed.ulComponentNum = 99;
    ASSERT_EQ(IF_ParseIfName(parsed, c.name), c.result) << c.name;
    if (c.result != 0) continue;
    EXPECT_STREQ(parsed.szIfName.data(), std::string(c.canonical).c_str()) << c.name;
    EXPECT_STREQ(parsed.szMainName.data(), std::string(c.main_name).c_str()) << c.name;
    ASSERT_EQ(parsed.ulComponentNum, c.components.size()) << c.name;
    for (size_t i = 0; i < c.components.size(); ++i) {
      EXPECT_EQ(parsed.aulComponent[i], c.components[i]) << c.name << " at " << i;
    }
    EXPECT_EQ(parsed.pstTypeInfo, &if_type_table().pstTypeInfo[c.components[0]]);
    EXPECT_EQ(parsed.ulChannelPos, c.channel_pos) << c.name;
    EXPECT_EQ(parsed.ulSubPos, c.sub_pos) << c.name;
  }
}

TEST(InterfaceNameParser, AnswersAttributesViewsAndLevels) {
  EXPECT_EQ(IF_GetIfTypeAttr("Serial0/0:1"), 0x44U);
  EXPECT_EQ(IF_GetIfTypeAttr("Serial0//0"), 0U);
  EXPECT_EQ(IF_GetIfTypeAttr(nullptr), 0U);
  EXPECT_EQ(IF_GetTypeWordAttr("Virtual-Template//:"), 0x4AU);
  EXPECT_EQ(IF_GetTypeWordAttr("Nothing0"), 0U);
  const char* view = "x";
  EXPECT_EQ(IF_GetIfViewName("e1 0/0", view), 1U);
  EXPECT_STREQ(view, "e1 ");
  EXPECT_EQ(IF_GetIfViewName("InLoopBack0", view), 1U);
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(IF_GetIfViewName("Eth0", view), 0U);
  IFNAME_S parsed;
  ASSERT_EQ(IF_ParseIfName(parsed, "Ethernet0/0/0.1"), 0U);
  EXPECT_EQ(IF_GetSlotLevelCount(&parsed), 2U);
  EXPECT_EQ(IF_GetSlotLevelCount(nullptr), UINT32_MAX);
  EXPECT_EQ(IF_CommonPrefixLen("ethernet", "ETHERX"), 5U);
  uint32_t row = 0;
  EXPECT_EQ(IF_FindIfTypeIndex("gigabitethernet", row), 0U);
  EXPECT_EQ(row, 12U);
  EXPECT_EQ(IF_NextPowerOfTwo(0, 0), 1U);
  EXPECT_EQ(IF_NextPowerOfTwo(1, 1024), 2048U);
  EXPECT_EQ(IF_NextPowerOfTwo(32, 31), 32U);
}

class NameTree : public testing::Test {
 protected:
  NameTree() {
    test::start_os();
    EXPECT_EQ(IF_InitNameTree(), 0U);
  }

  static IFNAME_S parse(std::string_view name) {
    IFNAME_S parsed;
    EXPECT_EQ(IF_ParseIfName(parsed, name), 0U) << name;
    return parsed;
  }
  uint32_t add(std::string_view name) {
    return IF_AddToNameTree(parse(name), &records_[std::string(name)]);
  }
  IFNET_S* find(std::string_view name) { return IF_FindInNameTree(parse(name)); }
  void del(std::string_view name) { EXPECT_EQ(IF_DelFromNameTree(parse(name)), 0U); }
  IFNET_S* record(std::string_view name) { return &records_[std::string(name)]; }

  static bool root_empty() {
    const IF_TREE_NODE_S* root = IF_NameTreeRoot();
    for (uint32_t i = 0; i < root->aulCapacity[0]; ++i) {
      if (root->apulMarks[0][i] != 0) return false;
    }
    return root->empty();
  }

 private:
  std::map<std::string, IFNET_S> records_;
};

TEST_F(NameTree, RefusesNamesItCannotHoldAndPlacesThatAreTaken) {
  const test::ExpectNoPoolLeak no_leak;
  struct Add {
    std::string_view name;
    uint32_t result;
  };
  const Add kAdds[] = {
      {"Ethernet0/0/1", kIfTreeBadShape},  // two slot levels
      {"Ethernet17/0", kIfTreeAboveSize},
      {"Ethernet16/0", kIfTreeAboveSize},  // slot level of 16 entries
      {"Bri0:3", kIfTreeAboveSize},        // channel level of 3
      {"Ethernet0/", kIfTreeBadShape},
      {"Ethernet", kIfTreeBadShape},
      {"LoopBack0/1", kIfTreeBadShape},  // a logical type has no slot level
      {"Serial0:1/2", kIfTreeBadShape},
      {"Serial0/0:1:2", kIfTreeBadShape},
      {"Ethernet0/1", 0},
      {"Ethernet0", kIfTreeBadShape},  // a slot node stands there
      {"Ethernet0/1", kIfTreeBadShape},
      {"Ethernet0/1.5", 0},  // not put in
      {"LoopBack5", 0},
      {"Serial1/0:1", 0},
      {"Serial1/0:2", 0},
      {"Serial1/0", 0},  // a plain port beside channel group 0
      {"Bri0:2", 0},
      {"Virtual-Template1023:8191", 0},
  };
  for (const Add& a : kAdds) EXPECT_EQ(add(a.name), a.result) << a.name;
  EXPECT_EQ(find("Ethernet0/1"), record("Ethernet0/1"));
  EXPECT_EQ(find("ethernet0/01"), record("Ethernet0/1"));
  EXPECT_EQ(find("Ethernet0"), nullptr);
  EXPECT_EQ(find("Ethernet0/1.5"), nullptr);
  EXPECT_EQ(find("Ethernet0/1/2"), nullptr);
  EXPECT_EQ(find("Serial1/0:1"), record("Serial1/0:1"));
  EXPECT_EQ(find("Serial1/0"), record("Serial1/0"));
  EXPECT_EQ(find("Serial1/0:3"), nullptr);
  EXPECT_EQ(find("Serial1"), nullptr);
  EXPECT_EQ(find("LoopBack0/5"), nullptr);
  EXPECT_EQ(find("LoopBack5"), record("LoopBack5"));

  const IF_TREE_NODE_S* loopbacks = IF_NameTreeRoot()->apEntries[0][15].node;
  ASSERT_NE(loopbacks, nullptr);
  EXPECT_EQ(loopbacks->ulSize, 1024U);
  EXPECT_EQ(loopbacks->ulHelpRow, 38U);
  EXPECT_EQ(loopbacks->mark(0, 5), kIfTreeRecord);
  EXPECT_EQ(loopbacks->ulLowest, 5U);
  EXPECT_EQ(loopbacks->ulHighest, 5U);

  for (const char* name : {"Ethernet0/1", "LoopBack5", "Serial1/0:1", "Serial1/0:2", "Serial1/0",
                           "Bri0:2", "Virtual-Template1023:8191"}) {
    del(name);
    EXPECT_EQ(find(name), nullptr) << name;
  }
  EXPECT_TRUE(root_empty());
}

TEST_F(NameTree, LeavesNoNodeBehindWhenMemoryRunsOut) {
  const test::ExpectNoPoolLeak no_leak;
  ASSERT_EQ(add("Serial2/0:1"), 0U);
  bool added = false;
  for (uint32_t successes = 0; !added; ++successes) {
    uint32_t result = 0;
    uint32_t refused = 0;
    {
      const test::FailingAllocations failing(successes, 1);
      result = add("Serial3/1:30");
      refused = failing.refused();
    }
    if (refused == 0) {
      EXPECT_EQ(result, 0U);
      added = true;
    } else {
      EXPECT_TRUE(result == kIfTreeNoNodeMemory || result == kIfTreeNoArrayMemory) << result;
      EXPECT_EQ(find("Serial3/1:30"), nullptr);
    }
    EXPECT_EQ(find("Serial2/0:1"), record("Serial2/0:1"));
  }
  del("Serial3/1:30");
  del("Serial2/0:1");
  EXPECT_TRUE(root_empty());
}

struct Generated {
  std::string name;
  bool bad_shape = false;
  size_t oversized_level = 0;  // the first level whose number is beyond its size; 0 for none
};

// Random adds, finds and deletes against a model that knows a name by its path of (array,
// number) pairs: an add succeeds when every number fits its level and no stored path equals the
// new one or begins it, nor the other way round.
class NameModel {
 public:
  using Path = std::vector<std::pair<uint32_t, uint32_t>>;

  static Path path(const IFNAME_S& name) {
    Path path{{0, name.aulComponent[0]}};
    for (uint32_t i = 1; i < name.ulComponentNum; i += 2) {
      const bool channel_next =
          i + 1 < name.ulComponentNum && name.aulComponent[i + 1] == kIfSepChannel;
      path.emplace_back(channel_next ? 1 : 0, name.aulComponent[i]);
    }
    return path;
  }

  std::map<Path, IFNET_S*> stored;

  static bool conflicts(const Path& a, const Path& b) {
    const size_t n = std::min(a.size(), b.size());
    return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin());
  }

  // Level by level, as the tree walks: a record above, then a number beyond its level.
  uint32_t expected_add(const IFNAME_S& name, const Generated& generated) const {
    if (generated.bad_shape) return kIfTreeBadShape;
    const Path p = path(name);
    for (size_t level = 1; level < p.size(); ++level) {
      if (stored.contains(Path(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(level)))) {
        return kIfTreeBadShape;
      }
      if (level == generated.oversized_level) return kIfTreeAboveSize;
    }
    for (const auto& [other, record] : stored) {
      if (other.size() >= p.size() && conflicts(other, p)) return kIfTreeBadShape;
    }
    return 0;
  }
};

Generated generate(std::mt19937& random) {
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  const uint32_t row = pick(kIfTypeRows);
  const IF_TYPE_INFO_S& info = if_type_table().pstTypeInfo[row];
  const bool logical = (info.ulAttribute & kIfTypeLogical) != 0;
  const uint32_t port_size = std::max(1024U, info.stIfNumber.size);
  auto number = [&](uint32_t size) {
    const uint32_t choice = pick(8);
    if (choice == 0) return size;
    if (choice == 1) return size + pick(3);
    return pick(std::min(size, 6U) + 1);
  };
  Generated g{info.szFullName.data()};
  std::string& name = g.name;
  const uint32_t shape = pick(6);
  size_t level = 0;
  auto fits = [&](uint32_t value, uint32_t size) {
    ++level;
    if ((value > size || (size < 32 && value == size)) && g.oversized_level == 0) {
      g.oversized_level = level;
    }
  };
  const bool slot = shape == 1 || shape == 3 || shape == 5;
  if (slot) {
    const uint32_t s = number(16);
    name += std::to_string(s) + "/";
    if (logical) g.bad_shape = true;
    fits(s, 16);
  }
  const uint32_t port = number(port_size);
  name += std::to_string(port);
  if (shape == 2 || shape == 3) {
    fits(port, port_size);
    const uint32_t channel = number(info.stChanNumber.size);
    name += ":" + std::to_string(channel);
    fits(channel, info.stChanNumber.size);
  } else if (shape == 4) {
    name += "/0/1";  // two slot levels
    g.bad_shape = true;
  } else if (shape == 5) {
    name += "." + std::to_string(pick(4));  // sub-interfaces stay out of the tree
  } else {
    fits(port, port_size);
  }
  return g;
}

TEST_F(NameTree, AgreesWithAModelOverRandomAddsFindsAndDeletes) {
  const test::ExpectNoPoolLeak no_leak;
  std::mt19937 random(20);
  NameModel model;
  std::map<std::string, IFNET_S> records;
  uint32_t adds = 0;
  for (int round = 0; round < 100'000; ++round) {
    const Generated g = generate(random);
    IFNAME_S name;
    ASSERT_EQ(IF_ParseIfName(name, g.name), 0U) << g.name;
    const auto path = NameModel::path(name);
    const auto stored = model.stored.find(path);
    const bool sub_interface = name.ulSubPos != 0;
    switch (random() % 3) {
      case 0: {
        IFNET_S* record = &records[g.name];
        const uint32_t expected = sub_interface ? 0 : model.expected_add(name, g);
        ASSERT_EQ(IF_AddToNameTree(name, record), expected) << g.name;
        if (expected == 0 && !sub_interface) model.stored[path] = record, ++adds;
        break;
      }
      case 1:
        ASSERT_EQ(IF_FindInNameTree(name),
                  stored == model.stored.end() || sub_interface ? nullptr : stored->second)
            << g.name;
        break;
      default:
        ASSERT_EQ(IF_DelFromNameTree(name), 0U);
        if (stored != model.stored.end() && !sub_interface) model.stored.erase(stored);
        break;
    }
  }
  EXPECT_GT(adds, 3'000U);
  // Deletes what is left through the names that made them.
  for (const auto& [text, record] : records) {
    IFNAME_S name;
    ASSERT_EQ(IF_ParseIfName(name, text), 0U);
    if (IF_FindInNameTree(name) == &record) IF_DelFromNameTree(name);
  }
  EXPECT_TRUE(root_empty());
}

}  // namespace
}  // namespace yrn
