/*
 * Waits until the receive buffer holds something to read, then works on its first record: it
 * passes over the sender's address and control data, moves the data out and drops what was
 * consumed. A cursor carries the position in the record from step to step, and a bundle of
 * references lets the steps share the socket, the transfer and the results. The same path serves
 * streams, datagrams and peeks, which differ in how much is dropped. A wait-for-all read of a
 * stream repeats the path, and urgent data bypass it.
 */
#include "net/socket/receive.h"

#include <algorithm>

namespace yrn {
namespace {

constexpr uint32_t kMemReceiveControl = 0x0392001B;
constexpr uint32_t kMemReceiveData = 0x0392001C;

// An answer of SR_WaitData besides 0 and the errors.
constexpr int32_t kNothingToRead = 1;

struct Receiving {
  SOCKET_S& socket;
  Transfer& transfer;
  Reception& out;

  bool has_flag(uint16_t flags) const { return (out.flags & flags) != 0; }
  bool peeks() const { return has_flag(kMsgPeek); }
  bool is_stream() const { return !socket.protocol_has(PR_ATOMIC); }
};

// How far the reading of one record has come.
struct RecordCursor {
  // While blocks are passed whole, offset is where block starts. Name and control blocks count in
  // it, as they do in the record's total_length.
  MBUF_S& record;
  MBUF_BLOCK_S* block = &record.first;
  uint32_t offset = 0;  // the bytes read or passed over

