// The terminal's texts: message rows, which hold a message in each language, and the two language
// sets, which give each module its texts in the terminal's language. Chinese texts are written in
// UTF-8 and handed out in GBK. Any task may call.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace yrn {

// A row of a message table, indexed by its message number.
struct ExecMsgRow {
  uint32_t id;
  const char* english;
  const char* chinese;  // in UTF-8; EXEC_GetText gives it in GBK
  const char* third;    // chosen for a stored language of 2, which no getter reports
};

// The members of a language set, by owner.
enum ExecTextTable : size_t {
  kExecLineTexts = 0,     // the terminal lines' own
  kExecInfoTexts = 1,     // the information center's
  kExecCfgFileTexts = 2,  // the configuration file's
  kExecIfAddrTexts = 3,   // the interface addresses', thirty empty texts
  kExecRebootTexts = 4,   // the scheduled reboot's
  kExecTextTables = 5,
};

inline constexpr size_t kExecLineTextCount = 19;  // followed by a null
inline constexpr size_t kExecCfgFileTextCount = 14;
inline constexpr size_t kExecIfAddrTextCount = 30;
inline constexpr size_t kExecRebootTextCount = 10;

// The two sets have the same tables of the same lengths, in the same order.
struct ExecLangTexts {
  std::array<std::span<const char* const>, kExecTextTables> tables;

  std::span<const char* const> operator[](ExecTextTable table) const { return tables[table]; }
};

// The executive's own message rows: the busy refusals (terminal messages 108 to 111), the refusal
// of a connection to a line whose shell is off, and the reminder of a Y/N prompt.
enum ExecSessionRow : size_t {
  kRowSlave = 0,
  kRowWarmBackup = 1,
  kRowRecovering = 2,
  kRowBuildingCfg = 3,
  kRowConnectionRefused = 4,
  kRowChooseYesNo = 5,
  kExecSessionRows = 6,
};
extern const std::array<ExecMsgRow, kExecSessionRows> g_astExecSessionMsg;

inline constexpr uint32_t kExecEnglish = 0;
inline constexpr uint32_t kExecChinese = 1;
inline constexpr uint32_t kExecThirdLanguage = 2;

// The line's session's set, or the English set for a line without session, which is every line
// until the executive runs.
const ExecLangTexts& EXEC_GetTextTables(uint32_t line);
// The Chinese set for 1, else the English set.
const ExecLangTexts& EXEC_GetTextTablesByLang(uint32_t language);

// The Chinese set as it is written, in UTF-8.
const ExecLangTexts& exec_chinese_sources();

// The row's text in the line's language: English for 0, Chinese (GBK) for 1, the third for 2.
// Null for a null row.
const char* EXEC_GetText(uint32_t line, const ExecMsgRow* row);

// The GBK form of a UTF-8 text, made once and kept for the life of the process: for tables only.
const char* exec_gbk_text(const char* utf8);

}  // namespace yrn
