/*
 * Exercises the two intrusive lists, whose nodes are base classes of the items and whose links
 * therefore live in the items themselves. Each test builds a short list of letters, removes nodes
 * that are and are not in it, and records the visits of walking and freeing in one string, so that
 * order and count show together.
 */
#include <gtest/gtest.h>

#include "base/doubly_linked_list.h"
#include "base/singly_linked_list.h"

namespace yrn {
namespace {

// Node is the base class, so a list's node reference can be cast back to its letter. compare
// returns 0 on a match, as the find functions expect.
template <typename Node>
struct Letter : Node {
  explicit Letter(char c) : value(c) {}
  static char of(const Node& node) { return static_cast<const Letter&>(node).value; }
  static int compare(char key, const Node& node) { return key - of(node); }

  char value;
};

TEST(Lists, DoublyLinkedKeepsItsOrderAndIgnoresLooseNodes) {
  using Item = Letter<UTL_DLL_NODE_S>;
  UTL_DLL_HEAD_S list;
  Item a('a'), b('b'), c('c'), d('d');
  std::string seen;
  const auto note = [&](UTL_DLL_NODE_S& node) { seen += Item::of(node); };

  EXPECT_EQ(UTL_DllRemoveHead(list), nullptr);
  UTL_DllAppend(list, b);
  UTL_DllAppend(list, d);
  // A null position inserts at the head, so a lands before b although it comes third.
  UTL_DllInsertAfter(list, nullptr, a);
  UTL_DllInsertAfter(list, &b, c);
  EXPECT_EQ(UTL_DllWalk(list, note), 4);
  EXPECT_EQ(UTL_DllFind(list, 'd', Item::compare), &d);

  // The copy carries b's links, but no neighbour points to it. Removing it must leave b linked and
  // the count alone, as must removing d twice.
  Item stale_copy = b;
  UTL_DllRemove(list, stale_copy);
  UTL_DllRemove(list, d);
  UTL_DllRemove(list, d);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(UTL_DllFind(list, 'd', Item::compare), nullptr);
  UTL_DllFreeAll(list, note);
  // The walk wrote abcd and the freeing abc. An empty list's anchor points to itself.
  EXPECT_EQ(seen, "abcdabc");
  EXPECT_EQ(list.anchor.previous, &list.anchor);
}

TEST(Lists, SinglyLinkedTracksItsLastNodeAndIgnoresForeignOnes) {
  using Item = Letter<UTL_SLL_NODE_S>;
  UTL_SLL_HEAD_S list, other;
  Item a('a'), b('b'), c('c'), foreign('x');
  std::string seen;
  const auto note = [&](UTL_SLL_NODE_S& node) { seen += Item::of(node); };

  EXPECT_EQ(UTL_SllFindPrev(list, nullptr), nullptr);
  // Inserting after list.last appends, which works from the start because an empty list's last is
  // its anchor.
  for (Item* item : {&a, &b, &c}) UTL_SllInsertAfter(list, list.last, *item);
  UTL_SllInsertAfter(other, nullptr, foreign);
  UTL_SllRemove(list, foreign);
  EXPECT_EQ(UTL_SllWalk(list, note), 3);
  EXPECT_EQ(UTL_SllFind(list, 'b', Item::compare), &b);
  // The first node has no predecessor, so null comes back; asking for the predecessor of null
  // gives the last node.
  EXPECT_EQ(UTL_SllFindPrev(list, &a), nullptr);

  // Removing the last node and then the first leaves b as both, so last must have moved back from
  // c.
  UTL_SllRemove(list, c);
  UTL_SllRemove(list, a);
  EXPECT_EQ(UTL_SllFindPrev(list, nullptr), &b);
  UTL_SllFreeAll(list, note);
  EXPECT_EQ(seen, "abcb");
  EXPECT_EQ(list.last, &list.anchor);
}

}  // namespace
}  // namespace yrn
