// The VP service: datagrams between numbered slots, by a copy on the own node and over a registered
// link to others. What is too long for the link goes in fragments, which must arrive in order.
// Any thread may call. Start-up does not start the service.

#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/call_site.h"
#include "host/owned.h"

namespace yrn {

inline constexpr uint32_t kVpSlots = 100;
inline constexpr uint32_t kVpNodes = 20;
inline constexpr uint32_t kVpMaxFragments = 100;
inline constexpr uint32_t kVpOwnNode = 0;

inline constexpr uint32_t kVpBadSlot = 0x10000001;
inline constexpr uint32_t kVpPacketTooSmall = 0x10000002;
inline constexpr uint32_t kVpLinkTaken = 0x10000003;
inline constexpr uint32_t kVpTooManyFragments = 0x10000004;
inline constexpr uint32_t kVpNoMemory = 0x10000005;
inline constexpr uint32_t kVpNotSent = 0x10000006;  // no link, or it refused a fragment
inline constexpr uint32_t kVpNoData = 0x10000007;

enum class VpBufferKind : uint16_t { kPool = 1, kLink = 2 };

// Lies directly in front of the data of every datagram and fragment, at any alignment.
struct VP_HEAD_S {
  VpBufferKind kind = VpBufferKind::kPool;
  uint16_t source_node = kVpOwnNode;
  uint16_t source_slot = 0;
  uint16_t destination_slot = 0;
  uint32_t length = 0;  // of this fragment's data
  uint16_t packet_id = 0;
  uint8_t fragment_index = 1;
  uint8_t fragment_count = 1;
};
static_assert(sizeof(VP_HEAD_S) == 16);

constexpr uint32_t VP_GetHeadSize() { return sizeof(VP_HEAD_S); }
inline uint8_t* VP_GetHead(uint8_t* data) { return data - VP_GetHeadSize(); }

// Gives the buffer back to the pool or the link; null is ignored.
void VP_FreeMsg(uint8_t* data);
using VpMessage = Owned<uint8_t, VP_FreeMsg>;

// Null without memory or for a length of 0.
VpMessage VP_AllocMsg(size_t length, uint32_t module, CallSite where = CallSite::here());

// Writes a head into the room in front of a caller's own data, and gives its address.
uint8_t* VP_AttachHead(MutableBytes data);

// Empties the slots, forgets the link, and starts the task VP, which drops a datagram that stays
// incomplete for one to two minutes. Gives 0 or the error of VOS_T_Create.
uint32_t VP_Init();

// Runs in the sender's thread or the link's.
using VpReceiver = void (*)(uint32_t slot, uint32_t source_node, uint32_t source_slot,
                            VpMessage datagram, uint32_t length);

// Both give 0 or kVpBadSlot.
uint32_t VP_Register(uint32_t slot, VpReceiver receiver);
uint32_t VP_Unregister(uint32_t slot);

// The data must have a head in front, and stay the caller's. A datagram for a slot that nobody has
// registered is dropped unreported. One that fits a packet gives the link's own result.
uint32_t VP_Send(uint32_t source_slot, uint32_t node, uint32_t destination_slot, MutableBytes data);

struct VP_LINK_S {
  // Gives 0 for success. The packet, a head and its data, is valid during the call only.
  uint32_t (*send)(ByteView packet, uint32_t node) = nullptr;
  // Takes back a packet that the link has handed in; may run inside the global section.
  void (*free)(uint8_t* packet) = nullptr;
  uint32_t max_packet_size = 0;  // with the head
};

// Where a link hands in a packet, with the size that really arrived. Gives 0.
using VpLinkEntry = uint32_t (*)(MutableBytes packet);

// There is one link. Gives 0, kVpPacketTooSmall or kVpLinkTaken.
uint32_t VP_RegisterLink(VpLinkEntry& entry, const VP_LINK_S& link);

// The link's packet size; 0 without one.
uint32_t VOS_GetVpMaxLen();

}  // namespace yrn
