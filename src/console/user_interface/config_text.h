// The user-interface settings written back as command text: the "user-interface" section of the
// current configuration (one header per line or per run of lines with equal settings, then each
// setting that differs from its default; a line whose port is away, its pending text under its own
// header), one line's settings for the pending text of a removed
// port, and the canonical form of each configuring command, which the command's handler keeps as
// the pending command text for lines whose hardware is absent.
//
// The section is built in the task that asks for the configuration and reads the line records as
// they stand; the command builders run under g_ulLineCfgSem, which also guards the pending command
// text. A password is always written in its cipher form, so no text here holds it in clear.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yrn {

struct Line;

inline constexpr uint32_t kLineMemConfigText = 0x1400001;

// The serial settings as the port drivers take them.
enum LineSerialCode : uint32_t {
  kLineFlowNone = 202,
  kLineFlowSoftware = 203,
  kLineFlowHardware = 204,
  kLineParityEven = 205,
  kLineParityMark = 206,
  kLineParityNone = 207,
  kLineParityOdd = 208,
  kLineParitySpace = 209,
  kLineStopOne = 210,
  kLineStopOneHalf = 211,
  kLineStopTwo = 212,
  kLineDataFive = 213,
  kLineDataSix = 214,
  kLineDataSeven = 215,
  kLineDataEight = 216,
};

// ulPasswordEncrypt.
inline constexpr int32_t kLinePasswordUnset = -1;
inline constexpr int32_t kLinePasswordSimple = 0;
inline constexpr int32_t kLinePasswordCipher = 7;

// The section's build-run function: 0 with the text (null when there is none; the caller frees
// it), or 1 when memory fails. Any other section gives no text. It takes the line semaphore, so
// the caller must not hold it.
uint32_t LINE_BuildRun(std::string_view section, char*& text);
// One type's part of the section, grown as far as its lines need: 0, or 1 for a type without lines
// or a missing record.
uint32_t LINE_BuildTypeConfig(uint32_t type, std::string& text);
// One line's settings: empty for an absent line. 1 for a null line.
uint32_t LINE_BuildLineConfig(const Line* line, std::string& text);

// The saved text that the recovery of an arriving port's line replays; the caller holds
// g_ulLineCfgSem. Until the replay has run, and then while the line holds the settings that it
// gave, the line's part of the section is that text as it was saved.
void line_keep_saved_text(const Line& line, std::string_view text);
// The line's saved text has been replayed, and nothing typed came between: what the line holds
// now is what its text set. The caller holds g_ulLineCfgSem.
void line_saved_text_replayed(const Line& line);

// A password as the configuration writes it: the cipher text, or empty when the password has a
// character outside 33-126 (whose cipher form would not replay) or cannot be enciphered.
std::string LINE_CipherOf(std::string_view password);

// The pending command text of the command being applied; read and written under g_ulLineCfgSem.
std::string& LINE_PendingCmd();

// The builders of the pending command text: each clears it and writes the command's canonical
// form, 0; or 1 for a value outside the command's, which leaves the text empty. `undo` is 1 for
// the undo form.
uint32_t LINE_BuildAuthModeCmd(uint32_t mode);
uint32_t LINE_BuildPasswordCmd(uint32_t undo, int32_t form, std::string_view password);
uint32_t LINE_BuildShellCmd(uint32_t undo);
uint32_t LINE_BuildIdleTimeoutCmd(uint32_t undo, uint32_t minutes, uint32_t seconds);
uint32_t LINE_BuildHistorySizeCmd(uint32_t undo, uint32_t size);
uint32_t LINE_BuildPrivilegeCmd(uint32_t undo, uint32_t level);
uint32_t LINE_BuildSpeedCmd(uint32_t undo, uint32_t speed);
uint32_t LINE_BuildFlowControlCmd(uint32_t undo, uint32_t code);
uint32_t LINE_BuildParityCmd(uint32_t undo, uint32_t code);
uint32_t LINE_BuildStopbitsCmd(uint32_t undo, uint32_t code);
uint32_t LINE_BuildDatabitsCmd(uint32_t undo, uint32_t code);
uint32_t LINE_BuildScreenLengthCmd(uint32_t undo, uint32_t length);
uint32_t LINE_BuildAutoExecuteCmd(uint32_t undo, std::string_view command);
uint32_t LINE_BuildLockableCmd(uint32_t undo);
uint32_t LINE_BuildProtocolCmd(uint32_t value);
uint32_t LINE_BuildRedirectCmd(uint32_t on);
// Modem and access-list forms, which no command of this system sends.
uint32_t LINE_BuildModemCmd(uint32_t undo, uint32_t mode);
uint32_t LINE_BuildAutoAnswerCmd(uint32_t on);
uint32_t LINE_BuildModemTimerCmd(int32_t seconds);
uint32_t LINE_BuildAclCmd(uint32_t undo, uint32_t direction, uint32_t number);

}  // namespace yrn
