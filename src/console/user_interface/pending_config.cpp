// The pending configuration of a physical line. The buffer is the line's own (pszPending,
// ulPendingSize) and comes from the pool; callers hold g_ulLineCfgSem or own the line's removal.

#include "console/user_interface/pending_config.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/config_file/build_run.h"
#include "console/config_file/sections.h"
#include "console/terminal/lines.h"
#include "console/user_interface/config_text.h"
#include "console/user_interface/ranges.h"
#include "os/host_services.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {

uint32_t LINE_AppendPending(Line* line, std::string_view text) {
  if (line == nullptr || line->ulLineType == kLineVty || text.size() >= kLinePendingChunk) return 1;
  if (text.empty()) return 0;
  if (line->pszPending == nullptr) {
    auto* buffer = static_cast<char*>(VOS_Malloc_X(kLineMemConfigText, kLinePendingChunk));
    if (buffer == nullptr) return 1;
    std::memset(buffer, 0, kLinePendingChunk);
    line->pszPending = buffer;
    line->ulPendingSize = kLinePendingChunk;
  }
  const size_t held = std::strlen(line->pszPending);
  const size_t needed = held + text.size() + 1;
  if (needed > line->ulPendingSize) {
    auto* grown = static_cast<char*>(VOS_Mem_Realloc_X(line->pszPending, needed));
    if (grown == nullptr) return 1;
    line->pszPending = grown;
    line->ulPendingSize = static_cast<uint32_t>(needed);
  }
  std::memcpy(line->pszPending + held, text.data(), text.size());
  line->pszPending[held + text.size()] = '\0';
  return 0;
}

namespace {

void drop_pending(Line& line) {
  if (line.pszPending != nullptr) VOS_Free_X(line.pszPending);
  line.pszPending = nullptr;
  line.ulPendingSize = 0;
}

// The view that the replay enters first: the console and AUX by their number within the type, a
// TTY line by its absolute index.
std::string recover_head(const Line& line) {
  switch (line.ulLineType) {
    case kLineCon:
      return std::string("\r\n user-interface con ").append(std::to_string(line.ulRelIndex));
    case kLineTty:
      return std::string("\r\n user-interface tty ").append(std::to_string(line.ulLineIndex));
    default:
      return std::string("\r\n user-interface aux ").append(std::to_string(line.ulRelIndex));
  }
}

}  // namespace

uint32_t LINE_RecoverConfig(Line* line) {
  if (line == nullptr || line->ulLineType >= kLineTypes) return 1;
  if (!VOS_Assert_X(line->ulLineType != kLineVty)) return 1;
  const std::string head = recover_head(*line);
  std::string text = head;
  if (line->pszPending != nullptr) text.append(line->pszPending);
  // Added to what other insertions left in the section and the replay has not taken yet, so that
  // no port's text takes the place of another's; the replay takes all there is at once. The head
  // stands for the text in a report, which names no password.
  const std::string_view added = std::string_view(text).substr(2);
  if (CFM_AddCmdToSection(kLineRecoverSection, kLineModuleId, added, head.substr(2)) != 0) {
    return 1;
  }
  auto* request =
      static_cast<CfmPostRecord*>(VOS_Malloc_X(kLineMemRecoverParam, sizeof(CfmPostRecord)));
  // Without the task, what the section holds would never be replayed; the pending texts stay with
  // their lines for the next insertion.
  if (request == nullptr) {
    CFM_DeleteModuleText(kLineRecoverSection, kLineModuleId);
    return 1;
  }
  *request = CfmPostRecord{};
  std::memcpy(request->section.data(), kLineRecoverSection.data(), kLineRecoverSection.size());
  request->module_id = kLineModuleId;
  request->owner = VOS_GetMainSlot();
  request->done = LINE_RecoverDone;
  if (CFM_PostMsg(kReplayOneModule, request) != 0) {
    VOS_Free_X(request);
    CFM_DeleteModuleText(kLineRecoverSection, kLineModuleId);
    return 1;
  }
  if (line->pszPending != nullptr) line_keep_saved_text(*line, line->pszPending);
  drop_pending(*line);
  return 0;
}

void LINE_RecoverDone(CfmPostRecord* record, uint32_t result) {
  if (record == nullptr) return;
  VOS_Free_X(record);
  // A replay that did not run leaves the saved texts to stand for the lines' settings.
  if (result == 0) line_saved_texts_replayed();
}

uint32_t LINE_SaveLineConfig(Line* line) {
  if (line == nullptr || line->ulLineType == kLineVty) return 1;
  std::string text;
  VOS_Assert_X(LINE_BuildLineConfig(line, text) == 0);
  // Each addition is bounded; a line's settings are appended in pieces that keep whole lines.
  for (size_t at = 0; at < text.size();) {
    size_t length = std::min<size_t>(text.size() - at, kLinePendingChunk - 1);
    if (at + length < text.size()) {
      const size_t cut = text.rfind("\r\n", at + length);
      if (cut != std::string::npos && cut > at) length = cut - at;
    }
    if (LINE_AppendPending(line, std::string_view(text).substr(at, length)) != 0) return 1;
    at += length;
  }
  return 0;
}

}  // namespace yrn
