// The global section guards the slots, the link and the reassemblies. It is not held while a
// receiver or the link's send function runs.

#include "os/kernel/vp.h"

#include <algorithm>
#include <array>
#include <span>

#include "host/immortal.h"
#include "os/global_section.h"
#include "os/kernel/tasks.h"
#include "os/memory/allocate.h"

namespace yrn {
namespace {

constexpr uint32_t kMemVp = 0x11220002;
constexpr uint32_t kTaskPriority = 128;
constexpr uint32_t kHeadSize = VP_GetHeadSize();
constexpr uint32_t kAgingPeriodMs = 60'000;
// Counted down at fixed ticks and not renewed by later fragments: a reassembly begun just before a
// tick is dropped about 60 seconds later, one begun just after it about 120.
constexpr uint32_t kPeriodsToLive = 2;

VP_HEAD_S head_of(const VpMessage& message) { return load<VP_HEAD_S>(VP_GetHead(message.get())); }

// The fragments so far of one datagram from one node.
struct VP_REASM_S {
  // Fragment n lies at n - 1, and the first `stored` entries are filled.
  std::array<VpMessage, kVpMaxFragments> fragments;
  uint32_t stored = 0;
  uint32_t periods_left = 0;
};

struct Service {
  std::array<VpReceiver, kVpSlots> slots{};
  VP_LINK_S link;
  std::array<VP_REASM_S, kVpNodes> reassemblies;
  uint16_t packet_id = 0;
};
Immortal<Service> service;

// Gives a copy, so that the link's functions can be called after the section has been left.
VP_LINK_S current_link() {
  const GlobalSection section;
  return service->link;
}

// A slot out of range gives null like an empty one, so a slot number from a packet can be passed
// as it is. VP_Register and VP_Unregister call this inside the section, which therefore has to
// nest.
VpReceiver receiver_of(uint32_t slot) {
  const GlobalSection section;
  return slot < kVpSlots ? service->slots[slot] : nullptr;
}

// The receiver becomes the owner of the datagram. Without a receiver it is freed on return. The
// head is a copy, so its length can still be read once the datagram has been moved.
void VP_Deliver(VpMessage datagram) {
  const VP_HEAD_S head = head_of(datagram);
  if (const VpReceiver receiver = receiver_of(head.destination_slot)) {
    receiver(head.destination_slot, head.source_node, head.source_slot, std::move(datagram),
             head.length);
  }
}

// A whole datagram in the pool, addressed like `head`; its data are yet to be filled in.
VpMessage allocate_like(VP_HEAD_S head, size_t length) {
  VpMessage datagram = VP_AllocMsg(length, kMemVp);
  if (!datagram) return nullptr;
  // The head may come from a link buffer or a first fragment. The kind must say pool, or
  // VP_FreeMsg would hand the block to the link, and index and count must describe a whole
  // datagram.
  head.kind = VpBufferKind::kPool;
  head.length = static_cast<uint32_t>(length);
  head.fragment_index = head.fragment_count = 1;
  store(VP_GetHead(datagram.get()), head);
  return datagram;
}

// Sending.

uint32_t send_to_self(const VP_HEAD_S& head, ByteView data) {
  // The receiver will own and free what it gets, while the sender keeps its data, hence the copy.
  VpMessage copy = allocate_like(head, data.size());
  if (!copy) return kVpNoMemory;
  std::ranges::copy(data, copy.get());
  VP_Deliver(std::move(copy));
  return 0;
}

// The head borrows the bytes in front of the payload, which saves a copy.
uint32_t VP_LinkSend(const VP_LINK_S& link, VP_HEAD_S head, MutableBytes payload, uint32_t node) {
  uint8_t* packet = VP_GetHead(payload.data());
  // From the second fragment on, these 16 bytes are the end of the fragment before. With 1000
  // bytes to a fragment, the second head covers data bytes 984 to 999 until they are put back
  // after the send, so nobody else may use the buffer meanwhile.
  const auto borrowed = load<std::array<uint8_t, kHeadSize>>(packet);
  head.length = static_cast<uint32_t>(payload.size());
  store(packet, head);
  const uint32_t result = link.send({packet, kHeadSize + payload.size()}, node);
  store(packet, borrowed);
  return result;
}

uint16_t next_packet_id() {
  const GlobalSection section;
  return ++service->packet_id;
}

uint32_t VP_SendToLink(VP_HEAD_S head, MutableBytes data, uint32_t node) {
  const VP_LINK_S link = current_link();
  if (!link.send) return kVpNotSent;
  // Cannot reach 0 or wrap, since VP_RegisterLink refuses a packet size that leaves no room behind
  // the head.
  const size_t room = link.max_packet_size - kHeadSize;
  if (data.size() <= room) return VP_LinkSend(link, head, data, node);

  // Rounds up: 2500 bytes with room for 1000 give 3499 / 1000 = 3 fragments, of 1000, 1000 and 500
  // bytes. The limit is checked before the count is narrowed to 8 bits.
  const size_t count = (data.size() + room - 1) / room;
  if (count > kVpMaxFragments) return kVpTooManyFragments;
  head.packet_id = next_packet_id();
  head.fragment_count = static_cast<uint8_t>(count);
  for (; !data.empty(); ++head.fragment_index) {
    const MutableBytes payload = data.first(std::min(room, data.size()));
    // Fragments already sent are not called back; the receiving side drops them by age or at the
    // next fragment that does not fit.
    if (VP_LinkSend(link, head, payload, node) != 0) return kVpNotSent;
    data = data.subspan(payload.size());
  }
  return 0;
}

// Receiving.

void VP_DropFragments(VP_REASM_S& reassembly) { reassembly = {}; }

// With two fragments stored only index 3 fits; a repeated 2 or an early 4 does not, nor does a
// fragment of another packet id, count or slot pair.
bool continues(const VP_REASM_S& reassembly, const VP_HEAD_S& head) {
  if (reassembly.stored == 0) return false;
  const VP_HEAD_S first = head_of(reassembly.fragments[0]);
  return head.fragment_index == reassembly.stored + 1 && head.packet_id == first.packet_id &&
         head.fragment_count == first.fragment_count && head.source_slot == first.source_slot &&
         head.destination_slot == first.destination_slot;
}

VpMessage join(std::span<const VpMessage> fragments) {
  size_t length = 0;
  for (const VpMessage& fragment : fragments) length += head_of(fragment).length;
  VpMessage datagram = allocate_like(head_of(fragments.front()), length);
  if (!datagram) return nullptr;
  uint8_t* end = datagram.get();
  for (const VpMessage& fragment : fragments) {
    end = std::copy_n(fragment.get(), head_of(fragment).length, end);
  }
  return datagram;
}

// Gives the datagram that the fragment completes, if any. A fragment out of turn ends the
// reassembly of its node.
VpMessage VP_Reassemble(VpMessage fragment) {
  const VP_HEAD_S head = head_of(fragment);
  // The node number comes out of the packet and indexes the array below. Returning null frees the
  // fragment, which gives it back to the link.
  if (head.source_node >= kVpNodes) return nullptr;
  const GlobalSection section;
  VP_REASM_S& reassembly = service->reassemblies[head.source_node];
  if (!continues(reassembly, head)) {
    // Must come before the new fragment is stored, as it sets `stored` back to 0. A whole datagram
    // also ends what its node had gathered, and then passes straight through.
    VP_DropFragments(reassembly);
    if (head.fragment_count == 1) return fragment;
    if (head.fragment_index != 1 || head.fragment_count == 0 ||
        head.fragment_count > kVpMaxFragments) {
      return nullptr;
    }
    reassembly.periods_left = kPeriodsToLive;
  }
  // `stored` stays below the fragment count here, and that is at most kVpMaxFragments, so the
  // index is within the array.
  reassembly.fragments[reassembly.stored++] = std::move(fragment);
  if (reassembly.stored < head.fragment_count) return nullptr;

  VpMessage datagram = join({reassembly.fragments.data(), reassembly.stored});
  // Also done when join() found no memory: the datagram is then lost, and the fragments still go
  // back.
  VP_DropFragments(reassembly);
  return datagram;
}

void return_to_link(uint8_t* packet) {
  if (const auto free = current_link().free) free(packet);
}

uint32_t VP_ReceiveFromLink(MutableBytes packet) {
  // The size is checked first, so that the subtraction cannot wrap. A packet of 100 bytes may
  // claim at most 84 bytes of data.
  if (packet.size() < kHeadSize ||
      load<VP_HEAD_S>(packet.data()).length > packet.size() - kHeadSize) {
    return_to_link(packet.data());
    return 0;
  }
  // The kind is the first field of the head and arrives with the sender's value. It has to say
  // link before a VpMessage owns the buffer, because VP_FreeMsg goes by it.
  store(packet.data(), VpBufferKind::kLink);
  if (VpMessage datagram = VP_Reassemble(VpMessage(packet.data() + kHeadSize))) {
    VP_Deliver(std::move(datagram));
  }
  return 0;
}

void age_reassemblies() {
  const GlobalSection section;
  for (VP_REASM_S& reassembly : service->reassemblies) {
    if (reassembly.stored != 0 && --reassembly.periods_left == 0) VP_DropFragments(reassembly);
  }
}

void VP_TaskEntry() {
  for (;;) {
    VOS_T_Delay(kAgingPeriodMs);
    age_reassemblies();
  }
}

uint32_t VP_CreateTask() {
  TaskId task = kNoTask;
  if (const uint32_t error = VOS_T_Create("VP", kTaskPriority, 0, 0, {},
                                          without_arguments<VP_TaskEntry>, nullptr, task)) {
    return error;
  }
  std::ranges::for_each(service->reassemblies, VP_DropFragments);
  service->packet_id = 0;
  return 0;
}

}  // namespace

// The kind in the head decides who gets the buffer back; with any other value nothing is freed.
void VP_FreeMsg(uint8_t* data) {
  if (!data) return;
  uint8_t* head = VP_GetHead(data);
  const auto kind = load<VpBufferKind>(head);
  if (kind == VpBufferKind::kLink) {
    return_to_link(head);
  } else if (kind == VpBufferKind::kPool) {
    VOS_Free_X(head);
  }
}

VpMessage VP_AllocMsg(size_t length, uint32_t module, CallSite where) {
  // Keeps head and data together within 32 bits.
  if (length == 0 || length > UINT32_MAX - kHeadSize) return nullptr;
  auto* block = static_cast<uint8_t*>(VOS_Malloc_X(module, kHeadSize + length, where));
  if (!block) return nullptr;
  VP_AttachHead({block + kHeadSize, length});
  return VpMessage(block + kHeadSize);
}

uint8_t* VP_AttachHead(MutableBytes data) {
  uint8_t* head = VP_GetHead(data.data());
  store(head, VP_HEAD_S{.length = static_cast<uint32_t>(data.size())});
  return head;
}

uint32_t VP_Init() {
  const GlobalSection section;
  // Comes before the link is forgotten, because leftover fragments are dropped here and go back
  // through that link's free function. On an error the slots and the link stay as they were.
  if (const uint32_t error = VP_CreateTask()) return error;
  service->slots = {};
  service->link = {};
  return 0;
}

uint32_t VP_Register(uint32_t slot, VpReceiver receiver) {
  const GlobalSection section;
  if (slot >= kVpSlots || receiver_of(slot)) return kVpBadSlot;
  service->slots[slot] = receiver;
  return 0;
}

uint32_t VP_Unregister(uint32_t slot) {
  const GlobalSection section;
  // Covers an empty slot and a number out of range alike.
  if (!receiver_of(slot)) return kVpBadSlot;
  service->slots[slot] = nullptr;
  return 0;
}

uint32_t VP_Send(uint32_t source_slot, uint32_t node, uint32_t destination_slot,
                 MutableBytes data) {
  if (!data.data()) return kVpNoData;
  if (destination_slot >= kVpSlots) return kVpBadSlot;
  // The kind copied here does not matter to the receiver: a local copy is marked as pool and an
  // arriving packet as link.
  const VP_HEAD_S head{.kind = load<VpBufferKind>(VP_GetHead(data.data())),
                       .source_slot = static_cast<uint16_t>(source_slot),
                       .destination_slot = static_cast<uint16_t>(destination_slot)};
  return node == kVpOwnNode ? send_to_self(head, data) : VP_SendToLink(head, data, node);
}

uint32_t VP_RegisterLink(VpLinkEntry& entry, const VP_LINK_S& link) {
  if (link.max_packet_size <= kHeadSize) return kVpPacketTooSmall;
  const GlobalSection section;
  // An accepted link has a packet size above 16, so 0 marks the place as free. Only VP_Init frees
  // it again.
  if (service->link.max_packet_size != 0) return kVpLinkTaken;
  service->link = link;
  entry = VP_ReceiveFromLink;
  return 0;
}

uint32_t VOS_GetVpMaxLen() { return current_link().max_packet_size; }

}  // namespace yrn
