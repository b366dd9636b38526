// Command matching: which installed command a typed line means. The words of the line are
// followed through every command of the view type and of "cli_8f", keeping the branches that
// still fit, until one complete command remains or the line fails with a grade below 5 and the
// index of the word at which it failed. Runs in the task of the terminal whose line is matched;
// the trees are only read.

#pragma once

#include <cstdint>

#include "console/cli/candidates.h"
#include "console/cli/line_text.h"
#include "console/cli/parameter_types.h"
#include "console/cli/templates.h"
#include "console/cli/term_state.h"
#include "console/cli/vector.h"

namespace yrn {

// With 1 (at start), help leaves out the commands hidden from it and matches hidden-aware.
extern uint32_t g_ulCliHideCmd;

// One word of a matched command and the element that took it. A TEXT element takes the rest of
// the line as typed.
struct CmdMatchedWord {
  const CmdElement* element;
  LineText text;  // as typed, case kept
};

// The one complete command that a line matched, in the order of its words, which are wiped when
// they go.
struct CmdMatch {
  WipedVector<CmdMatchedWord> words;
  CmdRecord* record = nullptr;
  uint32_t view_type = kCliNone;
  // 0 while the configuration is not yet recovered and the command is of "shell" or "cli_8f":
  // such commands are matched but not run.
  uint32_t dispatch = 0;
  uint32_t tolerated = 0;  // a tolerated candidate was seen
  uint32_t collision = 0;  // a keyword collision was met on the way
};

// Matches the words (the lower-cased line, split) in the view type; `state.input_line` holds the
// line as typed. 15, or 6 after a TEXT, with the command in `match`; else a grade of 0 to 4 with
// `error_index` at the word that failed.
uint32_t CLI_MatchCmdLine(const CliVector& words, uint32_t view_type, uint32_t& error_index,
                          CliTermState& state, CmdMatch& match);

// Filters the candidates by one word and gives the grade. Interactive applies the view
// instance's tests; a user level other than kCliNone drops elements above it; hidden-aware drops
// elements hidden from availability. Owned candidates are freed when dropped and may be matched by
// abbreviation; others (cached paths) only by exact keywords, and nothing is freed.
uint32_t CLI_MatchWord(const CliVector& words, CliVector& candidates, uint32_t word,
                       uint32_t interactive, uint32_t user_level, uint32_t hidden_aware,
                       CliTermState& state, uint32_t owned);
// Its first pass.
uint32_t CLI_FilterCandidates(const CliVector& words, CliVector& candidates, uint32_t word,
                              uint32_t interactive, uint32_t user_level, uint32_t hidden_aware,
                              CliTermState& state, uint32_t owned);
// Keeps the candidates that reached the grade. 1 when the survivors disagree (ambiguous), else 0.
uint32_t CLI_ResolveByGrade(const CliVector& words, CliVector& candidates, uint32_t word,
                            uint32_t grade, CliTermState& state, uint32_t owned);

}  // namespace yrn
