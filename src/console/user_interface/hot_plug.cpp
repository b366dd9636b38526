// Hot insertion and removal of the physical lines. Runs in the interface layer's task, holding
// g_ulLineCfgSem while it changes a line, as the configuring commands that read and set lines in
// other tasks do. The line's driver is changed under the console mutex: a removal first waits,
// within a bound and before it takes the semaphore, for the transmits in flight through the driver
// that goes, and an insertion waits for none, as an absent line has no transmit; the port driver's
// ioctl is kept per line and reached through the line's ioctl operation, which every setter of the
// line calls. The line's name is written under the console mutex.

#include "console/user_interface/hot_plug.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "console/terminal/line_texts.h"
#include "console/terminal/lines.h"
#include "console/user_interface/pending_config.h"
#include "console/user_interface/ranges.h"
#include "net/iface/interface.h"
#include "net/iface/messages.h"
#include "net/iface/names.h"
#include "os/kernel/assert.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr uint32_t kAsyncModeTty = 1;
constexpr uint32_t kAsyncModeOther = 2;
constexpr uint32_t kAuxLineIndex = 33;
constexpr uint32_t kDrvIoctlCard = 217;
constexpr uint32_t kDrvIoctlPort = 218;
constexpr uint32_t kOneDimensionPorts = 32;
constexpr uint32_t kSlotPorts = 8;
constexpr uint32_t kSlots = 4;

using DrvIoctl = uint32_t (*)(uintptr_t driver, uint32_t command, uintptr_t argument);

// The port driver's ioctl of each present physical line, by absolute index.
std::array<std::atomic<DrvIoctl>, kLineCount> g_line_drv_ioctl{};

// The line's ioctl operation: the port driver of the line whose handle it is.
uintptr_t port_ioctl(uintptr_t driver, uint32_t code, uintptr_t argument) {
  DrvIoctl ioctl = nullptr;
  {
    const std::lock_guard lock(console_mutex());
    for (uint32_t index = 0; index < kLineCount && ioctl == nullptr; ++index) {
      const Line* line = g_apstLine[index];
      if (line != nullptr && line->ulLineType != kLineVty && line->ulDrvHandle == driver) {
        ioctl = g_line_drv_ioctl[index].load();
      }
    }
  }
  return ioctl != nullptr ? ioctl(driver, code, argument) : 1;
}

// The line of a port type that has one line, kLineNoLineIndex for a type without lines, or
// kNumberedPort for the serial ports, whose number names their line.
constexpr uint32_t kNumberedPort = 0xFFFFFFFF;
uint32_t fixed_line(uint32_t type) {
  switch (type) {
    case kIfLineConsole:
      return 0;
    case kIfLineAux:
      return kAuxLineIndex;
    case kIfLineSerial:
    case kIfLineAsync:
      return kNumberedPort;
    default:
      return kLineNoLineIndex;
  }
}

bool carries_line(uint32_t type) {
  return type == kIfLineSerial || type == kIfLineAsync || type == kIfLineConsole ||
         type == kIfLineAux;
}

// The physical line of the interface: null (reported) when it names none or a VTY line.
Line* line_of(const IFNET_S& ifnet, LineLocation& location) {
  Line* line = LINE_GetLine(LINE_IfToLineIndex(ifnet, location));
  if (line == nullptr || line->ulLineType == kLineVty) {
    VOS_Assert_X(false);
    return nullptr;
  }
  return line;
}

