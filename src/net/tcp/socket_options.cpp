// The socket options of the TCP level; those of other levels go on to IP.

#include "net/socket/ip_level_options.h"
#include "net/tcp/connection.h"
#include "net/tcp/signature.h"
#include "net/tcp/tcp.h"
#include "os/global_section.h"
#include "os/kernel/assert.h"

namespace yrn {
namespace {

int32_t set_no_delay(TCPCB& tcb, std::optional<int32_t> on) {
  if (!on) return kEInval;
  assign_bits(tcb.usFlags, TF_NODELAY, *on != 0);
  return 0;
}

// The size can only shrink.
int32_t set_max_segment(TCPCB& tcb, std::optional<int32_t> size) {
  if (!size || *size < 1 || *size > tcb.usMaxSeg) return kENoProtoOpt;
  tcb.usMaxSeg = *size;
  return 0;
}

// Lets a listener take connections from one host only. It stays in the hash slot of the wildcards,
// where input looks for it.
int32_t set_foreign_address(INPCB& pcb, std::optional<uint32_t> address) {
  if (!address) return kENoProtoOpt;
  const uint32_t vpn = pcb.inp_pstSocket->so_ulVpnId;
  Endpoints wanted = pcb.endpoints();
  wanted.foreign_address = *address;
  bool taken = false;
  for_each_pcb(g_tcp->pcbs, [&](const INPCB& other) {
    taken |=
        &other != &pcb && other.endpoints() == wanted && other.inp_pstSocket->so_ulVpnId == vpn;
  });
  wanted.foreign_port = 0;
  if (!VOS_Assert_X(!taken) || INPCB_LookupForBind(g_tcp->table, wanted, Match::kExact, vpn)) {
    return kENoProtoOpt;
  }
  pcb.inp_ulFAddr = *address;
  INPCB_Reposition(pcb);
  return 0;
}

int32_t set_option(TCPCB& tcb, const SocketOption& option) {
  switch (option.name()) {
    case kTcpNoDelay:
      return set_no_delay(tcb, option.at_least<int32_t>());
    case kTcpMaxSeg:
      return set_max_segment(tcb, option.at_least<int32_t>());
    case kTcpForeignAddr:
      return set_foreign_address(*tcb.pstInpcb, option.at_least<uint32_t>());
    case kTcpMd5Key:
      return set_md5_key(tcb, option.value().value_or(ByteView{}));
    default:
      return kENoProtoOpt;
  }
}

// The key cannot be read back.
int32_t get_option(const TCPCB& tcb, SocketOption& option) {
  switch (option.name()) {
    case kTcpNoDelay:
      return option.reply<int32_t>(tcb.usFlags & TF_NODELAY);
    case kTcpMaxSeg:
      return option.reply<int32_t>(tcb.usMaxSeg);
    case kTcpForeignAddr:
      return option.reply(tcb.pstInpcb->inp_ulFAddr);
    default:
      return kENoProtoOpt;
  }
}

}  // namespace

int32_t TCP_CtlOutput(SOCKET_S& socket, SocketOption& option) {
  const GlobalSection section;
  if (!socket.so_pPcb) return kEConnReset;
  if (option.level() != kLevelTcp) return IP_CtlOutput(socket, option);
  TCPCB& tcb = *socket.so_pPcb->inp_pPpcb;
  return option.is_set() ? set_option(tcb, option) : get_option(tcb, option);
}

}  // namespace yrn
