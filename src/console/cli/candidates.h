// The matcher's candidates: one per branch of the command trees that still fits the words typed
// so far. Each holds the elements matched, one per word, and the element that may come next.
// Candidates live for one match, in the task of the terminal whose line is matched.

#pragma once

#include <cstdint>
#include <string_view>

#include "console/cli/templates.h"
#include "console/cli/term_state.h"
#include "console/cli/vector.h"

namespace yrn {

inline constexpr uint32_t kCliMemCandidate = 0x01500251;
inline constexpr uint32_t kCliMemLineMatch = 0x01500261;

struct CmdCandidate {
  CliVector* path;  // of CmdElement; a "<cr>" at its end belongs to the candidate
  uint32_t slot;
  uint32_t text_start;  // the word at which a TEXT took the rest of the line, or kCliNone
  uint32_t tolerated;
  uint32_t collision;
  uint32_t terminal;
  uint32_t view_type;
  CmdRecord* record;  // of a cached path only
};

// The TEXT fallback: the candidates whose TEXT began at the latest word where any did.
struct LineMatchRec {
  uint32_t word;
  CliVector* saved;  // of CmdCandidate
};

// One candidate for every first element of the view type's commands and of "cli_8f". Null when
// memory is short.
[[nodiscard]] CliVector* CLI_StartCandidates(uint32_t view_type);
// Replaces every candidate by one per element that may follow its path in its own view type.
// 0, or 1 when a candidate has no follower or memory is short; the candidates are then as they
// were.
uint32_t CLI_ExpandCandidates(CliVector*& candidates, uint32_t view_type);
uint32_t CLI_CandidateComplete(const CmdCandidate& candidate);
void CLI_FreeCandidate(CmdCandidate* candidate);
void CLI_FreeCandidates(CliVector*& candidates);

// 0, or 1 when memory is short.
uint32_t CLI_SaveTextCandidates(const CliVector& candidates, LineMatchRec& record, uint32_t word);
void CLI_FreeLineMatchRec(LineMatchRec& record);

// Whether the element's command is switched on in the view instance.
bool CLI_IsCmdEnabled(const CmdMode& mode, const CmdElement& element);
// The module that owns a command: of its first extended element, else of the first element
// that sends a value. 0, or 1 when neither exists.
uint32_t CLI_GetCmdModule(const CliVector& path, const CliVector* extended, uint32_t& module);

// What the dispatch does with a matched command while the saved configuration is replayed.
enum CmdRecoveryAction : uint32_t {
  kRecoverySend = 0,
  kRecoverySkip = 1,
  kRecoveryStore = 2,
  kRecoverySendHeld = 5,
  kRecoverySendInterface = 6,
};
uint32_t CLI_CheckRecoveryDispatch(const CmdCandidate& candidate, const CliTermState& state);
// The line held by the first pass of a replay, empty when none.
std::string_view CLI_HeldCmdText();
void CLI_ClearHeldCmdText();

}  // namespace yrn
