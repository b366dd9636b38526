#include "net/socket/send.h"

#include <algorithm>

namespace yrn {
namespace {

constexpr uint32_t kMemSendArguments = 0x03920018;
constexpr uint32_t kMemSendData = 0x03920019;

// Lets a datagram take its protocol and IP headers without another block.
constexpr size_t kRecordHeadRoom = 80;

// Urgent data may overfill the send buffer by this much.
constexpr int32_t kUrgentAllowance = 1024;

struct Sending {
  SOCKET_S& socket;
  Transfer* transfer;
  Outgoing packets;
  bool atomic;        // all must go to the protocol as one record
  int32_t space = 0;  // the room for data, as it was last measured

  int32_t residue() const {
    if (transfer) return transfer->iResid;
    return packets.data ? static_cast<int32_t>(packets.data->total_length) : 0;
  }
  int32_t control_length() const {
    return packets.control ? static_cast<int32_t>(packets.control->total_length) : 0;
  }
  bool has_flag(uint16_t flag) const { return (packets.flags & flag) != 0; }

  void measure_space() {
    space = send_space(socket) + (has_flag(kMsgOob) ? kUrgentAllowance : 0) - control_length();
  }
};

int32_t check_can_send(const Sending& send) {
  const SOCKET_S& socket = send.socket;
  if (socket.in_state(SS_CANTSENDMORE)) return kEPipe;
  if (socket.so_sError != 0) return socket.so_sError;
  if (!socket.in_state(SS_ISCONNECTED)) {
    if (!socket.protocol_has(PR_CONNREQUIRED)) {
      if (!send.packets.destination) return kEDestAddrReq;
    } else if (!socket.in_state(SS_ISCONFIRMING) && !send.packets.control) {
      return kENotConn;
    }
  }
  const auto capacity = static_cast<int32_t>(socket.so_stSnd.sb_ulHiWat);
  if (capacity == 0) return kESndBufHiWat;
  if (send.atomic && std::max(send.residue(), send.control_length()) > capacity) return kEMsgSize;
  return 0;
}

bool has_room_for_a_piece(const Sending& send) {
  return !send.atomic && send.space > 0 &&
         send.space + send.control_length() >= send.socket.so_stSnd.sb_lLoWat;
}

// Waits until all or a worthwhile piece fits.
int32_t SS_CheckSpace(Sending& send) {
  SOCKET_S& socket = send.socket;
  for (;;) {
    if (const int32_t error = check_can_send(send)) return error;
    send.measure_space();
    if (!send.transfer || send.space >= send.residue()) return 0;

    const bool may_sleep = !socket.in_state(SS_NBIO | SS_ASYNC);
    const bool all_or_nothing = !may_sleep && socket.has_option(kSoSendWhole);
    if (!all_or_nothing && has_room_for_a_piece(send)) return 0;
    wait_for_unsent_room(socket);
    if (!may_sleep) {
      if (socket.in_state(SS_ASYNC)) socket.so_ulState |= SS_WOULDWAKEUP;
      return all_or_nothing ? kEMsgSize : kEWouldBlock;
    }
    if (const int32_t error = SB_Wait(socket, Side::kSend)) return error;
  }
}

// The next `length` bytes of the transfer as a packet; null when memory is short.
PacketPtr SS_CopyData(Transfer& transfer, uint32_t length, size_t head_room) {
  PacketPtr packet = MBUF_Create(head_room, 0, MbufType::kData, kMemSendData);
  while (packet && packet->total_length < length) {
    const ByteView piece = transfer.take(length - packet->total_length);
    if (MBUF_CopyBufferToMBuf(*packet, packet->total_length, piece, kMemSendData) != kMbufOk) {
      return nullptr;
    }
  }
  return packet;
}

void stamp_link_address(const SOCKET_S& socket, PacketInfo& info) {
  std::copy_n(socket.so_aucDstMac.begin(), info.destination_mac.size(),
              info.destination_mac.begin());
  info.has_destination_mac = true;
}

int32_t SS_PassPro(Sending& send) {
  SOCKET_S& socket = send.socket;
  if (socket.has_option(kSoSndByDstMac)) stamp_link_address(socket, send.packets.data->info);

  const bool bypass_routes = send.has_flag(kMsgDontRoute) && !socket.has_option(kSoDontRoute) &&
                             socket.protocol_has(PR_ATOMIC);
  const RaisedBits for_this_send(socket.so_ulOptions, bypass_routes ? kSoDontRoute : 0);
  const int32_t result =
      protocol_request(socket, {.code = send.has_flag(kMsgOob) ? Pru::kSendOob : Pru::kSend,
                                .data = std::move(send.packets.data),
                                .address = send.packets.destination,
                                .control = std::move(send.packets.control)});
  recount_unsent(socket);
  return result;
}

// The transfer advances only when the protocol takes the piece.
int32_t send_piece(Sending& send) {
  Transfer advanced = *send.transfer;
  send.packets.data = SS_CopyData(advanced, std::min(send.residue(), send.space),
                                  send.atomic ? kRecordHeadRoom : 0);
  if (!send.packets.data) return kENoBufs;
  const int32_t error = SS_PassPro(send);
  if (error == 0) *send.transfer = advanced;
  return error;
}

}  // namespace

int32_t SO_Send(SOCKET_S& socket, Transfer* transfer, Outgoing outgoing) {
  if (!transfer && !outgoing.data) return kEInval;
  const bool atomic = socket.protocol_has(PR_ATOMIC) || !transfer;
  Sending send{socket, transfer, std::move(outgoing), atomic};
  if (!atomic && send.residue() == 0) return 0;
  do {
    if (const int32_t error = SS_CheckSpace(send)) return error;
    if (const int32_t error = transfer ? send_piece(send) : SS_PassPro(send)) return error;
  } while (send.residue() > 0);
  return 0;
}

int32_t SendIt(SOCKET_S& socket, const SockMsgHdr& message, uint16_t flags) {
  std::optional<Transfer> transfer =
      Transfer::over(message.iov, message.iov_count, Direction::kWrite);
  if (!transfer) return kEInval;

  Outgoing outgoing{.flags = flags};
  SockAddrIn destination;
  if (message.name) {
    if (message.name_length < 0) return kEInval;
    destination = SOCK_SockArgs(bytes_at(message.name, message.name_length));
    outgoing.destination = &destination;
  }
  if (message.control) {
    if (message.control_length < static_cast<int16_t>(sizeof(SockControlHeader))) return kEInval;
    outgoing.control = MBUF_CreateByCopyBuffer(0, bytes_at(message.control, message.control_length),
                                               MbufType::kControl, kMemSendArguments);
    if (!outgoing.control) return kENoBufs;
  }
  const int32_t error = SO_Send(socket, &*transfer, std::move(outgoing));
  return transfer->outcome(error);
}

SockAddrIn SOCK_SockArgs(ByteView address) {
  SockAddrIn name;
  std::memcpy(static_cast<void*>(&name), address.data(), std::min(address.size(), sizeof name));
  name.sin_len = static_cast<uint8_t>(std::min<size_t>(address.size(), UINT8_MAX));
  if (name.sin_family != kAfIsIs) name.sin_family = kAfInet;
  return name;
}

}  // namespace yrn
