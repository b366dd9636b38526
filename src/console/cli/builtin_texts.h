// The help rows of the command line's own commands: the common rows that every module's undo,
// display, debugging and quit keywords share, the command line's own table and the rows of the
// super-password help. Chinese texts are written in UTF-8; the terminal hands them out in GBK.

#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "console/cli/elements.h"

namespace yrn {

inline constexpr size_t kCommonTextRows = 5;
inline constexpr size_t kCliTextRows = 89;
inline constexpr size_t kSuperPasswordTextRows = 4;

enum CommonTextRow : uint32_t {
  kCommonUndo = 0,
  kCommonDisplay = 1,
  kCommonDebugging = 2,
  kCommonQuit = 3,
  kCommonReset = 4,
};

std::span<const CliMessageRow, kCommonTextRows> cli_common_texts();
std::span<const CliMessageRow, kCliTextRows> cli_own_texts();
std::span<const CliMessageRow, kSuperPasswordTextRows> cli_super_password_texts();

// What the handlers of the command line's own commands write, in both languages.
enum class BuiltinNote : uint32_t {
  kEnterSystemView = 0,
  kNoLineRecord = 1,
  kModuleNotRegistered = 2,  // a format for the module name
  kEnterHiddenView = 3,
  kUserPrivilege = 4,  // a format for the level
  kPrivilegeNote = 5,
};
struct BuiltinNoteText {
  const char* english;
  const char* chinese;
};
inline constexpr size_t kBuiltinNotes = 6;
std::span<const BuiltinNoteText, kBuiltinNotes> cli_builtin_notes();
// The note in the terminal's language, the Chinese one in GBK.
std::string CLI_BuiltinNote(uint32_t terminal, BuiltinNote note);

}  // namespace yrn
