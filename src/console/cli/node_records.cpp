// The branch records of a command-tree walk. Runs in the task that walks; no lock.

#include "console/cli/node_records.h"

#include "os/memory/allocate.h"

namespace yrn {
namespace {

void free_record(NodeRecord* record) {
  if (record == nullptr) return;
  if (record->alternatives != nullptr) {
    CLI_VectorForEach<NodeAltRecord>(*record->alternatives,
                                     [](NodeAltRecord* alternative) { VOS_Free_X(alternative); });
    CLI_VectorFree(record->alternatives);
  }
  VOS_Free_X(record);
}

}  // namespace

NodeRecord* CLI_CreateNodeRecord(const CmdElement& branch) {
  auto* record = static_cast<NodeRecord*>(VOS_Malloc_X(kCliMemNodeRecord, sizeof(NodeRecord)));
  if (record == nullptr) return nullptr;
  const uint32_t count = branch.alternatives != nullptr ? CLI_VectorCount(*branch.alternatives) : 0;
  *record = NodeRecord{.most = branch.most,
                       .fewest = branch.fewest,
                       .round = 1,
                       .node = branch.index,
                       .chosen = kCliNone,
                       .result = kNodeNoMatch,
                       .words = 0,
                       .alternatives = CLI_VectorInit(count)};
  if (record->alternatives == nullptr) {
    free_record(record);
    return nullptr;
  }
  if (branch.alternatives == nullptr) return record;
  bool made = true;
  CLI_VectorForEach<const CmdBranchRec>(*branch.alternatives, [&](const CmdBranchRec* link) {
    if (!made) return;
    auto* alternative =
        static_cast<NodeAltRecord*>(VOS_Malloc_X(kCliMemNodeAltRecord, sizeof(NodeAltRecord)));
    if (alternative == nullptr) {
      made = false;
      return;
    }
    *alternative =
        NodeAltRecord{.round = 0, .result = kNodeNoMatch, .words = 0, .link = link->index};
    if (CLI_VectorSet(*record->alternatives, alternative) == kCliNoSlot) {
      VOS_Free_X(alternative);
      made = false;
    }
  });
  if (made) return record;
  free_record(record);
  return nullptr;
}

NodeAltRecord* CLI_NextUntriedAlt(NodeRecord& record) {
  const CliVector& alternatives = *record.alternatives;
  for (size_t i = 0; i < alternatives.used; ++i) {
    auto* alternative = static_cast<NodeAltRecord*>(alternatives.slots[i]);
    if (alternative != nullptr && alternative->round < record.round) {
      record.chosen = static_cast<uint32_t>(i);
      return alternative;
    }
  }
  return nullptr;
}

void CLI_FreeNodeRecords(CliVector* records) {
  if (records == nullptr) return;
  CLI_VectorForEach<NodeRecord>(*records, free_record);
  CLI_VectorFree(records);
}

NodeRecord* CLI_FindNodeRecord(const CliVector& records, uint32_t node) {
  for (size_t i = 0; i < records.used; ++i) {
    auto* record = static_cast<NodeRecord*>(records.slots[i]);
    if (record != nullptr && record->node == node) return record;
  }
  return nullptr;
}

void CLI_ResetNodeRecord(const CmdElement& branch, CliVector& records) {
  NodeRecord* record = CLI_FindNodeRecord(records, branch.index);
  if (record == nullptr) return;
  record->result = kNodeNoMatch;
  record->round = 1;
  record->words = 0;
  record->most = branch.most;
  record->fewest = branch.fewest;
  CLI_VectorForEach<NodeAltRecord>(*record->alternatives, [](NodeAltRecord* alternative) {
    alternative->round = 0;
    alternative->result = kNodeNoMatch;
  });
}

}  // namespace yrn
