#include "console/config_file/build_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "console/config_file/arriving_ports.h"
#include "console/config_file/commands.h"
#include "console/config_file/task.h"
#include "console/plane/registry.h"
#include "console/plane/vector.h"
#include "console/terminal/output.h"
#include "os/global_section.h"
#include "os/host_services.h"
#include "os/kernel/assert.h"
#include "os/kernel/semaphores.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr uint32_t kPackedHead = 4 + kSectionNameSize;
constexpr size_t kReportSize = 512;
constexpr uint32_t kReportLine = 0;

std::optional<uint32_t> row_of(const CfmSectionType& type, uint32_t module_id) {
  for (uint32_t row = 0; row < type.build_runs->used; ++row) {
    const CfmBuildRun* build_run = build_run_at(type, row);
    if (build_run && build_run->module_id == module_id) return row;
  }
  return std::nullopt;
}

struct Place {
  CfmSectionType& type;
  CfmSection& section;
};

// Why a section or a row was not found.
enum class Missing { kNothing, kType, kSection, kRow };

// The section and its type, found inside the global section that the caller holds.
std::optional<Place> locate(std::string_view name, Missing* missing = nullptr) {
  uint32_t index = 0;
  if (missing != nullptr) *missing = Missing::kType;
  if (name.size() >= kSectionNameSize || CFM_FindSectionType(name, index) != 0) return {};
  CfmSectionType* type = CFM_GetSectionType(index);
  if (type == nullptr) return {};
  if (missing != nullptr) *missing = Missing::kSection;
  CfmSection* section = CFM_FindSection(name);
  if (section == nullptr) return {};
  if (missing != nullptr) *missing = Missing::kNothing;
  return Place{*type, *section};
}

