// The stack's commands: TCP timers and window, the TCP, UDP and socket debugging switches with
// their filters, the displays and resets, and the static host table; the configuration-plane
// module 0x03910000 that handles them, and the stack's lines of the saved configuration. The
// handlers run in the task of the terminal that sent the command and take the global section for
// whatever the stack reads.

#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/plane/message.h"

namespace yrn {

inline constexpr uint32_t kStackModule = 0x03910000;
inline constexpr uint32_t kHostRunCfgModule = 0x01120220;
// The rows of the two texts in the "system" section, both of the stack's module.
inline constexpr uint32_t kBuildRunTcp = 0x03910100;
inline constexpr uint32_t kBuildRunHosts = 0x03910300;

// The texts that the handlers write, in English and Chinese (UTF-8 here, GBK on the terminal).
struct StackText {
  std::string_view english;
  std::string_view chinese;
};
enum StackTextId : uint32_t {
  kTcpPacketOn,
  kTcpPacketFull,
  kTcpEventOn,
  kTcpEventFull,
  kUdpPacketOn,
  kUdpPacketFull,
  kSocketOn,
  kSocketFull,
  kHostsFull,
  kHostKnownText,
  kHostBadNameText,
  kHostNotFound,
  kHostNeedsAddress,
  kStackTextCount,
};
extern const std::array<StackText, kStackTextCount> kStackTexts;

// Defines and installs every command, then registers the module. 0, or 1 when a group or the
// module was refused; the other groups are still defined.
uint32_t TCP_RegisterCmds();
uint32_t TCP_RegCfgModule();

// The module's direct handler and its dispatch by bits 8 to 15 of the last parameter's OID.
uint32_t TCP_CfgMsgProc(CfgMsg* request, CfgMsg*& reply);
uint32_t TCP_CfgDispatch(CfgMsg* request, CfgMsg*& reply);

// Each answers 0, or 0xFFFFFFFF when no reply could be made: the request then comes back as the
// reply, with the error in it.
uint32_t TCP_CmdHandler(CfgMsg* request, CfgMsg*& reply);
uint32_t UDP_CmdHandler(CfgMsg* request, CfgMsg*& reply);
uint32_t IP_SockCmdHandler(CfgMsg* request, CfgMsg*& reply);

// The lines of the settings that differ from their defaults, and those of the host table. Both
// leave the text null when there is nothing to write.
uint32_t TCP_BuildRunCfg(std::string_view section, char*& text);
uint32_t IP_BuildHostRunCfg(std::string_view section, char*& text);

// Registers both with the "system" section type: 0 or the first failure.
uint32_t TCP_RegBuildRuns();

}  // namespace yrn
