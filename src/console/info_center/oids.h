// The OIDs of the information center's command words, 0x175GGNN with G the group that picks the
// handler. Shared by the command definitions and the handlers.

#pragma once

#include <cstdint>

namespace yrn::ic_oid {

// Log hosts.
inline constexpr uint32_t kHostAddress = 0x1750201;
inline constexpr uint32_t kHostChannelNumber = 0x1750202;
inline constexpr uint32_t kHostChannelName = 0x1750203;
inline constexpr uint32_t kHostLanguage = 0x1750204;
inline constexpr uint32_t kHostFacility = 0x1750205;
inline constexpr uint32_t kHostForm = 0x1750206;  // 3 add, 4 remove
inline constexpr uint32_t kHostType = 0x1750207;
inline constexpr uint32_t kHostWindows = 0x1750208;
inline constexpr uint32_t kHostLinux = 0x1750209;
inline constexpr uint32_t kHostUnix = 0x175020a;
inline constexpr uint32_t kHostOther = 0x175020b;
inline constexpr uint32_t kHostTypeForm = 0x175020c;  // 0 plain, 1 undo
inline constexpr uint32_t kHostAdd = 3;
inline constexpr uint32_t kHostRemove = 4;

// The log hosts' source interface.
inline constexpr uint32_t kHostSourceForm = 0x1750e01;  // 0 plain, 1 undo
inline constexpr uint32_t kHostSourceType = 0x1750e02;
inline constexpr uint32_t kHostSourceNumber = 0x1750e03;
inline constexpr uint32_t kHostSourceName = 0x1750e04;
inline constexpr uint32_t kHostSourceLinkType = 0x1750e05;

// Log buffer, and the trap buffer at the same numbers in group 4.
inline constexpr uint32_t kBufChannel = 0x01;
inline constexpr uint32_t kBufChannelNumber = 0x02;
inline constexpr uint32_t kBufChannelName = 0x03;
inline constexpr uint32_t kBufForm = 0x04;  // 1 plain, 0 undo
inline constexpr uint32_t kBufSize = 0x05;
inline constexpr uint32_t kBufSizeNumber = 0x06;
inline constexpr uint32_t kBufReset = 0x07;
constexpr uint32_t log_buffer(uint32_t item) { return 0x1750300 | item; }
constexpr uint32_t trap_buffer(uint32_t item) { return 0x1750400 | item; }

// Terminal switches and the console's and monitors' channels.
inline constexpr uint32_t kTermLogging = 0x1750501;
inline constexpr uint32_t kTermTrapping = 0x1750502;
inline constexpr uint32_t kTermDebugging = 0x1750503;
inline constexpr uint32_t kTermMonitor = 0x1750504;
inline constexpr uint32_t kConsoleChannelNumber = 0x1750505;
inline constexpr uint32_t kConsoleChannelName = 0x1750506;
inline constexpr uint32_t kMonitorChannelNumber = 0x1750507;
inline constexpr uint32_t kMonitorChannelName = 0x1750508;
inline constexpr uint32_t kConsoleChannel = 0x1750509;
inline constexpr uint32_t kMonitorChannel = 0x175050a;
inline constexpr uint32_t kTermHiddenInfo = 0x175050b;

// Debugging.
inline constexpr uint32_t kDebugAll = 0x1750601;  // 1 plain, 0 undo
inline constexpr uint32_t kDebugTimeout = 0x1750602;
inline constexpr uint32_t kDebugDisplay = 0x1750603;
inline constexpr uint32_t kDebugIfType = 0x1750604;
inline constexpr uint32_t kDebugIfNumber = 0x1750605;
inline constexpr uint32_t kDebugIfName = 0x1750606;
inline constexpr uint32_t kDebugModule = 0x1750607;

// Sources of a channel, and its display.
inline constexpr uint32_t kSourceModule = 0x1750701;
inline constexpr uint32_t kSourceDefault = 0x1750702;
inline constexpr uint32_t kSourceChannelNumber = 0x1750703;
inline constexpr uint32_t kSourceChannelName = 0x1750704;
inline constexpr uint32_t kSourceForm = 0x1750705;  // 1 plain, 0 undo
inline constexpr uint32_t kDisplayChannel = 0x1750708;
inline constexpr uint32_t kDisplayChannelNumber = 0x1750709;
inline constexpr uint32_t kDisplayChannelName = 0x175070a;
// State and level of log, trap and debug: 0x1750710 + 2 kind, and the level one above.
constexpr uint32_t source_state(uint32_t kind_index) { return 0x1750710 + 2 * kind_index; }
constexpr uint32_t source_level(uint32_t kind_index) { return 0x1750711 + 2 * kind_index; }

// The information center's own.
inline constexpr uint32_t kDisplayInfoCenter = 0x1750801;
inline constexpr uint32_t kTimestamp = 0x1750804;  // 0 plain, 1 undo
inline constexpr uint32_t kTimestampForm = 0x1750805;
inline constexpr uint32_t kTimestampWhich = 0x1750806;
inline constexpr uint32_t kDisplayStatistics = 0x1750807;
inline constexpr uint32_t kResetStatistics = 0x1750808;
inline constexpr uint32_t kEnable = 0x175080b;

// Registered outputs.
inline constexpr uint32_t kOutputName = 0x1750a01;
inline constexpr uint32_t kOutputChannelNumber = 0x1750a02;
inline constexpr uint32_t kOutputChannelName = 0x1750a03;
inline constexpr uint32_t kOutputForm = 0x1750a04;  // 1 plain, 0 undo

// Log-buffer displays.
inline constexpr uint32_t kLogBufDisplay = 0x1750b01;
inline constexpr uint32_t kLogBufDisplaySize = 0x1750b02;
inline constexpr uint32_t kLogBufDisplaySlot = 0x1750b03;
inline constexpr uint32_t kLogBufDisplayLevel = 0x1750b04;
inline constexpr uint32_t kLogBufFilterKind = 0x1750b05;
inline constexpr uint32_t kLogBufFilterText = 0x1750b06;
inline constexpr uint32_t kLogBufSummary = 0x1750c01;
inline constexpr uint32_t kLogBufSummaryWord = 0x1750c02;
inline constexpr uint32_t kLogBufSummaryLevel = 0x1750c03;
inline constexpr uint32_t kTrapBufDisplay = 0x1750d01;
inline constexpr uint32_t kTrapBufDisplaySize = 0x1750d02;

// Channel names.
inline constexpr uint32_t kChannelNumber = 0x1750f01;
inline constexpr uint32_t kChannelName = 0x1750f02;
inline constexpr uint32_t kChannelNameForm = 0x1750f03;  // 1 plain, 0 undo

}  // namespace yrn::ic_oid
