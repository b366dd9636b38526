// What the queue of one connection to the gateway holds, by the claims of its buffers and by their
// flows, and whether one more may join it. The owner holds the output mutex for every call.
//
// Each claim but the tunnel's own has a bound of its own on the queue (queue_bound), so that a
// datagram is never refused for the streams' data, nor they for its. Within a claim, each flow may
// hold its share: the bound divided among the flows that hold something, itself among them. A
// flow whose share shrinks as others join waits until it is back under it, and a lone flow may
// take the whole bound. A flow within its share, a newcomer or a sparse one among them, is refused
// only once the claim holds an eighth more than its bound, or where the stack's own packets are,
// so that it does not wait for a flow that holds more. A flow is a sender (see IpFlow): a socket
// of datagrams has one share, wherever it sends.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "net/ip/header.h"
#include "tunnel/link/output_buffer.h"

namespace yrn {

class QueueLoad {
 public:
  bool has_room(QueueClaim claim, const IpFlow& flow) const;

  // Counts the buffer in, and gives whether its flow held nothing until now: a sparse flow, whose
  // buffer may go ahead of those of flows that hold something without any flow's order changing.
  bool add(OutputIOBuf& buffer);
  // Counts out a buffer that add() counted in.
  void remove(const OutputIOBuf& buffer);

  size_t bytes(QueueClaim claim) const { return by_claim_[index_of(claim)]; }

  // The most flows that are told apart; beyond them a flow is bound by its claim's bound alone.
  static constexpr size_t kFlowSlots = 1024;

 private:
  struct Flow {
    IpFlow key;
    uint32_t bytes = 0;  // 0: a free slot
  };

  // Streams share among flows of TCP, datagrams among the others.
  static size_t kind_of(const IpFlow& flow) { return flow.protocol == kIpProtocolTcp ? 0 : 1; }
  static size_t index_of(QueueClaim claim) { return static_cast<size_t>(claim); }
  static size_t home_of(const IpFlow& flow);

  // The flow's slot, or the free slot where it would go; null when it is absent and none is free.
  const Flow* find(const IpFlow& flow) const;
  Flow* find(const IpFlow& flow);
  void free_slot(Flow& slot);
  uint32_t share(QueueClaim claim, const IpFlow& flow) const;

  std::array<size_t, kQueueClaimCount> by_claim_{};
  size_t total_ = 0;                // of every claim but the tunnel's own
  std::array<size_t, 2> active_{};  // flows that hold something, by kind_of()
  std::array<Flow, kFlowSlots> flows_{};
};

}  // namespace yrn
