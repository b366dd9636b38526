// The super passwords, kept in the command line's device settings in clear and cipher form, and
// the change of a terminal's privilege level that they guard. The handlers run in the task of the
// terminal that typed the command.

#include "console/cli/super_passwords.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <string>

#include "base/password_cipher.h"
#include "console/cli/builtin_texts.h"
#include "console/cli/command_handler.h"
#include "console/cli/device_settings.h"
#include "console/cli/device_texts.h"
#include "console/cli/help.h"
#include "console/cli/match_context.h"
#include "console/cli/system_settings.h"
#include "console/cli/view_changes.h"
#include "console/cli/views.h"
#include "console/config_file/sections.h"
#include "console/terminal/output.h"
#include "console/terminal/prompts.h"
#include "console/terminal/session_access.h"

namespace yrn {
namespace {

// Stores and clears a password for a privilege level and asks for it when a terminal wants a level
// above its own. The password command accepts a clear or a cipher text, works out the other form
// and stores the pair together. The level change compares what was typed with the clear form,
// while the configuration lines are built from the cipher form. The stored fields are shared
// between terminal tasks, so this code reads and writes them only with the device settings mutex
// held.
constexpr uint32_t kDefaultLevel = 3;
constexpr uint32_t kConfiguredLevels = 4;  // the configuration shows levels 0 to 3
constexpr char kFirstPrintable = '!';
constexpr char kLastPrintable = '~';

constexpr uint32_t kOidSuperLevel = 0x1500302;
constexpr uint32_t kOidSuperFlag = 0x1500301;  // sent with every "super", and not used
constexpr uint32_t kPasswordTries = 3;
constexpr uint32_t kPasswordPromptFlags = kExecPromptNoEcho | 8;
constexpr uint32_t kPasswordPromptSeconds = 30;

// Clears a copy of a secret when it goes out of scope.
class SecretText {
 public:
  // Takes the string by value, and copying is deleted, so one object owns the text and its
  // destructor knows which buffer to clear.
  explicit SecretText(std::string text) : text_(std::move(text)) {}
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { OPENSSL_cleanse(text_.data(), text_.size()); }

  std::string_view view() const { return text_; }

