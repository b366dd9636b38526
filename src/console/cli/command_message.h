// Turning a matched command into one configuration request and sending it to the module that
// owns the command: a record for each word that carries an OID, the records that the command adds
// whatever was typed, the undo form and the command's pre-check. Runs in the task of the terminal
// whose line is sent and blocks until the owner answers or the command's wait runs out.

#pragma once

#include <cstdint>
#include <string_view>

#include "base/slot.h"
#include "console/cli/elements.h"
#include "console/cli/matching.h"
#include "console/cli/term_state.h"
#include "console/cli/vector.h"

namespace yrn {

inline constexpr uint32_t kCliMemParaWord = 0x01500259;
inline constexpr uint32_t kCliMemValueBuffer = 0x01500002;
inline constexpr uint32_t kCliSender = 0x01500000;
inline constexpr size_t kParaWordTextSize = 260;

// A hand for tests once a sent command is answered, before its terminal's state is read again.
// The library leaves it empty; calling it then costs one load.
inline constinit Slot<void()> cli_command_answered_probe;

// One word of the line that becomes a record, with the element that took it.
struct CmdParaWord {
  const CmdElement* element;
  char text[kParaWordTextSize];  // as typed; for TEXT the rest of the line
  uint32_t owned;                // 1 when the element (and its descriptor) belongs to the record
};

// With 1, every record sent is written to the terminal's display output.
extern uint32_t g_ulCliVerbose;

// Appends the records of the matched words to `words`, in line order. 0, or 1 when memory is
// short, and then nothing is appended.
uint32_t CLI_BuildParaWords(const CmdMatch& match, CliVector& words);
// Appends a record that no typed word made: an element of its own, with the OID and a word
// descriptor of the keyword text, carrying the typed text. 0, or 1 when memory is short or a text
// is too long, and then nothing is appended.
uint32_t CLI_AddParaWord(uint32_t oid, std::string_view keyword, std::string_view typed,
                         CliVector& words);
// Frees the records (with the elements that they own) and the vector.
void CLI_FreeParaWords(CliVector* words);

// A record's value. Text and data values point into the element, the typed text or a buffer kept
// in the state's value buffers until the message is sent.
struct CmdParaValue {
  uint32_t type;
  uint32_t value;
  const void* bytes;
  uint32_t length;
};
// 0 when the word adds a record, 1 when it adds none, kParaNoValue when its converted value
// could not be made or kept: the command must not go without it.
inline constexpr uint32_t kParaNoValue = 2;
uint32_t CLI_GetParaValue(const CmdElement& element, CmdParaValue& value, uint32_t undo,
                          const char* typed, CliTermState& state);
uint32_t CLI_GetExtendParaValue(const ExtendCmdElement& element, CmdParaValue& value, uint32_t undo,
                                CliTermState& state);
// 1 when no record of the vector has an element of the element's OID.
uint32_t CLI_IsOidAbsent(const CliVector& words, const CmdElement& element);
void CLI_ShowParaVerbose(const CmdParaValue& value, uint32_t oid, const CliTermState& state);

// 1 when the terminal has no line record or no batch runs on it.
uint32_t CLI_IsNotBatchRun(uint32_t terminal);

// Sends the matched command. `logged` is the line as the command log and every report may show
// it: the typed line with its password words masked. 0 delivered and done; 1 when the pre-check
// ended the command, the words could not be built or memory is short; else the error of the
// plane or of the owning module.
uint32_t CLI_SendCmdMsg(const CmdMatch& match, const CmdRecord& record, CliTermState& state,
                        std::string_view logged);
// Hands the matched command to its module as the replay's state asks: sends it, skips it or
// stores the typed line in the view's section. The result of the send, else 0; 1 for a match
// without command record.
uint32_t CLI_DispatchCmd(const CmdMatch& match, CliTermState& state, std::string_view logged);
// Notes in the log a line that a replay of the configuration could not run, as the command log
// shows it (its passwords masked); nothing outside a replay.
void cli_report_unrecovered(std::string_view logged);

}  // namespace yrn
