// What the information center does with interfaces: the source interface of the log hosts'
// datagrams and the interface forms of the debugging display. They sit here, above both the
// information center and the interface layer. Called by the command handlers and the log-host
// sender in their own tasks; each reads the interfaces inside the global section.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/cli/elements.h"
#include "console/info_center/oids.h"
#include "console/interface/commands.h"

namespace yrn {

inline constexpr uint32_t kIcEveryInterface = 65535;

// The interface words of a command: a type word and a number, or a whole name.
struct IcInterfaceWords {
  std::string_view type_word;
  std::string_view number;
  std::string_view whole_name;
  bool given() const { return !whole_name.empty() || !type_word.empty(); }
};

// "info-center loghost source": 0 stored (with a note on the line when the interface has no
// address yet), 1 when the interface is unavailable or the name cannot be one (the line is told).
// A line of the saved configuration's replay that names an interface absent or Temporary is
// stored, and the interface awaited: the source takes effect once it is there.
uint32_t IC_SetLogHostSource(bool undo, const IcInterfaceWords& words, uint32_t line);
std::string IC_GetLogHostSource();
// The address the datagrams leave from: the first of the source interface, if it still exists
// and is not Temporary.
std::optional<uint32_t> IC_LogHostSourceAddress();
// The configuration line, while the interface exists and is not Temporary, or is awaited.
std::string IC_LogHostSourceText();
// An interface that has arrived with its port: a source that awaited it is one like any other
// from then on, and goes out of the configuration with it.
void IC_LogHostSourceArrived(std::string_view name);

// The sub-interface link type after the source's name ("p2p" or "p2mp"), as "interface" takes it.
inline constexpr IfcSubIfWords kIcSourceLine{ic_oid::kHostSourceType, ic_oid::kHostSourceNumber,
                                             ic_oid::kHostSourceName, IFC_IfNameParaType};
inline constexpr CmdCheckCallback IC_LogHostLinkTypeCheck =
    IFC_SubIfTypeCheckElement<kIcSourceLine>;
inline constexpr CmdHelpCallback IC_LogHostLinkTypeHelp = IFC_SubIfTypeHelpElement<kIcSourceLine>;

// The interface of "display debugging": kIcEveryInterface without interface words, nothing for
// an interface that does not exist.
std::optional<uint32_t> IC_DebugInterfaceIndex(const IcInterfaceWords& words);

// The interface-level display of the debugging switches, for one interface or every one: 0, or
// 1 when a write failed or the interface went away. `module_id` 0 stands for every module.
uint32_t IC_DisplayIfDebugging(uint32_t module_id, uint32_t if_index, uint32_t line);

}  // namespace yrn
