// The section types and their sections. Everything here runs inside the global section, which
// also keeps the walks of the wait lists in step with a deletion.

#include "console/config_file/sections.h"

#include <algorithm>
#include <optional>

#include "base/strings.h"
#include "console/plane/vector.h"
#include "net/iface/names.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"
#include "os/kernel/wait_lists.h"
#include "os/memory/pool_ptr.h"

namespace yrn {
namespace {

// Keeps a registry of section types, where each type owns a vector of build-run rows and an
// ordered list of sections. A section name reaches its section in two steps: its type word picks
// the type, then a case-blind walk of that type's list finds the entry. The registry has to be
// made first, then types registered, then sections created. The helpers take no hold themselves
// and count on the caller's, which also keeps the pointers they hand back alive, since a deletion
// frees the section at once.
constexpr uint32_t kTypeFound = 0;
constexpr uint32_t kTypeMissing = 2;
constexpr uint32_t kTypeNameBad = 2;
constexpr uint32_t kTypeExists = 3;
constexpr uint32_t kNotReplaying = 0;
constexpr uint32_t kReplaying = 1;
constexpr uint32_t kNoSuchSection = 2;
constexpr uint32_t kLongestTypeWord = kSectionNameSize;

// Null until the configuration file starts.
constinit CfgVector* g_section_types = nullptr;

// Strictly less, so that the terminator has room: 79 characters pass, 80 do not.
bool fits(std::string_view name) { return name.size() < kSectionNameSize; }

// The view ends at the first NUL, so the array must hold one; copy_name sees to that.
std::string_view text_of(const std::array<char, kSectionNameSize>& name) { return name.data(); }

// Filling first leaves a NUL after the copied text, as at most 79 of the 80 bytes are written. A
// longer name is cut without a report, which can happen to a view name, since registration checks
// the length of the type name alone.
void copy_name(std::array<char, kSectionNameSize>& to, std::string_view name) {
  to.fill('\0');
  name.substr(0, kSectionNameSize - 1).copy(to.data(), kSectionNameSize - 1);
}

CfmSectionType* type_at(uint32_t index) {
  if (g_section_types == nullptr) return nullptr;
  return static_cast<CfmSectionType*>(CFG_VectGet(*g_section_types, index));
}

// Valid for list members but not for the anchor, which is a bare node with no section around it;
// callers rule the anchor out first.
CfmSection& section_of(UTL_DLL_NODE_S& node) { return static_cast<CfmSection&>(node); }

CfmSection* first_section_of(const UTL_DLL_HEAD_S& list) {
  return list.count == 0 ? nullptr : &section_of(*list.anchor.next);
}

// Walks to the end rather than stopping early, because the list is ordered by IF_CompareIfName
// while the match uses a case-blind comparison. CFM_GetNextSection enters the global section again
// inside the caller's hold, so holds must nest.
CfmSection* find_in(const CfmSectionType& type, std::string_view name) {
  for (CfmSection* section = first_section_of(*type.sections); section != nullptr;) {
    if (CFM_CompareSectionName(name, *section) == 0) return section;
    CfmSection* next = nullptr;
    section = CFM_GetNextSection(*section, next);
  }
  return nullptr;
}

CfmSectionType* type_of_section(std::string_view name) {
  uint32_t index = 0;
  if (!fits(name) || CFM_FindSectionType(name, index) != kTypeFound) return nullptr;
  return type_at(index);
}

// Refers into the registry and the list, so it must not outlive the hold under which it was found.
struct Found {
  const CfmSectionType& type;
  CfmSection& section;
};

// The section with its type, or nothing, which is reported.
std::optional<Found> find_reported(std::string_view name) {
  const CfmSectionType* type = type_of_section(name);
  CfmSection* section = type ? find_in(*type, name) : nullptr;
  if (type == nullptr || section == nullptr) {
    VOS_Assert_X(false);
    return std::nullopt;
  }
  return Found{*type, *section};
}

// The silent counterpart of find_reported, for callers to whom a missing section is an ordinary
// answer.
CfmSection* find_section(std::string_view name) {
  const CfmSectionType* type = type_of_section(name);
  return type ? find_in(*type, name) : nullptr;
}

// Grows to exactly row + 1 slots: with 2 allocated, row 4 gives 5, and slots 2 to 4 start as zero
// or null. Growth may move the array, so slot pointers taken earlier become invalid. When memory
// is short the old array and its count stay as they were. `used` is left alone.
template <typename T>
T* grown_slot(CfmSlots<T>& slots, uint32_t row, uint32_t info) {
  if (row < slots.allocated) return &slots.slots[row];
  const uint32_t allocated = row + 1;
  void* grown = slots.slots ? VOS_Mem_Realloc_X(slots.slots, sizeof(T) * allocated)
                            : VOS_Malloc_X(info, sizeof(T) * allocated);
  if (grown == nullptr) return nullptr;
  slots.slots = static_cast<T*>(grown);
  std::fill(slots.slots + slots.allocated, slots.slots + allocated, T{});
  slots.allocated = allocated;
  return &slots.slots[row];
}

// Runs over `allocated`, not `used`, because growing a vector does not advance `used` and a text
// could sit beyond it. The section must be on no list by now: it was either never inserted or has
// just been removed.
void free_section(CfmSection* section) {
  for (uint32_t row = 0; row < section->module_texts.allocated; ++row) {
    if (section->module_texts.slots[row] != nullptr) VOS_Free_X(section->module_texts.slots[row]);
  }
  if (section->module_texts.slots != nullptr) VOS_Free_X(section->module_texts.slots);
  if (section->module_states.slots != nullptr) VOS_Free_X(section->module_states.slots);
  section->~CfmSection();
  VOS_Free_X(section);
}

// A section with a slot for each of the type's rows, at least one.
PoolPtr<CfmSection> make_section(const CfmSectionType& type, std::string_view name) {
  PoolPtr<CfmSection> section = make_pooled<CfmSection>(kMemSection);
  if (!section) return nullptr;
  copy_name(section->name, name);
  section->owning_list = type.sections;
  // At least one row, as rows - 1 would wrap round for a type without rows. A type with 3 rows
  // asks for slot 2 and so gets 3 slots.
  const uint32_t rows = std::max(type.build_runs->used, 1U);
  if (!grown_slot(section->module_texts, rows - 1, kMemSectionTexts) ||
      !grown_slot(section->module_states, rows - 1, kMemSectionStates)) {
    // Released first so that the section has a single owner; free_section copes with either array
    // still being null.
    free_section(section.release());
    return nullptr;
  }
  return section;
}

// Places the section before the first one against which the comparison gives 1. If there is none,
// or the list is empty, it goes to the tail.
void insert_in_order(CfmSectionType& type, CfmSection& section) {
  UTL_DLL_HEAD_S& list = *type.sections;
  for (UTL_DLL_NODE_S* node = list.anchor.next; node != &list.anchor; node = node->next) {
    if (IF_CompareIfName(text_of(section.name), text_of(section_of(*node).name)) == 1) {
      UTL_DllInsertBetween(list, *node->previous, section, *node);
      return;
    }
  }
  UTL_DllAppend(list, section);
}

// Also takes a half-built type, whose missing parts are null. It frees the list head but no
// sections, so it suits only a type that has none yet, as when registration fails.
void free_type(CfmSectionType* type) {
  if (type->build_runs != nullptr) CFG_VectFree(type->build_runs);
  if (type->sections != nullptr) {
    type->sections->~UTL_DLL_HEAD_S();
    VOS_Free_X(type->sections);
  }
  VOS_Free_X(type);
}

}  // namespace

void CFM_InitSectionTypes() {
  const GlobalSection hold;
  // A second call is reported and keeps the existing registry with its types.
  if (!VOS_Assert_X(g_section_types == nullptr)) return;
  VOS_Assert_X(CFG_VectCreate(g_section_types, 1, kMemSectionTypes) == kCfgOk);
}

uint32_t CFM_RegSectionType(std::string_view name, std::string_view view_name) {
  if (name.empty() || !fits(name)) return kTypeNameBad;
  const GlobalSection hold;
  if (!VOS_Assert_X(g_section_types != nullptr)) return 1;
  uint32_t index = 0;
  // Checked under the same hold as the add below, so two tasks cannot both register one name.
  if (CFM_FindSectionTypeExact(name, index) == kTypeFound) return kTypeExists;

  auto* type = static_cast<CfmSectionType*>(VOS_Malloc_X(kMemSectionType, sizeof(CfmSectionType)));
  if (type == nullptr) return 1;
  *type = {};
  copy_name(type->name, name);
  copy_name(type->view_name, view_name);
  PoolPtr<UTL_DLL_HEAD_S> list = make_pooled<UTL_DLL_HEAD_S>(kMemSectionList);
  if (!list || CFG_VectCreate(type->build_runs, 1) != kCfgOk) {
    free_type(type);
    return 1;
  }
  // The type takes the list head over only now. Until this point a failure leaves `sections` null,
  // and the head is freed by its own pointer, not by free_type as well.
  type->sections = list.release();
  if (const uint32_t result = CFG_VectAdd(*g_section_types, type, index); result != kCfgOk) {
    free_type(type);
    return result;
  }
  return 0;
}

uint32_t CFM_FindSectionTypeExact(std::string_view name, uint32_t& index) {
  const GlobalSection hold;
  if (g_section_types == nullptr) return kTypeMissing;
  for (uint32_t slot = 0; slot < g_section_types->used; ++slot) {
    const CfmSectionType* type = type_at(slot);
    if (type && compare_case_blind(text_of(type->name), name) == 0) {
      index = slot;
      return kTypeFound;
    }
  }
  return kTypeMissing;
}

// With types "ab" and "abc", the word "abcd" matches both as a prefix and the higher slot wins,
// whichever name is longer. The word "ab" matches the first exactly. `index` is written only on
// success.
uint32_t CFM_FindSectionType(std::string_view section, uint32_t& index) {
  std::array<char, kLongestTypeWord + 1> buffer{};
  uint32_t length = 0;
  std::string_view rest = section;
  if (IF_GetIfTypeWord(rest, buffer, kLongestTypeWord, length) != 0) return kTypeMissing;
  const std::string_view word(buffer.data(), length);

  const GlobalSection hold;
  if (g_section_types == nullptr) return kTypeMissing;
  // Remembered rather than returned at once, since an exact match in a later slot still takes
  // precedence.
  std::optional<uint32_t> prefix_match;
  for (uint32_t slot = 0; slot < g_section_types->used; ++slot) {
    const CfmSectionType* type = type_at(slot);
    if (type == nullptr) continue;
    const std::string_view name = text_of(type->name);
    if (compare_case_blind(name, word) == 0) {
      index = slot;
      return kTypeFound;
    }
    if (starts_case_blind(word, name)) prefix_match = slot;
  }
  if (!prefix_match) return kTypeMissing;
  index = *prefix_match;
  return kTypeFound;
}

CfmSectionType* CFM_GetSectionType(uint32_t index) {
  const GlobalSection hold;
  return type_at(index);
}

uint32_t CFM_SectionTypeSlots() {
  const GlobalSection hold;
  return g_section_types ? g_section_types->used : 0;
}

uint32_t CFM_CreateSection(std::string_view name) {
  const GlobalSection hold;
  CfmSectionType* type = type_of_section(name);
  if (type == nullptr || find_in(*type, name) != nullptr) return 1;
  PoolPtr<CfmSection> section = make_section(*type, name);
  if (!section) return 1;
  // From here the list owns the section, until CFM_DeleteSection removes it.
  insert_in_order(*type, *section.release());
  return 0;
}

void CFM_SetSectionState(std::string_view name, uint32_t state) {
  if (!VOS_Assert_X(state <= kSectionLive)) return;
  const GlobalSection hold;
  if (const auto found = find_reported(name)) found->section.state = state;
}

void CFM_SetSectionModuleState(std::string_view name, uint32_t module_id, uint32_t state) {
  if (!VOS_Assert_X(state <= kSectionLive)) return;
  const GlobalSection hold;
  const auto found = find_reported(name);
  if (!found) return;
  const CfgVector& rows = *found->type.build_runs;
  // The row's position in the type is also the slot's position in the section: a module at row 3
  // sets slot 3. The slot is grown on demand, as the type may have gained rows since the section
  // was made.
  for (uint32_t row = 0; row < rows.used; ++row) {
    const auto* build_run = static_cast<const CfmBuildRun*>(CFG_VectGet(rows, row));
    if (build_run == nullptr || build_run->module_id != module_id) continue;
    uint32_t* slot = CFM_SectionModuleState(found->section, row);
    if (slot != nullptr) {
      *slot = state;
    } else {
      VOS_Assert_X(false);
    }
    return;
  }
  // Reached when no row of the type has this module id.
  VOS_Assert_X(false);
}

void CFM_DeleteSection(std::string_view name) {
  const GlobalSection hold;
  const auto found = find_reported(name);
  if (!found) return;
  CfmSection* section = &found->section;
  // Must come before the removal: walks standing on this section are moved to its successor while
  // its links still hold. Freeing comes last.
  VOS_WaitListDelFromList(kSectionWaitList, reinterpret_cast<uintptr_t>(section));
  UTL_DllRemove(*found->type.sections, *section);
  free_section(section);
}

uint32_t CFM_IsSectionReplaying(std::string_view name) {
  const GlobalSection hold;
  const CfmSection* section = find_section(name);
  if (section == nullptr) return kNoSuchSection;
  return section->replaying != 0 ? kReplaying : kNotReplaying;
}

void CFM_SetSectionReplaying(CfmSection& section, uint32_t replaying) {
  const GlobalSection hold;
  section.replaying = replaying;
}

// Exact and case-sensitive, unlike the section lookups.
uint32_t CFM_IsPostSystem(std::string_view name) { return name == "post-system" ? 1 : 0; }

int32_t CFM_CompareSectionName(std::string_view name, const CfmSection& section) {
  return compare_case_blind(name, text_of(section.name));
}

CfmSection* CFM_FindSection(std::string_view name) {
  const GlobalSection hold;
  return find_section(name);
}

CfmSection* CFM_GetNextSection(const CfmSection& section, CfmSection*& next) {
  const GlobalSection hold;
  next = nullptr;
  const UTL_DLL_HEAD_S* list = section.owning_list;
  // The list is circular through its anchor, so the last section's `next` is the anchor, which
  // counts as the end.
  if (list != nullptr && section.next != nullptr && section.next != &list->anchor) {
    next = &section_of(*section.next);
  }
  return next;
}

CfmSection* CFM_GetFirstSection(const CfmSectionType& type) {
  const GlobalSection hold;
  return first_section_of(*type.sections);
}

// Takes no hold, so the caller must have one. The pointer lasts until the vector next grows or the
// section is deleted.
uint32_t* CFM_SectionModuleState(CfmSection& section, uint32_t row) {
  return grown_slot(section.module_states, row, kMemSectionStates);
}

char** CFM_SectionModuleText(CfmSection& section, uint32_t row) {
  return grown_slot(section.module_texts, row, kMemSectionTexts);
}

}  // namespace yrn
