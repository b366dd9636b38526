// How modules contribute configuration text to the sections: a build-run row per module and
// section type, whose function gives the lines of a live section, and the stored texts of the
// sections, which modules replace and the replay appends to. Any task may call; the sections are
// touched inside the global section, the build-run functions called outside it.

#pragma once

#include <cstdint>
#include <string_view>

#include "console/config_file/sections.h"

namespace yrn {

inline constexpr uint32_t kMemBuildRun = 0x1710272;
inline constexpr uint32_t kMemStoredText = 0x1710001;
inline constexpr uint32_t kMemTextNode = 0x1710273;
inline constexpr uint32_t kMemDisplayCopy = 0x1710002;
inline constexpr uint32_t kStoredTextStep = 2048;

// Applies a deletion to the module's texts in every section.
inline constexpr std::string_view kAllSystem = "all-system";

// 0; 1 when the name is too long, the type does not exist (case-blind), the module has a row in
// it already or memory is short; or the vector's error.
uint32_t CFM_RegBuildRun(std::string_view type_name, uint32_t module_id, CfmBuildRunFunc function);

// Calls the function of every row of the module (by the high 16 bits of its id) for the section,
// and stores what each gives in place of its stored text; not while the section is taken over.
void CFM_RunSectionModule(std::string_view section, uint32_t module_id);

// Stores the text, which the section owns from then on, as the module's text (by its exact id).
// It is freed when there is no such section or row, which line 0 and the log are told. A null text
// deletes the module's text, for "all-system" in every section.
void CFM_ReplaceBuildRun(std::string_view section, uint32_t module_id, char* text);
void CFM_DeleteModuleText(std::string_view section, uint32_t module_id);
void CFM_DeleteModuleTextAll(uint32_t module_id);

// Appends "\r\n" and the command to the text of the module's last row (by the high 16 bits). 0,
// or 1 when the type, the section or the row is missing, which the log is told with the command
// as `shown` (its passwords masked), or when memory is short. The replayed line of the calling
// thread keeps its blanks.
uint32_t CFM_AddCmdToSection(std::string_view section, uint32_t module_id, std::string_view command,
                             std::string_view shown);
// Takes back what CFM_AddCmdToSection added and no replay has taken yet: the first run of whole
// lines "\r\n" + command in the texts of the module's rows. 0, or 1 when none holds it.
uint32_t CFM_TakeCmdFromSection(std::string_view section, uint32_t module_id,
                                std::string_view command);

// While it lives, the thread runs a line of the saved configuration, which stood behind `indent`
// in its row: stored as a section's command, it keeps those blanks, so that the section of an
// absent interface is saved again as it was read.
class CfmReplayedLine {
 public:
  CfmReplayedLine(std::string_view line, std::string_view indent);
  CfmReplayedLine(const CfmReplayedLine&) = delete;
  CfmReplayedLine& operator=(const CfmReplayedLine&) = delete;
  ~CfmReplayedLine();

  // The blanks of the command when it is the line that this thread replays; else none.
  static std::string_view indent_of(std::string_view command);

 private:
  std::string_view line_;
  std::string_view indent_;
  const CfmReplayedLine* outer_;
};

// Appends to a text from VOS_Malloc_X, or makes it from null. 0, or 1 when memory is short and
// the text stays as it was.
uint32_t CFM_TextAppend(char*& text, std::string_view addition);

// A list of copied texts.
struct CfmTextNode {
  CfmTextNode* next;
  char* text;
};
// Appends a copy of the text at the tail. 0, or 1 when memory is short.
uint32_t CFM_TextListAdd(CfmTextNode*& head, std::string_view text);
void CFM_TextListFree(CfmTextNode*& head);

// 1 for text made only of blanks, TABs, CR, LF, '#' and '!'; also for null.
uint32_t CFM_IsBlankText(const char* text);

// Packs {the row's module id, most significant byte first; the section name in 80 bytes; the
// text} into a block and frees it again. The result of the free.
uint32_t CFM_PackBuildRun(const CfmSectionType& type, const CfmSection& section,
                          std::string_view text, uint32_t row);

inline constexpr uint32_t kMemTakeOverPost = 0x1710003;

// A stored section whose object has arrived: the configuration-file task replays its texts, which
// stay its configuration until then; once they have run, the section is live. One without text is
// live at once; nothing for a section that does not exist or is taken over already. Returns once
// the replay has ended, unless called by the task itself or inside the global section.
void cfm_take_over_section(std::string_view section);

// The row at an index of a type, or null.
CfmBuildRun* build_run_at(const CfmSectionType& type, uint32_t row);

}  // namespace yrn