 private:
  std::string text_;
};

// Clears the whole array, not just the part before the terminator. OPENSSL_cleanse is used because
// a plain memset of memory that is not read again may be optimized away.
template <size_t N>
void wipe(std::array<char, N>& field) {
  OPENSSL_cleanse(field.data(), field.size());
}

// The view points into the field, so for a settings field it may be used only while the mutex is
// held. A field without a terminator is taken at its full size N.
template <size_t N>
std::string_view field_text(const std::array<char, N>& field) {
  return {field.data(), static_cast<size_t>(std::ranges::find(field, '\0') - field.begin())};
}

// Wiping first removes the tail of a longer old text and leaves the terminator in place, since the
// copy writes at most N - 1 characters. Longer text is cut there.
template <size_t N>
void store(std::array<char, N>& field, std::string_view text) {
  wipe(field);
  text.copy(field.data(), std::min(text.size(), N - 1));
}

bool comes_back_from_cipher(std::string_view password) {
  if (password.empty() || password.size() > kPasswordLength) return false;
  return std::ranges::all_of(password,
                             [](char c) { return c >= kFirstPrintable && c <= kLastPrintable; });
}

// Both forms go together: the level change looks at the clear form and the configuration at the
// cipher form, so one left behind would make them disagree. The caller has checked that the level
// is below kPrivilegeLevels.
void clear_password(uint32_t level) {
  const std::lock_guard lock(cli_device_settings_mutex());
  CliDeviceSettings& settings = cli_device_settings();
  wipe(settings.clear_passwords[level]);
  wipe(settings.cipher_passwords[level]);
}

// Form, clear and cipher text change under one lock, so another task cannot see a new clear text
// beside an old cipher text.
void keep(uint32_t level, uint32_t form, std::string_view clear, std::string_view cipher) {
  const std::lock_guard lock(cli_device_settings_mutex());
  CliDeviceSettings& settings = cli_device_settings();
  settings.password_forms[level] = form;
  store(settings.clear_passwords[level], clear);
  store(settings.cipher_passwords[level], cipher);
}

// Deciphers a cipher text given in the command: false when it is none.
bool set_from_cipher(uint32_t level, std::string_view cipher) {
  ClearPassword clear{};
  const bool deciphered = VOS_PasswordDecryptEx(cipher, clear) == 0;
  // The cipher text is stored as it was given, not enciphered again, so the configuration shows
  // the same text that was typed.
  if (deciphered) keep(level, kPasswordCipher, clear.data(), cipher);
  // Runs on the failure path too, where the buffer may have been written in part.
  OPENSSL_cleanse(clear.data(), clear.size());
  return deciphered;
}

// The form is passed in rather than derived, because a clear text can also arrive with the cipher
// form. Nothing is stored when enciphering fails, so the old password stays.
bool set_from_clear(uint32_t level, std::string_view clear, uint32_t form) {
  // The cipher routine is given a bare pointer and no length, and a string_view need not end in a
  // terminator; this copy does.
  const SecretText terminated{std::string(clear)};
  PasswordCipherText cipher{};
  const bool enciphered = VOS_PasswordEncrypt(terminated.view().data(), cipher);
  if (enciphered) keep(level, form, clear, cipher.data());
  OPENSSL_cleanse(cipher.data(), cipher.size());
  return enciphered;
}

// An absent password is kept apart from a wrong one: it ends the prompting and applies the rules
// for a level without password, while a wrong one uses up a try.
enum class PasswordMatch { kNotSet, kMatches, kWrong };

// Marks the record at the index as refused in the reply and shows the reason on the terminal. The
// result is the failure code, so callers can return it directly.
uint32_t refuse(CfgMsg* reply, uint32_t terminal, uint32_t index, DeviceText text) {
  CLI_RefuseRecord(reply, index);
  EXEC_OutString(terminal, CLI_DeviceText(terminal, text));
  return kCliCommandFailed;
}

uint32_t set_password(const CommandRecords& records, CfgMsg* reply) {
  records.report_strays({kOidSuperPasswordLevel, kOidSuperPasswordForm, kOidSuperPasswordText,
                         kOidSuperPasswordUndo});
  const uint32_t terminal = records.terminal();
  const std::optional<uint32_t> level_index = records.find(kOidSuperPasswordLevel);
  // A command without a level record means level 3. The range check below must come before any use
  // of the level, which indexes the password arrays.
  const uint32_t level = level_index ? records.value_at(*level_index) : kDefaultLevel;
  if (level >= kPrivilegeLevels) {
    CLI_RefuseRecord(reply, level_index.value_or(kCfgWholeRequest));
    return kCliCommandFailed;
  }
  // Undo is handled before the text is looked for, because it needs none.
  if (records.value(kOidSuperPasswordUndo, 0) == 1) {
    clear_password(level);
    return 0;
  }
  // While a configuration is being recovered, a 0 from the hooks ends the command here with
  // success and stores nothing.
  if (CFM_IsRecovering() != 0 && CLI_RunRecoverHooks() == 0) return 0;

  const std::optional<uint32_t> text_index = records.find(kOidSuperPasswordText);
  if (!text_index) {
    CLI_RefuseRecord(reply, kCfgWholeRequest);
    return kCliCommandFailed;
  }
  const SecretText password(records.text_at(*text_index));
  const uint32_t form = records.value(kOidSuperPasswordForm, kSuperFormSimple);
  // The length decides how a text after "cipher" is read: with 24 characters it must decipher,
  // while a shorter one such as "abc" falls through and is enciphered as a clear password.
  if (form == kSuperFormCipher && password.view().size() == kPasswordCipherLength) {
    if (set_from_cipher(level, password.view())) return 0;
    return refuse(reply, terminal, *text_index, DeviceText::kWrongCipherPassword);
  }
  if (form != kSuperFormCipher && form != kSuperFormSimple) return 0;
  // The check of the command word cannot see the form, so a 24-character text after "simple"
  // passes there and is refused here for its length.
  if (!comes_back_from_cipher(password.view())) {
    return refuse(reply, terminal, *text_index, DeviceText::kUnusablePassword);
  }
  const uint32_t shown = form == kSuperFormCipher ? kPasswordCipher : kPasswordSimple;
  if (set_from_clear(level, password.view(), shown)) return 0;
  CLI_RefuseRecord(reply, *text_index);
  return kCliCommandFailed;
}

// Moves the terminal to the user view of the level, gives it the level and tells it so.
uint32_t take_privilege(uint32_t terminal, uint32_t level) {
  // The view is changed first: if that fails, the terminal keeps its old level.
  if (CLI_EnterCmdMode(terminal, level > 0 ? "monitor" : "visit") != kCliOk) return 1;
  if (EXEC_SetUserLevel(terminal, level) != 0) return 1;
  const std::string note = CLI_BuiltinNote(terminal, BuiltinNote::kUserPrivilege);
  // Puts the level in place of "%d". With the mark at position 5, characters 0 to 4 are kept, the
  // level follows, and the rest continues from position 7. Without a mark, npos makes the copy
  // below take the whole note.
  const size_t mark = note.find("%d");
  std::string shown(note, 0, mark);
  if (mark != std::string::npos) shown.append(std::to_string(level)).append(note, mark + 2);
  EXEC_OutString(terminal, shown);
  EXEC_OutString(terminal, CLI_BuiltinNote(terminal, BuiltinNote::kPrivilegeNote));
  return 0;
}

bool has_password(uint32_t level) {
  const std::lock_guard lock(cli_device_settings_mutex());
  return !field_text(cli_device_settings().clear_passwords[level]).empty();
}

// In one look, so that a password removed meanwhile is never matched as empty.
PasswordMatch match_password(uint32_t level, std::string_view typed) {
  const std::lock_guard lock(cli_device_settings_mutex());
  const std::string_view password = field_text(cli_device_settings().clear_passwords[level]);
  if (password.empty()) return PasswordMatch::kNotSet;
  return typed == password ? PasswordMatch::kMatches : PasswordMatch::kWrong;
}

// Only the console reaches the highest level without a password.
uint32_t without_password(uint32_t terminal, uint32_t level, std::string_view not_set) {
  if (EXEC_IsConsole(terminal) == 1 && level == kDefaultLevel) {
    return take_privilege(terminal, level);
  }
  // The answer is still 0: the terminal keeps its level and has been told why, and the command
  // does not count as failed.
  if (level != 0) EXEC_OutString(terminal, not_set);
  return 0;
}

uint32_t change_privilege(const CommandRecords& records, CfgMsg* reply) {
  records.report_strays({kOidSuperLevel, kOidSuperFlag});
  const uint32_t terminal = records.terminal();
  const std::optional<uint32_t> level_index = records.find(kOidSuperLevel);
  const uint32_t level = level_index ? records.value_at(*level_index) : kDefaultLevel;
  if (level >= kPrivilegeLevels) {
    CLI_RefuseRecord(reply, level_index.value_or(kCfgWholeRequest));
    return kCliCommandFailed;
  }
  // Going down or staying at the same level needs no password: a terminal at level 2 gets 0, 1 or
  // 2 at once and is asked for 3.
  if (EXEC_GetUserLevel(terminal) >= level) return take_privilege(terminal, level);
  if (!has_password(level)) {
    return without_password(terminal, level, "\r\n % Password is not set ");
  }
  // The mutex is not held during the prompt, so a terminal that waits for input does not block
  // other tasks that need the settings.
  for (uint32_t tries = 0; tries < kPasswordTries; ++tries) {
    exec_hide_input(terminal);
    EXEC_OutString(terminal, "\r\n Password:");
    // One character more than the input limit, and zeroed, so field_text finds an end even after a
    // full-length answer.
    std::array<char, kPasswordCipherLength + 1> typed{};
    const bool read = EXEC_GetInput(terminal, typed, kPasswordCipherLength, kPasswordPromptFlags,
                                    kPasswordPromptSeconds) == kExecAnswered;
    const SecretText answer{std::string(field_text(typed))};
    // Done before the result is looked at, so an abandoned prompt leaves no partly typed password
    // in the buffer.
    wipe(typed);
    // A prompt that ends without an answer ends the command, with the level unchanged and the
    // remaining tries dropped.
    if (!read) return 0;
    // The password may have been removed while the terminal was asked for it.
    switch (match_password(level, answer.view())) {
      case PasswordMatch::kNotSet:
        return without_password(terminal, level, "\r\n % Password is not set");
      case PasswordMatch::kMatches:
        return take_privilege(terminal, level);
      case PasswordMatch::kWrong:
        // Leaves the switch only; the loop asks again until the tries are used up.
        break;
    }
  }
  EXEC_OutString(terminal, "\r\n % Wrong passwords");
  return 0;
}

}  // namespace

uint32_t CLI_SuperProc(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, change_privilege);
}

