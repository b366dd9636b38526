// The configuration file's state and its sections. A section is one configurable object (the
// system, one interface, one line) of a section type, with one piece of configuration text for each
// module that contributes to it. The command line makes and drops sections with its view
// instances, and every task may ask whether the saved configuration is being replayed.
//
// The state words are atomic. The section types and sections are changed and walked inside the
// global section, which no call holds across a build-run function or a wait.

#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/doubly_linked_list.h"

namespace yrn {

struct CfgVector;

// Configuration states.
inline constexpr uint32_t kCfgStateNone = 0;  // before the configuration file starts
inline constexpr uint32_t kCfgStateReady = 9;
inline constexpr uint32_t kCfgStateFirstPass = 10;  // replaying: interface-like sections only
inline constexpr uint32_t kCfgStateSecondPass = 11;
inline constexpr uint32_t kCfgStateRecovered = 12;

inline constexpr uint32_t kCfgNoOwner = 0xFFFFFFFF;  // of a replay owner or module; also "any"

// Section states.
inline constexpr uint32_t kSectionStored = 0;  // its configuration is the texts stored in it
inline constexpr uint32_t kSectionInvisible = 1;
inline constexpr uint32_t kSectionLive = 2;  // its configuration comes from the build-run rows

// Module states in a section: only 0 contributes stored text.
inline constexpr uint32_t kModuleNormal = 0;
inline constexpr uint32_t kModuleSkipped = 1;

inline constexpr size_t kSectionNameSize = 80;  // so a name has at most 79 characters

inline constexpr uint32_t kMemSectionTypes = 0x1710006;
inline constexpr uint32_t kMemSectionType = 0x1710270;
inline constexpr uint32_t kMemSection = 0x1710271;
inline constexpr uint32_t kMemSectionList = 0x1710273;
inline constexpr uint32_t kMemSectionStates = 0x1710001;
inline constexpr uint32_t kMemSectionTexts = 0x1710006;

// Wait lists of this main type walk the sections; a deleted section moves them on.
inline constexpr uint32_t kSectionWaitList = 1040;

// Gives 0 and, in `text`, null or a NUL-terminated text from VOS_Malloc_X that the caller frees;
// or an error. Each line of the text begins with "\r\n".
using CfmBuildRunFunc = uint32_t (*)(std::string_view section, char*& text);

// One module's way of contributing to the sections of a type. Row i of a type owns slot i of each
// of its sections' vectors.
struct CfmBuildRun {
  uint32_t module_id;
  CfmBuildRunFunc function;
};

struct CfmSectionType {
  std::array<char, kSectionNameSize> name;
  std::array<char, kSectionNameSize> view_name;
  CfgVector* build_runs;     // of CfmBuildRun
  UTL_DLL_HEAD_S* sections;  // of CfmSection, in interface-name order
};

template <typename T>
struct CfmSlots {
  uint32_t used;  // one past the last slot in use
  uint32_t allocated;
  T* slots;
};

struct CfmSection : UTL_DLL_NODE_S {
  UTL_DLL_HEAD_S* owning_list;
  uint32_t state;
  std::array<char, kSectionNameSize> name;
  CfmSlots<uint32_t> module_states;
  CfmSlots<char*> module_texts;  // owned
  uint32_t replaying;
  // 1 from its interface's arrival until the configuration-file task has run the stored texts:
  // meanwhile they stay its configuration, and the commands they run do not rewrite them.
  uint32_t taking_over;
};

// --- State ---

uint32_t CFM_GetCfgState();  // a state outside 9 to 12 is reported
uint32_t CFM_IsRecoverFinished();
uint32_t CFM_IsRecovering();
uint32_t CFM_IsBuildingCfg();
// With kCfgNoOwner: 1 while any replay owner is set. Else 1 when the owner is that board slot.
uint32_t CFM_IsCfgRunOwner(uint32_t owner);
uint32_t CFM_IsCfgRunModule(uint32_t module_id);
uint32_t CFM_GetCfgRunOwner();
uint32_t CFM_IsCfgBusy();

// For the configuration-file task and the builder.
void CFM_SetCfgState(uint32_t state);
// The builds under way are counted, so that of two that overlap the first to end leaves the other
// counted. A build counts only while it gathers text, never while it writes to a terminal.
void CFM_BeginBuildingCfg();
void CFM_EndBuildingCfg();
void CFM_SetCfgRun(uint32_t owner, uint32_t module_id);
void CFM_AddRecoverTime(uint32_t milliseconds);
uint32_t CFM_GetRecoverTime();

// --- Section types and sections ---
// Names of 80 characters or more are refused. Until the registry exists no name has a type.

// Makes the empty registry of section types.
void CFM_InitSectionTypes();

// 0; 2 for an empty or too long name; 3 when the type exists (case-blind); 1 when memory is short.
uint32_t CFM_RegSectionType(std::string_view name, std::string_view view_name);
// 0 and the registry index of the type of that name, case-blind; 2 when none.
uint32_t CFM_FindSectionTypeExact(std::string_view name, uint32_t& index);
// 0 and the index of the type of a section name: the one named as its type word, else the last
// whose name begins that word (case-blind); 2 when none.
uint32_t CFM_FindSectionType(std::string_view section, uint32_t& index);
// The type at a registry index, or null.
CfmSectionType* CFM_GetSectionType(uint32_t index);
// The registry's slot count: a walk over the types runs below it and skips null.
uint32_t CFM_SectionTypeSlots();

// 0; 1 when the name is too long, has no type, exists already (case-blind) or memory is short.
uint32_t CFM_CreateSection(std::string_view name);
// A bad state or an unknown section is reported and changes nothing.
void CFM_SetSectionState(std::string_view name, uint32_t state);
// Sets the state of the section's slot for the type's row of exactly that module id.
void CFM_SetSectionModuleState(std::string_view name, uint32_t module_id, uint32_t state);
// Frees the section and its texts; a walk that stands on it moves to the next section.
void CFM_DeleteSection(std::string_view name);
// 1 while the configuration-file task replays it, 0 if not, 2 for a name without section.
uint32_t CFM_IsSectionReplaying(std::string_view name);
void CFM_SetSectionReplaying(CfmSection& section, uint32_t replaying);
uint32_t CFM_IsPostSystem(std::string_view name);
// Case-blind: 0 when equal, else negative or positive as the name sorts before or after.
int32_t CFM_CompareSectionName(std::string_view name, const CfmSection& section);
// The section of that name, or null.
CfmSection* CFM_FindSection(std::string_view name);
// The section after this one in its type's list, or null; also stored in `next`.
CfmSection* CFM_GetNextSection(const CfmSection& section, CfmSection*& next);
// The first section of the type, or null.
CfmSection* CFM_GetFirstSection(const CfmSectionType& type);

// The slot of row `row` in a section's vectors, grown to cover it: null when memory is short.
uint32_t* CFM_SectionModuleState(CfmSection& section, uint32_t row);
char** CFM_SectionModuleText(CfmSection& section, uint32_t row);

// --- Recovery checks and replay requests ---

inline constexpr uint32_t kRecoverCheckSlots = 5;
// Gives 0 when the saved configuration may be replayed.
using CfmRecoverCheck = uint32_t (*)();

// 0, or 1 when all five slots are taken.
uint32_t CFM_RegRecoverCheck(CfmRecoverCheck check);
// 1 when every check agreed or none is registered; 0 at the first that refused.
uint32_t CFM_RunRecoverChecks();
void CFM_ClearRecoverChecks();

inline constexpr uint32_t kReplayAllModules = 0;
inline constexpr uint32_t kReplayOneModule = 1;

struct CfmPostRecord;
// Called with 0 when the replay succeeded or 1; it owns the record from then on.
using CfmPostDone = void (*)(CfmPostRecord* record, uint32_t result);

struct CfmPostRecord {
  std::array<char, kSectionNameSize> section;
  uint32_t module_id;  // for kReplayOneModule
  uint32_t owner;      // the board slot on whose behalf it replays
  CfmPostDone done;
};

// The configuration-file task's queue.
inline constexpr const char* kCfmQueueName = "CFMQ";

// Queues a replay request for the configuration-file task, retrying while its queue is full. 0 when
// queued, and the request is then served or failed through its completion, even when the task
// stops; 1 when the queue does not exist, the task is stopping, or the task itself finds its queue
// full, and the record stays the caller's.
uint32_t CFM_PostMsg(uint32_t kind, CfmPostRecord* record);

}  // namespace yrn
