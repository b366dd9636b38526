// The command line's start: its shared tables, the device settings and the view tree that every
// module installs its commands into. Runs once, in the start-up task, before any other task uses
// the command line.

#include <array>

#include "console/cli/device_settings.h"
#include "console/cli/system_test_items.h"
#include "console/cli/views.h"

namespace yrn {
namespace {

struct ViewTypeRow {
  std::string_view name;
  uint32_t kind;
};

// The order gives the view type indexes.
constexpr std::array<ViewTypeRow, 24> kViewTypes = {{
    {"cli_8f", kViewTop},
    {"shell", kViewTop},
    {"system", kViewSystem},
    {"user-interface", kViewOther},
    {"vrrpgroup", kViewOther},
    {"e1 ", kViewController},
    {"t1 ", kViewController},
    {"ethernet", kViewInterface},
    {"serial", kViewInterface},
    {"async", kViewInterface},
    {"virtual-template", kViewInterface},
    {"gigabitethernet", kViewInterface},
    {"atm", kViewInterface},
    {"pos", kViewInterface},
    {"virtual-ethernet", kViewInterface},
    {"tunnel", kViewInterface},
    {"null", kViewInterface},
    {"loopback", kViewInterface},
    {"dialer", kViewInterface},
    {"bri", kViewInterface},
    {"groupE", kViewInterface},
    {"aux", kViewInterface},
    {"atm-pvc", kViewOther},
    {"hidecmd", kViewOther},
}};

struct InstanceRow {
  std::string_view view_type;
  std::string_view name;
};

constexpr std::array<InstanceRow, 7> kBaseInstances = {{
    {"shell", "visit"},
    {"shell", "monitor"},
    {"system", "system"},
    {"user-interface", "user-interface"},
    {"user-interface", "user-interface_recover"},
    {"vrrpgroup", "vrrpgroup"},
    {"hidecmd", "hidecmd"},
}};

// Made before any section type exists, a base instance may well stay without its section.
bool make_instance(const InstanceRow& row) {
  CLI_CreateCmdMode(row.view_type, row.name, kCliNone);
  const CmdTemplet* view_type = CLI_FindCmdTemplet(row.view_type);
  return view_type != nullptr && CLI_FindCmdModeInTemplet(*view_type, row.name) != nullptr;
}

}  // namespace

uint32_t CLI_CmdInit() {
  CLI_SysTestInit();
  if (CLI_CreateTables() != kCliOk) return kCliRefused;
  CLI_ClearRecoverHooks();
  CLI_ResetDeviceSettings();

  for (const ViewTypeRow& row : kViewTypes) {
    if (CLI_FindCmdTemplet(row.name) != nullptr) continue;
    if (CLI_CreateCmdTemplet(row.name, nullptr, row.kind) != kCliOk) return kCliRefused;
    if (row.name == "atm-pvc" && CLI_SetCmdTempletParent("atm-pvc", "atm") != kCliOk) {
      return kCliRefused;
    }
  }
  for (const InstanceRow& row : kBaseInstances) {
    if (!make_instance(row) && row.view_type != "hidecmd") return kCliRefused;
  }
  return kCliOk;
}

}  // namespace yrn
