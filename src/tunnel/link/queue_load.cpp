#include "tunnel/link/queue_load.h"

#include <algorithm>
#include <utility>

#include "tunnel/link/link.h"

namespace yrn {
namespace {

// However many flows share a claim, each may hold a few full packets.
constexpr uint32_t kMinFlowShare = 4 * 1500;

constexpr size_t kSlotBits = 10;
// Fibonacci hashing: the golden ratio's share of 2^64 spreads neighbouring keys over the slots.
constexpr uint64_t kSpreadFactor = 0x9E3779B97F4A7C15;
static_assert(QueueLoad::kFlowSlots == size_t{1} << kSlotBits);

size_t next_slot(size_t slot) { return (slot + 1) % QueueLoad::kFlowSlots; }

bool is_same(const IpFlow& one, const IpFlow& other) {
  return one.destination == other.destination && one.source_port == other.source_port &&
         one.destination_port == other.destination_port && one.protocol == other.protocol &&
         one.sender == other.sender;
}

}  // namespace

size_t QueueLoad::home_of(const IpFlow& flow) {
  const uint64_t key = ((uint64_t{flow.destination} ^ flow.sender) << 32) ^
                       (uint64_t{flow.source_port} << 16) ^ flow.destination_port ^
                       (uint64_t{flow.protocol} << 56);
  return static_cast<size_t>((key * kSpreadFactor) >> (64 - kSlotBits));
}

const QueueLoad::Flow* QueueLoad::find(const IpFlow& flow) const {
  for (size_t slot = home_of(flow), probes = 0; probes < kFlowSlots;
       slot = next_slot(slot), ++probes) {
    const Flow& here = flows_[slot];
    if (here.bytes == 0 || is_same(here.key, flow)) return &here;
  }
  return nullptr;
}

QueueLoad::Flow* QueueLoad::find(const IpFlow& flow) {
  return const_cast<Flow*>(std::as_const(*this).find(flow));
}

// Moves back the flows that probed past the slot, so that every search still finds them.
void QueueLoad::free_slot(Flow& slot) {
  size_t hole = static_cast<size_t>(&slot - flows_.data());
  slot.bytes = 0;
  for (size_t next = next_slot(hole); flows_[next].bytes != 0; next = next_slot(next)) {
    const size_t home = home_of(flows_[next].key);
    const bool reachable = hole < next ? home > hole && home <= next : home > hole || home <= next;
    if (reachable) continue;
    flows_[hole] = flows_[next];
    flows_[next].bytes = 0;
    hole = next;
  }
}

uint32_t QueueLoad::share(QueueClaim claim, const IpFlow& flow) const {
  const Flow* const slot = find(flow);
  const size_t others = active_[kind_of(flow)] - (slot != nullptr && slot->bytes > 0 ? 1 : 0);
  return std::max<uint32_t>(queue_bound(claim) / (others + 1), kMinFlowShare);
}

namespace {

// A claim's reserve is this part of its bound: an eighth of the streams' and the datagrams' bounds
// together leaves room below the stack's own bound.
constexpr uint32_t kReserveFraction = 8;

// What a claim may hold for flows within their shares once a flow that held it alone holds all
// of it: the other flows, and newcomers, go on meanwhile, and that flow waits until it is back
// under its share.
uint32_t reserved_bound(QueueClaim claim) {
  return queue_bound(claim) + queue_bound(claim) / kReserveFraction;
}

}  // namespace

bool QueueLoad::has_room(QueueClaim claim, const IpFlow& flow) const {
  switch (claim) {
    case QueueClaim::kControl:
      return true;
    case QueueClaim::kStack:
      return total_ < queue_bound(claim);
    case QueueClaim::kStream:
    case QueueClaim::kDatagram:
      break;
  }
  // A flow within its share is held back by no other: its packet, of a newcomer, of a sparse flow
  // or of one whose share others have taken, stops only in the claim's reserve and where the
  // stack's own packets stop. One that finds every slot taken is not told apart, and only its
  // claim's bound holds it.
  const Flow* const slot = find(flow);
  if (slot == nullptr) return bytes(claim) < queue_bound(claim);
  if (slot->bytes > 0 && slot->bytes >= share(claim, flow)) return false;
  return bytes(claim) < reserved_bound(claim) && total_ < queue_bound(QueueClaim::kStack);
}

bool QueueLoad::add(OutputIOBuf& buffer) {
  by_claim_[index_of(buffer.claim)] += buffer.length;
  buffer.counted_in_flow = false;
  if (buffer.claim == QueueClaim::kControl) return false;
  total_ += buffer.length;
  Flow* const slot = buffer.length > 0 ? find(buffer.flow) : nullptr;
  if (slot == nullptr) return false;
  buffer.counted_in_flow = true;
  const bool sparse = slot->bytes == 0;
  if (sparse) {
    slot->key = buffer.flow;
    ++active_[kind_of(buffer.flow)];
  }
  slot->bytes += buffer.length;
  return sparse;
}

void QueueLoad::remove(const OutputIOBuf& buffer) {
  by_claim_[index_of(buffer.claim)] -= buffer.length;
  if (buffer.claim == QueueClaim::kControl) return;
  total_ -= buffer.length;
  if (!buffer.counted_in_flow) return;
  Flow& slot = *find(buffer.flow);
  slot.bytes -= buffer.length;
  if (slot.bytes != 0) return;
  --active_[kind_of(buffer.flow)];
  free_slot(slot);
}

}  // namespace yrn
