// The branch records of a command-tree walk: made for a branch, the next alternative to try in
// each repetition, found, reset and freed.

#include "console/cli/node_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "cli_fixture.h"
#include "console/cli/templates.h"
#include "support/library/pool.h"

namespace yrn::test {
namespace {

// Builds two commands: "display ip", and "all" followed by an optional group of version, brief and
// verbose that repeats two to three times. The root and that group are the two branches that the
// tests make records for.
class NodeRecords : public CommandLineTest {
 protected:
  NodeRecords() {
    EXPECT_EQ(CLI_CmdInit(), kCliOk);
    for (const char* word : {"display", "ip", "version", "brief", "verbose", "all"}) {
      EXPECT_EQ(define(word, 0x1500100 + elements->used), kCliOk);
    }
    EXPECT_EQ(CLI_InstallCmd("system", "$1 $2", 0, *elements, nullptr, nullptr, 0, 0), kCliOk);
    EXPECT_EQ(CLI_InstallCmd("system", "$6 [ $3 | $4 | $5 ] #<2-3>", 0, *elements, nullptr, nullptr,
                             0, 0),
              kCliOk);
    view_type = CLI_FindCmdTemplet("system");
    root = CLI_GetCmdNode(*view_type, view_type->root);
    // The root's second alternative starts the second command, and the node after its "all" is the
    // group. Installing the two commands in the other order would break this lookup.
    const uint32_t all = CLI_VectorSlot<CmdBranchRec>(*root->alternatives, 1)->first;
    group = CLI_GetCmdNode(*view_type, CLI_GetCmdNode(*view_type, all)->next);
  }

  // Collects the links in order and, on the way, expects each alternative to be untouched, with
  // round 0 and no match. It therefore suits a new or a reset record, not one that a walk has
  // used.
  static std::vector<uint32_t> links(const NodeRecord& record) {
    std::vector<uint32_t> found;
    CLI_VectorForEach<NodeAltRecord>(*record.alternatives, [&](const NodeAltRecord* alternative) {
      EXPECT_EQ(alternative->round, 0U);
      EXPECT_EQ(alternative->result, kNodeNoMatch);
      found.push_back(alternative->link);
    });
    return found;
  }

