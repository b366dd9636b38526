// The stack's displays. They run in the terminal's task: each item is read inside the global
// section and written outside it, so that a slow terminal never holds the stack up. The walks over
// the PCB lists stand on a wait-list cursor that a freed PCB moves on.

#include "console/stack/displays.h"

#include <array>
#include <string>
#include <vector>

#include "base/format.h"
#include "console/terminal/output.h"
#include "console/terminal/session_access.h"
#include "console/terminal/text_tables.h"
#include "net/raw/raw_ip.h"
#include "net/socket/debug.h"
#include "net/socket/descriptors.h"
#include "net/socket/kit.h"
#include "net/tcp/debug.h"
#include "net/udp/udp.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"
#include "os/kernel/wait_lists.h"

namespace yrn {
namespace {

constexpr uint32_t kPcbWaitList = 1035;
constexpr uint32_t kStopped = 1;

bool chinese(uint32_t terminal) { return EXEC_GetLanguage(terminal) == kExecChinese; }

// The row's text in the terminal's language.
std::string text_for(uint32_t terminal, const char* english, const char* chinese_text) {
  return chinese(terminal) ? exec_gbk_text(chinese_text) : english;
}

bool shown(uint32_t terminal, std::string_view text) {
  return EXEC_OutStringToLog(terminal, text) == 0;
}

uintptr_t next_pcb(uintptr_t aux, uintptr_t& next_aux) {
  const auto* pcb = reinterpret_cast<const INPCB*>(aux);
  next_aux =
      pcb->inp_pstNext == pcb->inp_pstHead ? 0 : reinterpret_cast<uintptr_t>(pcb->inp_pstNext);
  return next_aux;
}

// Calls copy(pcb) inside the global section for each PCB of the list, and visit(copy) outside it,
// until visit gives false. Gives false when the walk was stopped so.
template <typename Copy, typename Visit>
bool walk_pcbs(INPCB& head, Copy copy, Visit visit) {
  uint32_t cursor = 0;
  if (VOS_WaitListReg(kPcbWaitList, cursor, next_pcb) != 0) return true;
  bool finished = true;
  VOS_SplIMP();
  for (INPCB* pcb = head.inp_pstNext; pcb != &head;) {
    auto record = copy(*pcb);
    if (!record) break;
    VOS_WaitListSet(cursor, reinterpret_cast<uintptr_t>(pcb), reinterpret_cast<uintptr_t>(pcb));
    VOS_SplX();
    const bool go_on = visit(*record);
    VOS_SplIMP();
    if (!go_on) {
      finished = false;
      break;
    }
    uintptr_t item = 0;
    VOS_WaitListGet(cursor, item);
    if (item == reinterpret_cast<uintptr_t>(pcb)) {
      pcb = pcb->inp_pstNext;
    } else {
      pcb = item != 0 ? reinterpret_cast<INPCB*>(item) : &head;
    }
  }
  VOS_SplX();
  VOS_WaitListUnReg(cursor);
  return finished;
}

std::string address_and_port(uint32_t address, uint16_t port) {
  std::string text = SOCK_AddrToText(swap32(address));
  text += ":";
  text += SOCK_PortToText(swap16(port));
  return text;
}

// --- TCP statistics ---

using Counter = uint32_t TCPSTAT_S::*;

struct StatisticsLine {
  const char* english;
  const char* chinese;
  std::array<Counter, 3> counters;
};

constexpr StatisticsLine kTcpStatisticsLines[] = {
    {"\r\nReceived packets:\r\n", "\r\n接收的报文：\r\n", {}},
    {"     Total: %d\r\n", "     总数：%d\r\n", {&TCPSTAT_S::ulRcvTotal}},
    {"     packets in sequence: %d (%d bytes)\r\n",
     "     顺序报文：%d（%d 字节）\r\n",
     {&TCPSTAT_S::ulRcvPack, &TCPSTAT_S::ulRcvByte}},
    {"     window probe packets: %d, window update packets: %d\r\n",
     "     窗口探测报文：%d，窗口更新报文：%d\r\n",
     {&TCPSTAT_S::ulRcvWinProbe, &TCPSTAT_S::ulRcvWinUpd}},
    {"     checksum error: %d, offset error: %d, short error: %d\r\n\r\n",
     "     校验和错误：%d，偏移错误：%d，过短错误：%d\r\n\r\n",
     {&TCPSTAT_S::ulRcvBadSum, &TCPSTAT_S::ulRcvBadOff, &TCPSTAT_S::ulRcvShort}},
    {"     duplicate packets: %d (%d bytes),",
     "     重复报文：%d（%d 字节），",
     {&TCPSTAT_S::ulRcvDupPack, &TCPSTAT_S::ulRcvDupByte}},
    {" partially duplicate packets: %d (%d bytes)\r\n",
     " 部分重复报文：%d（%d 字节）\r\n",
     {&TCPSTAT_S::ulRcvPartDupPack, &TCPSTAT_S::ulRcvPartDupByte}},
    {"     out-of-order packets: %d (%d bytes)\r\n",
     "     乱序报文：%d（%d 字节）\r\n",
     {&TCPSTAT_S::ulRcvOoPack, &TCPSTAT_S::ulRcvOoByte}},
    {"     packets of data after window: %d (%d bytes)\r\n",
     "     窗口之后的数据报文：%d（%d 字节）\r\n",
     {&TCPSTAT_S::ulRcvPackAfterWin, &TCPSTAT_S::ulRcvByteAfterWin}},
    {"     packets received after close: %d\r\n\r\n",
     "     关闭之后收到的报文：%d\r\n\r\n",
     {&TCPSTAT_S::ulRcvAfterClose}},
    {"     ACK packets: %d (%d bytes)\r\n",
     "     确认报文：%d（%d 字节）\r\n",
     {&TCPSTAT_S::ulRcvAckPack, &TCPSTAT_S::ulRcvAckByte}},
    {"     duplicate ACK packets: %d, too much ACK packets: %d\r\n\r\n",
     "     重复确认报文：%d，过多确认报文：%d\r\n\r\n",
     {&TCPSTAT_S::ulRcvDupAck, &TCPSTAT_S::ulRcvAckTooMuch}},
    {"Sent packets:\r\n     Total: %d\r\n     urgent packets: %d\r\n",
     "发送的报文：\r\n     总数：%d\r\n     紧急报文：%d\r\n",
     {&TCPSTAT_S::ulSndTotal, &TCPSTAT_S::ulSndUrg}},
    {"     control packets: %d (including %d RST)\r\n",
     "     控制报文：%d（包括 %d 个RST）\r\n",
     {&TCPSTAT_S::ulSndCtrl, &TCPSTAT_S::ulSndRst}},
    {"     window probe packets: %d, window update packets: %d\r\n\r\n",
     "     窗口探测报文：%d，窗口更新报文：%d\r\n\r\n",
     {&TCPSTAT_S::ulSndProbe, &TCPSTAT_S::ulSndWinUp}},
    {"     data packets: %d (%d bytes) ",
     "     数据报文：%d（%d 字节） ",
     {&TCPSTAT_S::ulSndPack, &TCPSTAT_S::ulSndByte}},
    {"data packets retransmitted: %d (%d bytes)\r\n",
     "重传的数据报文：%d（%d 字节）\r\n",
     {&TCPSTAT_S::ulSndRexmitPack, &TCPSTAT_S::ulSndRexmitByte}},
    {"     ACK-only packets: %d (%d delayed)\r\n\r\n",
     "     仅确认报文：%d（%d 个延迟）\r\n\r\n",
     {&TCPSTAT_S::ulSndAcks, &TCPSTAT_S::ulDelAck}},
    {"Retransmitted timeout: %d, connections dropped in retransmitted timeout: %d\r\n",
     "重传超时：%d，重传超时断开的连接：%d\r\n",
     {&TCPSTAT_S::ulRexmtTimeo, &TCPSTAT_S::ulTimeoutDrop}},
    {"Keepalive timeout: %d, keepalive probe: %d, ",
     "保活超时：%d，保活探测：%d，",
     {&TCPSTAT_S::ulKeepAliveExpiry, &TCPSTAT_S::ulKeepProbe}},
    {"Keepalive timeout, so connections disconnected : %d\r\n",
     "保活超时断开的连接：%d\r\n",
     {&TCPSTAT_S::ulKeepAliveDrops}},
    {"Initiated connections: %d, ", "发起的连接：%d，", {&TCPSTAT_S::ulConnAttempt}},
    {"accepted connections: %d, established connections: %d\r\n",
     "接受的连接：%d，建立的连接：%d\r\n",
     {&TCPSTAT_S::ulAccepts, &TCPSTAT_S::ulConnects}},
    {"Closed connections: %d (", "关闭的连接：%d（", {&TCPSTAT_S::ulClosed}},
    {"dropped: %d, initiated dropped: %d)\r\n",
     "断开：%d，发起时断开：%d）\r\n",
     {&TCPSTAT_S::ulDrops, &TCPSTAT_S::ulConnDrops}},
    {"Packets dropped with MD5 authentication: %d\r\n",
     "MD5认证丢弃的报文：%d\r\n",
     {&TCPSTAT_S::ulMd5Drop}},
    {"Packets permitted with MD5 authentication: %d\r\n",
     "MD5认证通过的报文：%d\r\n",
     {&TCPSTAT_S::ulMd5Permit}},
};

// Puts the numbers in place of the pattern's "%d"s, in order.
std::string fill(std::string_view pattern, std::initializer_list<int32_t> numbers) {
  std::string text;
  auto number = numbers.begin();
  for (size_t at = 0; at < pattern.size();) {
    const size_t mark = pattern.find("%d", at);
    text += pattern.substr(at, mark - at);
    if (mark == std::string_view::npos) break;
    text += number != numbers.end() ? std::to_string(*number++) : "";
    at = mark + 2;
  }
  return text;
}

int32_t value_of(const TCPSTAT_S& statistics, Counter counter) {
  return counter != nullptr ? static_cast<int32_t>(statistics.*counter) : 0;
}

// --- TCP control blocks ---

struct StatusRow {
  uint32_t address;
  std::string local;
  std::string foreign;
  std::string_view state;
  bool signed_connection;
};

std::optional<StatusRow> status_row(const INPCB& pcb) {
  const TCPCB* tcb = pcb.inp_pPpcb;
  return StatusRow{displayed_address(tcb), address_and_port(pcb.inp_ulLAddr, pcb.inp_usLPort),
                   address_and_port(pcb.inp_ulFAddr, pcb.inp_usFPort),
                   tcb != nullptr ? TCP_StateName(tcb->sState) : TCP_StateName(TcpState::kClosed),
                   tcb != nullptr && tcb->pszMd5Key != nullptr};
}

std::string tcpcb_text(const TCPCB& tcb) {
  const INPCB& pcb = *tcb.pstInpcb;
  const SOCKET_S& socket = tcb.socket();
  std::string text = format_text("\r\nCreated by task %s(%u), socketID: %ld\r\n",
                                 task_name(socket.so_ulOwnerTask).c_str(), socket.so_ulOwnerTask,
                                 static_cast<long>(socket_descriptor(socket)));
  text += "Connection state: ";
  text += TCP_StateName(tcb.sState);
  text += format_text("\r\nLocal host: %s, Local port: %u\r\n",
                      SOCK_AddrToText(swap32(pcb.inp_ulLAddr)).c_str(), swap16(pcb.inp_usLPort));
  text += format_text("Foreign host: %s, Foreign port: %u\r\n\r\n",
                      SOCK_AddrToText(swap32(pcb.inp_ulFAddr)).c_str(), swap16(pcb.inp_usFPort));
  text += format_text("iss: %-10u snduna: %-10u sndnxt: %-10u sndwnd: %-10d\r\n", tcb.ulIss,
                      tcb.ulSndUna, tcb.ulSndNxt, static_cast<int32_t>(tcb.ulSndWnd));
  text += format_text("                sndmax: %-10u \r\n", tcb.ulSndMax);
  text += format_text("irs: %-10u rcvnxt: %-10u rcvwnd: %-10u\r\n\r\n", tcb.ulIrs, tcb.ulRcvNxt,
                      tcb.ulRcvWnd);
  text += "Timer         triggers      timeouts\r\n";
  struct TimerRow {
    const char* name;
    uint32_t triggers;
    uint32_t timeouts;
  };
  const TimerRow timers[] = {
      {"ConEstab      ", tcb.ulConEstabTrig, tcb.ulConEstabTimeo},
      {"Retrans       ", tcb.ulRetransTrig, tcb.ulRetransTimeo},
      {"AckHold       ", tcb.ulAckHoldTrig, tcb.ulAckHoldTimeo},
      {"Persist       ", tcb.ulPersistTrig, tcb.ulPersistTimeo},
      {"Keep_Alive    ", tcb.ulKeepAliveTrig, tcb.ulKeepAliveTimeo},
      {"Fin_Wait2     ", tcb.ulFinWait2Trig, tcb.ulFinWait2Timeo},
      {"Time_Wait     ", tcb.ulTimeWaitTrig, tcb.ulTimeWaitTimeo},
  };
  for (const TimerRow& row : timers) {
    text += row.name;
    text += format_text("%-10d    %-10d\r\n", static_cast<int32_t>(row.triggers),
                        static_cast<int32_t>(row.timeouts));
  }
  text += format_text("\r\nRecvMSS: %d bytes   SndMSS: %d bytes\r\n",
                      static_cast<int32_t>(tcb.ulRecvMss), static_cast<int32_t>(tcb.ulSndMss));
  text += format_text("max segment : %d bytes)\r\n\r\n", tcb.usMaxSeg);
  text += format_text("SRTT: %d ms, RTTO: %d ms, minRTT: %d ms RTTV: %d ms\r\n\r\n",
                      tcb.sSrtt * 500 / 8, tcb.sRxtCur * 500, tcb.usRttMin * 500,
                      tcb.sRttVar * 500 / 4);
  text += format_text(
      "Received packets: %d (%d bytes), data packets: %d, out of order packets: %d\r\n",
      static_cast<int32_t>(tcb.ulRcvPackets), static_cast<int32_t>(tcb.ulRcvBytes),
      static_cast<int32_t>(tcb.ulRcvDataPackets), static_cast<int32_t>(tcb.ulRcvOooPackets));
  text += format_text("      length of max data segment is %d bytes.\r\n",
                      static_cast<int32_t>(tcb.ulMaxSegLen));
  text += format_text("      length of min data segment is %d bytes.\r\n",
                      static_cast<int32_t>(tcb.ulMinSegLen));
  text += format_text(
      "Sent packets: %d (retransmit: %d), data packets: %d, total data bytes: %d\r\n",
      static_cast<int32_t>(tcb.ulSndPackets), static_cast<int32_t>(tcb.ulSndRexmitPackets),
      static_cast<int32_t>(tcb.ulSndDataPackets), static_cast<int32_t>(tcb.ulSndBytes));
  return text;
}

const TCPCB* find_tcpcb(uint32_t address) {
  const TCPCB* found = nullptr;
  for_each_pcb(g_tcp->pcbs, [&](const INPCB& pcb) {
    const TCPCB* tcb = pcb.inp_pPpcb;
    if (found == nullptr && tcb != nullptr && displayed_address(tcb) == address &&
        tcb->sState != TcpState::kListening) {
      found = tcb;
    }
  });
  return found;
}

// --- Hosts ---

std::string padded(std::string_view text, size_t width) {
  std::string line(text);
  if (line.size() < width) line.append(width - line.size(), ' ');
  return line;
}

std::string host_line(const IP_HOST_S& host) {
  std::string line = "\r\n" + padded(field_text(host.szHostName), 21) +
                     padded(std::to_string(static_cast<int32_t>(host.ulAge)), 11) + "static ";
  const uint32_t count = std::min<uint32_t>(host.ulAddrNum, host.aszAddr.size());
  for (uint32_t i = 0; i < count; ++i) {
    const std::string_view address = field_text(host.aszAddr[i]);
    if (i % 2 == 1) {
      line += address;
      continue;
    }
    if (i > 0) line += "\r\n" + std::string(39, ' ');
    line += i + 1 < count ? padded(address, 18) : std::string(address);
  }
  return line;
}

}  // namespace

uint32_t SOCK_ShowPcbList(INPCB& head, uint32_t terminal) {
  bool orphan = false;
  const bool finished = walk_pcbs(
      head,
      [&](const INPCB& pcb) -> std::optional<std::string> {
        if (pcb.inp_pstSocket == nullptr) {
          orphan = true;
          return std::nullopt;
        }
        return SOCK_FormatSocket(*pcb.inp_pstSocket);
      },
      [&](const std::string& text) { return shown(terminal, text); });
  VOS_Assert_X(!orphan);
  return finished ? 0 : kStopped;
}

void SOCK_ShowSockets(uint32_t type, uint32_t task, uint32_t socket, uint32_t terminal) {
  if (task == kAnyTask && socket == kAnySocket) {
    struct Table {
      uint32_t type;
      const char* heading;
      INPCB& head;
    };
    const Table tables[] = {{1, "\r\nSOCK_STREAM:", g_tcp->pcbs},
                            {2, "\r\nSOCK_DGRAM:", udp_state().pcbs},
                            {3, "\r\nSOCK_RAW:", raw_pcbs()}};
    for (const Table& table : tables) {
      if (type != 0 && type != table.type) continue;
      EXEC_OutString(terminal, table.heading);
      if (SOCK_ShowPcbList(table.head, terminal) != 0) return;
    }
    return;
  }
  std::string text;
  {
    const GlobalSection section;
    SOCKET_S* found = nullptr;
    if (GetSock(task, static_cast<int32_t>(socket), found) == 0 && found != nullptr) {
      text = SOCK_FormatSocket(*found);
    }
  }
  if (text.empty()) {
    EXEC_OutString(terminal, "\r\nThis socket not found!");
    return;
  }
  shown(terminal, text);
}

void TCP_ShowStatus(uint32_t terminal) {
  EXEC_OutString(
      terminal,
      text_for(terminal, "\r\nTCPCB     Local Add:port         Foreign Add:port       State",
               "\r\nTCPCB     本地地址:端口          远端地址:端口          状态"));
  walk_pcbs(g_tcp->pcbs, status_row, [&](const StatusRow& row) {
    std::string line =
        format_text("\r\n%08x  %-23s%-23s", row.address, row.local.c_str(), row.foreign.c_str());
    line += row.state;
    if (row.signed_connection) line += " *";
    return shown(terminal, line);
  });
}

void TCP_ShowTcpcb(uint32_t address, uint32_t terminal) {
  std::string text;
  {
    const GlobalSection section;
    if (const TCPCB* tcb = find_tcpcb(address)) text = tcpcb_text(*tcb);
  }
  if (text.empty()) {
    EXEC_OutString(terminal,
                   text_for(terminal, format_text("\r\nTCPCB 0x%-8x not found!", address).c_str(),
                            format_text("\r\nTCPCB 0x%-8x 不存在！", address).c_str()));
    return;
  }
  shown(terminal, text);
}

void TCP_ShowStatistics(uint32_t terminal) {
  TCPSTAT_S statistics{};
  {
    const GlobalSection section;
    statistics = g_stTcpStat;
  }
  std::string text;
  const bool in_chinese = chinese(terminal);
  for (const StatisticsLine& line : kTcpStatisticsLines) {
    text += fill(in_chinese ? exec_gbk_text(line.chinese) : line.english,
                 {value_of(statistics, line.counters[0]), value_of(statistics, line.counters[1]),
                  value_of(statistics, line.counters[2])});
  }
  shown(terminal, text);
}

void TCP_ResetStatistics() {
  const GlobalSection section;
  g_stTcpStat = {};
}

void UDP_DisplayStatistics(uint32_t terminal) { UDP_ShowStatistics(terminal, &udp_statistics()); }

void UDP_ResetStatistics() {
  const GlobalSection section;
  udp_statistics() = {};
}

void IP_ShowHosts(uint32_t flag, uint32_t terminal) {
  if (flag != 0) return;
  std::vector<IP_HOST_S> hosts;
  {
    const GlobalSection section;
    const HostTable& table = host_table();
    hosts.assign(table.g_astIpHost.begin(), table.g_astIpHost.begin() + table.g_lIpHostNum);
  }
  if (hosts.empty()) return;
  EXEC_OutString(terminal, text_for(terminal, "\r\nHost                 Age        Flags  Address",
                                    "\r\n主机               年龄       标志   地址"));
  for (const IP_HOST_S& host : hosts) {
    if (!shown(terminal, host_line(host))) return;
  }
}

}  // namespace yrn
