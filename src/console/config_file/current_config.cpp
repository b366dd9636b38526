#include "console/config_file/current_config.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/strings.h"
#include "console/config_file/build_run.h"
#include "console/config_file/commands.h"
#include "console/plane/vector.h"
#include "console/terminal/output.h"
#include "console/terminal/session_access.h"
#include "net/iface/names.h"
#include "net/iface/types.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"
#include "os/kernel/wait_lists.h"
#include "os/memory/allocate.h"
#include "os/memory/pool_ptr.h"
#include "os/task.h"
#include "packet/low_memory.h"

namespace yrn {
namespace {

// A long build gives the processor away after this much running, for this long.
constexpr uint32_t kBusyMs = 500;
constexpr uint32_t kRestMs = 10;
constexpr uint32_t kStoredSectionsBetweenRests = 11;
constexpr uint32_t kSectionsBetweenPauses = 5;
constexpr uint32_t kPauseMs = 1;
constexpr size_t kPostSystemShortText = 10240;
constexpr size_t kCfgTextBuildFailed = 12;
constexpr char kEscForCr = 27;
constexpr char kEmForLf = 25;
constexpr std::string_view kPostSystem = "post-system";

void rest() { VOS_T_DelayIfBusy(kBusyMs, kRestMs); }

// A wait-list cursor over the sections: when the section that it stands on is deleted, it moves
// on to the next one.
class SectionCursor {
 public:
  SectionCursor() { VOS_WaitListReg(kSectionWaitList, handle_, cfm_next_section); }
  SectionCursor(const SectionCursor&) = delete;
  SectionCursor& operator=(const SectionCursor&) = delete;
  ~SectionCursor() {
    if (handle_ != 0) VOS_WaitListUnReg(handle_);
  }

  explicit operator bool() const { return handle_ != 0; }

  // Both inside the global section. The section stood on, or the one that a deletion took it to.
  CfmSection* current() const {
    uintptr_t item = 0;
    return VOS_WaitListGet(handle_, item) == 0 ? reinterpret_cast<CfmSection*>(item) : nullptr;
  }
  bool move_to(CfmSection* section) {
    const auto item = reinterpret_cast<uintptr_t>(section);
    return VOS_WaitListSet(handle_, item, item) == 0;
  }

 private:
  uint32_t handle_ = 0;
};

// What a visit of one visible section sees, taken inside the global section. Outside it, the
// section may go: look at it only inside again, and only while the cursor still stands on it.
struct Visit {
  CfmSection* section;
  const SectionCursor* cursor;
  uint32_t state;
  std::string name;
  std::vector<CfmBuildRun> rows;  // the empty ones as {0, nullptr}

