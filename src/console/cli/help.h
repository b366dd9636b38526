// Help and completion: the items that "?" lists for the word that may come next or for a partial
// word, their printing, and TAB completion of the last word of a terminal's line. Runs in the task
// that serves the terminal, on that terminal's state; a help list is local to its call.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/cli/elements.h"
#include "console/cli/term_state.h"
#include "console/cli/vector.h"

namespace yrn {

inline constexpr uint32_t kCliMemHelpItem = 0x01500256;

inline constexpr size_t kHelpKeywordMax = 64;
inline constexpr size_t kHelpTextMax = 256;

struct CmdHelpItem {
  char keyword[kHelpKeywordMax + 1];
  char help_text[kHelpTextMax + 1];
  char second_text[kHelpTextMax + 1];
  const CliMessageRow* table;  // null when the texts above are used
  uint32_t row;
  uint32_t rows;  // the table's extent: a row beyond it gives no text
};

enum HelpPrintMode : uint32_t {
  kHelpKeywordsOnly = 0,
  kHelpWithTexts = 1,
};

// Appends an item unless an equal one is listed; a null text leaves its field empty. The vector is
// made on first use. 0, or 1 when memory is short.
uint32_t CLI_AddHelpItem(std::string_view keyword, const char* help_text, const char* second_text,
                         CliVector** help);
// The same with the texts taken from a row of a message table.
uint32_t CLI_AddHelpItemById(std::string_view keyword, CliHelpTable table, uint32_t row,
                             CliVector** help);
// 1 when no item of the list equals the item: the same keyword, and for a parameter type the same
// English text too.
uint32_t CLI_IsHelpItemNew(const CliVector& help, const CmdHelpItem& item);
void CLI_FreeHelpList(CliVector*& help);

// "?" after the words (the lower-cased line, split, without the "?"): 15 (or 6 after a TEXT) when
// a complete command is among the branches, 3 when only incomplete ones are, else the failure
// result with `error_index` at the word that failed, which the caller reports.
uint32_t CLI_HelpNextWords(const CliVector& words, uint32_t view_type, CliVector** help,
                           CliTermState& state, uint32_t& error_index);
// "?" right behind a partial word that follows the words. The same results, and 4 when two
// commands are complete at once.
uint32_t CLI_HelpPartialWord(const CliVector& words, uint32_t view_type, std::string_view partial,
                             CliVector** help, CliTermState& state, uint32_t& error_index);

// Sorts the list by keyword: numbers first by value, "<cr>" last.
void CLI_SortHelpList(CliVector& help);
// Writes the list to the terminal: with texts, or keywords only on one line.
void CLI_PrintHelpList(const CliVector& help, const CliTermState& state, uint32_t mode);
// The pieces of a text cut at the last blank that leaves each within the room, or at the room's
// end where no blank is; the blanks at the cuts are dropped.
std::vector<std::string_view> CLI_WrapText(std::string_view text, size_t room);
// Writes a help text wrapped at blanks before the right margin, continued under the indent.
// kExecStop when the user stopped the paging.
uint32_t CLI_PrintWrapped(size_t indent, std::string_view text, size_t margin,
                          const CliTermState& state, uint32_t& lines, uint32_t& screen_length);
// The header that a bare "?" writes before the list, in the terminal's language; empty for a view
// type without one. The Chinese text is UTF-8.
std::string CLI_HelpHeader(const CliTermState& state);

// What the input-line processing calls for "?": help for the words (the line split, the "?" taken
// off) written to the terminal, with the view's header when no word was typed; or, with a partial
// word, its keywords on one line. The help result and its error index, for the caller to report.
uint32_t CLI_ShowNextWordsHelp(const CliVector& words, CliTermState& state, uint32_t& error_index);
uint32_t CLI_ShowPartialWordHelp(const CliVector& words, std::string_view partial,
                                 CliTermState& state, uint32_t& error_index);

// TAB: completes the last word of the state's input line in place; repeated TABs on an ambiguous
// word first give the common prefix, then cycle through the keywords.
void CLI_TabComplete(CliTermState& state);
// Puts the text in place of the line's last word, followed by a blank exactly when the
// completion-blank flag equals the unique flag. 0, or 1 when the line would reach 256 characters.
uint32_t CLI_ReplaceLastWord(std::string_view text, CliTermState& state, uint32_t unique);

}  // namespace yrn
