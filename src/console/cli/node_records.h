// The match state of the branch nodes of one command-tree walk: a record per branch node, with
// one record per alternative saying in which repetition it was last tried and how far it got.
// The records live for one pass of a walk, in the task that runs it; no lock.

#pragma once

#include <cstdint>

#include "console/cli/elements.h"
#include "console/cli/vector.h"

namespace yrn {

inline constexpr uint32_t kCliMemNodeRecord = 0x01500257;
inline constexpr uint32_t kCliMemNodeAltRecord = 0x01500258;

// How far a branch or one of its alternatives matched the typed words.
enum NodeMatchResult : uint32_t {
  kNodeNoMatch = 0,
  kNodeWordsRanOut = 3,  // the words ended inside the alternative: its next element is offered
  kNodePartMatch = 5,    // matched as optional or in part
  kNodeFullMatch = 15,
};

struct NodeAltRecord {
  uint32_t round;   // the repetition in which it was last tried, 0 before the first
  uint32_t result;  // a NodeMatchResult
  uint32_t words;   // words consumed
  uint32_t link;    // its slot in the branch's alternatives
};

struct NodeRecord {
  uint32_t most;            // the branch's maximum repetitions
  uint32_t fewest;          // repetitions needed before the branch's result counts
  uint32_t round;           // the current repetition, from 1
  uint32_t node;            // the branch node's index
  uint32_t chosen;          // slot of the chosen alternative in `alternatives`
  uint32_t result;          // a NodeMatchResult
  uint32_t words;           // words consumed by the branch so far
  CliVector* alternatives;  // of NodeAltRecord, one per alternative of the branch
};

// A record for the branch node in its first repetition, nothing tried yet. Null when memory is
// short; what was made is freed.
NodeRecord* CLI_CreateNodeRecord(const CmdElement& branch);
// The first alternative not yet tried in the record's repetition, made the chosen one; null when
// every alternative was tried.
NodeAltRecord* CLI_NextUntriedAlt(NodeRecord& record);
// Frees every record, its alternatives and the vector; null is allowed.
void CLI_FreeNodeRecords(CliVector* records);

// The record of the branch node of index `node`, or null.
NodeRecord* CLI_FindNodeRecord(const CliVector& records, uint32_t node);
// When the branch has a record: back to the first repetition with nothing matched or tried, the
// repetition counts read from the branch again.
void CLI_ResetNodeRecord(const CmdElement& branch, CliVector& records);

}  // namespace yrn