uint32_t CLI_SuperPasswordProc(CfgMsg* request, CfgMsg*& reply) {
  return CLI_HandleCommand(request, reply, set_password);
}

// Lengths 1 to 16 pass as clear text and 24 as cipher text; 0, 17 to 23 and 25 upward fail.
// Characters are not checked until the handler runs.
uint32_t CLI_CheckSuperPassword(std::string_view word) {
  const bool clear = !word.empty() && word.size() <= kPasswordLength;
  return clear || word.size() == kPasswordCipherLength ? 0 : 1;
}

uint32_t CLI_CheckSuperPassword(const char* word, CliVector* /*words*/, CmdCandidate* /*context*/) {
  return CLI_CheckSuperPassword(std::string_view(word));
}

uint32_t CLI_HelpSuperPassword(const char* /*word*/, CliVector* /*words*/,
                               CmdCandidate* /*context*/, CliVector** help) {
  return CLI_AddHelpItemById("STRING<1-16>/<24>", cli_own_texts(), 10, help);
}

uint32_t CLI_HelpSuperPasswordText(const char* word, CliVector* words, CmdCandidate* context,
                                   CliVector** help) {
  const CliHelpTable texts = cli_super_password_texts();
  if (std::string_view(word) != "?") return CLI_AddHelpItemById("TEXT<cr>", texts, 2, help);
  // Without the words typed so far the form is unknown, and the help falls back to the clear
  // password's row. The test for an empty word below matters because every string starts with the
  // empty one.
  const char* form =
      words == nullptr ? nullptr : CLI_GetWordByOID(kOidSuperPasswordForm, *words, context);
  // The form word may be abbreviated.
  const bool cipher =
      form != nullptr && form[0] != '\0' && std::string_view("cipher").starts_with(form);
  return CLI_AddHelpItemById("TEXT", texts, cipher ? 1 : 0, help);
}

uint32_t CLI_BdnSuperPassword(std::string_view /*section*/, char*& text) {
  std::string lines;
  std::unique_lock lock(cli_device_settings_mutex());
  const CliDeviceSettings& settings = cli_device_settings();
  // The views taken in this loop point into the settings, so their text is appended to the local
  // string before the lock is released.
  for (uint32_t level = 0; level < kConfiguredLevels; ++level) {
    const std::string_view cipher = field_text(settings.cipher_passwords[level]);
    if (cipher.empty()) continue;
    lines += "\r\n super password level ";
    lines += std::to_string(level);
    lines += " cipher ";
    lines += cipher;
  }
  // From here only the local string is used, so the allocation for the result happens outside the
  // lock.
  lock.unlock();
  return CLI_MakeConfigLines(lines, text);
}

}  // namespace yrn
