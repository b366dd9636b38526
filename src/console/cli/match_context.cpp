// The match-context queries and the name-list helpers of check and help callbacks.

#include "console/cli/match_context.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "console/cli/command_line.h"
#include "console/cli/command_message.h"
#include "console/cli/help.h"
#include "console/cli/term_state.h"
#include "console/cli/text.h"
#include "console/terminal/cli_states.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

// A missing context and a context without a path both come back as null, so the queries below need
// one test for "no path".
const CliVector* path_of(const CmdCandidate* context) {
  return context == nullptr ? nullptr : context->path;
}

const CmdElement* element_at(const CliVector& path, size_t index) {
  return CLI_VectorSlot<CmdElement>(path, index);
}

// The name must not be null. An empty word prefixes every name, which is how a bare "?" comes to
// offer the whole list.
bool prefixes(std::string_view word, const char* name) {
  const std::string_view text = name;
  return word.size() <= text.size() && CLI_EqualIgnoringCase(word, text.substr(0, word.size()));
}

// Cuts one mark at most: "eth?" becomes "eth" and "?" becomes the empty word.
std::string_view without_question_mark(std::string_view word) {
  if (!word.empty() && word.back() == '?') word.remove_suffix(1);
  return word;
}

// The view instance of the terminal whose line is matched, or null.
const CmdMode* view_of(const CmdCandidate* context) {
  // Looks the instance up by the terminal stored in the candidate, so the matcher must have set
  // that first. The callers here hold the command line's mutex while they use the result.
  return context == nullptr ? nullptr : EXEC_GetCmdMode(context->terminal);
}

// Copies the whole fixed-size array and then forces the last byte to zero, so the result is
// terminated whatever the source holds. Call it with the command line's mutex held.
void copy_name(const CmdMode* mode, char (&name)[kViewNameMax + 1]) {
  name[0] = '\0';
  if (mode == nullptr) return;
  std::memcpy(name, mode->name, sizeof name);
  name[kViewNameMax] = '\0';
}

}  // namespace

const char* CLI_GetWordByOID(uint32_t oid, const CliVector& words, const CmdCandidate* context) {
  const CliVector* path = path_of(context);
  if (path == nullptr) return nullptr;
  // Walks backwards so that the last element with the OID wins; the test before the decrement
  // keeps the unsigned index from wrapping on an empty path.
  for (size_t i = path->used; i-- > 0;) {
    const CmdElement* element = element_at(*path, i);
    if (element == nullptr || element->oid != oid) continue;
    // The search ends here even without a word. With two words typed and the OID on path elements
    // 0 and 2, element 2 is the one being offered and the result is null, not word 0.
    return i < words.used ? CLI_VectorSlot<const char>(words, i) : nullptr;
  }
  return nullptr;
}

std::vector<const char*> CLI_GetWordsByOID(uint32_t oid, const CliVector& words,
                                           const CmdCandidate* context) {
  std::vector<const char*> found;
  const CliVector* path = path_of(context);
  if (path == nullptr) return found;
  // Stops at the shorter of path and words, since the path may be one element ahead during help.
  // The pointers found are borrowed from the word vector and last no longer than its texts.
  for (size_t i = 0; i < path->used && i < words.used; ++i) {
    const CmdElement* element = element_at(*path, i);
    const char* word = CLI_VectorSlot<const char>(words, i);
    if (element != nullptr && element->oid == oid && word != nullptr) found.push_back(word);
  }
  return found;
}

uint32_t CLI_CountElementsByOID(uint32_t oid, const CmdCandidate* context) {
  const CliVector* path = path_of(context);
  uint32_t count = 0;
  if (path != nullptr) {
    // Counts path elements whether or not a word was typed for them, so the count can exceed the
    // number of words that CLI_GetWordsByOID returns.
    CLI_VectorForEach<CmdElement>(*path, [&](const CmdElement* element) {
      if (element->oid == oid) ++count;
    });
  }
  return count;
}

uint32_t CLI_GetFirstElementOID(const CmdCandidate* context, uint32_t& oid) {
  const CliVector* path = path_of(context);
  if (path == nullptr) return 1;
  // Elements without an OID are passed over; the output keeps its old value when the result is 1.
  for (size_t i = 0; i < path->used; ++i) {
    const CmdElement* element = element_at(*path, i);
    if (element != nullptr && element->oid != kCliNone) {
      oid = element->oid;
      return 0;
    }
  }
  return 1;
}

uint32_t CLI_GetOIDFromEnd(const CliVector& candidates, uint32_t n) {
  const CmdCandidate* last = nullptr;
  CLI_VectorForEach<CmdCandidate>(candidates,
                                  [&](const CmdCandidate* candidate) { last = candidate; });
  // The range test comes before the subtraction below, which would wrap otherwise. For a path of 4
  // elements n = 0 reads slot 3, n = 3 reads slot 0 and n = 4 gives kCliNone.
  if (last == nullptr || last->path == nullptr || n >= last->path->used) return kCliNone;
  const CmdElement* element = element_at(*last->path, last->path->used - 1 - n);
  return element == nullptr ? kCliNone : element->oid;
}

