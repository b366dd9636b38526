// The super passwords that guard the privilege levels: the handler of "super password", the check
// of its password word and the lines of the current configuration. The handler runs in the task of
// the terminal that typed the command. No password, clear or cipher, is ever logged.

#pragma once

#include <cstdint>
#include <string_view>

#include "console/cli/candidates.h"
#include "console/cli/vector.h"
#include "console/plane/message.h"

namespace yrn {

inline constexpr uint32_t kOidSuperPasswordLevel = 0x1500201;
inline constexpr uint32_t kOidSuperPasswordForm = 0x1500202;
inline constexpr uint32_t kOidSuperPasswordText = 0x1500203;
inline constexpr uint32_t kOidSuperPasswordUndo = 0x1500204;

// The values of the form record.
inline constexpr uint32_t kSuperFormSimple = 0;
inline constexpr uint32_t kSuperFormCipher = 7;

// Sets, or with the undo flag clears, the password of a level. A password is always kept with its
// cipher form, so one that would not come back from it is refused: more than 16 characters, or a
// character outside '!' to '~'. A cipher text of 24 characters that does not decipher is refused.
uint32_t CLI_SuperPasswordProc(CfgMsg* request, CfgMsg*& reply);

// "super [ LEVEL ]" (level 3 without one): a terminal at or above the level moves to the user view
// of the level and takes it; one below is asked up to three times for the level's password,
// which only the console may lack for level 3. 1 when the view or the level cannot be changed,
// and for a level above 3.
uint32_t CLI_SuperProc(CfgMsg* request, CfgMsg*& reply);

// 0 for 1 to 16 characters or exactly 24, else 1.
uint32_t CLI_CheckSuperPassword(std::string_view word);
// The same as the check of the password word.
uint32_t CLI_CheckSuperPassword(const char* word, CliVector* words, CmdCandidate* context);
// The help of the password word: "STRING<1-16>/<24>".
uint32_t CLI_HelpSuperPassword(const char* word, CliVector* words, CmdCandidate* context,
                               CliVector** help);
// For "?", "TEXT" described as the clear or, after "cipher", the cipher password; for a partial
// word "TEXT<cr>".
uint32_t CLI_HelpSuperPasswordText(const char* word, CliVector* words, CmdCandidate* context,
                                   CliVector** help);

// "super password level N cipher ..." for each level 0 to 3 with a password: the configuration
// shows only cipher forms. 0, or 1 when memory is short.
uint32_t CLI_BdnSuperPassword(std::string_view section, char*& text);

}  // namespace yrn