  bool still_there() const { return cursor->current() == section; }
};

// Inside the global section: moves the cursor past the section it stands on.
bool step_past(SectionCursor& cursor, CfmSection& section) {
  CfmSection* next = nullptr;
  return cursor.move_to(CFM_GetNextSection(section, next));
}

// Calls visit(Visit&) for each visible section of the type, outside the global section, until it
// gives non-zero. Gives that, or 0, or kCfgWalkFailed.
template <typename Visitor>
uint32_t walk_sections(const CfmSectionType& type, SectionCursor& cursor, Visitor visit) {
  {
    const GlobalSection hold;
    if (!VOS_Assert_X(cursor.move_to(CFM_GetFirstSection(type)))) return kCfgWalkFailed;
  }
  for (;;) {
    Visit seen{};
    {
      const GlobalSection hold;
      CfmSection* section = cursor.current();
      if (section == nullptr) return 0;
      if (section->state == kSectionInvisible) {
        if (!VOS_Assert_X(step_past(cursor, *section))) return kCfgWalkFailed;
        continue;
      }
      section->owning_list = type.sections;
      seen = {section, &cursor, section->state, section->name.data(), {}};
      for (uint32_t row = 0; row < type.build_runs->used; ++row) {
        const CfmBuildRun* build_run = build_run_at(type, row);
        seen.rows.push_back(build_run ? *build_run : CfmBuildRun{0, nullptr});
      }
    }
    if (const uint32_t result = visit(seen); result != 0) return result;
    const GlobalSection hold;
    // Deleted meanwhile, the section has taken the cursor on with it already.
    if (seen.still_there() && !VOS_Assert_X(step_past(cursor, *seen.section))) {
      return kCfgWalkFailed;
    }
  }
}

// Inside the global section: the stored text of a row that contributes, or null.
const char* stored_text(const CfmSection& section, uint32_t row) {
  if (row >= section.module_texts.allocated) return nullptr;
  const uint32_t state =
      row < section.module_states.allocated ? section.module_states.slots[row] : kModuleNormal;
  const char* text = section.module_texts.slots[row];
  return state == kModuleNormal && !CFM_IsBlankText(text) ? text : nullptr;
}

bool is_system_like(const CfmSectionType& type) {
  const std::string_view name = type.name.data();
  return compare_case_blind(name, "system") == 0 || compare_case_blind(name, "post-system") == 0;
}

uint32_t append(CfmText& buffer, std::string_view piece) {
  const uint64_t length = uint64_t{buffer.length} + piece.size();
  if (!VOS_Assert_X(length < buffer.maximum)) return kCfgTextFull;
  if (length >= kCfgTextLimit) return kCfgTextTooLong;
  piece.copy(buffer.data + buffer.length, piece.size());
  buffer.length = static_cast<uint32_t>(length);
  buffer.data[buffer.length] = '\0';
  return 0;
}

// The build and the measure report a failing build-run function in the log at once, and to the
// terminal of the calling task once the walk is over: they gather the whole time.
class Reporting : public CfgOutput {
 public:
  void failed(std::string_view section, CfmBuildRunFunc function) override {
    const char* format =
        EXEC_GetTextTablesByLang(kExecEnglish)[kExecCfgFileTexts][kCfgTextBuildFailed];
    std::string text = cfm_build_failure_text(format, section, function);
    CFM_LogInfo(text);
    untold_.push_back(std::move(text));
  }
  bool writes_to_terminal() const override { return false; }
  void tell() const {
    for (const std::string& text : untold_) EXEC_OutString(EXEC_GetSelfLine(), text);
  }

 private:
  std::vector<std::string> untold_;
};

class Builder final : public Reporting {
 public:
  explicit Builder(CfmText& buffer) : buffer_(buffer) {}
  uint32_t separator() override {
    if (buffer_.length > 0 && buffer_.data[buffer_.length - 1] == '#') return 0;
    return append(buffer_, kSectionSeparator);
  }
  uint32_t text(std::string_view piece) override { return append(buffer_, piece); }

 private:
  CfmText& buffer_;
};

class Measure final : public Reporting {
 public:
  uint32_t separator() override { return text(kSectionSeparator); }
  uint32_t text(std::string_view piece) override {
    total_ += piece.size();
    return 0;
  }
  uint64_t total() const { return total_; }

 private:
  uint64_t total_ = 0;
};

// The walk's count among the builds under way, for as long as it gathers.
class BuildingCount {
 public:
  BuildingCount() { CFM_BeginBuildingCfg(); }
  BuildingCount(const BuildingCount&) = delete;
  BuildingCount& operator=(const BuildingCount&) = delete;
  ~BuildingCount() { CFM_EndBuildingCfg(); }
};

// A walk's pieces kept for a terminal, with its failing build-run functions in their places. The
// walk gathers them on the heap; sealed, they move into one block of the pool, each piece ended by
// a NUL (no text of the configuration holds one), which a reader may keep at a More prompt as long
// as its line's idle limit. The text stays below the current configuration's own limit.
class Gathering final : public CfgOutput {
 public:
  uint32_t separator() override { return text(kSectionSeparator); }
  uint32_t text(std::string_view piece) override {
    if (uint64_t{length_} + piece.size() >= kCfgTextLimit) return kCfgTextTooLong;
    length_ += static_cast<uint32_t>(piece.size());
    pieces_.append(piece);
    pieces_ += '\0';
    ++count_;
    return 0;
  }
  void failed(std::string_view section, CfmBuildRunFunc function) override {
    failures_.push_back({count_, std::string(section), function});
  }
  bool writes_to_terminal() const override { return false; }

