/*
 * Reads and writes the IP-level options of a socket, which are stored in its PCB. IP_CtlOutput
 * checks the level and the PCB, then hands the option to the setter or the getter. Each sorts it
 * by name: IP header options, multicast options, header fields such as TTL, and on-off flags.
 * Header options are kept as a packet buffer with room for the first hop in front.
 */
#include "net/socket/ip_level_options.h"

#include <algorithm>
#include <array>

#include "net/ip/header.h"
#include "net/ip/multicast.h"
#include "net/ip/option_reader.h"
#include "net/ip/output.h"
#include "net/socket/pcb.h"

namespace yrn {
namespace {

constexpr uint32_t kMemIpOptions = 0x03920029;
constexpr uint32_t kPrecedenceShift = 5;

using StoredOptions = std::array<uint8_t, kIpFirstHopSize + kIpMaxOptionsSize>;

// The PCB flag that an option switches; 0 for any other option.
uint32_t flag_of(uint32_t name) {
  switch (name) {
    case kIpRecvOpts:
      return INP_RECVOPTS;
    case kIpRecvRetOpts:
      return INP_RECVRETOPTS;
    case kIpRecvDstAddr:
      return INP_RECVDSTADDR;
    case kIpRecvAnyAddr:
      return INP_RECVANYADDR;
    default:
      return 0;
  }
}

bool is_multicast_option(uint32_t name) {
  // Relies on the multicast options being numbered without a gap from the first to the last named
  // here.
  return name >= kIpMulticastIf && name <= kIpDropMembership;
}

int32_t set_option(INPCB& pcb, const SocketOption& option) {
  const uint32_t name = option.name();
  if (name == kIpOptions) return IP_SetPcbOptions(pcb.inp_pstOptions, option.value());
  if (is_multicast_option(name)) return IP_SetMOptions(option, pcb.inp_pstMOptions);
  const uint32_t flag = flag_of(name);
  // An unknown name is refused before its value is read, so it gets kENoProtoOpt even when the
  // value has a wrong size.
  if (flag == 0 && name != kIpPrecedence && name != kIpTos && name != kIpTtl) return kENoProtoOpt;

  const auto value = option.exactly<uint32_t>();
  if (!value) return kEInval;
  // Precedence is the top three bits of the TOS byte: 6 becomes 0xC0. The whole byte is replaced,
  // so a TOS set earlier is lost.
  if (name == kIpPrecedence) pcb.inp_stIp.tos = static_cast<uint8_t>(*value << kPrecedenceShift);
  if (name == kIpTos) pcb.inp_stIp.tos = static_cast<uint8_t>(*value);
  if (name == kIpTtl) pcb.inp_stIp.ttl = static_cast<uint8_t>(*value);
  // For precedence, TOS and TTL the flag is 0, so no bit changes.
  assign_bits(pcb.inp_ulFlags, flag, *value != 0);
  return 0;
}

int32_t reply_with_options(const MBUF_S* stored, SocketOption& option) {
  if (!stored) return option.reply_bytes({});
  StoredOptions buffer{};
  // The reply includes the first-hop bytes and the padding, so it is longer than the options that
  // were set. The minimum keeps the copy inside the buffer.
  const MutableBytes bytes(buffer.data(), std::min<size_t>(stored->total_length, buffer.size()));
  MBUF_CopyDataToBuffer(*stored, 0, bytes);
  return option.reply_bytes(bytes);
}

int32_t get_option(const INPCB& pcb, SocketOption& option) {
  const uint32_t name = option.name();
  if (name == kIpOptions || name == kIpRetOpts) {
    return reply_with_options(pcb.inp_pstOptions.get(), option);
  }
  if (is_multicast_option(name)) return IP_GetMOptions(option, pcb.inp_pstMOptions.get());
  if (name == kIpPrecedence) return option.reply(uint32_t{pcb.inp_stIp.tos});
  if (name == kIpTtl) return option.reply(uint32_t{pcb.inp_stIp.ttl});
  if (flag_of(name) == 0) return kENoProtoOpt;
  return option.reply(uint32_t{(pcb.inp_ulFlags & flag_of(name)) != 0});
}

}  // namespace

int32_t IP_CtlOutput(SOCKET_S& socket, SocketOption& option) {
  if (option.level() != kLevelIp || !socket.so_pPcb) return kEInval;
  return option.is_set() ? set_option(*socket.so_pPcb, option)
                         : get_option(*socket.so_pPcb, option);
}

int32_t IP_SetPcbOptions(PacketPtr& stored, std::optional<ByteView> bytes) {
  // The old options go first, so a call that is refused or runs out of memory leaves the PCB with
  // none.
  stored.reset();
  if (!bytes || bytes->empty()) return 0;
  if (bytes->size() > kIpMaxOptionsSize) return kEInval;

  StoredOptions buffer{};
  // The size check above makes this fit. The buffer starts as zeros, so the first-hop room and the
  // padding after the options are zero bytes.
  std::ranges::copy(*bytes, buffer.begin() + kIpFirstHopSize);
  const size_t padded = bytes->size() + option_padding(bytes->size());
  stored = MBUF_CreateByCopyBuffer(0, {buffer.data(), kIpFirstHopSize + padded},
                                   MbufType::kOptionValue, kMemIpOptions);
  return stored ? 0 : kENoBufs;
}

}  // namespace yrn
