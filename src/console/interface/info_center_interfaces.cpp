// The information center's interface pieces.

#include "console/interface/info_center_interfaces.h"

#include <array>
#include <mutex>

#include "base/gbk.h"
#include "console/config_file/sections.h"
#include "console/interface/name_parameters.h"
#include "console/terminal/lines.h"
#include "console/terminal/output.h"
#include "console/terminal/session_access.h"
#include "log/debug_switches.h"
#include "net/iface/index_table.h"
#include "net/iface/lists.h"
#include "net/iface/operations.h"
#include "net/ip/address.h"
#include "os/global_section.h"

namespace yrn {
namespace {

constexpr size_t kSourceNameMax = 47;
constexpr uint32_t kDebugTextSize = 1024;
constexpr uint32_t kChinese = 1;

struct Text {
  std::string_view english;
  std::string_view chinese;
};
constexpr Text kNoAddressYet{
    "\r\n   Note: the interface has no IP address now. Please give an IP address later. ",
    "\r\n   注意：该接口当前没有IP地址，请稍后配置IP地址。 "};
constexpr Text kUnavailable{"\r\n   Error: unavailable interface", "\r\n   错误：接口不可用"};

struct SourceState {
  std::mutex lock;
  std::string name;
  // Named by the replay while its interface was absent, or temporary as its board was: the line
  // stays in the configuration until the interface is there, as the interface's section does.
  bool awaits_interface = false;
};
SourceState source;

void tell(uint32_t line, const Text& text) {
  EXEC_OutString(
      line, EXEC_GetLanguage(line) == kChinese ? to_gbk(text.chinese) : std::string(text.english));
}

// The canonical name that the words give; empty when they give none that can exist.
std::string name_of(const IcInterfaceWords& words) {
  std::array<char, 48> expanded{};
  IfParaCall call{{}, {}, &expanded, nullptr};
  if (!words.whole_name.empty()) {
    call.word2 = words.whole_name;
    return IFC_IfNameParaType(kIfParaExpandName, call) == 0 ? std::string(expanded.data()) : "";
  }
  call.word2 = words.type_word;
  if (IFC_IfNameParaType(kIfParaExpandTypeWord, call) != 0) return {};
  std::string name = expanded.data();
  name.append(words.number);
  // A name beyond the interface names' size names none.
  return name.size() <= kSourceNameMax ? name : "";
}

// A line of the saved configuration that the start-up replay runs, not one typed meanwhile.
bool is_replayed(uint32_t line) { return line == kCfgFileTerminal && CFM_IsRecovering() != 0; }

}  // namespace

uint32_t IC_SetLogHostSource(bool undo, const IcInterfaceWords& words, uint32_t line) {
  if (undo) {
    const std::lock_guard hold(source.lock);
    source.name.clear();
    source.awaits_interface = false;
    return 0;
  }
  const std::string name = name_of(words);
  // What the interface offers, found inside the section and told outside it.
  enum class Found { kNoInterface, kNoIpLayer, kNoAddress, kAddress, kAwaited };
  Found found = Found::kNoInterface;
  {
    const GlobalSection section;
    const IFNET_S* ifnet = name.empty() ? nullptr : IF_GetIfByName(name);
    uint32_t address = 0;
    if (!name.empty() && is_replayed(line) &&
        (ifnet == nullptr || IF_IsTempIf(ifnet->if_ulIfIndex))) {
      found = Found::kAwaited;
    } else if (ifnet != nullptr && ifnet->if_pstIpCtl == nullptr) {
      found = Found::kNoIpLayer;
    } else if (ifnet != nullptr) {
      found = IP_GetIfFirstAddr(ifnet->if_ulIfIndex, address) == 0 ? Found::kAddress
                                                                   : Found::kNoAddress;
    }
  }
  if (found == Found::kNoInterface || found == Found::kNoIpLayer) {
    tell(line, found == Found::kNoInterface ? kUnavailable : kNoAddressYet);
    return 1;
  }
  {
    const std::lock_guard hold(source.lock);
    source.name = name;
    source.awaits_interface = found == Found::kAwaited;
  }
  // The operator reads the note once the source is in effect.
  if (found == Found::kNoAddress) tell(line, kNoAddressYet);
  return 0;
}

std::string IC_GetLogHostSource() {
  const std::lock_guard hold(source.lock);
  return source.name;
}

std::optional<uint32_t> IC_LogHostSourceAddress() {
  const std::string name = IC_GetLogHostSource();
  if (name.empty()) return std::nullopt;
  const GlobalSection section;
  const IFNET_S* ifnet = IF_GetIfByName(name);
  if (ifnet == nullptr || IF_IsTempIf(ifnet->if_ulIfIndex)) return std::nullopt;
  uint32_t address = 0;
  if (IP_GetIfFirstAddr(ifnet->if_ulIfIndex, address) != 0) return std::nullopt;
  return address;
}

std::string IC_LogHostSourceText() {
  std::string name;
  bool awaited = false;
  {
    const std::lock_guard hold(source.lock);
    name = source.name;
    awaited = source.awaits_interface;
  }
  if (name.empty()) return {};
  bool present = false;
  {
    const GlobalSection section;
    const IFNET_S* ifnet = IF_GetIfByName(name);
    present = ifnet != nullptr && !IF_IsTempIf(ifnet->if_ulIfIndex);
  }
  if (!present && !awaited) return {};
  if (present && awaited) {
    // Its interface has come: from now on it is a source like any other.
    const std::lock_guard hold(source.lock);
    if (source.name == name) source.awaits_interface = false;
  }
  std::string text = "\r\n info-center loghost source ";
  text.append(name);
  return text;
}

void IC_LogHostSourceArrived(std::string_view name) {
  const GlobalSection section;
  const IFNET_S* ifnet = IF_GetIfByName(name);
  if (ifnet == nullptr || IF_IsTempIf(ifnet->if_ulIfIndex)) return;
  const std::lock_guard hold(source.lock);
  if (source.name == name) source.awaits_interface = false;
}

std::optional<uint32_t> IC_DebugInterfaceIndex(const IcInterfaceWords& words) {
  if (!words.given()) return kIcEveryInterface;
  const std::string name = name_of(words);
  if (name.empty()) return std::nullopt;
  const GlobalSection section;
  const IFNET_S* ifnet = IF_GetIfByName(name);
  if (ifnet == nullptr) return std::nullopt;
  return ifnet->if_ulIfIndex;
}

namespace {

// Runs the records for one interface; writes the header before the first text. False when a
// write failed. No section is held: the display functions and the writes take their own locks.
bool display_one(const std::vector<IcDebugSwitch>& switches, uint32_t module_id, uint32_t if_index,
                 const std::string& header, uint32_t line) {
  bool header_written = header.empty();
  for (const IcDebugSwitch& record : switches) {
    // A module that registered no interface selection has no interface-level switches.
    const bool asked = (module_id == 0 || record.module_id == module_id) && record.if_flag != 0;
    if (asked && record.display != nullptr) {
      uintptr_t continuation = 0;
      do {
        std::string text;
        record.display(text, kDebugTextSize, if_index, continuation, 1);
        if (text.empty()) continue;
        if (!header_written && EXEC_OutStringToLog(line, header) != 0) return false;
        header_written = true;
        if (EXEC_OutStringToLog(line, text) != 0) return false;
      } while (continuation != 0);
    }
    if (record.module_id == module_id) break;
  }
  return true;
}

struct Shown {
  uint32_t index;
  bool shown;
  std::string header;
};

// What the display needs of an interface, read inside the section.
Shown shown(const IFNET_S& ifnet) {
  std::string header = "\r\ninterface ";
  header.append(ifnet.if_szIfName.data());
  return {ifnet.if_ulIfIndex, !IF_IsTempIf(ifnet.if_ulIfIndex) && IF_IsConfigurable(ifnet),
          std::move(header)};
}

}  // namespace

uint32_t IC_DisplayIfDebugging(uint32_t module_id, uint32_t if_index, uint32_t line) {
  const std::vector<IcDebugSwitch> switches = debug_switches();
  if (if_index != kIcEveryInterface) {
    bool configurable = false;
    {
      const GlobalSection section;
      const IFNET_S* ifnet = IF_GetIfByIndex(if_index);
      if (ifnet == nullptr) return 1;
      configurable = IF_IsConfigurable(*ifnet);
    }
    return !configurable || display_one(switches, module_id, if_index, {}, line) ? 0 : 1;
  }
  const auto first = [] {
    const GlobalSection section;
    return IF_GetIfListHead();
  };
  IfSafeWalk walk(first(), kIfWalkAll);
  for (;;) {
    std::optional<Shown> next;
    {
      const GlobalSection section;
      if (const IFNET_S* ifnet = walk.next()) next = shown(*ifnet);
    }
    if (!next) return 0;
    if (next->shown && !display_one(switches, module_id, next->index, next->header, line)) return 1;
  }
}

}  // namespace yrn