  // Moves the pieces into the pool: false when it is short. While the pool is tight no new copy is
  // taken, as backlogs stop growing then: readers who pause may hold copies only out of what
  // traffic leaves, and the copies already held stay with their readers.
  bool seal() {
    if (is_memory_tight()) return false;
    block_ = PoolBlock::copy_of(kMemDisplayCopy, bytes_of(pieces_));
    if (!block_) return false;
    std::string().swap(pieces_);
    return true;
  }

  // Hands the sealed pieces on in their order, each failure before the piece that followed it.
  uint32_t hand_to(CfgOutput& output) const {
    const std::string_view all(reinterpret_cast<const char*>(block_.data()), block_.size());
    auto failure = failures_.begin();
    size_t at = 0;
    for (uint32_t piece = 0; piece < count_; ++piece) {
      for (; failure != failures_.end() && failure->before_piece == piece; ++failure) {
        output.failed(failure->section, failure->function);
      }
      const size_t end = all.find('\0', at);
      if (const uint32_t result = output.text(all.substr(at, end - at)); result != 0) {
        return result;
      }
      at = end + 1;
    }
    for (; failure != failures_.end(); ++failure) {
      output.failed(failure->section, failure->function);
    }
    return 0;
  }

 private:
  struct Failure {
    uint32_t before_piece;
    std::string section;
    CfmBuildRunFunc function;
  };

  std::string pieces_;
  uint32_t length_ = 0;  // of the text, the NULs not counted
  uint32_t count_ = 0;
  std::vector<Failure> failures_;
  PoolBlock block_;
};

// The separator goes before a section's first text, and in "system" and "post-system" before the
// first text of each module.
class SectionWriter {
 public:
  SectionWriter(CfgOutput& output, uint32_t& last_module, bool system_like)
      : output_(output), last_module_(last_module), system_like_(system_like) {}

  uint32_t live(const CfmBuildRun& row, std::string_view piece) {
    if (system_like_ && row.module_id != last_module_) {
      separated_ = false;
      last_module_ = row.module_id;
    }
    return write(piece);
  }

  uint32_t write(std::string_view piece) {
    if (!separated_) {
      separated_ = true;
      if (const uint32_t result = output_.separator(); result != 0) return result;
    }
    return output_.text(piece);
  }

