// The configuration-file module's commands: save, reset saved-configuration, execute, the startup
// commands and the displays, their confirmations, the module's command handler and its
// information item. The handler runs in the task of the terminal that sent the command.

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/cli/vector.h"
#include "console/plane/message.h"

namespace yrn {

// OIDs of the module.
inline constexpr uint32_t kCfmOidSaveConfirmed = 0x1711301;
inline constexpr uint32_t kCfmOidResetConfirmed = 0x1711302;
inline constexpr uint32_t kCfmOidSavedCfg = 0x1711303;
inline constexpr uint32_t kCfmOidCurrentCfg = 0x1711304;
inline constexpr uint32_t kCfmOidExecute = 0x1711312;
inline constexpr uint32_t kCfmOidBatchFile = 0x1711313;
inline constexpr uint32_t kCfmOidThis = 0x1711314;
inline constexpr uint32_t kCfmOidViewName = 0x1711315;
inline constexpr uint32_t kCfmOidSectionDetails = 0x1711316;
inline constexpr uint32_t kCfmOidThisInterface = 0x1711317;
inline constexpr uint32_t kCfmOidIfIndex = 0x1711318;
inline constexpr uint32_t kCfmOidSystemSoftware = 0x1711365;
inline constexpr uint32_t kCfmOidSlaveBoard = 0x1711366;
inline constexpr uint32_t kCfmOidStartupCfgFile = 0x1711367;
inline constexpr uint32_t kCfmOidStartup = 0x1711368;

inline constexpr uint32_t kCfmInfoLog = 0x1719000;
inline constexpr uint32_t kMemSaveBuffer = 0x1710001;
inline constexpr uint32_t kCfmErrorIndex = 65535;
inline constexpr uint32_t kCfmDeviceWriteFailed = 7;
inline constexpr uint32_t kCfmBatchNameMax = 256;

// The module's direct handler.
uint32_t CFM_CfgMsgProc(CfgMsg* request, CfgMsg*& reply);

// Registers the commands; the display registration's result.
uint32_t CFM_RegCmd();
// 0, or 1 with an assertion.
uint32_t CFM_RegInfo();
// Sends the text as the module's information item: the information center's result, 0 when the
// item cannot be made.
uint32_t CFM_LogInfo(std::string_view text);

// The actions, for the terminal that asked.
// 0 saved; 1 when memory runs out, the text cannot be built or is too large, the semaphore cannot
// be taken or the device write fails.
uint32_t CFM_SaveCfg(uint32_t terminal);
// 0 cleared; 7 when the device write fails; 1 without the semaphore.
uint32_t CFM_ResetSavedCfg(uint32_t terminal);
// 0 shown, nothing to show or unreadable header; 1 without memory; the device's error.
uint32_t CFM_DisplaySavedCfg(uint32_t terminal);
// Reads the batch file's name and executes nothing: 0.
uint32_t CFM_ExecuteBatch(const CfgMsg* request);

// Pre-checks: 0 lets the command go; 1 when the question cannot be written or is not answered Y.
uint32_t CFM_SaveConfirm(CliVector** words, uint32_t terminal);
uint32_t CFM_ResetConfirm(CliVector** words, uint32_t terminal);
// The same, 2 for a null name; they ask only in English and Chinese.
uint32_t CFM_StartupSoftConfirm(uint32_t terminal, const char* file);
uint32_t CFM_StartupCfgConfirm(uint32_t terminal, const char* file);

// Every Chinese text of the module's commands, in UTF-8: help texts, questions and messages.
std::vector<const char*> cfm_chinese_texts();

// Turns the bytes that a "post-system" text carries for CR (ESC) and LF (EM) back, in the last
// m - 1 bytes of the text, m being its length or 10240 when that is larger.
void cfm_restore_post_system_bytes(char* text, uint32_t length);

}  // namespace yrn