// A port name's numbers: those before the ':' by '/', and the one after it.
uint32_t port_index(const IFNAME_S& name, LineLocation& location) {
  std::vector<uint32_t> numbers;
  bool channel = false;
  uint32_t subport = 0;
  for (uint32_t at = 1; at < name.ulComponentNum; ++at) {
    const uint32_t token = name.aulComponent[at];
    const bool separator = at % 2 == 0;
    if (!separator) {
      if (channel) {
        if (at + 1 != name.ulComponentNum) return kLineNoLineIndex;
        subport = token;
      } else {
        numbers.push_back(token);
      }
    } else if (token == kIfSepChannel) {
      // Between two numbers, after the first, with one number after it.
      if (channel || at + 1 >= name.ulComponentNum) return kLineNoLineIndex;
      channel = true;
    } else if (token != kIfSepSlot || channel || at + 1 >= name.ulComponentNum) {
      return kLineNoLineIndex;
    }
  }
  if (numbers.empty() || numbers.size() > 3) return kLineNoLineIndex;
  const uint32_t port = numbers.back();
  uint32_t index = 0;
  if (numbers.size() == 1) {
    if (port >= kOneDimensionPorts) return kLineNoLineIndex;
    index = port + 1;
  } else {
    const uint32_t slot = numbers[0];
    if (slot >= kSlots || port >= kSlotPorts) return kLineNoLineIndex;
    if (numbers.size() == 3 && numbers[1] != 0) return kLineNoLineIndex;
    // Ports named by slot map to the TTY lines slot by slot, as the driver's own answers do.
    index = slot * kSlotPorts + port + 1;
    location.slot = static_cast<int32_t>(slot);
    if (numbers.size() == 3) location.card = 0;
  }
  location.port = static_cast<int32_t>(port);
  if (channel) location.subport = static_cast<int32_t>(subport);
  return index;
}

// A removal's transmits in flight through the driver that goes have ended under its hold, and none
// begins meanwhile; see lock_line_driver.
void set_driver(Line& line, uintptr_t handle, DrvIoctl ioctl) {
  const std::unique_lock lock = lock_line_driver(line);
  g_line_drv_ioctl[line.ulLineIndex] = ioctl;
  line.ulDrvHandle = handle;
  line.stOps.pfIoctl = ioctl != nullptr ? port_ioctl : nullptr;
  if (ioctl == nullptr) line.stOps.pfTransmit = nullptr;
}

// The settings of a line that was never configured, without its hardware.
void reset_physical_line(Line& line) {
  set_driver(line, 0, nullptr);
  set_line_setting(line, &Line::ulPresent, 0);
  set_line_name(line, "");
  line.ulIfIndex = 0;
  set_line_setting(line, &Line::ulAsyncMode, 0);
  line.ulSlot = line.ulCard = line.ulPort = line.ulSubport = -1;
  set_line_setting(line, &Line::ulLoginMode, kLoginNone);
  set_line_setting(line, &Line::ulPrivilege, 0);
  line.ulReserved2 = 0;
  line.ulReserved3 = 0;
  set_line_setting(line, &Line::ulShellDisable, 0);
  set_line_text(line.szPassword, sizeof line.szPassword, "");
  set_line_text(line.szAutoCommand, sizeof line.szAutoCommand, "");
  set_line_setting(line, &Line::ulHistorySize, 10);
  LINE_SetIdle(line, 10, 0);
  line.ulFlowControl = 202;
  set_line_setting(line, &Line::ulModem, 0);
  line.ulReserved4 = 0;
  line.ulReserved5 = 30;
  line.ulDatabits = 216;
  line.ulParity = 207;
  line.ulStopbits = 210;
  line.ulSpeed = 9600;
  // A line is lockable unless configured otherwise, and nothing saves the setting.
  set_line_setting(line, &Line::ulLockable, 1);
  set_line_setting(line, &Line::ulScreenLength, 24);
  line.ulWidth = 80;
  set_line_setting(line, &Line::ulProtocolInbound, 0);
}

}  // namespace

uint32_t LINE_IfToLineIndex(const IFNET_S& ifnet, LineLocation& location) {
  location = {};
  if (const uint32_t fixed = fixed_line(ifnet.if_ulIfType); fixed != kNumberedPort) return fixed;
  IFNAME_S name;
  if (IF_ParseIfName(name, ifnet.if_szIfName.data()) != 0) return kLineNoLineIndex;
  const uint32_t index = port_index(name, location);
  VOS_Assert_X(index != kLineNoLineIndex);
  if (index == kLineNoLineIndex) location = {};
  return index;
}