 private:
  CfgOutput& output_;
  uint32_t& last_module_;
  bool system_like_;
  bool separated_ = false;
};

bool restores_line_breaks(const Visit& seen, const CfgWalkChoice& choice, size_t row) {
  if (choice.post_system == CfgWalkChoice::kAsGiven ||
      compare_case_blind(seen.name, kPostSystem) != 0) {
    return false;
  }
  if (choice.post_system == CfgWalkChoice::kSecondToLastRow) return row + 2 == seen.rows.size();
  return true;
}

uint32_t write_live(const Visit& seen, const CfgWalkChoice& choice, SectionWriter& writer,
                    CfgOutput& output) {
  for (size_t row = 0; row < seen.rows.size(); ++row) {
    const CfmBuildRun& build_run = seen.rows[row];
    if (build_run.function == nullptr) continue;
    rest();
    char* text = nullptr;
    if (build_run.function(seen.name, text) != 0) {
      if (text != nullptr) VOS_Free_X(text);
      output.failed(seen.name, build_run.function);
      continue;
    }
    if (CFM_IsBlankText(text)) {
      if (text != nullptr) VOS_Free_X(text);
      continue;
    }
    if (restores_line_breaks(seen, choice, row) &&
        (choice.post_system != CfgWalkChoice::kShortTexts ||
         std::strlen(text) < kPostSystemShortText)) {
      cfm_restore_line_breaks(text);
    }
    const uint32_t result = writer.live(build_run, text);
    VOS_Free_X(text);
    if (result != 0) return result;
  }
  return 0;
}

// The stored texts are copied inside the global section and written outside it.
uint32_t write_stored(const Visit& seen, SectionWriter& writer) {
  std::vector<std::string> texts;
  {
    const GlobalSection hold;
    if (!seen.still_there()) return 0;
    for (uint32_t row = 0; row < seen.rows.size(); ++row) {
      if (const char* text = stored_text(*seen.section, row)) texts.emplace_back(text);
    }
  }
  for (const std::string& text : texts) {
    if (const uint32_t result = writer.write(text); result != 0) return result;
  }
  return 0;
}

}  // namespace

namespace {

uint32_t walk_configuration(CfgOutput& output, const CfgWalkChoice& choice) {
  const BuildingCount building;
  SectionCursor cursor;
  if (!VOS_Assert_X(static_cast<bool>(cursor))) return kCfgWalkFailed;
  uint32_t last_module = kCfgNoOwner;
  uint32_t shown = 0;
  for (uint32_t index = 0; index < CFM_SectionTypeSlots(); ++index) {
    const CfmSectionType* type = CFM_GetSectionType(index);
    if (type == nullptr || (choice.type && !choice.type(*type))) continue;
    const bool system_like = is_system_like(*type);
    uint32_t stored_in_a_row = 0;
    const uint32_t result = walk_sections(*type, cursor, [&](const Visit& seen) {
      if (choice.section && !choice.section(seen.name)) return 0U;
      if (choice.paced && ++shown % kSectionsBetweenPauses == 0) VOS_T_Delay(kPauseMs);
      SectionWriter writer(output, last_module, system_like);
      if (seen.state == kSectionLive) {
        stored_in_a_row = 0;
        const uint32_t written = write_live(seen, choice, writer, output);
        rest();
        return written;
      }
      const uint32_t written = write_stored(seen, writer);
      if (++stored_in_a_row % kStoredSectionsBetweenRests == 0) rest();
      return written;
    });
    if (result != 0) return result;
    rest();
  }
  return output.text(kConfigEnd);
}

}  // namespace

uint32_t cfm_write_configuration(CfgOutput& target, const CfgWalkChoice& choice) {
  if (!target.writes_to_terminal()) return walk_configuration(target, choice);
  Gathering gathered;
  if (const uint32_t result = walk_configuration(gathered, choice); result != 0) return result;
  if (!gathered.seal()) return kCfgCopyNoRoom;
  return gathered.hand_to(target);
}

uintptr_t cfm_next_section(uintptr_t aux, uintptr_t& next_aux) {
  CfmSection* next = nullptr;
  CFM_GetNextSection(*reinterpret_cast<CfmSection*>(aux), next);
  next_aux = reinterpret_cast<uintptr_t>(next);
  return next_aux;
}

void cfm_restore_line_breaks(char* text) {
  for (; *text != '\0'; ++text) {
    if (*text == kEscForCr) *text = '\r';
    if (*text == kEmForLf) *text = '\n';
  }
}

std::string cfm_build_failure_text(std::string_view format, std::string_view section,
                                   CfmBuildRunFunc function) {
  char address[9];
  std::snprintf(address, sizeof address, "%.8x",
                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(function)));
  std::string text;
  for (size_t at = 0; at < format.size();) {
    if (format.substr(at, 2) == "%s") {
      text.append(section);
      at += 2;
    } else if (format.substr(at, 4) == "%.8x") {
      text.append(address);
      at += 4;
    } else {
      text += format[at++];
    }
  }
  return text;
}

