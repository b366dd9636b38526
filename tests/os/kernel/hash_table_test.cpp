/*
 * Fills a table with linked entries under three bucket orders and checks the walk, the lookup and
 * the release of pool blocks. The table links nodes that the test allocates, and UTL_HashDestroy
 * hands each back to a callback for deletion.
 */
#include "os/kernel/hash_table.h"

#include <gtest/gtest.h>

#include "os/memory/level.h"
#include "support/library/os_fixture.h"

namespace yrn {
namespace {

struct Entry : UTL_DLL_NODE_S {
  std::string text;
};

const std::string& text_in(const UTL_DLL_NODE_S& node) {
  return static_cast<const Entry&>(node).text;
}

// An entry goes in front of the first one with a greater letter, so equal letters keep their order
// of arrival.
HashPlace by_first_letter(const UTL_DLL_NODE_S& existing, const void* key) {
  const bool greater = text_in(existing)[0] > *static_cast<const char*>(key);
  return greater ? HashPlace::kBefore : HashPlace::kFurtherOn;
}

TEST(HashTable, BucketsKeepTheirOrderAndEverythingIsReleased) {
  test::start_os();
  const uint32_t blocks = pool_blocks_in_use();
  const std::pair<HashOrder, std::string> cases[] = {
      {nullptr, "z b1 a c b2 "},
      {by_first_letter, "z a b1 b2 c "},
      {[](const UTL_DLL_NODE_S&, const void*) { return HashPlace::kAfter; }, "z b1 b2 c a "}};
  // With kAfter each newcomer lands right behind the first entry: b1 a, then b1 c a, then b1 b2 c
  // a.
  for (const auto& [order, expected] : cases) {
    UTL_HASH_S* table = UTL_HashCreate(101, order);
    ASSERT_NE(table, nullptr);
    for (const char* text : {"b1", "a", "c", "b2", "z"}) {
      // z goes alone into bucket 0 and is therefore walked first, though inserted last; the others
      // share bucket 100.
      UTL_HashInsert(*table, *new Entry{{}, text}, *text == 'z' ? 0 : 100, text);
    }
    std::string seen;
    UTL_HashWalk(*table, [&](UTL_DLL_NODE_S& node) { seen += text_in(node) + " "; });
    EXPECT_EQ(seen, expected);

    const auto compare = [](const char* key, UTL_DLL_NODE_S& n) { return text_in(n).compare(key); };
    EXPECT_NE(UTL_HashFind(*table, 100, "c", compare), nullptr);
    EXPECT_EQ(UTL_HashFind(*table, 0, "c", compare), nullptr);
    EXPECT_EQ(UTL_HashDestroy(table, [](UTL_DLL_NODE_S& n) { delete static_cast<Entry*>(&n); }), 0);
  }
  EXPECT_EQ(pool_blocks_in_use(), blocks);
}

}  // namespace
}  // namespace yrn
