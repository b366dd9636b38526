// Requests of matched commands: their records, the send and what follows it.

#include "console/cli/command_message.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "console/cli/candidates.h"
#include "console/cli/parameter_types.h"
#include "console/cli/password_words.h"
#include "console/cli/text.h"
#include "console/cli/text_values.h"
#include "console/cli/view_changes.h"
#include "console/cli/views.h"
#include "console/config_file/build_run.h"
#include "console/config_file/commands.h"
#include "console/config_file/sections.h"
#include "console/plane/exchange.h"
#include "console/plane/message.h"
#include "console/terminal/command_log.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "net/iface/index_table.h"
#include "os/debug_log.h"
#include "os/global_section.h"
#include "os/memory/allocate.h"

namespace yrn {

// Turns a matched command line into a message for the configuration plane, sends it and acts on
// the result. CLI_DispatchCmd decides whether a line is skipped, stored in a section or sent;
// CLI_SendCmdMsg collects the parameter words, logs the line, fills the request with the extended
// records and then the words' records, and waits for the answer. Converted values live in buffers
// that the terminal state owns, and both they and the words are released after the send. When this
// switch is 1, each record is also written to the terminal.
uint32_t g_ulCliVerbose = 0;

namespace {

// What each converter fills of a value buffer.
constexpr size_t kNodeMacBufferSize = kCliValueBufferSize;
constexpr size_t kMacBufferSize = 24;
constexpr uint32_t kNodeMacLength = 10;
constexpr uint32_t kMacLength = 6;

// A rule of "normal only" drops the record when undo is 1, "undo only" drops it when undo is 0,
// and other rules drop nothing.
bool rule_skips(uint32_t rule, uint32_t undo) {
  return (rule == kCmdSendNormalOnly && undo == 1) || (rule == kCmdSendUndoOnly && undo == 0);
}

// The length is that of the 32-bit number; the bytes pointer stays null.
CmdParaValue by_value(uint32_t type, uint32_t value) { return {type, value, nullptr, 4}; }

// Borrows the text, which must outlive the value. The length leaves out the terminating zero.
CmdParaValue by_text(const char* text) {
  return {kCfgParaString, 0, text, static_cast<uint32_t>(std::strlen(text))};
}

// A converted value in a buffer that the state keeps until the message is sent; null when the
// buffer cannot be made or kept, or the text does not convert.
const uint8_t* converted(CliTermState& state, size_t size, const char* typed, bool node_mac) {
  // On success the buffer belongs to the state's vector and must not be freed by the caller.
  if (state.value_buffers == nullptr) return nullptr;
  auto* buffer = static_cast<uint8_t*>(VOS_Malloc_X(kCliMemValueBuffer, kCliValueBufferSize));
  if (buffer == nullptr) return nullptr;
  // Each buffer is allocated and zeroed at full size, whatever part of it the converter may fill,
  // so unfilled bytes are zero.
  std::memset(buffer, 0, kCliValueBufferSize);
  const MutableBytes bytes(buffer, size);
  const uint32_t failed =
      node_mac ? CLI_NodeMacToBytes(typed, bytes, 4) : CLI_HexGroupsToBytes(typed, bytes, 3);
  // Covers both a text that does not convert and a buffer that cannot be kept. It is wiped before
  // the free, as part of the typed word may already be in it.
  if (failed != 0 || CLI_VectorSet(*state.value_buffers, buffer) == kCliNoSlot) {
    explicit_bzero(buffer, kCliValueBufferSize);
    VOS_Free_X(buffer);
    return nullptr;
  }
  return buffer;
}

// The message has one call for numbers and one for bytes, and the type of the value picks between
// them.
uint32_t add_record(CfgMsg*& message, uint32_t oid, const CmdParaValue& value) {
  if (is_by_value_type(value.type)) {
    return CFG_AddMsgPara(message, 0, oid, value.type, value.value, value.length);
  }
  return CFG_AddMsgPara(message, 0, oid, value.type,
                        ByteView(static_cast<const uint8_t*>(value.bytes), value.length));
}

// The elements of the matched words in line order, as a path for the candidate helpers.
CliVector* matched_path(const CmdMatch& match) {
  // One slot more than there are words, so that an empty match does not ask for a vector of size
  // 0.
  CliVector* path = CLI_VectorInit(static_cast<uint32_t>(match.words.size()) + 1);
  if (path == nullptr) return nullptr;
  for (const CmdMatchedWord& word : match.words) {
    // The vector takes only non-const pointers. The elements are borrowed, so callers free the
    // path vector and nothing else.
    if (CLI_VectorSet(*path, const_cast<CmdElement*>(word.element)) == kCliNoSlot) {
      CLI_VectorFree(path);
      return nullptr;
    }
  }
  return path;
}

// Gives 0 only when a module was found. The path is built for this one question and freed before
// returning.
uint32_t command_module(const CmdMatch& match, const CmdRecord& record, uint32_t& module) {
  CliVector* path = matched_path(match);
  if (path == nullptr) return 1;
  const uint32_t result = CLI_GetCmdModule(*path, record.extended, module);
  CLI_VectorFree(path);
  return result;
}

void log_command(const CliTermState& state, std::string_view logged) {
  // Lines run as part of a batch are not logged here.
  if (CLI_IsNotBatchRun(state.terminal) != 0) EXEC_LogCommand(state.terminal, logged);
}

// Only the instances of the views below the top level have a configuration section.
bool has_section(const CmdMode* view) {
  const CmdTemplet* view_type = view == nullptr ? nullptr : CLI_GetCmdTemplet(view->view_type);
  return view_type != nullptr && view_type->kind != kViewTop;
}

bool temporary_interface(uint32_t ifindex) {
  // Held until the function returns, so the lookup runs inside the section.
  const GlobalSection section;
  return IF_IsTempIf(ifindex);
}

void show(const CliTermState& state, const char* text) {
  if (g_ulCliVerbose == 1) EXEC_OutStringToLog(state.terminal, text);
}

// A record's copy of its word goes before the record does: it may be a password.
void free_para_word(CmdParaWord* word) {
  // The wipe covers the whole array and not just the text's length, and it is a call that the
  // compiler may not drop as a dead store.
  explicit_bzero(word->text, sizeof word->text);
  VOS_Free_X(word);
}

}  // namespace

// Walks the words from last to first, so that of several words with the same OID the last one
// typed is kept, and then stores the result in line order. On failure everything made here is
// freed and the caller's vector holds none of it.
uint32_t CLI_BuildParaWords(const CmdMatch& match, CliVector& words) {
  std::vector<CmdParaWord*> made;  // from the last word to the first
  const auto taken = [&](uint32_t oid) {
    for (const CmdParaWord* word : made) {
      if (word->element->oid == oid) return true;
    }
    return false;
  };
  const auto fail = [&] {
    for (CmdParaWord* word : made) free_para_word(word);
    return kCliRefused;
  };
  for (size_t i = match.words.size(); i-- > 0;) {
    const CmdMatchedWord& typed = match.words[i];
    const CmdElement& element = *typed.element;
    if (element.oid == kCliNone) continue;
    // If two words share an OID and the earlier one's most is not 0, only the later word is sent.
    // An element whose most is 0 keeps every occurrence.
    if (element.most != 0 && taken(element.oid)) continue;
    // A text that fills the whole array is refused too, since the terminating zero needs a place.
    if (typed.text.size() >= kParaWordTextSize) return fail();
    auto* word = static_cast<CmdParaWord*>(VOS_Malloc_X(kCliMemParaWord, sizeof(CmdParaWord)));
    if (word == nullptr) return fail();
    word->element = &element;
    std::memcpy(word->text, typed.text.data(), typed.text.size());
    word->text[typed.text.size()] = '\0';
    word->owned = 0;
    made.push_back(word);
  }
  const size_t first = words.used;
  // The list was made backwards, so running through it backwards restores the line order.
  for (size_t i = made.size(); i-- > 0;) {
    if (CLI_VectorSet(words, made[i]) == kCliNoSlot) {
      // The words are taken out of the vector before they are freed; otherwise the caller, who
      // frees the vector on failure, would free them a second time. Entries that were there before
      // are left alone.
      for (size_t slot = first; slot < words.used; ++slot) CLI_VectorTake(words, slot);
      return fail();
    }
  }
  return kCliOk;
}

void CLI_FreeParaWords(CliVector* words) {
  if (words == nullptr) return;
  CLI_VectorForEach<CmdParaWord>(*words, [](CmdParaWord* word) {
    // Only a word made by CLI_AddParaWord owns its element and descriptor. The others point into
    // the command tree, which must keep them.
    if (word->owned == 1) {
      auto* element = const_cast<CmdElement*>(word->element);
      VOS_Free_X(element->descriptor);
      VOS_Free_X(element);
    }
    free_para_word(word);
  });
  CLI_VectorFree(words);
}

// Makes a word that was not in the line, with an element and a descriptor of its own. Both carry
// no numbers or rule, so the value sent for it is the keyword's text.
uint32_t CLI_AddParaWord(uint32_t oid, std::string_view keyword, std::string_view typed,
                         CliVector& words) {
  if (keyword.size() >= kCmdWordTextSize || typed.size() >= kParaWordTextSize) return kCliRefused;
  auto* desc = static_cast<CmdWordDesc*>(VOS_Malloc_X(kCliMemWordDesc, sizeof(CmdWordDesc)));
  auto* element = static_cast<CmdElement*>(VOS_Malloc_X(kCliMemElement, sizeof(CmdElement)));
  auto* word = static_cast<CmdParaWord*>(VOS_Malloc_X(kCliMemParaWord, sizeof(CmdParaWord)));
  // Frees whichever of the three allocations succeeded, so every failure below can use it.
  const auto fail = [&] {
    if (word != nullptr) free_para_word(word);
    VOS_Free_X(element);
    VOS_Free_X(desc);
    return kCliRefused;
  };
  if (desc == nullptr || element == nullptr || word == nullptr) return fail();
  *desc = CmdWordDesc{.max = kCliNone, .min = kCliNone, .multiple = kCliNone};
  // The descriptor's text was zeroed by the assignment above and the length is below its size, so
  // the copy is always terminated.
  std::memcpy(desc->text, keyword.data(), keyword.size());
  *element = CLI_NewElement(desc, oid, false);
  *word = CmdParaWord{.element = element, .text = {}, .owned = 1};
  std::memcpy(word->text, typed.data(), typed.size());
  if (CLI_VectorSet(words, word) == kCliNoSlot) return fail();
  return kCliOk;
}

// Gives 0 with a value, 1 when the word sends no record but the command goes on, and kParaNoValue
// when the whole command must be refused. Texts and bytes in the value are borrowed from the word,
// the descriptor or the state's buffers.
uint32_t CLI_GetParaValue(const CmdElement& element, CmdParaValue& value, uint32_t undo,
                          const char* typed, CliTermState& state) {
  const CmdWordDesc& descriptor = *element.descriptor;
  switch (CLI_GetParaType(descriptor)) {
    case ParaType::kKeyword: {
      if (rule_skips(descriptor.multiple, undo)) return 1;
      // A keyword has no range, so its descriptor uses max as the number of the normal form and
      // min as that of the undo form. With max 1 and min 0, the plain command sends 1 and its undo
      // sends 0. A missing number sends the keyword's own text.
      const uint32_t sent = undo == 1 ? descriptor.min : descriptor.max;
      value = sent == kCliNone ? by_text(descriptor.text) : by_value(kCfgParaU32, sent);
      return 0;
    }
    case ParaType::kInteger:
      value = by_value(kCfgParaU32, VOS_StrToUl(typed, nullptr, 10));
      return 0;
    case ParaType::kAddress: {
      uint32_t address = 0;
      VOS_StrToIpAddr(typed, address);
      value = by_value(kCfgParaIpAddress, address);
      return 0;
    }
    case ParaType::kNodeMac:
    case ParaType::kMac: {
      const bool node_mac = CLI_GetParaType(descriptor) == ParaType::kNodeMac;
      const uint8_t* bytes =
          converted(state, node_mac ? kNodeMacBufferSize : kMacBufferSize, typed, node_mac);
      if (bytes == nullptr) return kParaNoValue;
      // The length sent is that of the address, 10 or 6 bytes, and not the size of the buffer.
      value = {kCfgParaString, 0, bytes, node_mac ? kNodeMacLength : kMacLength};
      return 0;
    }
    case ParaType::kEnum: {
      const CliVector* list = descriptor.enum_words;
      uint32_t index = 0;
      const uint32_t count = list == nullptr ? 0 : static_cast<uint32_t>(list->used);
      // The word is sent as its position in the list. For the list "up", "down", "auto", typing
      // "down" gives 1. A word not in the list gives the count, here 3, and a missing list gives
      // 0. The comparison minds letter case.
      while (index < count && std::strcmp(CLI_VectorSlot<char>(*list, index), typed) != 0) {
        ++index;
      }
      value = by_value(kCfgParaU32, index);
      return 0;
    }
    case ParaType::kAddressMask:
      return 1;
    default:  // TEXT, STRING, HEX, dates and times go as typed
      value = by_text(typed);
      return 0;
  }
}

// Takes its value from the terminal's state or the element itself and never from a typed word. A
// result of 1 only leaves the record out.
uint32_t CLI_GetExtendParaValue(const ExtendCmdElement& element, CmdParaValue& value, uint32_t undo,
                                CliTermState& state) {
  if (rule_skips(element.undo_rule, undo)) return 1;
  switch (element.type) {
    case kExtendIfIndex:
      // Without a view the record is still sent, with kCliNone as the index, whereas the view's
      // name below is left out in that case.
      value = by_value(kCfgParaU32, state.view == nullptr ? kCliNone : state.view->ifindex);
      return 0;
    case kExtendTerminal:
      value = by_value(kCfgParaU32, state.terminal);
      return 0;
    case kExtendViewName:
      if (state.view == nullptr) return 1;
      value = by_text(state.view->name);
      return 0;
    case kExtendPromptName:
      value = by_text(state.view_name);
      return 0;
    case kExtendText:
      value = by_text(undo == 1 ? element.undo_text : element.normal_text);
      return 0;
    case kExtendValue:
      value = by_value(kCfgParaU32, undo == 1 ? element.undo_value : element.normal_value);
      return 0;
    case kExtendLine:
      value = by_text(state.input_line);
      return 0;
    default:
      return 1;
  }
}

// Gives 1 when no word has the element's OID and 0 when at least one has it.
uint32_t CLI_IsOidAbsent(const CliVector& words, const CmdElement& element) {
  uint32_t absent = 1;
  CLI_VectorForEach<CmdParaWord>(words, [&](const CmdParaWord* word) {
    if (word->element->oid == element.oid) absent = 0;
  });
  return absent;
}

void CLI_ShowParaVerbose(const CmdParaValue& value, uint32_t oid, const CliTermState& state) {
  // The extra 64 bytes are for the labels and the OID. A longer value is cut by snprintf.
  char text[kParaWordTextSize + 64];
  switch (value.type) {
    case kCfgParaU32:
    case kCfgParaIpAddress:
      EXEC_OutStringToLog(state.terminal, value.type == kCfgParaU32 ? "\r\n   Para-type: Integer  "
                                                                    : "\r\n   Para-type: IPv4  ");
      std::snprintf(text, sizeof text, "Para-OID: 0x%x Para-Value: 0x%x", oid, value.value);
      break;
    case kCfgParaString: {
      EXEC_OutStringToLog(state.terminal, "\r\n   Para-type: WORD  ");
      // The bytes need not end in a zero, so they are copied by length first. The output then
      // stops at the first zero byte, which a binary address may contain.
      const std::string bytes(static_cast<const char*>(value.bytes), value.length);
      std::snprintf(text, sizeof text, "Para-OID: 0x%x  Para-Value: %s", oid, bytes.c_str());
      break;
    }
    default:
      return;
  }
  EXEC_OutStringToLog(state.terminal, text);
}

// A terminal without a line counts as not being in a batch, so its commands are logged.
uint32_t CLI_IsNotBatchRun(uint32_t terminal) {
  const Line* line = LINE_GetLine(terminal);
  return line == nullptr || line->usBatchRun != 1 ? 1 : 0;
}

namespace {

// Appends the records of the extended elements, then those of the words, to block 0, writing
// each to the display output when verbose. 0, or the message's error.
uint32_t add_records(CfgMsg*& request, const CmdMatch& match, const CmdRecord& record,
                     const CliVector& words, uint32_t undo, CliTermState& state,
                     std::string_view logged) {
  // A missing vector and an empty one are treated alike.
  const bool extended = record.extended != nullptr && record.extended->used != 0;
  show(state, extended ? "\r\n List extend command elements , will be send."
                       : "\r\n    No exist any extend command elements. ");
  for (size_t i = 0; extended && i < record.extended->used; ++i) {
    const auto* element = CLI_VectorSlot<ExtendCmdElement>(*record.extended, i);
    CmdParaValue value{};
    if (element == nullptr || CLI_GetExtendParaValue(*element, value, undo, state) != 0) continue;
    const uint32_t result = add_record(request, element->oid, value);
    if (result != 0) return result;
    if (g_ulCliVerbose != 1) continue;
    // The whole line is shown as the log has it.
    if (element->type == kExtendLine) {
      // Changes only what is displayed: the record added above already carries the line as typed.
      value = {kCfgParaString, 0, logged.data(), static_cast<uint32_t>(logged.size())};
    }
    CLI_ShowParaVerbose(value, element->oid, state);
  }
  show(state, "\r\n List command elements , will be send.");
  // Secret words are remembered by element and not by position, because the parameter words leave
  // some matched words out and their indexes do not agree.
  std::vector<const CmdElement*> secret;
  for (size_t i = 0; i < match.words.size(); ++i) {
    if (CLI_IsPasswordWord(match, i)) secret.push_back(match.words[i].element);
  }
  for (size_t i = 0; i < words.used; ++i) {
    const auto* word = CLI_VectorSlot<CmdParaWord>(words, i);
    CmdParaValue value{};
    const uint32_t given =
        word == nullptr ? 1 : CLI_GetParaValue(*word->element, value, undo, word->text, state);
    // Only a value that could not be converted refuses the command. Any other non-zero result, as
    // for an address mask, just leaves the record out.
    if (given == kParaNoValue) return kCliRefused;
    if (given != 0) continue;
    const uint32_t result = add_record(request, word->element->oid, value);
    if (result != 0) return result;
    if (g_ulCliVerbose != 1) continue;
    if (std::find(secret.begin(), secret.end(), word->element) != secret.end()) {
      // The mask replaces the value for the display only; the message has the real one.
      value = by_text(kPasswordMask.data());
    }
    CLI_ShowParaVerbose(value, word->element->oid, state);
  }
  return 0;
}

}  // namespace

// Returns 0 when the command succeeded, otherwise the code of the step that failed. The words are
// freed on every way out, and the value buffers on every way out once the request is being made.
uint32_t CLI_SendCmdMsg(const CmdMatch& match, const CmdRecord& record, CliTermState& state,
                        std::string_view logged) {
  CliVector* words = CLI_VectorInit(1);
  if (words == nullptr) return kCliRefused;
  if (CLI_BuildParaWords(match, *words) != kCliOk) {
    CLI_FreeParaWords(words);
    return kCliRefused;
  }
  // Runs only when the configuration is fully recovered, so a replay is not stopped by it. It gets
  // the address of the vector pointer, so it can change the list or put another in its place, and
  // the code after it uses whatever is there then.
  if (record.pre_check != nullptr && CFM_GetCfgState() == kCfgStateRecovered &&
      record.pre_check(&words, state.terminal) != 0) {
    // A refused command is logged as well. This way out returns before the call below, so the line
    // is logged once.
    log_command(state, logged);
    CLI_FreeParaWords(words);
    return kCliRefused;
  }
  log_command(state, logged);

  CfgMsg* request = nullptr;
  uint32_t result = CFG_CreateMsg(kCliSender, state.reply_queue, request);
  // For failures before the send only. It frees the request, which after the send belongs to the
  // receiving side, where CLI_HandleCommand frees it or returns it as the reply.
  const auto fail = [&](uint32_t code) {
    if (request != nullptr) CFG_FreeMsg(request);
    CLI_FreeValueBuffers(state);
    CLI_FreeParaWords(words);
    return code;
  };
  if (result != 0) return fail(result);
  CFG_SetTermIndex(request, state.terminal);
  CFG_SetMsgOpType(request, kCfgOpCommand);
  // The element says it, whatever abbreviation or letter case was typed.
  const uint32_t undo =
      !match.words.empty() &&
              CLI_EqualIgnoringCase(match.words[0].element->descriptor->text, "undo")
          ? 1
          : 0;

  // The request goes in by reference, so on failure the pointer freed is the one left after the
  // last record was added.
  result = add_records(request, match, record, *words, undo, state, logged);
  if (result != 0) return fail(result);

  CfgMsg* reply = nullptr;
  uint32_t error_index = 0;
  result = CFG_SendMsg(request, record.wait, reply, error_index, record.reply);
  cli_command_answered_probe();
  // Comes before the clean-up and uses only the logged form of the line.
  if (result != 0) cli_report_unrecovered(logged);
  uint32_t module = 0;
  // A view deleted while the command ran has taken its section with it.
  if (result == 0 && has_section(state.view) && !CLI_IsInDeletedView(state) &&
      command_module(match, record, module) == 0) {
    // Reached only after success, in a view below the top level, and when the command's path leads
    // to a module.
    CFM_RunSectionModule(state.view->name, module);
  }
  CLI_FreeValueBuffers(state);
  if (result == 0) CFG_FreeMsg(reply);
  CLI_FreeParaWords(words);
  return result;
}

void cli_report_unrecovered(std::string_view logged) {
  // A failure outside a recovery is left to the caller and writes nothing here.
  if (CFM_IsCfgBusy() == 0) return;
  std::string report = "\r\nCommand ";
  report.append(logged).append(" fails to recover configuration.");
  CFM_LogInfo(report);
  // The report goes in as an argument, because a percent sign in the command would otherwise be
  // read as a conversion.
  VOS_DebugLog_X("%s", report.c_str());
}

// Asks the recovery what to do with the line and carries it out. A match without a record is
// refused, since there is nothing to build a request from.
uint32_t CLI_DispatchCmd(const CmdMatch& match, CliTermState& state, std::string_view logged) {
  if (match.record == nullptr) return kCliRefused;
  CliVector* path = matched_path(match);
  if (path == nullptr) return kCliRefused;
  // Filled by position, so the values must stay in the order of CmdCandidate's fields.
  CmdCandidate candidate{
      path,        0, kCliNone, match.tolerated, match.collision, state.terminal, match.view_type,
      match.record};
  const uint32_t action = CLI_CheckRecoveryDispatch(candidate, state);
  uint32_t module = 0;
  // The module is worked out now because it needs the path, which is freed before the switch. It
  // is used below only when owned is true.
  const bool owned = CLI_GetCmdModule(*path, match.record->extended, module) == 0;
  CLI_VectorFree(path);
  switch (action) {
    case kRecoverySkip:
      return 0;
    // The line goes into the section instead of being run. If no module owns it or there is no
    // live view, it is not kept, and the result is still 0.
    case kRecoveryStore:
      if (owned && state.view != nullptr && !CLI_IsInDeletedView(state)) {
        CFM_AddCmdToSection(state.view->name, module, state.input_line, logged);
      }
      return 0;
    case kRecoverySend: {
      const uint32_t result = CLI_SendCmdMsg(match, *match.record, state, logged);
      // Whatever the send returned, a text held back during the first pass is now stored in the
      // view's section, if the view belongs to a temporary interface. The view is tested after the
      // send because the command itself may have deleted it. The interface lookup comes last, so
      // the global section is entered only when all else holds.
      if (owned && state.view != nullptr && !CLI_IsInDeletedView(state) &&
          state.view->ifindex != kCliNone && CFM_GetCfgState() == kCfgStateFirstPass &&
          !CLI_HeldCmdText().empty() && temporary_interface(state.view->ifindex)) {
        CFM_AddCmdToSection(state.view->name, module, CLI_HeldCmdText(), logged);
        // Cleared once stored, so that the next command does not store the same text again.
        CLI_ClearHeldCmdText();
      }
      return result;
    }
    default:
      return CLI_SendCmdMsg(match, *match.record, state, logged);
  }
}

}  // namespace yrn