namespace {

// 0 as soon as a section of the type has a text to show.
uint32_t has_text(const Visit& seen) {
  if (seen.state != kSectionLive) {
    const GlobalSection hold;
    if (!seen.still_there()) return 1;
    for (uint32_t row = 0; row < seen.rows.size(); ++row) {
      if (stored_text(*seen.section, row) != nullptr) return 0;
    }
    return 1;
  }
  for (const CfmBuildRun& row : seen.rows) {
    if (row.function == nullptr) continue;
    char* text = nullptr;
    const uint32_t result = row.function(seen.name, text);
    const bool blank = CFM_IsBlankText(text) == 1;
    if (text != nullptr) VOS_Free_X(text);
    if (result != 0) return result;
    if (!blank) return 0;
  }
  return 1;
}

constexpr uint32_t kFoundText = 0xFFFFFFFE;  // ends the walk: not an error

}  // namespace

uint32_t CFM_AppendText(CfmText& buffer, const char* text) {
  return text == nullptr ? 0 : append(buffer, text);
}

uint32_t CFM_BuildCfgText(CfmText& buffer) {
  Builder builder(buffer);
  const uint32_t result = cfm_write_configuration(builder, {});
  builder.tell();
  return result;
}

uint32_t CFM_CalcCfgLen() {
  Measure measure;
  const uint32_t result = cfm_write_configuration(measure, {});
  measure.tell();
  if (result != 0) return kCfgLengthUnknown;
  return static_cast<uint32_t>(std::min<uint64_t>(measure.total(), kCfgLengthUnknown - 1));
}

uint32_t cfm_interface_kind(const CfmSectionType& type) {
  const uint32_t attributes = IF_GetTypeWordAttr(type.name.data());
  if ((attributes & kIfTypeInterface) != 0) return kIfTypeInterface;
  return attributes & kIfTypeController;
}

uint32_t CFM_IsCfgTypeEmpty(uint32_t index) {
  const CfmSectionType* type = CFM_GetSectionType(index);
  if (type == nullptr || cfm_interface_kind(*type) != 0) return 1;
  SectionCursor cursor;
  if (!VOS_Assert_X(static_cast<bool>(cursor))) return kCfgWalkFailed;
  const uint32_t result = walk_sections(*type, cursor, [](const Visit& seen) {
    const uint32_t answer = has_text(seen);
    if (answer == 0) return kFoundText;
    return answer == 1 ? 0U : answer;
  });
  if (result == kFoundText) return 0;
  return result == 0 ? 1 : result;
}

int32_t CFM_FindCfgType(std::string_view word, bool by_prefix) {
  uint32_t exact_count = 0;
  uint32_t prefix_count = 0;
  int32_t exact = kNoCfgType;
  int32_t prefix = kNoCfgType;
  for (uint32_t index = 0; index < CFM_SectionTypeSlots(); ++index) {
    const CfmSectionType* type = CFM_GetSectionType(index);
    if (type == nullptr) continue;
    const std::string_view name = type->name.data();
    if (!by_prefix) {
      if (compare_case_blind(name, word) == 0) return static_cast<int32_t>(index);
      continue;
    }
    if (!starts_case_blind(name, word) || CFM_IsCfgTypeEmpty(index) != 0) continue;
    if (name.size() == word.size()) {
      ++exact_count;
      exact = static_cast<int32_t>(index);
    } else {
      ++prefix_count;
      prefix = static_cast<int32_t>(index);
    }
  }
  VOS_Assert_X(exact_count < 2);
  if (exact_count == 1) return exact;
  return exact_count == 0 && prefix_count == 1 ? prefix : kNoCfgType;
}

uint32_t CFM_CheckCfgType(std::string_view word) {
  return CFM_FindCfgType(word, true) == kNoCfgType ? 1 : 0;
}

}  // namespace yrn
