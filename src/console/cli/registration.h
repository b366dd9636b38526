// A command's registration as one chain of calls: its element and extended-element vectors are
// filled in order and installed, and the first failure makes every later step a no-op.

#pragma once

#include <string_view>

#include "console/cli/availability.h"
#include "console/cli/element_vectors.h"
#include "console/cli/elements.h"
#include "console/cli/templates.h"

namespace yrn {

class CmdRegistration {
 public:
  CmdRegistration() : failed_(!vectors_.made()) {}

  // A keyword that sends nothing.
  CmdRegistration& keyword(std::string_view text, CliHelpTable table, uint32_t row) {
    return keyword(text, table, row, kCliNone, kCliNone, kCliNone);
  }
  // A keyword with an OID: with values, it sends `normal` (the undo form `undo`), without them its
  // text.
  CmdRegistration& keyword(std::string_view text, CliHelpTable table, uint32_t row, uint32_t oid,
                           uint32_t normal = kCliNone, uint32_t undo = kCliNone) {
    if (failed_) return *this;
    const uint32_t rule = normal == kCliNone ? kCliNone : kCmdSendAlways;
    return define(CLI_DefineCmdElement(text, oid, kCliNone, kCliNone, nullptr, nullptr, rule,
                                       normal, undo, table, row, vectors_.elements()));
  }
  CmdRegistration& parameter(std::string_view text, uint32_t oid, CliHelpTable table, uint32_t row,
                             uint32_t multiple = kCliNone, CmdCheckCallback check = nullptr,
                             CmdHelpCallback help = nullptr) {
    if (failed_) return *this;
    return define(CLI_DefineCmdElement(text, oid, multiple, kCliNone, check, help, kCliNone,
                                       kCliNone, kCliNone, table, row, vectors_.elements()));
  }
  CmdRegistration& extend(uint32_t type, uint32_t oid, uint32_t normal = 0, uint32_t undo = 0) {
    if (failed_) return *this;
    return define(CLI_DefineExtendCmdElement(type, oid, vectors_.extended(), kCmdSendAlways, "", "",
                                             normal, undo));
  }
  // `flag` 1 marks a configuration command.
  CmdRegistration& install(std::string_view view_type, std::string_view text, uint32_t level,
                           CmdPreCheck pre_check = nullptr, uint32_t flag = 0) {
    if (failed_) return *this;
    return installed(CLI_InstallCmd(view_type, text, level, vectors_.elements(),
                                    &vectors_.extended(), pre_check, 0, flag));
  }
  CmdRegistration& install_in_kinds(uint32_t first, uint32_t last, std::string_view text,
                                    uint32_t level, CmdPreCheck pre_check = nullptr) {
    for (uint32_t kind = first; kind <= last && !failed_; ++kind) {
      installed(CLI_InstallCmdInKind(kind, text, level, vectors_.elements(), &vectors_.extended(),
                                     pre_check, 0, 0));
    }
    return *this;
  }
  // Hides the installed command's last word from help.
  CmdRegistration& hide(std::string_view view_type, std::string_view text) {
    return define(failed_ ? kCliOk : CLI_SetCmdVisible(view_type, text, 0));
  }
  // Switches the installed command off in a view instance.
  CmdRegistration& disable_in(std::string_view mode_name, std::string_view text) {
    return define(failed_ ? kCliOk : CLI_DisableCmdInMode(mode_name, text));
  }
  uint32_t result() const { return failed_ ? kCliRefused : kCliOk; }

 private:
  CmdRegistration& define(uint32_t result) {
    failed_ = failed_ || result != kCliOk;
    return *this;
  }
  CmdRegistration& installed(uint32_t result) {
    if (failed_) return *this;
    if (result == kCliOk) {
      vectors_.keep_extended();
    } else {
      failed_ = true;
    }
    return *this;
  }

  CmdElementVectors vectors_;
  bool failed_;
};

}  // namespace yrn
