// The registry of line types (console, tty, aux, vty) with their number ranges, and the parameter
// callbacks through which the command line checks and explains the words that name lines: a type
// word, a first and a last number, a type joined to its number ("vty0"), a line password and a
// speed. The types are registered once, when the line table is built; the callbacks run in the
// matcher's task and only read.

#pragma once

#include <cstdint>
#include <string>

#include "console/cli/candidates.h"
#include "console/cli/elements.h"
#include "console/cli/vector.h"

namespace yrn {

inline constexpr uint32_t kMemLineType = 0x1400231;
inline constexpr size_t kLineTypeNameSize = 40;

// The type word and the numbers of the user-interface commands.
inline constexpr uint32_t kLineOidTypeWord = 0x1400101;
inline constexpr uint32_t kLineOidFirstNumber = 0x1400102;
inline constexpr uint32_t kLineOidTypeNumber = 0x1400103;
inline constexpr uint32_t kLineOidDisplayTypeWord = 0x1401702;
inline constexpr uint32_t kLineOidFreeTypeWord = 0x1401901;
inline constexpr uint32_t kLineOidSendTypeWord = 0x1402002;
inline constexpr uint32_t kLineOidAutoText = 0x1400302;

// The help rows of the user-interface module that these callbacks offer.
enum LineHelpRow : uint32_t {
  kLineHelpPassword = 14,
  kLineHelpConsole = 89,
  kLineHelpAux = 90,
  kLineHelpTty = 92,
  kLineHelpVty = 93,
  kLineHelpFirstNumber = 94,
  kLineHelpOneNumber = 95,
  kLineHelpLastNumber = 96,
  kLineHelpSpeed = 97,
  kLineHelpAutoPlain = 98,
  kLineHelpAutoCipher = 99,
  kLineHelpAutoText = 100,
  kLineHelpCr = 101,
  kLineHelpUnknownType = 112,
};
inline constexpr size_t kLineHelpRows = 113;
const CliMessageRow* line_help_table();

struct LineTypeRecord {
  uint32_t ulSlot;
  char szName[kLineTypeNameSize];
  const char* pszEnglish;
  const char* pszChinese;  // GBK
  uint32_t ulLast;
  uint32_t ulFirst;
  uint32_t ulKind;  // LineType
  CliHelpTable pstHelpTable;
  uint32_t ulHelpRow;
};

// Creates the empty vector and clears the running total; a second call starts again.
void LINE_InitTypeVector();
// Registers the kind's type with numbers up to c (tty: 1 to c + 1); other kinds register nothing.
void LINE_RegisterType(uint32_t kind, uint32_t c);
// 0, also when a type that begins with the name exists (nothing is added); 1 when memory fails.
uint32_t LINE_AddType(const char* name, const char* english, const char* chinese, uint32_t last,
                      uint32_t first, uint32_t kind);
// The first type whose name begins with the text, case-blind; none for an empty text.
const LineTypeRecord* LINE_FindType(const char* name);
// The trailing digits are the number (0xFFFFFFFF without digits), the rest the type name. 0, or 1
// for a name over 40 characters or digits that do not convert.
uint32_t LINE_SplitTypeNumber(const char* word, std::string& type_name, uint32_t& number);
uint32_t LINE_GetTypeWordOID(const CmdCandidate* context);
// The sum of the registered ranges.
uint32_t LINE_GetTypeTotal();

// Checks: 0 accepted, 1 refused; LINE_CheckLastNumber also 2 for a last number of 0.
uint32_t LINE_CheckTypeName(const char* word, CliVector* words, CmdCandidate* context);
uint32_t LINE_CheckNumber(const char* word, CliVector* words, CmdCandidate* context);
uint32_t LINE_CheckTypeNumber(const char* word, CliVector* words, CmdCandidate* context);
uint32_t LINE_CheckLastNumber(const char* word, CliVector* words, CmdCandidate* context);
uint32_t LINE_CheckPassword(const char* word, CliVector* words, CmdCandidate* context);
uint32_t LINE_CheckSpeed(const char* word, CliVector* words, CmdCandidate* context);

// Help: 0 with items added, 1 with none.
uint32_t LINE_HelpTypeName(const char* word, CliVector* words, CmdCandidate* context,
                           CliVector** help);
uint32_t LINE_HelpFirstNumber(const char* word, CliVector* words, CmdCandidate* context,
                              CliVector** help);
uint32_t LINE_HelpOneNumber(const char* word, CliVector* words, CmdCandidate* context,
                            CliVector** help);
uint32_t LINE_HelpTypeNumber(const char* word, CliVector* words, CmdCandidate* context,
                             CliVector** help);
uint32_t LINE_HelpLastNumber(const char* word, CliVector* words, CmdCandidate* context,
                             CliVector** help);
uint32_t LINE_HelpPassword(const char* word, CliVector* words, CmdCandidate* context,
                           CliVector** help);
uint32_t LINE_HelpSpeed(const char* word, CliVector* words, CmdCandidate* context,
                        CliVector** help);
uint32_t LINE_HelpDisplayNumber(const char* word, CliVector* words, CmdCandidate* context,
                                CliVector** help);
uint32_t LINE_HelpAutoText(const char* word, CliVector* words, CmdCandidate* context,
                           CliVector** help);
uint32_t LINE_IsNull(const void* pointer);

}  // namespace yrn
