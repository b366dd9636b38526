// The pending configuration of a physical line, and its recovery when the port comes back. The
// buffer is the line's own (pszPending, ulPendingSize) and comes from the pool; callers hold
// g_ulLineCfgSem or own the line's removal, and so does the record of the recoveries under way.

#include "console/user_interface/pending_config.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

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

// A recovery request; the configuration-file task hands the record back to LINE_RecoverDone.
struct RecoverPost {
  CfmPostRecord record;  // first, so that the record leads back to its post
  uint64_t ticket;
};
static_assert(std::is_standard_layout_v<RecoverPost>);

// A line's recovery from its hand-over until its request has ended.
struct Recovery {
  uint64_t ticket;
  std::string saved;  // the pending text handed over: the line's settings until the replay
  std::string added;  // what the section got, for a port that leaves before the replay took it
  bool left = false;  // the port left after the replay took the text: what the replay gives it
                      // while away is in `saved` already
};

// Under g_ulLineCfgSem.
struct Recoveries {
  uint64_t next_ticket = 1;
  std::map<uint32_t, Recovery> lines;  // by line index
};

Recoveries& recoveries() {
  static Recoveries state;
  return state;
}

// The requests that this thread made under g_ulLineCfgSem: posted once it lets the semaphore go,
// since the configuration-file task may wait for the semaphore while its queue is full.
thread_local std::vector<RecoverPost*> t_unposted;

// A request that did not reach the task: the section's texts go, and each line that the request
// covers keeps its pending text for the next insertion. Under g_ulLineCfgSem.
void forget_request(RecoverPost* post) {
  CFM_DeleteModuleText(kLineRecoverSection, kLineModuleId);
  const uint64_t ticket = post->ticket;
  VOS_Free_X(post);
  std::erase_if(recoveries().lines, [ticket](auto& entry) {
    auto& [index, recovery] = entry;
    if (recovery.ticket != ticket) return false;
    Line* line = LINE_GetLine(index);
    if (line != nullptr && line->pszPending == nullptr) {
      VOS_Assert_X(LINE_AppendPending(line, recovery.saved) == 0);
    }
    return true;
  });
}

// 0 posted; 1 and forgotten.
uint32_t post_request(RecoverPost* post) {
  if (CFM_PostMsg(kReplayOneModule, &post->record) == 0) return 0;
  forget_request(post);
  return 1;
}

}  // namespace

uint32_t LINE_RecoverConfig(Line* line) {
  if (line == nullptr || line->ulLineType >= kLineTypes) return 1;
  if (!VOS_Assert_X(line->ulLineType != kLineVty)) return 1;
  const std::string head = recover_head(*line);
  std::string text = head;
  const std::string saved = line->pszPending != nullptr ? line->pszPending : "";
  text.append(saved);
  // Added to what other insertions left in the section and the replay has not taken yet, so that
  // no port's text takes the place of another's; the replay takes all there is at once. The head
  // stands for the text in a report, which names no password.
  const std::string_view added = std::string_view(text).substr(2);
  if (CFM_AddCmdToSection(kLineRecoverSection, kLineModuleId, added, head.substr(2)) != 0) {
    return 1;
  }
  auto* post = static_cast<RecoverPost*>(VOS_Malloc_X(kLineMemRecoverParam, sizeof(RecoverPost)));
  // Without the task, what the section holds would never be replayed; the pending texts stay with
  // their lines for the next insertion.
  if (post == nullptr) {
    CFM_DeleteModuleText(kLineRecoverSection, kLineModuleId);
    return 1;
  }
  *post = RecoverPost{};
  std::memcpy(post->record.section.data(), kLineRecoverSection.data(), kLineRecoverSection.size());
  post->record.module_id = kLineModuleId;
  post->record.owner = VOS_GetMainSlot();
  post->record.done = LINE_RecoverDone;
  post->ticket = recoveries().next_ticket++;
  recoveries().lines[line->ulLineIndex] = Recovery{post->ticket, saved, std::string(added)};
  if (line->pszPending != nullptr) line_keep_saved_text(*line, line->pszPending);
  drop_pending(*line);
  if (line_cfg_lock_held_here()) {
    t_unposted.push_back(post);
    return 0;
  }
  return post_request(post);
}

void LINE_PostRecoveries() {
  std::vector<RecoverPost*> posts = std::exchange(t_unposted, {});
  for (RecoverPost* post : posts) {
    if (CFM_PostMsg(kReplayOneModule, &post->record) == 0) continue;
    const LineCfgLock lock;
    forget_request(post);
  }
}

void LINE_RecoverDone(CfmPostRecord* record, uint32_t result) {
  if (record == nullptr) return;
  const uint64_t ticket = reinterpret_cast<RecoverPost*>(record)->ticket;
  VOS_Free_X(record);
  const LineCfgLock lock;
  std::erase_if(recoveries().lines, [&](const auto& entry) {
    const auto& [index, recovery] = entry;
    if (recovery.ticket != ticket) return false;
    // A replay that did not run leaves the saved text to stand for the line's settings.
    const Line* line = LINE_GetLine(index);
    if (result == 0 && line != nullptr && line->ulPresent != 0) line_saved_text_replayed(*line);
    return true;
  });
}

bool LINE_IsRecovering(uint32_t index) { return recoveries().lines.contains(index); }

bool LINE_RecoveryLeft(uint32_t index) {
  const auto found = recoveries().lines.find(index);
  return found != recoveries().lines.end() && found->second.left;
}

uint32_t LINE_SaveLineConfig(Line* line) {
  if (line == nullptr || line->ulLineType == kLineVty) return 1;
  std::string text;
  const auto recovery = recoveries().lines.find(line->ulLineIndex);
  if (recovery == recoveries().lines.end()) {
    VOS_Assert_X(LINE_BuildLineConfig(line, text) == 0);
  } else {
    // The port leaves before its recovery has ended: its settings are still the saved text, which
    // it keeps, and the section gives up the copy that the replay has not taken yet.
    text = recovery->second.saved;
    if (CFM_TakeCmdFromSection(kLineRecoverSection, kLineModuleId, recovery->second.added) == 0) {
      recoveries().lines.erase(recovery);
    } else {
      recovery->second.left = true;
    }
  }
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
