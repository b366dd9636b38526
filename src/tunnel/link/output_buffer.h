// One unit of output on its way to the gateway (a TLS record or a datagram), and the queue in
// which it waits for the CSWM task. Buffers come from the bounded pool.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/bytes.h"
#include "host/socket.h"
#include "net/ip/header.h"

namespace yrn {

enum class Placement : uint8_t {
  kFront = 0,  // ahead of all queued data, behind earlier front buffers and what CSWM has taken
  kBack = 1,
};

enum class SendKind : uint16_t {
  kData = 0,
  kBypassDetect = 1,  // to a peer that may well be unreachable: a failed send is no fault
  kUdpDetect = 3,
};

// How much of the queues towards the gateway a buffer may find taken and still be queued (see
// link.h). A sender that can wait gets a share that one that cannot wait leaves free.
enum class QueueClaim : uint8_t {
  kControl,   // the tunnel's own messages: always queued
  kStack,     // what the stack sends of itself: acknowledgements, answers, errors
  kStream,    // TCP data, which stays in its send buffer until there is room
  kDatagram,  // a datagram of an application, which is refused
};
inline constexpr size_t kQueueClaimCount = 4;

// The most that one TLS record holds, and that a received datagram may.
inline constexpr size_t kMaxRecordSize = 16384;

// The bytes follow the record in the same block.
struct OutputIOBuf {
  OutputIOBuf* next = nullptr;
  uint32_t length = 0;  // may be lowered once the bytes are filled in, never raised
  uint32_t sent = 0;
  HostEndpoint destination;             // UDP only
  SendKind sendFlag = SendKind::kData;  // UDP only
  Placement placement = Placement::kBack;
  QueueClaim claim = QueueClaim::kControl;
  IpFlow flow;                   // of the packet, for all but the tunnel's own messages
  bool counted_in_flow = false;  // by the queue's load

  MutableBytes data() { return {reinterpret_cast<uint8_t*>(this + 1), length}; }
};

void CSWM_FreeOutputIOBuf(OutputIOBuf* buffer);

struct OutputIOBufDeleter {
  void operator()(OutputIOBuf* buffer) const { CSWM_FreeOutputIOBuf(buffer); }
};
using OutputIOBufPtr = std::unique_ptr<OutputIOBuf, OutputIOBufDeleter>;

// A buffer of `length` bytes for the caller to fill; null when the pool is exhausted.
OutputIOBufPtr make_output_buffer(size_t length, Placement placement);

// A buffer holding a copy of `bytes`; null when the pool is exhausted.
OutputIOBufPtr copy_into_output_buffer(ByteView bytes, Placement placement);

// Buffers that the CSWM task has taken off a queue in one go, in their order: nothing queued later
// can overtake them. Only that task uses one.
class OutputRun {
 public:
  OutputRun() = default;
  OutputRun(const OutputRun&) = delete;
  OutputRun& operator=(const OutputRun&) = delete;
  ~OutputRun();

  bool empty() const { return head_ == nullptr; }
  OutputIOBufPtr pop();  // null when empty

  template <typename Visit>
  void for_each(Visit visit) const {
    for (const OutputIOBuf* buffer = head_; buffer != nullptr; buffer = buffer->next)
      visit(*buffer);
  }

 private:
  friend class OutputQueue;
  OutputIOBuf* head_ = nullptr;
};

// Buffers that have been written, freed together in one hold of the pool's lock, which the
// threads that queue output take for every buffer.
class SpentOutput {
 public:
  SpentOutput() = default;
  SpentOutput(const SpentOutput&) = delete;
  SpentOutput& operator=(const SpentOutput&) = delete;
  ~SpentOutput() { free_all(); }

  void add(OutputIOBufPtr buffer);
  void free_all();

 private:
  std::array<void*, 32> blocks_{};
  size_t count_ = 0;
};

// Buffers in the order in which they will be written: those placed at the front, then those of
// sparse flows, then the rest, each in the order in which they came. Between two buffers of the
// rest leaving, the sparse band goes ahead of them by kSparseLead bytes and a buffer at most, so
// that a crowd of sparse flows cannot hold back every other; a sparse buffer beyond that joins the
// rest. It has no lock of its own.
class OutputQueue {
 public:
  OutputQueue() = default;
  OutputQueue(const OutputQueue&) = delete;
  OutputQueue& operator=(const OutputQueue&) = delete;
  ~OutputQueue();

  // What the CSWM task takes at once: a waiting buffer of the rest lets no more than that go ahead.
  static constexpr size_t kSparseLead = 16 * 1024;

  bool empty() const { return head_ == nullptr; }
  // A buffer placed at the back goes ahead of the rest when it is `sparse` and the lead allows.
  void push(OutputIOBufPtr buffer, bool sparse = false);
  OutputIOBufPtr pop();  // null when empty
  // Moves buffers from the head to the end of `run`: at least one, if any, and no more once they
  // hold `bytes`. Gives the bytes that they hold.
  size_t take(OutputRun& run, size_t bytes);

 private:
  void forget_band(const OutputIOBuf* leaving);
  // The first buffer of the rest, if any.
  const OutputIOBuf* first_of_rest() const;

  OutputIOBuf* head_ = nullptr;
  OutputIOBuf* last_front_ = nullptr;   // the newest queued buffer placed at the front
  OutputIOBuf* last_sparse_ = nullptr;  // the newest queued one of a sparse flow
  OutputIOBuf* tail_ = nullptr;
  size_t sparse_lead_ = 0;  // bytes of the sparse band queued ahead of the rest since one left
};

}  // namespace yrn