  void pass_block() {
    offset += block->length;
    block = block->next;
  }
};

int32_t SR_MsgOob(const Receiving& receive) {
  uint8_t urgent = 0;
  const int32_t error = protocol_request(
      receive.socket,
      {.code = Pru::kReceiveOob, .value = receive.peeks() ? kMsgPeek : 0U, .oob_byte = &urgent});
  if (error == 0) SOCK_UioMove(receive.transfer, {&urgent, 1});
  return error;
}

// Any record will do for a datagram or a call that must not wait. A stream needs the smaller of
// the low-water mark and the space left: with a mark of 512 and 100 bytes asked for, 100 are
// enough.
bool has_enough(const Receiving& receive) {
  const SOCKBUF_S& buffer = receive.socket.so_stRcv;
  if (buffer.sb_pstMb.empty()) return false;
  if (!receive.is_stream() || receive.has_flag(kMsgDontWait)) return true;
  return static_cast<int32_t>(buffer.sb_ulCc) >=
         std::min(receive.transfer.iResid, buffer.sb_lLoWat);
}

// 0 once there is a record to read.
int32_t SR_WaitData(const Receiving& receive) {
  SOCKET_S& socket = receive.socket;
  while (!has_enough(receive)) {
    if (socket.so_sError != 0 || socket.in_state(SS_CANTRCVMORE)) {
      // Data go first, also those that this call has moved already: the error keeps for the next.
      if (!socket.so_stRcv.sb_pstMb.empty()) return 0;
      // An end of input without an error, or an error after some data were moved, ends the call as
      // a success with what it has.
      if (socket.so_sError == 0 || receive.transfer.ulOffset > 0) return kNothingToRead;
      // A peek reports the error but leaves it on the socket.
      return receive.peeks() ? socket.so_sError : socket.take_error();
    }
    if (!socket.in_state(SS_ISCONNECTED | SS_ISCONNECTING) &&
        socket.protocol_has(PR_CONNREQUIRED)) {
      return kENotConn;
    }
    if (receive.transfer.iResid == 0) return kNothingToRead;
    if (socket.in_state(SS_NBIO) || receive.has_flag(kMsgDontWait)) return kEWouldBlock;
    if (socket.in_state(SS_ASYNC)) return kEInProgress;
    // The section is given up during the wait, so the buffer and the socket's state are tested
    // afresh afterwards.
    if (const int32_t error = SB_Wait(socket, Side::kReceive)) return error;
  }
  return 0;
}

// Passes over what stands in front of a record's data.
int32_t SR_AddrControl(const Receiving& receive, RecordCursor& cursor) {
  if (cursor.block->type == MbufType::kName) {
    receive.out.sender = load<SockAddrIn>(cursor.block->data);
    cursor.pass_block();
  }
  // The name may have been the record's last block, hence the test for null.
  const uint32_t start = cursor.offset;
  while (cursor.block && cursor.block->type == MbufType::kControl) cursor.pass_block();
  if (!receive.out.wants_control || cursor.offset == start) return 0;
  receive.out.control =
      MBUF_ReferenceCopy(cursor.record, start, cursor.offset - start, kMemReceiveControl);
  return receive.out.control ? 0 : kENoBufs;
}

bool hand_out_packet(const Receiving& receive, const RecordCursor& cursor, uint32_t length) {
  PacketPtr part = MBUF_ReferenceCopy(cursor.record, cursor.offset, length, kMemReceiveData);
  if (!part) return false;
  if (!receive.out.packet) {
    receive.out.packet = std::move(part);
  } else if (MBUF_Concatenate(*receive.out.packet, std::move(part), kMemReceiveData) != kMbufOk) {
    return false;
  }
  receive.transfer.iResid -= static_cast<int32_t>(length);
  receive.transfer.ulOffset += length;
  return true;
}

// The block must begin at the first byte wanted, which holds because the cursor has passed whole
// blocks so far. The length is capped by what is left of the record, so the walk ends before the
// chain does.
void copy_out(Transfer& transfer, MBUF_BLOCK_S* block, uint32_t length) {
  for (; length > 0; block = block->next) {
    const uint32_t piece = std::min(length, block->length);
    SOCK_UioMove(transfer, block->bytes().first(piece));
    length -= piece;
  }
}

// A read never crosses the out-of-band mark.
int32_t SR_CopyData(const Receiving& receive, RecordCursor& cursor) {
  SOCKET_S& socket = receive.socket;
  uint32_t length = std::min(cursor.record.total_length - cursor.offset,
                             static_cast<uint32_t>(receive.transfer.iResid));
  if (length == 0) return 0;
  // The mark counts the bytes from the front of the buffer to the urgent position, and 0 means
  // none. With the mark at 10 and 100 bytes asked for, 10 are read, the mark falls to 0 and
  // SS_RCVATMARK is set. The next read that moves data clears that state and goes on past the
  // mark.
  if (socket.so_ulOobMark != 0) length = std::min(length, socket.so_ulOobMark);

  if (!receive.out.wants_packet) {
    copy_out(receive.transfer, cursor.block, length);
  } else if (!hand_out_packet(receive, cursor, length)) {
    return kENoBufs;
  }
  cursor.offset += length;
  // A peek leaves the data in the buffer, so the distance to the mark must stay too.
  if (receive.peeks()) return 0;

  socket.so_ulState &= ~SS_RCVATMARK;
  if (socket.so_ulOobMark != 0) {
    socket.so_ulOobMark -= length;
    if (socket.so_ulOobMark == 0) socket.so_ulState |= SS_RCVATMARK;
  }
  return 0;
}

// Takes what was read out of the buffer; of a datagram, also what was not.
void SR_Finish(const Receiving& receive, const RecordCursor& cursor) {
  SOCKET_S& socket = receive.socket;
  if (!receive.is_stream() && cursor.offset < cursor.record.total_length) {
    receive.out.flags |= kMsgTrunc;
  }
  if (receive.peeks()) return;
  // Of a 100-byte record of which 40 were passed or read, a stream keeps 60 and a datagram socket
  // drops all 100.
  SB_Drop(socket.so_stRcv, receive.is_stream() ? cursor.offset : cursor.record.total_length);
  // Told after the drop, so that the protocol finds the room already free.
  if (socket.protocol_has(PR_WANTRCVD) && socket.so_pPcb) {
    protocol_request(socket, {.code = Pru::kReceived, .value = receive.out.flags});
  }
}

int32_t read_first_record(const Receiving& receive) {
  SOCKBUF_S& buffer = receive.socket.so_stRcv;
  RecordCursor cursor{*buffer.sb_pstMb.front()};
  buffer.sb_ulRcvIfWord = cursor.record.info.ulRcvIfIndex;
  int32_t error = SR_AddrControl(receive, cursor);
  if (error == 0) error = SR_CopyData(receive, cursor);
  // Runs after a failure as well, so a datagram whose copy failed still leaves the buffer unless
  // the call peeks.
  SR_Finish(receive, cursor);
  return error;
}

// Reaching the mark ends the read even when space is left, so the caller can notice the urgent
// position.
bool waits_for_more(const Receiving& receive) {
  return receive.has_flag(kMsgWaitAll) && receive.transfer.iResid > 0 && receive.is_stream() &&
         !receive.has_flag(kMsgPeek | kMsgDontWait) &&
         !receive.socket.in_state(SS_NBIO | SS_ASYNC | SS_RCVATMARK);
}

void return_sender(const std::optional<SockAddrIn>& sender, SockMsgHdr& message) {
  // A negative length becomes 0, a short area gets the start of the address, and without a sender
  // the length is 0.
  message.name_length = std::clamp<int16_t>(message.name_length, 0, sender ? kSockAddrInLength : 0);
  if (sender) std::memcpy(message.name, &*sender, message.name_length);
}

void return_control(const MBUF_S* control, SockMsgHdr& message) {
  if (!control || message.control_length <= 0) {
    message.control_length = 0;
    return;
  }
  const auto available = static_cast<int32_t>(control->total_length);
  // Compared before the next statement overwrites the caller's length with the number of bytes
  // copied.
  if (message.control_length < available) message.flags |= kMsgCtrunc;
  message.control_length =
      static_cast<int16_t>(std::min<int32_t>(message.control_length, available));
  MBUF_CopyDataToBuffer(*control, 0, mutable_bytes_at(message.control, message.control_length));
}

}  // namespace

int32_t SO_Receive(SOCKET_S& socket, Transfer& transfer, Reception& reception) {
  reception.flags &= ~kMsgEor;
  const Receiving receive{socket, transfer, reception};
  if (receive.has_flag(kMsgOob)) return SR_MsgOob(receive);
  do {
    if (const int32_t answer = SR_WaitData(receive)) return answer == kNothingToRead ? 0 : answer;
    if (const int32_t error = read_first_record(receive)) return error;
  } while (waits_for_more(receive));
  return 0;
}

int32_t RecvIt(SOCKET_S& socket, SockMsgHdr& message) {
  std::optional<Transfer> transfer =
      Transfer::over(message.iov, message.iov_count, Direction::kRead);
  if (!transfer) return kEInval;

  Reception reception{.flags = message.flags, .wants_control = message.control != nullptr};
  const int32_t error = SO_Receive(socket, *transfer, reception);
  const int32_t result = transfer->outcome(error);
  if (result < 0) return result;

  // Must come before return_control, which may add kMsgCtrunc to these flags.
  message.flags = reception.flags;
  if (message.name) return_sender(reception.sender, message);
  if (message.control) return_control(reception.control.get(), message);
  return result;
}

}  // namespace yrn