uint32_t LINE_IfToLineIndexByIoctl(const IFNET_S& ifnet) {
  if (const uint32_t fixed = fixed_line(ifnet.if_ulIfType); fixed != kNumberedPort) return fixed;
  if (ifnet.if_pfDrvIoctl == nullptr) return kLineNoLineIndex;
  uint32_t card = 0;
  uint32_t port = 0;
  if (ifnet.if_pfDrvIoctl(ifnet.if_ulDrvHandle, kDrvIoctlCard,
                          reinterpret_cast<uintptr_t>(&card)) != 0 ||
      ifnet.if_pfDrvIoctl(ifnet.if_ulDrvHandle, kDrvIoctlPort,
                          reinterpret_cast<uintptr_t>(&port)) != 0) {
    return kLineNoLineIndex;
  }
  const uint64_t index = uint64_t{card} * kSlotPorts + port + 1;
  return index <= kLineTtyCount ? static_cast<uint32_t>(index) : kLineNoLineIndex;
}

uint32_t LINE_HotPlug(IFNET_S* ifnet, uint32_t event) {
  if (ifnet == nullptr || !carries_line(ifnet->if_ulIfType)) return 1;
  switch (event) {
    case kLineHotInsert:
    case kLineHotInsertToo:
      return LINE_HotInsert(*ifnet);
    case kLineHotRemove:
      return LINE_HotRemove(*ifnet);
    case kLineHotDiscard:
      return LINE_HotDiscard(*ifnet);
    default:
      VOS_Assert_X(false);
      return 0;
  }
}

uint32_t LINE_HotInsert(IFNET_S& ifnet) {
  const LineCfgLock lock;
  LineLocation location;
  Line* line = line_of(ifnet, location);
  if (line == nullptr) return 1;
  if (line->ulPresent != 0) {
    VOS_Assert_X(false);
    return 1;
  }
  line->ulSlot = location.slot;
  line->ulCard = location.card;
  line->ulPort = location.port;
  line->ulSubport = location.subport;
  line->ulIfIndex = ifnet.if_ulIfIndex;
  set_driver(*line, ifnet.if_ulDrvHandle, ifnet.if_pfDrvIoctl);
  std::array<char, sizeof line->szLineName> name{};
  int written = 0;
  if (ifnet.if_ulIfType == kIfLineConsole) {
    set_line_setting(*line, &Line::ulAsyncMode, kAsyncModeOther);
    written = std::snprintf(name.data(), name.size(), "con%u", line->ulLineIndex);
  } else if (ifnet.if_ulIfType == kIfLineAux) {
    set_line_setting(*line, &Line::ulAsyncMode, kAsyncModeOther);
    written = std::snprintf(name.data(), name.size(), "aux0");
  } else {
    set_line_setting(*line, &Line::ulAsyncMode, kAsyncModeTty);
    written = std::snprintf(name.data(), name.size(), "tty%u", line->ulLineIndex);
  }
  VOS_Assert_X(written > 0 && written < 11);
  set_line_name(*line, name.data());
  if (line->ulIfIndex != 0 && line->ulDrvHandle != 0 && ifnet.if_pfDrvIoctl != nullptr) {
    ifnet.if_pfDrvIoctl(line->ulDrvHandle, kLineIoRegister, reinterpret_cast<uintptr_t>(line));
  }
  set_line_setting(*line, &Line::ulPresent, 1);
  if (line->pszPending != nullptr) LINE_RecoverConfig(line);
  return 0;
}

uint32_t LINE_HotRemove(IFNET_S& ifnet) {
  LineLocation location;
  Line* line = line_of(ifnet, location);
  if (line == nullptr) return 1;
  const LineDriverHold hold(*line);
  if (!hold.quiet()) return 1;
  const LineCfgLock lock;
  if (line->ulPresent == 0) return 1;
  if (LINE_SaveLineConfig(line) != 0) return 1;
  reset_physical_line(*line);
  return 0;
}

uint32_t LINE_HotDiscard(IFNET_S& ifnet) {
  LineLocation location;
  Line* line = line_of(ifnet, location);
  if (line == nullptr) return 1;
  const LineDriverHold hold(*line);
  if (!hold.quiet()) return 1;
  const LineCfgLock lock;
  if (line->pszPending != nullptr) VOS_Free_X(line->pszPending);
  line->pszPending = nullptr;
  line->ulPendingSize = 0;
  reset_physical_line(*line);
  return 0;
}

}  // namespace yrn
