// The typed parameters of the command trees: which typed word each parameter type accepts, with
// which match grade, what is tolerated while a saved configuration is replayed, and which partial
// words help still offers a type for. Runs in the task that matches a line; reads the trees only.

#pragma once

#include <cstdint>
#include <string_view>

#include "console/cli/candidates.h"
#include "console/cli/elements.h"
#include "console/cli/term_state.h"
#include "console/cli/vector.h"

namespace yrn {

// How well a word fits an element. 0 to 4 are also the failure results of a whole match.
enum CmdMatchGrade : uint32_t {
  kGradeUnrecognized = 0,
  kGradeTooManyParameters = 1,
  kGradeWrongParameter = 2,
  kGradeIncomplete = 3,
  kGradeAmbiguous = 4,
  kGradeText = 6,
  kGradeString = 7,
  kGradeAddress = 8,  // also dates and times
  kGradeNodeMac = 9,
  kGradeMac = 10,
  kGradeHex = 11,
  kGradeInteger = 12,
  kGradeEnum = 13,
  kGradeKeywordPrefix = 14,
  kGradeKeywordExact = 15,
};

enum class ParaType : uint8_t {
  kKeyword,
  kText,
  kString,
  kInteger,
  kHex,
  kEnum,
  kAddress,
  kDate,
  kTime,
  kNodeMac,
  kMac,
  kAddressMask,  // "X.X.X.X/M": defined and shown, never accepted
};

// Fixed type texts compare exactly, the ranged families by their first letters; anything else,
// "<cr>" included, is a keyword.
ParaType CLI_GetParaType(const CmdWordDesc& descriptor);

// The grade of the word for the parameter element at the word index of the candidate's path, 0
// when it is refused. Without an explicit word the word is taken from the typed line, case kept.
// With tolerance 1, while the configuration is busy or the state's match mark is set, a word out
// of range may be tolerated: the candidate is then marked and the type's grade given.
uint32_t CLI_MatchParaType(CmdCandidate& candidate, const CliVector& candidates, uint32_t word,
                           const CliTermState& state, const char* explicit_word,
                           uint32_t tolerance);

// 0 when the partial word could still become a value of the element's type, 1 when not.
uint32_t CLI_IsPartialParaWord(const CmdElement& element, std::string_view partial);

// 0 when the value, taken as a signed 32-bit number, is a power of the base, 1 when not.
uint32_t CLI_IsPowerOf(uint32_t value, uint32_t base);

}  // namespace yrn
