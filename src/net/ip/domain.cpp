#include "net/ip/domain.h"

#include <algorithm>
#include <array>

#include "net/ip/icmp.h"
#include "net/ip/input.h"
#include "net/ip/reassembly.h"
#include "net/raw/raw_ip.h"
#include "net/socket/calls.h"
#include "net/socket/ip_level_options.h"
#include "net/tcp/tcp.h"
#include "net/udp/udp.h"

namespace yrn {
namespace {

// What every variable answers: none can be read or set.
constexpr int32_t kSysCtlRefused = 1;

int32_t IP_SysCtl(std::span<const int32_t> /*name*/, const SysCtlValues& /*values*/) {
  return kSysCtlRefused;
}

int32_t ICMP_SysCtl(std::span<const int32_t> name, const SysCtlValues& /*values*/) {
  return IP_SysCtlInt(name);
}

extern const DOMAIN_S g_stInetDomain;

constexpr PROTOSW_S raw_row(int16_t protocol, decltype(PROTOSW_S::pr_pfInput) input,
                            decltype(PROTOSW_S::pr_pfSysCtl) sysctl = nullptr) {
  return {.pr_sType = kSockRaw,
          .pr_pstDomain = &g_stInetDomain,
          .pr_sProtocol = protocol,
          .pr_sFlags = PR_ATOMIC | PR_ADDR,
          .pr_pfInput = input,
          .pr_pfCtlOutput = RIP_CtlOutput,
          .pr_pfUsrReq = RIP_UsrReq,
          .pr_pfSysCtl = sysctl};
}

constexpr std::array g_astInetSw{
    PROTOSW_S{.pr_pstDomain = &g_stInetDomain,
              .pr_pfInit = IP_Init,
              .pr_pfSlowTimo = IP_SlowTimo,
              .pr_pfDrain = IP_Drain,
              .pr_pfSysCtl = IP_SysCtl},
    PROTOSW_S{.pr_sType = kSockDgram,
              .pr_pstDomain = &g_stInetDomain,
              .pr_sProtocol = kIpProtocolUdp,
              .pr_sFlags = PR_ATOMIC | PR_ADDR,
              .pr_pfInput = UDP_Input,
              .pr_pfCtlInput = UDP_CtlInput,
              .pr_pfCtlOutput = IP_CtlOutput,
              .pr_pfUsrReq = UDP_UsrReq,
              .pr_pfInit = udp_init,
              .pr_pfSysCtl = UDP_SysCtl},
    PROTOSW_S{.pr_sType = kSockStream,
              .pr_pstDomain = &g_stInetDomain,
              .pr_sProtocol = kIpProtocolTcp,
              .pr_sFlags = PR_CONNREQUIRED | PR_WANTRCVD,
              .pr_pfInput = TCPInput,
              .pr_pfCtlInput = TCP_CtlInput,
              .pr_pfCtlOutput = TCP_CtlOutput,
              .pr_pfUsrReq = TCPUserRequest,
              .pr_pfInit = tcp_init,
              .pr_pfFastTimo = TCP_FastTimo,
              .pr_pfSlowTimo = TCP_SlowTimo},
    raw_row(kIpProtocolRaw, RIP_Input),
    raw_row(kIpProtocolIcmp, ICMP_Input, ICMP_SysCtl),
    raw_row(0, RIP_Input),
};

const DOMAIN_S g_stInetDomain{.dom_iFamily = kAfInet,
                              .dom_szName = "internet",
                              .dom_pfInit = SOCK_DomInit,
                              .dom_pstProtoSw = g_astInetSw.begin(),
                              .dom_pstProtoSwEnd = g_astInetSw.end(),
                              .dom_iRtOffset = 32,
                              .dom_iMaxRtKey = 16};

// The row for each protocol number: its own, or else that of raw IP.
constexpr auto g_aucIpProtoIndex = [] {
  std::array<uint8_t, 256> rows{};
  for (size_t row = 0; row < g_astInetSw.size(); ++row) {
    if (const int16_t number = g_astInetSw[row].pr_sProtocol; number != 0) rows[number] = row;
  }
  std::replace(rows.begin(), rows.end(), uint8_t{0}, rows[kIpProtocolRaw]);
  return rows;
}();

template <typename Test>
const PROTOSW_S* find_row(int32_t family, Test test) {
  if (family != g_stInetDomain.dom_iFamily) return nullptr;
  const auto row = std::ranges::find_if(g_astInetSw, test);
  return row == g_astInetSw.end() ? nullptr : &*row;
}

template <typename Function, typename... Args>
void call_every_row(Function PROTOSW_S::*slot, const Args&... arguments) {
  for (const PROTOSW_S& row : g_astInetSw) {
    if (row.*slot) (row.*slot)(arguments...);
  }
}

}  // namespace

void DOM_Init() {
  g_stInetDomain.dom_pfInit();
  call_every_row(&PROTOSW_S::pr_pfInit);
}

const PROTOSW_S* PF_FindType(int32_t family, int32_t type) {
  return find_row(family, [&](const PROTOSW_S& row) { return type != 0 && row.pr_sType == type; });
}

const PROTOSW_S* PF_FindProto(int32_t family, int32_t protocol, int32_t type) {
  const PROTOSW_S* exact = find_row(family, [&](const PROTOSW_S& row) {
    return row.pr_sProtocol == protocol && row.pr_sType == type;
  });
  if (exact || type != kSockRaw || protocol == 0) return exact;
  return PF_FindProto(family, 0, kSockRaw);
}

const PROTOSW_S& protocol_for(uint8_t number) { return g_astInetSw[g_aucIpProtoIndex[number]]; }

int32_t PF_SysCtl(std::span<const int32_t> name, const SysCtlValues& values) {
  if (name.size() < 3) return kEIsDir;
  if (name[0] == 0) return 0;
  const PROTOSW_S* protocol = find_row(name[0], [&](const PROTOSW_S& row) {
    return row.pr_sProtocol == name[1] && row.pr_pfSysCtl;
  });
  return protocol ? protocol->pr_pfSysCtl(name.subspan(2), values) : kENoProtoOpt;
}

int32_t IP_SysCtlInt(std::span<const int32_t> name) {
  if (name.size() != 1) return kENotDir;
  return name[0] == 1 ? kSysCtlRefused : kENoProtoOpt;
}

void PF_CtlInput(int32_t command, const SockAddrIn& destination) {
  call_every_row(&PROTOSW_S::pr_pfCtlInput, command, destination, nullptr);
}

void PF_FastTimo() { call_every_row(&PROTOSW_S::pr_pfFastTimo); }

void PF_SlowTimo() { call_every_row(&PROTOSW_S::pr_pfSlowTimo); }

}  // namespace yrn
