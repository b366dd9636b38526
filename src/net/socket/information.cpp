/*
 * Gives the information registry the message texts of the socket layer, TCP and UDP from two
 * constant tables, and then a debugging switch whose callbacks turn the layer's debugging on, turn
 * it off or show its state.
 */
#include "net/socket/information.h"

#include "log/debug_switches.h"
#include "log/info_registry.h"
#include "net/socket/debug.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

constexpr uint32_t kSocketModule = 0x03920000;

// Both texts of an item, English and Chinese, carry the same placeholders in the same order; a
// change to one needs the same change in the other.
constexpr InfoDesc kDebugItems[] = {
    {0x03923000, 8, "SOCKET", "[STRING]", "[STRING]"},
    {0x03923001, 8, "TCP", "TCP debugging information : [STRING]", "TCP调试信息：[STRING]"},
    {0x03923002, 8, "TCP PACKET", "[STRING]", "[STRING]"},
    {0x03923003, 8, "TCP EVENT", "[STRING]", "[STRING]"},
    {0x03923004, 8, "TCPREQ", "UDP debugging information : [STRING]", "UDP调试信息：[STRING]"},
    {0x03923005, 8, "UDP", "[STRING]", "[STRING]"},
    {0x03923006, 5, "TCP MD5", "TCP MD5 authentication failure, total option length: [ULONG]",
     "TCP MD5认证失败，选项总长度：[ULONG]"},
    {0x03923007, 5, "TCP MD5", "TCP MD5 authentication success, total option length: [ULONG]",
     "TCP MD5认证成功，选项总长度：[ULONG]"},
    {0x03923008, 5, "TCP MD5", "Output TCP packet with MD5 option, total option length: [ULONG]",
     "发送带MD5选项的TCP报文，选项总长度：[ULONG]"},
    {0x03923009, 5, "TCP MD5", "IPTCP head: [STRING], TCP data: [STRING], MD5 info: [STRING]",
     "IP和TCP首部：[STRING]，TCP数据：[STRING]，MD5信息：[STRING]"},
};

// Log items are numbered from 0x03929000, apart from the debugging items at 0x03923000, since both
// tables are registered under one name.
constexpr InfoDesc kLogItems[] = {
    {0x03929000, 5, "SOCKETLOG", "[STRING]", "[STRING]"},
    {0x03929001, 5, "TCP MD5",
     "Received TCP packet with invalid MD5 digest. SOURCE:[STRING]  FOREIGN:[STRING]",
     "收到MD5摘要无效的TCP报文。源：[STRING]  目的：[STRING]"},
};

}  // namespace

// Each registration must answer 0; any other answer fails its assertion.
void SOCK_RegInfo() {
  VOS_Assert_X(IC_RegInfoDesc("SOCKET", kDebugItems) == 0);
  VOS_Assert_X(IC_RegInfoDesc("SOCKET", kLogItems) == 0);
  VOS_Assert_X(IC_RegDebugSwitch(
                   kSocketModule, "SOCKET", nullptr, [] { SOCK_DebugAllOn(); },
                   [] { SOCK_DebugAllOff(); }, SOCK_DebugShowState) == 0);
}

}  // namespace yrn
