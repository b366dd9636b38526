// The two-level hash of a protocol's PCBs, and the searches in it.

#include "net/socket/pcb.h"

namespace yrn {
namespace {

constexpr uint32_t kMemHashSlots = 0x0392000B;

constexpr int32_t kNotHashed = -1;
constexpr int32_t kEmptyBucket = -2;

size_t bucket_index(uint16_t local_port) {
  return (local_port ^ (local_port >> 8)) % INPCB_TABLE_S::kBuckets;
}

size_t slot_index(const Endpoints& endpoints) {
  return (endpoints.foreign_port ^ endpoints.foreign_address ^ (endpoints.foreign_address >> 16)) %
         INPCB_TABLE_S::kSlots;
}

template <typename Predicate>
INPCB* find_in_chain(INPCB* pcb, Predicate matches) {
  while (pcb && !matches(*pcb)) pcb = pcb->inp_pstHashNext;
  return pcb;
}

bool hears_vpn(const INPCB& pcb, uint32_t vpn) {
  return pcb.inp_pstSocket->so_ulVpnId == vpn || pcb.inp_pstSocket->so_ulVpnId == kEveryVpn;
}

// One that is bound to the packet's own address wins over one that is bound to any.
INPCB* best_listener(INPCB* chain, const Endpoints& wanted, uint32_t vpn) {
  INPCB* bound_to_any = nullptr;
  for (INPCB* pcb = chain; pcb; pcb = pcb->inp_pstHashNext) {
    if (pcb->inp_usLPort != wanted.local_port || pcb->inp_usFPort != 0) continue;
    if (pcb->inp_ulFAddr != 0 && pcb->inp_ulFAddr != wanted.foreign_address) continue;
    if (!hears_vpn(*pcb, vpn)) continue;
    if (pcb->inp_ulLAddr == wanted.local_address) return pcb;
    if (pcb->inp_ulLAddr == 0) bound_to_any = pcb;
  }
  return bound_to_any;
}

bool overlaps(const INPCB& pcb, const Endpoints& wanted, uint32_t vpn) {
  if (pcb.inp_usLPort != wanted.local_port) return false;
  if (pcb.inp_ulLAddr == 0 || wanted.local_address == 0) return true;
  if (pcb.inp_ulLAddr != wanted.local_address || pcb.inp_pstSocket->so_ulVpnId != vpn) return false;
  return pcb.inp_ulFAddr == 0 || wanted.foreign_address == 0 || pcb.endpoints() == wanted;
}

// The number of sides, 0 to 2, on which only one of the two has an address; nothing when they
// contradict each other.
std::optional<int> wildcards_between(const Endpoints& pcb, const Endpoints& wanted) {
  if (pcb.local_port != wanted.local_port) return std::nullopt;
  if (pcb.local_address != 0 && wanted.local_address != 0 &&
      pcb.local_address != wanted.local_address) {
    return std::nullopt;
  }
  if (pcb.foreign_address != 0 && wanted.foreign_address != 0 &&
      (pcb.foreign_address != wanted.foreign_address || pcb.foreign_port != wanted.foreign_port)) {
    return std::nullopt;
  }
  return int{(pcb.local_address == 0) != (wanted.local_address == 0)} +
         int{(pcb.foreign_address == 0) != (wanted.foreign_address == 0)};
}

}  // namespace

int32_t INPCB_HashInsert(INPCB_TABLE_S& table, INPCB& pcb) {
  INPCB_TABLE_S::Bucket& bucket = table.buckets[bucket_index(pcb.inp_usLPort)];
  if (!bucket.slots) bucket.slots = make_pooled<INPCB_TABLE_S::Slots>(kMemHashSlots).release();
  if (!bucket.slots) return kENoBufs;
  ++bucket.count;  // first, so that a PCB which only changes its slot cannot empty the bucket
  INPCB_HashRemove(table, pcb);

  INPCB*& slot = (*bucket.slots)[slot_index(pcb.endpoints())];
  if (slot) slot->inp_pHashPrev = &pcb.inp_pstHashNext;
  pcb.inp_pstHashNext = std::exchange(slot, &pcb);
  pcb.inp_pHashPrev = &slot;
  return 0;
}

int32_t INPCB_HashRemove(INPCB_TABLE_S& table, INPCB& pcb) {
  if (!pcb.inp_pHashPrev) return kNotHashed;
  INPCB_TABLE_S::Bucket& bucket = table.buckets[bucket_index(pcb.inp_usLPort)];
  if (!bucket.slots) return kEmptyBucket;

  if (pcb.inp_pstHashNext) pcb.inp_pstHashNext->inp_pHashPrev = pcb.inp_pHashPrev;
  *pcb.inp_pHashPrev = std::exchange(pcb.inp_pstHashNext, nullptr);
  pcb.inp_pHashPrev = nullptr;
  if (--bucket.count == 0) PoolDelete{}(std::exchange(bucket.slots, nullptr));
  return 0;
}

INPCB* pcb_hash_chain(const INPCB_TABLE_S& table, const Endpoints& endpoints) {
  const INPCB_TABLE_S::Slots* slots = table.buckets[bucket_index(endpoints.local_port)].slots;
  return slots ? (*slots)[slot_index(endpoints)] : nullptr;
}

INPCB* INPCB_Lookup(const INPCB_TABLE_S& table, const Endpoints& wanted, Match match,
                    uint32_t vpn) {
  INPCB* exact = find_in_chain(pcb_hash_chain(table, wanted), [&](const INPCB& pcb) {
    return pcb.endpoints() == wanted && hears_vpn(pcb, vpn);
  });
  if (exact || match == Match::kExact) return exact;
  return best_listener(pcb_hash_chain(table, {.local_port = wanted.local_port}), wanted, vpn);
}

INPCB* INPCB_LookupForBind(const INPCB_TABLE_S& table, const Endpoints& wanted, Match match,
                           uint32_t vpn) {
  if (match == Match::kExact) {
    return find_in_chain(pcb_hash_chain(table, wanted), [&](const INPCB& pcb) {
      return pcb.endpoints() == wanted && pcb.inp_pstSocket->so_ulVpnId == vpn;
    });
  }
  const INPCB_TABLE_S::Slots* slots = table.buckets[bucket_index(wanted.local_port)].slots;
  if (!slots) return nullptr;
  for (INPCB* chain : *slots) {
    INPCB* found =
        find_in_chain(chain, [&](const INPCB& pcb) { return overlaps(pcb, wanted, vpn); });
    if (found) return found;
  }
  return nullptr;
}

INPCB* INPCB_LookupList(INPCB& head, const Endpoints& wanted, Match match) {
  INPCB* best = nullptr;
  int fewest = match == Match::kWildcard ? 3 : 1;
  for_each_pcb(head, [&](INPCB& pcb) {
    const std::optional<int> wildcards = wildcards_between(pcb.endpoints(), wanted);
    if (wildcards && *wildcards < fewest) {
      best = &pcb;
      fewest = *wildcards;
    }
  });
  return best;
}

}  // namespace yrn
