#include "net/socket/buffer.h"

#include <algorithm>

#include "net/socket/events.h"
#include "net/socket/socket.h"
#include "os/kernel/queues.h"
#include "packet/low_memory.h"

namespace yrn {
namespace {

constexpr uint32_t kMemStreamAppend = 0x0392000D;
constexpr uint32_t kMemRecordAppend = 0x0392000F;

// What a buffer may still hold while memory is tight: enough to keep its traffic moving.
constexpr uint32_t kLeanDatagramBlocks = 32;

// Joins the records of a stream that a shortage of memory has kept apart.
bool join_stream(PacketList& records) {
  if (records.size() < 2) return true;
  PacketPtr stream = records.pop_front();
  while (PacketPtr next = records.pop_front()) {
    if (MBUF_ConcatenateAndMerge(*stream, std::move(next), kMemStreamAppend) != kMbufOk) {
      records.push_front(std::move(next));  // NOLINT(bugprone-use-after-move): kept on failure
      break;
    }
  }
  records.push_front(std::move(stream));
  return records.size() == 1;
}

uint32_t length_of(const PacketPtr& packet) { return packet ? packet->total_length : 0; }

bool join(MBUF_S& record, PacketPtr part) {
  return !part || MBUF_Concatenate(record, std::move(part), kMemRecordAppend) == kMbufOk;
}

bool has_room(const SOCKBUF_S& buffer, int64_t length) { return length <= SB_Space(buffer); }

// A datagram pins whole pool blocks however few bytes it has, so the capacity is no bound on them.
bool hoards_memory(const SOCKBUF_S& buffer) {
  if (!is_memory_tight()) return false;
  uint32_t blocks = 0;
  for (const MBUF_S* record = buffer.sb_pstMb.front(); record; record = record->next_packet) {
    blocks += record->block_count;
    if (blocks >= kLeanDatagramBlocks) return true;
  }
  return false;
}

bool can_take_message(uint32_t queue) {
  uint32_t count = 0;
  uint32_t capacity = 0;
  return VOS_Que_GetMsgNum(queue, count) == 0 && VOS_Que_GetMaxNum(queue, capacity) == 0 &&
         count < capacity;
}

int32_t wait_on(const SOCKBUF_S& buffer, uint32_t event) {
  return SOCK_WaitEvent(event, std::max<int32_t>(buffer.sb_sTimeo, 0) * kMillisecondsPerSecond);
}

}  // namespace

int32_t send_space(const SOCKET_S& socket) {
  const SOCKBUF_S& buffer = socket.so_stSnd;
  const bool takes_pieces = !socket.protocol_has(PR_ATOMIC) && !socket.has_option(kSoSendWhole);
  if (!takes_pieces) return SB_Space(buffer);
  const int32_t room = unsent_room(socket);
  if (!is_memory_tight()) return room;
  // An empty buffer must have room: no acknowledgement would come to wake its sender.
  const int32_t capacity = std::max(kLeanSendBytes, buffer.sb_lLoWat);
  return std::min(room, capacity - static_cast<int32_t>(buffer.sb_ulCc));
}

bool SB_Reserve(SOCKBUF_S& buffer, uint32_t size) {
  if (size > kSocketBufferCeiling) return false;
  buffer.sb_ulHiWat = size;
  buffer.sb_lLoWat = std::min(buffer.sb_lLoWat, static_cast<int32_t>(size));
  return true;
}

void SB_Release(SOCKBUF_S& buffer) {
  SB_Flush(buffer);
  buffer.sb_ulHiWat = 0;
}

void SB_Append(SOCKBUF_S& buffer, PacketPtr packet) {
  if (length_of(packet) == 0) return;
  SB_AppendRecord(buffer, std::move(packet));
  join_stream(buffer.sb_pstMb);
}

const MBUF_S* stream_of(SOCKBUF_S& buffer) {
  return join_stream(buffer.sb_pstMb) ? buffer.sb_pstMb.front() : nullptr;
}

AppendResult SB_AppendAddr(SOCKET_S& socket, const SockAddrIn& source, PacketPtr packet,
                           PacketPtr control) {
  if (!has_room(socket.so_stRcv, kSockAddrInLength + length_of(control) + length_of(packet)) ||
      hoards_memory(socket.so_stRcv)) {
    return AppendResult::kNoRoom;
  }
  PacketPtr record =
      make_fitted_packet(bytes_at(&source, sizeof source), MbufType::kName, kMemRecordAppend);
  if (!record) return AppendResult::kNoRoom;
  record->info.set_receiving_interface(packet->info.ulRcvIfIndex);
  if (!join(*record, std::move(control)) || !join(*record, std::move(packet))) {
    return AppendResult::kNoRoom;
  }
  if (socket.in_state(SS_ASYNC) && !can_take_message(socket.so_ulAsynQueue)) {
    return AppendResult::kDropped;
  }
  SB_AppendRecord(socket.so_stRcv, std::move(record));
  return AppendResult::kAppended;
}

bool SB_AppendControl(SOCKBUF_S& buffer, PacketPtr packet, PacketPtr control) {
  if (!control || !has_room(buffer, length_of(control) + length_of(packet))) return false;
  if (!join(*control, std::move(packet))) return false;
  SB_AppendRecord(buffer, std::move(control));
  return true;
}

void SB_AppendRecord(SOCKBUF_S& buffer, PacketPtr packet) {
  buffer.sb_ulCc += packet->total_length;
  buffer.sb_pstMb.push_back(std::move(packet));
}

void SB_InsertOob(SOCKBUF_S& buffer, PacketPtr packet) {
  MBUF_S* last_urgent = nullptr;
  for (MBUF_S* record = buffer.sb_pstMb.front();
       record && record->first.type == MbufType::kOutOfBand; record = record->next_packet) {
    last_urgent = record;
  }
  buffer.sb_ulCc += packet->total_length;
  buffer.sb_pstMb.insert_after(last_urgent, std::move(packet));
}

void SB_DropRecord(SOCKBUF_S& buffer) { buffer.sb_ulCc -= length_of(buffer.sb_pstMb.pop_front()); }

void SB_DropLastRecord(SOCKBUF_S& buffer) {
  PacketList kept;
  while (buffer.sb_pstMb.size() > 1) kept.push_back(buffer.sb_pstMb.pop_front());
  SB_DropRecord(buffer);
  buffer.sb_pstMb = std::move(kept);
}

void SB_Drop(SOCKBUF_S& buffer, uint32_t count) {
  while (count > 0 && !buffer.sb_pstMb.empty()) {
    MBUF_S& record = *buffer.sb_pstMb.front();
    if (record.total_length > count) {
      MBUF_CutHeadAndCompact(record, count);
      buffer.sb_ulCc -= count;
      return;
    }
    count -= record.total_length;
    SB_DropRecord(buffer);
  }
}

void SB_Flush(SOCKBUF_S& buffer) {
  buffer.sb_pstMb.clear();
  buffer.sb_ulCc = 0;
}

int32_t SB_Wait(SOCKET_S& socket, Side side) {
  SOCKBUF_S& buffer = socket.buffer(side);
  if ((buffer.sb_usFlags & SB_WAITING) != 0) return kEBlocking;
  buffer.sb_ulWaitTask = socket_caller();
  if (buffer.sb_ulWaitTask == 0) return kEWaitFailed;

  const RaisedBits<uint16_t> waiting(buffer.sb_usFlags, SB_WAITING | SB_WAIT);
  return wait_on(buffer, kSockEventBuffer);
}

int32_t SB_LockWait(SOCKET_S& socket, Side side) {
  if (socket.in_state(SS_BLOCKING)) return kEBlocking;
  socket.so_ulOwnerTask = socket_caller();
  const RaisedBits blocking(socket.so_ulState, SS_BLOCKING);
  const RaisedBits wanted(socket.buffer(side).sb_usFlags, SB_WANT);
  return wait_on(socket.buffer(side), kSockEventUnlocked);
}

int32_t SB_Lock(SOCKET_S& socket, Side side) {
  uint16_t& flags = socket.buffer(side).sb_usFlags;
  while ((flags & SB_LOCK) != 0) {
    if (const int32_t error = SB_LockWait(socket, side)) return error;
  }
  flags |= SB_LOCK;
  return 0;
}

void SB_Unlock(SOCKET_S& socket, Side side) {
  uint16_t& flags = socket.buffer(side).sb_usFlags;
  flags &= ~SB_LOCK;
  if ((flags & SB_WANT) != 0) SOCK_WakeTask(socket.so_ulOwnerTask, kSockEventUnlocked);
}

}  // namespace yrn
