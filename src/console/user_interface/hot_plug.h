// Hot insertion and removal of the physical lines: a port interface that comes up makes its line
// present, named and registered with the port's driver, and gives back the settings that the line
// kept while its hardware was away; one that goes keeps the line's settings as pending text.
// Called by the interface layer in its own task; the recovery runs later in the
// configuration-file task.

#pragma once

#include <cstdint>

namespace yrn {

struct IFNET_S;

// Interface types that carry a terminal line.
inline constexpr uint32_t kIfLineSerial = 2;
inline constexpr uint32_t kIfLineAsync = 3;
inline constexpr uint32_t kIfLineConsole = 17;
inline constexpr uint32_t kIfLineAux = 22;

// Events of LINE_HotPlug.
inline constexpr uint32_t kLineHotInsert = 0;
inline constexpr uint32_t kLineHotInsertToo = 1;
inline constexpr uint32_t kLineHotRemove = 2;
inline constexpr uint32_t kLineHotDiscard = 3;

// The answer of the index functions for an interface that names no line.
inline constexpr uint32_t kLineNoLineIndex = 49;

// Where a port sits, -1 for a number that its name does not give.
struct LineLocation {
  int32_t slot = -1;
  int32_t card = -1;
  int32_t port = -1;
  int32_t subport = -1;
};

// The action's result, or 1 for a null record or an interface of another type.
uint32_t LINE_HotPlug(IFNET_S* ifnet, uint32_t event);
uint32_t LINE_HotInsert(IFNET_S& ifnet);
uint32_t LINE_HotRemove(IFNET_S& ifnet);
uint32_t LINE_HotDiscard(IFNET_S& ifnet);

// The absolute line index of the interface's port with its location, or kLineNoLineIndex.
uint32_t LINE_IfToLineIndex(const IFNET_S& ifnet, LineLocation& location);
// The same from the driver's card and port answers.
uint32_t LINE_IfToLineIndexByIoctl(const IFNET_S& ifnet);

}  // namespace yrn