void CLI_GetMatchTermIndex(const CmdCandidate* context, uint32_t& terminal) {
  if (context != nullptr) terminal = context->terminal;
}

void CLI_GetCurModeName(const CmdCandidate* context, char (&name)[kViewNameMax + 1]) {
  // The lock covers both the lookup and the copy, so the caller is left with its own text and no
  // pointer into the view instance.
  const MutexLock lock(command_line().mutex);
  copy_name(view_of(context), name);
}

// Unlike the overload that copies the name, this one hands out the state itself and takes no lock
// here.
CliTermState* CLI_GetModeNameOfTerm(uint32_t terminal) { return EXEC_GetCliState(terminal); }

char* CLI_GetModeNameOfTerm(uint32_t terminal, char (&name)[kViewNameMax + 1]) {
  const MutexLock lock(command_line().mutex);
  copy_name(EXEC_GetCmdMode(terminal), name);
  return name;
}

uint32_t CLI_GetCurIfIndex(const CmdCandidate* context, uint32_t& ifindex) {
  const MutexLock lock(command_line().mutex);
  const CmdMode* mode = view_of(context);
  ifindex = mode == nullptr ? kCliNone : mode->ifindex;
  return ifindex;
}

// The first match wins, where CLI_GetWordByOID takes the last. Parameter words without an element
// are passed over.
const char* CLI_GetParaWordByOID(uint32_t oid, const CliVector& para_words) {
  for (size_t i = 0; i < para_words.used; ++i) {
    const auto* word = static_cast<const CmdParaWord*>(para_words.slots[i]);
    if (word != nullptr && word->element != nullptr && word->element->oid == oid) return word->text;
  }
  return nullptr;
}

uint32_t CLI_MatchNameList(std::string_view word, const char* const* names, uint32_t count) {
  word = without_question_mark(word);
  // An empty word passes this test, so a bare "?" goes on as a prefix of every name.
  const bool plain = std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
  });
  if (!plain || names == nullptr) return 1;
  // Exact names are counted before prefixes are tried, so that "vlan" in a list of "vlan" and
  // "vlanif" gives 0 and not the ambiguous 2.
  uint32_t exact = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (names[i] != nullptr && CLI_EqualIgnoringCase(word, names[i])) ++exact;
  }
  if (exact != 0) return exact == 1 ? 0 : 1;
  const char* first = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    if (names[i] == nullptr || !prefixes(word, names[i])) continue;
    // Comparing with the first hit is enough: the hits are all the same name exactly when each
    // equals the first, and one that differs settles the result.
    if (first == nullptr) {
      first = names[i];
    } else if (!CLI_EqualIgnoringCase(first, names[i])) {
      return 2;
    }
  }
  return first == nullptr ? 1 : 0;
}

uint32_t CLI_FindNameByPrefix(std::string_view word, const char* const* names, uint32_t count,
                              uint32_t& index) {
  if (names == nullptr) return 1;
  // List order alone decides: an exact name further down is not preferred, and a trailing "?" is
  // not cut here. The index is written only on success.
  for (uint32_t i = 0; i < count; ++i) {
    if (names[i] != nullptr && prefixes(word, names[i])) {
      index = i;
      return 0;
    }
  }
  return 1;
}

void CLI_FreeNameLists(char** first, char** second, uint32_t count) {
  for (char** list : {first, second}) {
    if (list == nullptr) continue;
    // The same count applies to both lists. Only the entries are freed; the arrays that hold them
    // stay with the caller.
    for (uint32_t i = 0; i < count; ++i) {
      if (list[i] != nullptr) VOS_Free_X(list[i]);
    }
  }
}

uint32_t CLI_AddNameListHelp(std::string_view word, const char* const* names,
                             const char* const* help_texts, const char* const* second_texts,
                             uint32_t count, CliVector** help) {
  if (names == nullptr || help_texts == nullptr || second_texts == nullptr) return 1;
  const bool asked = word == "?";
  // Only result 1 refuses the word. An ambiguous prefix (2) goes on, since listing the names that
  // it could mean is the purpose of help.
  if (!asked && CLI_MatchNameList(word, names, count) == 1) return 1;
  const std::string_view typed = asked ? std::string_view{} : without_question_mark(word);
  bool any = false;
  for (uint32_t i = 0; i < count; ++i) {
    if (names[i] != nullptr && prefixes(typed, names[i])) any = true;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (names[i] == nullptr || (any && !prefixes(typed, names[i]))) continue;
    CLI_AddHelpItem(names[i], help_texts[i], second_texts[i], help);
  }
  return 0;
}

// Success is 0, not a truth value. The OID alone does not identify an element: the view type in
// the cursor must agree too.
uint32_t CLI_FindElementByOID(const CliVector& elements, const CmdElement& element) {
  for (size_t i = 0; i < elements.used; ++i) {
    const CmdElement* other = element_at(elements, i);
    if (other != nullptr && other->oid == element.oid && other->cursor == element.cursor) return 0;
  }
  return 1;
}

}  // namespace yrn