std::string hex(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

// The reports of a replacement that found no place for its text: on line 0 and in the log.
void report_replace_failure(Missing missing, std::string_view section, uint32_t module_id) {
  std::string text;
  switch (missing) {
    case Missing::kType:
      text = "\r\nSectionType don't exist. Section name = ";
      break;
    case Missing::kSection:
      text = "\r\nSection don't exist. Section name = ";
      break;
    case Missing::kRow:
      text = "\r\nReplacing Buildrun failed: Section name = ";
      break;
    case Missing::kNothing:
      return;
  }
  text += section;
  text += ", Module ID = 0x";
  text += hex(module_id);
  text.resize(std::min(text.size(), kReportSize - 1));
  EXEC_OutString(kReportLine, text);
  CFM_LogInfo(text);
}

// The log's report of a command that found no stored text to join. `shown` is the command as a
// report may show it.
void report_add_failure(Missing missing, std::string_view section, uint32_t module_id,
                        std::string_view shown) {
  std::string text = "\r\nWhen adding command to section, ";
  switch (missing) {
    case Missing::kType:
      text += "sectiontype ";
      text += section;
      text += " isn't found, module is ";
      text += hex(module_id);
      break;
    case Missing::kSection:
      text += "section ";
      text += section;
      text += " isn't found, module is ";
      text += hex(module_id);
      break;
    case Missing::kRow:
      text += "module ";
      text += hex(module_id);
      text += " isn't found in section ";
      text += section;
      break;
    case Missing::kNothing:
      return;
  }
  text += ", command is ";
  text += shown;
  VOS_Assert_X(false);
  CFM_LogInfo(text);
}

// The slot of the module's row (by its exact id) in the section.
std::optional<std::pair<CfmSection*, uint32_t>> locate_row(std::string_view name,
                                                           uint32_t module_id,
                                                           Missing* missing = nullptr) {
  const auto place = locate(name, missing);
  if (!place) return {};
  const auto row = row_of(place->type, module_id);
  if (!row) {
    if (missing != nullptr) *missing = Missing::kRow;
    return {};
  }
  return std::pair{&place->section, *row};
}

bool same_module(const CfmBuildRun& row, uint32_t module_id) {
  return module_of_oid(row.module_id) == module_of_oid(module_id);
}

void free_text(char*& text) {
  if (text != nullptr) VOS_Free_X(text);
}

// Stores the text in the row's slot, freeing the one it replaces.
bool store_text(CfmSection& section, uint32_t row, char*& text) {
  char** slot = CFM_SectionModuleText(section, row);
  if (slot == nullptr) return false;
  free_text(*slot);
  *slot = text;
  text = nullptr;
  if (section.module_texts.used <= row) section.module_texts.used = row + 1;
  return true;
}

void delete_text_of_row(CfmSection& section, uint32_t row) {
  if (row < section.module_texts.allocated) free_text(section.module_texts.slots[row]);
}

// Marks every row of the module as used and appends the command to the last one's text.
uint32_t add_to_last_row(const Place& place, uint32_t module_id, std::string_view command,
                         Missing& missing) {
  CfmSection& found = place.section;
  char** last = nullptr;
  for (uint32_t row = 0; row < place.type.build_runs->used; ++row) {
    const CfmBuildRun* build_run = build_run_at(place.type, row);
    if (!build_run || !same_module(*build_run, module_id)) continue;
    last = CFM_SectionModuleText(found, row);
    if (last == nullptr) {
      missing = Missing::kNothing;  // memory, which is no missing place
      return 1;
    }
    if (found.module_texts.used <= row) found.module_texts.used = row + 1;
  }
  if (last == nullptr) return 1;
  missing = Missing::kNothing;
  std::string line = "\r\n";
  line += CfmReplayedLine::indent_of(command);
  line += command;
  return CFM_TextAppend(*last, line);
}

// Inside the global section: whether a replay of the section would run a text.
bool has_replayable_text(const CfmSection& section) {
  for (uint32_t row = 0; row < section.module_texts.allocated; ++row) {
    const bool skipped =
        row < section.module_states.allocated && section.module_states.slots[row] == kModuleSkipped;
    if (!skipped && section.module_texts.slots[row] != nullptr) return true;
  }
  return false;
}

// A take-over's request. The configuration-file task hands the record back to end_take_over.
struct TakeOverPost {
  CfmPostRecord record;  // first, so that the record leads back to its post
  uint32_t ended;        // given once the replay has run, to the arrival that waits; or 0
};
static_assert(std::is_standard_layout_v<TakeOverPost>);

// Replayed, the section is live, and its stored texts follow what its rows give now; a replay
// that could not run leaves the section stored, its texts kept.
void settle_take_over(const std::string& name, uint32_t result) {
  std::vector<uint32_t> modules;
  {
    const GlobalSection hold;
    const auto place = locate(name);
    if (!place || place->section.taking_over == 0) return;
    place->section.taking_over = 0;
    if (result != 0) return;
    place->section.state = kSectionLive;
    for (uint32_t row = 0; row < place->type.build_runs->used; ++row) {
      const CfmBuildRun* build_run = build_run_at(place->type, row);
      if (build_run == nullptr) continue;
      const uint32_t module = module_of_oid(build_run->module_id);
      if (std::ranges::find(modules, module) == modules.end()) modules.push_back(module);
    }
  }
  for (const uint32_t module : modules) CFM_RunSectionModule(name, module);
}

// The take-over's end, as the configuration-file task reports it.
void end_take_over(CfmPostRecord* record, uint32_t result) {
  auto* post = reinterpret_cast<TakeOverPost*>(record);
  settle_take_over(
      std::string(record->section.data(), strnlen(record->section.data(), kSectionNameSize)),
      result);
  // The run is over: the arrival that goes on now types as no replay does, and so do the
  // sessions in the port's view.
  CFM_SetCfgRun(kCfgNoOwner, kCfgNoOwner);
  cfm_port_arrived(
      std::string_view(record->section.data(), strnlen(record->section.data(), kSectionNameSize)));
  if (post->ended != 0) {
    VOS_Sm_V(post->ended);
  } else {
    VOS_Free_X(post);
  }
}

thread_local constinit const CfmReplayedLine* t_replayed = nullptr;

char* copy_of(std::string_view text) {
  auto* copy = static_cast<char*>(VOS_Malloc_X(kMemStoredText, text.size() + 1));
  if (copy == nullptr) return nullptr;
  text.copy(copy, text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace

CfmBuildRun* build_run_at(const CfmSectionType& type, uint32_t row) {
  return static_cast<CfmBuildRun*>(CFG_VectGet(*type.build_runs, row));
}

uint32_t CFM_RegBuildRun(std::string_view type_name, uint32_t module_id, CfmBuildRunFunc function) {
  if (type_name.size() >= kSectionNameSize) return 1;
  const GlobalSection hold;
  uint32_t index = 0;
  if (CFM_FindSectionTypeExact(type_name, index) != 0) return 1;
  CfmSectionType& type = *CFM_GetSectionType(index);
  if (!VOS_Assert_X(!row_of(type, module_id))) return 1;
  auto* row = static_cast<CfmBuildRun*>(VOS_Malloc_X(kMemBuildRun, sizeof(CfmBuildRun)));
  if (row == nullptr) return 1;
  *row = {module_id, function};
  uint32_t slot = 0;
  if (const uint32_t result = CFG_VectAdd(*type.build_runs, row, slot); result != kCfgOk) {
    VOS_Free_X(row);
    return result;
  }
  return 0;
}

void CFM_RunSectionModule(std::string_view section, uint32_t module_id) {
  std::vector<CfmBuildRun> rows;
  {
    const GlobalSection hold;
    const auto place = locate(section);
    if (!place) {
      VOS_Assert_X(false);
      return;
    }
    for (uint32_t row = 0; row < place->type.build_runs->used; ++row) {
      const CfmBuildRun* build_run = build_run_at(place->type, row);
      if (build_run && same_module(*build_run, module_id)) rows.push_back(*build_run);
    }
  }
  const std::string name(section);
  for (const CfmBuildRun& build_run : rows) {
    char* text = nullptr;
    if (build_run.function == nullptr || build_run.function(name, text) != 0) continue;
    // The section may have gone, or the row moved, while the function ran. A section taken over
    // keeps the texts that its replay runs until it has run them all.
    const GlobalSection hold;
    const auto slot = locate_row(name, build_run.module_id);
    if (!slot || slot->first->taking_over != 0 || !store_text(*slot->first, slot->second, text)) {
      free_text(text);
    }
  }
}

void CFM_ReplaceBuildRun(std::string_view section, uint32_t module_id, char* text) {
  if (!VOS_Assert_X(section.size() < kSectionNameSize)) return free_text(text);
  if (text == nullptr) {
    CFM_DeleteModuleText(section, module_id);
    if (section == kAllSystem) return;
  }
  Missing missing = Missing::kNothing;
  {
    const GlobalSection hold;
    const auto slot = locate_row(section, module_id, &missing);
    if (!slot || !store_text(*slot->first, slot->second, text)) free_text(text);
  }
  report_replace_failure(missing, section, module_id);
}

void CFM_DeleteModuleText(std::string_view section, uint32_t module_id) {
  if (section == kAllSystem) return CFM_DeleteModuleTextAll(module_id);
  const GlobalSection hold;
  const auto slot = locate_row(section, module_id);
  if (slot) delete_text_of_row(*slot->first, slot->second);
}

void CFM_DeleteModuleTextAll(uint32_t module_id) {
  const GlobalSection hold;
  for (uint32_t index = 0; index < CFM_SectionTypeSlots(); ++index) {
    const CfmSectionType* type = CFM_GetSectionType(index);
    const auto row = type ? row_of(*type, module_id) : std::nullopt;
    if (!row) continue;
    CfmSection* next = nullptr;
    for (CfmSection* section = CFM_GetFirstSection(*type); section;
         section = CFM_GetNextSection(*section, next)) {
      delete_text_of_row(*section, *row);
    }
  }
}

uint32_t CFM_AddCmdToSection(std::string_view section, uint32_t module_id, std::string_view command,
                             std::string_view shown) {
  Missing missing = Missing::kNothing;
  uint32_t result = 1;
  {
    const GlobalSection hold;
    if (const auto place = locate(section, &missing)) {
      missing = Missing::kRow;
      result = add_to_last_row(*place, module_id, command, missing);
    }
  }
  report_add_failure(missing, section, module_id, shown);
  return result;
}

uint32_t CFM_TakeCmdFromSection(std::string_view section, uint32_t module_id,
                                std::string_view command) {
  const std::string added = std::string("\r\n").append(command);
  const GlobalSection hold;
  const auto place = locate(section);
  if (!place) return 1;
  for (uint32_t row = 0; row < place->type.build_runs->used; ++row) {
    const CfmBuildRun* build_run = build_run_at(place->type, row);
    if (!build_run || !same_module(*build_run, module_id)) continue;
    if (row >= place->section.module_texts.used) break;
    char*& text = place->section.module_texts.slots[row];
    if (text == nullptr) continue;
    const std::string_view stored(text);
    for (size_t at = stored.find(added); at != std::string_view::npos;
         at = stored.find(added, at + 1)) {
      const std::string_view after = stored.substr(at + added.size());
      if (!after.empty() && !after.starts_with("\r\n")) continue;
      std::memmove(text + at, text + at + added.size(), after.size() + 1);
      if (CFM_IsBlankText(text) != 0) free_text(text);
      return 0;
    }
  }
  return 1;
}

CfmReplayedLine::CfmReplayedLine(std::string_view line, std::string_view indent)
    : line_(line), indent_(indent), outer_(t_replayed) {
  t_replayed = this;
}

CfmReplayedLine::~CfmReplayedLine() { t_replayed = outer_; }

std::string_view CfmReplayedLine::indent_of(std::string_view command) {
  return t_replayed != nullptr && t_replayed->line_ == command ? t_replayed->indent_ : "";
}

void cfm_take_over_section(std::string_view section) {
  if (section.size() >= kSectionNameSize) return;
  {
    const GlobalSection hold;
    const auto place = locate(section);
    if (!place || place->section.taking_over != 0) return;
    if (!has_replayable_text(place->section)) {
      place->section.state = kSectionLive;
      return;
    }
    place->section.taking_over = 1;
  }
  // The arrival waits until the saved settings are back, so that what is typed after it applies
  // on top of them. The task itself, or a caller inside the global section, cannot wait for it.
  const bool waits = !cfm_in_task() && global_section_depth() == 0;
  auto* post = static_cast<TakeOverPost*>(VOS_Malloc_X(kMemTakeOverPost, sizeof(TakeOverPost)));
  if (post != nullptr) {
    *post = TakeOverPost{};
    section.copy(post->record.section.data(), section.size());
    post->record.owner = VOS_GetMainSlot();
    post->record.done = end_take_over;
    if (waits && VOS_Sm_Create(nullptr, 0, 1, kSmFifoOrder, post->ended) != 0) post->ended = 0;
    const uint32_t ended = post->ended;
    // Typed lines in the port's view wait for the replay; its end takes the mark back.
    cfm_port_arriving(section);
    if (CFM_PostMsg(kReplayAllModules, &post->record) == 0) {
      if (ended == 0) return;  // the task frees the post
      VOS_Sm_P(ended, kVosWait);
      VOS_Sm_Delete(ended);
      VOS_Free_X(post);
      return;
    }
    cfm_port_arrived(section);
    if (ended != 0) VOS_Sm_Delete(ended);
    VOS_Free_X(post);
  }
  // Not replayed, the section keeps its texts.
  const GlobalSection hold;
  if (const auto place = locate(section)) place->section.taking_over = 0;
}

uint32_t CFM_TextAppend(char*& text, std::string_view addition) {
  const size_t old_length = text ? std::strlen(text) : 0;
  const size_t needed = old_length + addition.size() + 1;
  const size_t size =
      old_length + (needed + kStoredTextStep - 1) / kStoredTextStep * kStoredTextStep;
  auto* grown = static_cast<char*>(VOS_Malloc_X(kMemStoredText, size));
  if (grown == nullptr) return 1;
  if (old_length != 0) std::memcpy(grown, text, old_length);
  addition.copy(grown + old_length, addition.size());
  grown[old_length + addition.size()] = '\0';
  free_text(text);
  text = grown;
  return 0;
}

uint32_t CFM_TextListAdd(CfmTextNode*& head, std::string_view text) {
  char* copy = copy_of(text);
  if (copy == nullptr) return 1;
  auto* node = static_cast<CfmTextNode*>(VOS_Malloc_X(kMemTextNode, sizeof(CfmTextNode)));
  if (node == nullptr) {
    VOS_Free_X(copy);
    return 1;
  }
  *node = {nullptr, copy};
  CfmTextNode** tail = &head;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = node;
  return 0;
}

void CFM_TextListFree(CfmTextNode*& head) {
  while (head != nullptr) {
    CfmTextNode* next = head->next;
    VOS_Free_X(head->text);
    VOS_Free_X(head);
    head = next;
  }
}

uint32_t CFM_IsBlankText(const char* text) {
  if (text == nullptr) return 1;
  for (; *text != '\0'; ++text) {
    if (std::strchr(" \t\r\n#!", *text) == nullptr) return 0;
  }
  return 1;
}

uint32_t CFM_PackBuildRun(const CfmSectionType& type, const CfmSection& section,
                          std::string_view text, uint32_t row) {
  const CfmBuildRun* build_run = build_run_at(type, row);
  if (build_run == nullptr) {
    VOS_Assert_X(false);
    return 1;
  }
  auto* packed = static_cast<uint8_t*>(VOS_Malloc_X(kMemStoredText, kPackedHead + text.size()));
  if (packed == nullptr) return 1;
  store_be32(packed, build_run->module_id);
  std::memcpy(packed + 4, section.name.data(), kSectionNameSize);
  if (!text.empty()) std::memcpy(packed + kPackedHead, text.data(), text.size());
  return VOS_Free_X(packed);
}

}  // namespace yrn
