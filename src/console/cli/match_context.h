// What a check or help callback may ask about the line being matched: the words typed for other
// parameters, by the OIDs of their elements, and the terminal; and helpers for callbacks that
// offer a list of names. The context is the candidate being tested, whose path holds one element
// per word typed so far and, during help, the element being offered. Called in the matcher's
// task; only reads.

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/cli/candidates.h"
#include "console/cli/elements.h"
#include "console/cli/vector.h"
#include "console/cli/views.h"

namespace yrn {

// The word typed for the last path element that carries the OID, or null.
const char* CLI_GetWordByOID(uint32_t oid, const CliVector& words, const CmdCandidate* context);
// Every word whose path element carries the OID, in path order.
std::vector<const char*> CLI_GetWordsByOID(uint32_t oid, const CliVector& words,
                                           const CmdCandidate* context);
uint32_t CLI_CountElementsByOID(uint32_t oid, const CmdCandidate* context);
// 0 and the OID of the first path element that carries one; 1 when none.
uint32_t CLI_GetFirstElementOID(const CmdCandidate* context, uint32_t& oid);
// The OID of the element n places before the end of the last candidate's path, or kCliNone.
uint32_t CLI_GetOIDFromEnd(const CliVector& candidates, uint32_t n);
// The terminal whose line is matched; nothing written without a context.
void CLI_GetMatchTermIndex(const CmdCandidate* context, uint32_t& terminal);
// The name of the view instance in which the matched line's terminal stands; empty when there is
// none.
void CLI_GetCurModeName(const CmdCandidate* context, char (&name)[kViewNameMax + 1]);
// The terminal's command-line state, or null.
CliTermState* CLI_GetModeNameOfTerm(uint32_t terminal);
// The name of the view instance in which the terminal stands (empty when none), in `name`.
char* CLI_GetModeNameOfTerm(uint32_t terminal, char (&name)[kViewNameMax + 1]);
// The interface of the view instance in which the matched line's terminal stands, in `ifindex`
// and as the result; kCliNone when the instance belongs to none.
uint32_t CLI_GetCurIfIndex(const CmdCandidate* context, uint32_t& ifindex);
// The typed text of the first parameter word whose element carries the OID, or null.
const char* CLI_GetParaWordByOID(uint32_t oid, const CliVector& para_words);

// For a callback that takes one of a list of names (null entries skipped): 0 when the word (a
// trailing "?" cut) names one entry, exactly or as the prefix of entries that are all the same;
// 2 when it prefixes different entries; 1 when it is not letters and digits, names two entries
// exactly, or prefixes none.
uint32_t CLI_MatchNameList(std::string_view word, const char* const* names, uint32_t count);
// 0 and the index of the first name that the word prefixes; 1 when none.
uint32_t CLI_FindNameByPrefix(std::string_view word, const char* const* names, uint32_t count,
                              uint32_t& index);
// Frees and clears every entry of both lists; either may be null.
void CLI_FreeNameLists(char** first, char** second, uint32_t count);
// Help items for the names that the word prefixes, or for every name when it prefixes none. 1
// without both text lists, or for a word other than "?" that names no entry.
uint32_t CLI_AddNameListHelp(std::string_view word, const char* const* names,
                             const char* const* help_texts, const char* const* second_texts,
                             uint32_t count, CliVector** help);

// 0 when an element of the vector has the element's OID and view type, else 1.
uint32_t CLI_FindElementByOID(const CliVector& elements, const CmdElement& element);

}  // namespace yrn
