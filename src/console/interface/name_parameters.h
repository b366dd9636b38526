// The interface-name parameter types of the command line: a type filter, the core that judges a
// typed name against the name tree and gives the help for what may follow, and the expansion of
// abbreviated names. Called by the command line's parameter matcher in the task that serves the
// terminal; the core reads the tree inside the global section.

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/cli/elements.h"
#include "console/cli/match_context.h"
#include "console/cli/vector.h"
#include "log/interface_selection.h"
#include "net/iface/name_tree.h"

namespace yrn {

// A: a type must pass it; B: as well; C: a type that passes it is refused; D: a type that
// passes it counts although no interface of it exists (0x8 also lets virtual interfaces be named
// for creation, 0x2 or 0x8 lets virtual types be named by range alone).
struct IFC_IF_FILTER_S {
  uint32_t ulValid = 1;
  IF_SELECT_TYPE_S a;
  IF_SELECT_TYPE_S b;
  IF_SELECT_TYPE_S c;
  uint32_t ulReserved = 0;
  IF_SELECT_TYPE_S d;
};

// Verdicts of the core.
inline constexpr uint32_t kIfNameUsable = 10;
inline constexpr uint32_t kIfNameWrong = 12;
inline constexpr uint32_t kIfNameIncomplete = 14;
inline constexpr uint32_t kIfNameToBeCreated = 15;

// What the core tells the command line to show at the typed position.
struct IfNameHelp {
  std::string keyword;
  const char* english = nullptr;
  const char* chinese = nullptr;
};

// The operands of a parameter-type operation.
struct IfParaCall {
  std::string_view word1;               // the type word of ops 2 and 3
  std::string_view word2;               // the typed word
  std::array<char, 48>* out = nullptr;  // ops 6 and 7
  CliVector** help = nullptr;           // ops 1 and 3
};

// Operations of the parameter types.
enum IfParaOp : uint32_t {
  kIfParaCheckTypeWord = 0,
  kIfParaHelpName = 1,
  kIfParaCheckTypeAndNumber = 2,
  kIfParaHelpNumber = 3,
  kIfParaCheckWholeName = 4,
  kIfParaNothing = 5,
  kIfParaExpandName = 6,
  kIfParaExpandTypeWord = 7,
};

uint32_t IFC_IfNameParaType(uint32_t op, IfParaCall& call);
uint32_t IFC_ControllerParaType(uint32_t op, IfParaCall& call);
uint32_t IFC_IfNameParaTypeAll(uint32_t op, IfParaCall& call);
uint32_t IFC_IfNameParaTypeVirt(uint32_t op, IfParaCall& call);
uint32_t IFC_IfNameParaTypeEx(const IF_SELECT_TYPE_S* a, uint32_t op, IfParaCall& call);
uint32_t IFC_IfNameParaTypeAbsent(const IF_SELECT_TYPE_S* a, const IF_SELECT_TYPE_S* d, uint32_t op,
                                  IfParaCall& call);
uint32_t IFC_IfNameParaTypeFilter(const IF_SELECT_TYPE_S* a, const IF_SELECT_TYPE_S* b,
                                  const IF_SELECT_TYPE_S* c, uint32_t op, IfParaCall& call);
uint32_t IFC_IfNameParaTypeExcept(const IF_SELECT_TYPE_S* c, uint32_t op, IfParaCall& call);

// The operations on a filter, and the five that it dispatches to by op: 0 a type word (one type
// passing the filter begins with it), 1 the help at the name's position, 2 a type word with its
// number part, 3 the help for the number part, 4 a whole name. The checks give 0 to accept and 1
// to refuse; the helps give 0, or 1 for a missing vector or a word too long.
uint32_t IFC_RunParaOp(const IFC_IF_FILTER_S& filter, uint32_t op, IfParaCall& call);
uint32_t IFC_CheckTypeWord(const IFC_IF_FILTER_S& filter, std::string_view word);
uint32_t IFC_HelpNamePosition(const IFC_IF_FILTER_S& filter, std::string_view word,
                              CliVector** help);
uint32_t IFC_CheckTypeAndNumber(const IFC_IF_FILTER_S& filter, std::string_view type_word,
                                std::string_view numbers);
uint32_t IFC_HelpNumberPart(const IFC_IF_FILTER_S& filter, std::string_view type_word,
                            std::string_view numbers, CliVector** help);
uint32_t IFC_CheckWholeName(const IFC_IF_FILTER_S& filter, std::string_view word);
uint32_t IFC_ExpandIfName(const IFC_IF_FILTER_S& filter, std::string_view word, bool whole_name,
                          std::array<char, 48>& out);
uint32_t IFC_CheckIfName(const IFC_IF_FILTER_S& filter, std::string_view name, IfNameHelp& help);
uint32_t IFC_CountTypePrefix(const IFC_IF_FILTER_S& filter, std::string_view word);
uint32_t IFC_IsIfTypePresent(uint32_t row);
uint32_t IFC_TypePassFilter(uint32_t present, uint32_t attributes, uint32_t type_code,
                            const IFC_IF_FILTER_S& filter);
// 0 and "<...>", or 5 and the "<No ... number>" text.
uint32_t IFC_ListTreeNumbers(const IF_TREE_NODE_S& node, std::string& keyword);
uint32_t IFC_CheckRecoverName(const IFNAME_S& name);
uint32_t IFC_VirtualNumberHelp(std::string_view name, IfNameHelp& help);

// Command-element check callbacks over a parameter type: the type word (op 0), the number with
// the type word typed for `type_oid` (op 2), and the whole name (op 4). 0 accepts, 1 refuses.
using IfParaTypeFunc = uint32_t (*)(uint32_t op, IfParaCall& call);
template <IfParaTypeFunc Type>
uint32_t IFC_CheckTypeWordElement(const char* word, CliVector* /*words*/,
                                  CmdCandidate* /*context*/) {
  if (word == nullptr) return 1;
  IfParaCall call{{}, word};
  return Type(kIfParaCheckTypeWord, call);
}
template <IfParaTypeFunc Type, uint32_t TypeOid>
uint32_t IFC_CheckNumberElement(const char* word, CliVector* words, CmdCandidate* context) {
  const char* type_word = words != nullptr ? CLI_GetWordByOID(TypeOid, *words, context) : nullptr;
  if (word == nullptr || type_word == nullptr) return 1;
  IfParaCall call{type_word, word};
  return Type(kIfParaCheckTypeAndNumber, call);
}
template <IfParaTypeFunc Type>
uint32_t IFC_CheckWholeNameElement(const char* word, CliVector* /*words*/,
                                   CmdCandidate* /*context*/) {
  if (word == nullptr) return 1;
  IfParaCall call{{}, word};
  return Type(kIfParaCheckWholeName, call);
}

// Help callbacks over a parameter type: operation `Op` on the typed word, and the number's help
// (op 3) after the type word typed for `TypeOid`.
template <IfParaTypeFunc Type, uint32_t Op>
uint32_t IFC_HelpElement(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/,
                         CliVector** help) {
  IfParaCall call{{}, word != nullptr ? word : "", nullptr, help};
  return Type(Op, call);
}
template <IfParaTypeFunc Type, uint32_t TypeOid, bool NullRefused>
uint32_t IFC_NumberHelpElement(const char* word, CliVector* words, CmdCandidate* context,
                               CliVector** help) {
  const char* type_word = words != nullptr ? CLI_GetWordByOID(TypeOid, *words, context) : nullptr;
  if (NullRefused && (word == nullptr || type_word == nullptr)) return 1;
  IfParaCall call{type_word != nullptr ? type_word : "", word != nullptr ? word : "", nullptr,
                  help};
  return Type(kIfParaHelpNumber, call);
}

// The help-list forms of the type and number texts (rows 0 to 41).
std::span<const CliMessageRow> IFC_IfHelpTable();

}  // namespace yrn