  const CmdTemplet* view_type = nullptr;
  const CmdElement* root = nullptr;
  const CmdElement* group = nullptr;
};

TEST_F(NodeRecords, AreMadeForABranchWithOneRecordPerAlternative) {
  const ExpectNoPoolLeak no_leak;
  ASSERT_TRUE(group->is_branch());
  struct Row {
    const CmdElement* branch;
    uint32_t most;
    uint32_t fewest;
    std::vector<uint32_t> links;
  };
  // The group's 3 and 2 come from "#<2-3>"; no template writes limits for the root, so the node's
  // own are compared.
  for (const Row& row :
       {Row{group, 3, 2, {0, 1, 2}}, Row{root, root->most, root->fewest, {0, 1}}}) {
    NodeRecord* record = CLI_CreateNodeRecord(*row.branch);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->most, row.most);
    EXPECT_EQ(record->fewest, row.fewest);
    // The record starts in repetition 1 and its alternatives at 0, which marks none of them as
    // tried yet.
    EXPECT_EQ(record->round, 1U);
    EXPECT_EQ(record->node, row.branch->index);
    EXPECT_EQ(record->result, kNodeNoMatch);
    EXPECT_EQ(record->words, 0U);
    EXPECT_EQ(links(*record), row.links);
    // A single record is freed by way of a vector, since CLI_FreeNodeRecords takes the vector and
    // frees it together with the records in it.
    CliVector* records = CLI_VectorInit(1);
    CLI_VectorSet(*records, record);
    CLI_FreeNodeRecords(records);
  }
  CLI_FreeNodeRecords(nullptr);
}

TEST_F(NodeRecords, AMemoryFailureAnywhereFreesWhatWasMade) {
  // Each pass lets one more allocation succeed before a single refusal, so the creation is made to
  // fail at each of its steps.
  for (uint32_t successes = 0;; ++successes) {
    SCOPED_TRACE(successes);
    const ExpectNoPoolLeak no_leak;
    NodeRecord* record = nullptr;
    uint32_t refused = 0;
    {
      const FailingAllocations failing(successes, 1);
      record = CLI_CreateNodeRecord(*group);
      // Read before the block ends, because the allocation guard goes with it.
      refused = failing.refused();
    }
    if (refused == 0) {
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(links(*record), (std::vector<uint32_t>{0, 1, 2}));
      CliVector* records = CLI_VectorInit(1);
      CLI_VectorSet(*records, record);
      CLI_FreeNodeRecords(records);
      EXPECT_GE(successes, 5U);  // the record, its vector and three alternatives
      break;
    }
    EXPECT_EQ(record, nullptr);
  }
}

TEST_F(NodeRecords, OfferEachAlternativeOncePerRepetitionAndNoneThatIsUsedUp) {
  const ExpectNoPoolLeak no_leak;
  NodeRecord* record = CLI_CreateNodeRecord(*group);
  ASSERT_NE(record, nullptr);
  // Each row: the alternatives that the walk tries, in order, in one repetition.
  const std::vector<std::vector<uint32_t>> rounds = {{0, 1, 2}, {0, 2}, {0, 2}};
  for (size_t round = 0; round < rounds.size(); ++round) {
    SCOPED_TRACE(round);
    record->round = static_cast<uint32_t>(round + 1);
    std::vector<uint32_t> tried;
    while (NodeAltRecord* alternative = CLI_NextUntriedAlt(*record)) {
      EXPECT_EQ(record->chosen, alternative->link);
      tried.push_back(alternative->link);
      // The lookup only picks. Marking the alternative as tried in this repetition is left to the
      // caller, and the loop relies on it to end.
      alternative->round = record->round;
      // The second alternative matched in the first repetition and may not come again.
      if (round == 0 && alternative->link == 1) alternative->round = record->most;
    }
    EXPECT_EQ(tried, rounds[round]);
  }
  CliVector* records = CLI_VectorInit(1);
  CLI_VectorSet(*records, record);
  CLI_FreeNodeRecords(records);
}

TEST_F(NodeRecords, AreFoundByTheirNodeAndResetToTheFirstRepetition) {
  const ExpectNoPoolLeak no_leak;
  CliVector* records = CLI_VectorInit(1);
  CLI_VectorSet(*records, CLI_CreateNodeRecord(*root));
  CLI_VectorSetIndex(*records, 2, CLI_CreateNodeRecord(*group));  // a hole before it
  NodeRecord* record = CLI_FindNodeRecord(*records, group->index);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record, CLI_VectorSlot<NodeRecord>(*records, 2));
  EXPECT_EQ(CLI_FindNodeRecord(*records, root->index), CLI_VectorSlot<NodeRecord>(*records, 0));
  EXPECT_EQ(CLI_FindNodeRecord(*records, 4242), nullptr);

  *record = NodeRecord{.most = 9,
                       .fewest = 9,
                       .round = 3,
                       .node = group->index,
                       .chosen = 1,
                       .result = kNodeFullMatch,
                       .words = 4,
                       .alternatives = record->alternatives};
  // The link is kept, because it says which alternative the record stands for and links() compares
  // it after the reset.
  CLI_VectorForEach<NodeAltRecord>(*record->alternatives, [](NodeAltRecord* alternative) {
    *alternative = {.round = 3, .result = kNodePartMatch, .words = 2, .link = alternative->link};
  });
  NodeRecord* other = CLI_FindNodeRecord(*records, root->index);
  other->round = 2;
  // The limits are taken from the branch again, so the two 9s turn back into 3 and 2.
  CLI_ResetNodeRecord(*group, *records);
  EXPECT_EQ(record->most, 3U);
  EXPECT_EQ(record->fewest, 2U);
  EXPECT_EQ(record->round, 1U);
  EXPECT_EQ(record->result, kNodeNoMatch);
  EXPECT_EQ(record->words, 0U);
  EXPECT_EQ(record->chosen, 1U);  // the next choice replaces it
  EXPECT_EQ(links(*record), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(other->round, 2U);  // only the branch's own record

  // A branch without a record leaves the records as they are.
  CliVector* without = CLI_VectorInit(1);
  CLI_VectorSet(*without, CLI_CreateNodeRecord(*root));
  CLI_VectorSlot<NodeRecord>(*without, 0)->round = 2;
  CLI_ResetNodeRecord(*group, *without);
  EXPECT_EQ(CLI_VectorSlot<NodeRecord>(*without, 0)->round, 2U);
  EXPECT_EQ(without->used, 1U);
  CLI_FreeNodeRecords(without);
  CLI_FreeNodeRecords(records);
}

}  // namespace
}  // namespace yrn::test
