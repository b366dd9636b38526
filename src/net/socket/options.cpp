#include "net/socket/options.h"

#include <algorithm>
#include <bit>

#include "net/socket/select.h"

namespace yrn {
namespace {

// The options that are nothing but their bit.
constexpr uint32_t kReadableSwitches = kSoDebug | kSoReuseAddr | kSoKeepAlive | kSoDontRoute |
                                       kSoBroadcast | kSoUseLoopback | kSoOobInline | kSoReusePort;
constexpr uint32_t kSettableSwitches = kReadableSwitches | kSoUdpChecksum | kSoSendWhole;

// TCP counts the interval in half seconds, in 15 bits.
constexpr uint16_t kLongestKeepAliveInterval = 16383;

bool is_one_of(uint32_t switches, uint32_t name) {
  return std::has_single_bit(name) && (switches & name) != 0;
}

int32_t ask_protocol(SOCKET_S& socket, SocketOption& option) {
  const auto control = socket.so_pstProto->pr_pfCtlOutput;
  return control ? as_socket_error(control(socket, option)) : kENoProtoOpt;
}

// For an option whose value is a record: no value switches it off, and one that `keep` accepts
// switches it on.
template <typename Record, typename Keep>
int32_t set_record(SOCKET_S& socket, const SocketOption& option, Keep keep) {
  if (option.value()) {
    const std::optional<Record> record = option.exactly<Record>();
    if (!record || !keep(*record)) return kEInval;
  }
  assign_bits(socket.so_ulOptions, option.name(), option.value().has_value());
  return 0;
}

int32_t set_interface(SOCKET_S& socket, const SocketOption& option, uint32_t& if_index,
                      uint32_t& address) {
  return set_record<SockInterfaceAddress>(socket, option, [&](SockInterfaceAddress value) {
    if_index = value.if_index;
    address = value.address;
    return true;
  });
}

int32_t set_link_address(SOCKET_S& socket, const SocketOption& option) {
  return set_record<SockLinkAddress>(socket, option, [&](const SockLinkAddress& value) {
    if (value.length > value.bytes.size()) return false;
    socket.so_aucDstMac = {};
    std::copy_n(value.bytes.begin(), value.length, socket.so_aucDstMac.begin());
    socket.so_ulDstMacLen = value.length;
    return true;
  });
}

int32_t set_keep_alive_timing(SOCKET_S& socket, const SocketOption& option) {
  if (!socket.has_option(kSoKeepAlive)) return kEPerm;
  return set_record<SockKeepAlive>(socket, option, [&](SockKeepAlive value) {
    if (value.interval > kLongestKeepAliveInterval) return false;
    socket.so_usKaInterval = value.interval;
    socket.so_usKaCount = value.count;
    return true;
  });
}

int32_t set_linger(SOCKET_S& socket, const SocketOption& option) {
  const auto linger = option.exactly<SockLinger>();
  if (!linger) return kEInval;
  socket.so_sLinger = static_cast<int16_t>(linger->seconds);
  assign_bits(socket.so_ulOptions, kSoLinger, linger->on != 0);
  return 0;
}

int32_t set_vpn(SOCKET_S& socket, const SocketOption& option) {
  const auto vpn = option.exactly<SockVpn>();
  if (!vpn) return kEInval;
  socket.so_ulVpnId = vpn->on != 0 ? vpn->vpn : 0;
  assign_bits(socket.so_ulOptions, kSoSendVpnId, vpn->on != 0);
  return 0;
}

int32_t set_size(SOCKBUF_S& buffer, const SocketOption& option) {
  const auto size = option.at_least<uint32_t>();
  if (!size) return kEInval;
  return SB_Reserve(buffer, *size) ? 0 : kENoBufs;
}

int32_t set_low_water(SOCKBUF_S& buffer, const SocketOption& option) {
  const auto mark = option.at_least<int32_t>();
  if (!mark || *mark > static_cast<int32_t>(buffer.sb_ulHiWat)) return kEInval;
  buffer.sb_lLoWat = *mark;
  return 0;
}

int32_t set_timeout(SOCKBUF_S& buffer, const SocketOption& option) {
  const auto time = option.at_least<SockTime>();
  if (!time) return kEInval;
  buffer.sb_sTimeo = static_cast<int16_t>(time->seconds);
  return 0;
}

// IP vouches for no fixed source address, so the option can only be switched off.
int32_t set_source_address(SOCKET_S& socket, const SocketOption& option) {
  const auto address = option.at_least<uint32_t>();
  if (!address) return kEInval;
  if (*address != 0) return socket.so_sType == kSockDgram ? kEInval : kENoProtoOpt;
  socket.so_ulSrcAddr = 0;
  socket.so_ulOptions &= ~kSoSetSrcAddr;
  return 0;
}

int32_t set_switch(SOCKET_S& socket, const SocketOption& option) {
  if (!is_one_of(kSettableSwitches, option.name())) return kENoProtoOpt;
  const auto on = option.at_least<uint32_t>();
  if (!on) return kEInval;
  assign_bits(socket.so_ulOptions, option.name(), *on != 0);
  return 0;
}

int32_t set_socket_level(SOCKET_S& socket, const SocketOption& option) {
  switch (option.name()) {
    case kSoLinger:
      return set_linger(socket, option);
    case kSoSndBuf:
      return set_size(socket.so_stSnd, option);
    case kSoRcvBuf:
      return set_size(socket.so_stRcv, option);
    case kSoSndLoWat:
      return set_low_water(socket.so_stSnd, option);
    case kSoRcvLoWat:
      return set_low_water(socket.so_stRcv, option);
    case kSoSndTimeo:
      return set_timeout(socket.so_stSnd, option);
    case kSoRcvTimeo:
      return set_timeout(socket.so_stRcv, option);
    case kSoDatagramSpare1:
    case kSoDatagramSpare2:
      if (!option.at_least<uint32_t>()) return kEInval;
      return socket.so_sType == kSockDgram ? 0 : kENoProtoOpt;
    case kSoSendDataIf:
      return set_interface(socket, option, socket.so_ulSendIfIndex, socket.so_ulSendIfSrcAddr);
    case kSoSendByIfNextHop:
      return set_interface(socket, option, socket.so_ulNextHopIf, socket.so_ulNextHopAddr);
    case kSoSndByDstMac:
      return set_link_address(socket, option);
    case kSoSetSrcAddr:
      return set_source_address(socket, option);
    case kSoSendVpnId:
      return set_vpn(socket, option);
    case kSoSetKeepAlive:
      return set_keep_alive_timing(socket, option);
    default:
      return set_switch(socket, option);
  }
}

}  // namespace

int32_t SO_SetOpt(SOCKET_S& socket, SocketOption& option) {
  if (option.level() != kSolSocket) return ask_protocol(socket, option);
  const int32_t result = set_socket_level(socket, option);
  check_watch(socket);  // a new size or mark can make the socket ready
  return result;
}

int32_t SO_GetOpt(SOCKET_S& socket, SocketOption& option) {
  if (option.level() != kSolSocket) return ask_protocol(socket, option);
  switch (option.name()) {
    case kSoLinger:
      return option.reply(
          SockLinger{static_cast<int32_t>(socket.so_ulOptions & kSoLinger), socket.so_sLinger});
    case kSoSndBuf:
      return option.reply(socket.so_stSnd.sb_ulHiWat);
    case kSoRcvBuf:
      return option.reply(socket.so_stRcv.sb_ulHiWat);
    case kSoSndLoWat:
      return option.reply(socket.so_stSnd.sb_lLoWat);
    case kSoRcvLoWat:
      return option.reply(socket.so_stRcv.sb_lLoWat);
    case kSoSndTimeo:
      return option.reply(SockTime{socket.so_stSnd.sb_sTimeo, 0});
    case kSoRcvTimeo:
      return option.reply(SockTime{socket.so_stRcv.sb_sTimeo, 0});
    case kSoError:
      return option.reply(socket.take_error());
    case kSoType:
      return option.reply(int32_t{socket.so_sType});
    default:
      if (!is_one_of(kReadableSwitches, option.name())) return kENoProtoOpt;
      return option.reply(socket.so_ulOptions & option.name());
  }
}

}  // namespace yrn
