// Packet buffers. A packet's bytes lie in pool blocks, each named by a descriptor; packets share
// blocks by reference count, so copying a range copies no data. A packet belongs to one task at a
// time and the calls take no lock but the pool's.
//
// `module` is the module information word for what a call allocates. A call that fails leaves the
// packet whole and with its owner.

#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "host/owned.h"
#include "packet/packet_info.h"

namespace yrn {

inline constexpr uint32_t kMbufOk = 0;
inline constexpr uint32_t kMbufFailed = 1;

inline constexpr uint32_t kMbufBlockSize = 2048;

enum class MbufType : uint32_t {
  kData = 1,
  kControl = 2,
  kName = 3,
  kOutOfBand = 4,
  kOptionValue = 5,
};

// Holds one reference to its block. Its own bytes may be overwritten even when the block is shared;
// the room around them may be used only when it is not.
struct MBUF_BLOCK_S {
  MbufType type;
  uint32_t option;  // the user's; goes with the bytes when they are shared or split off
  uint32_t length;  // 0 once cutting has emptied it
  uint32_t block_size;
  uint8_t* data;
  uint8_t* block;
  MBUF_BLOCK_S* next;

  MutableBytes bytes() { return {data, length}; }
  ByteView bytes() const { return {data, length}; }
  uint32_t head_room() const { return static_cast<uint32_t>(data - block); }
  uint32_t tail_room() const { return block_size - head_room() - length; }
  // Also true when the count cannot be read.
  bool is_shared() const;
};

struct MBUF_S {
  MBUF_S* next_packet;    // the link of whatever list holds the packet; never followed here
  uint32_t total_length;  // the sum of the descriptors' lengths
  uint32_t block_count;   // the number of descriptors, `first` included
  PacketInfo info;
  MBUF_BLOCK_S first;
};

// Frees one packet. kMbufFailed for null.
uint32_t MBUF_Destroy(MBUF_S* packet);

using PacketPtr = Owned<MBUF_S, MBUF_Destroy>;

// ---- Making packets. Each gives null for a range outside its source and when memory is short.

// One block with `length` bytes, not cleared, behind `head_room`: at most 2048 together.
PacketPtr MBUF_Create(size_t head_room, size_t length, MbufType type, uint32_t module);
// A copy of any number of bytes behind a head room of at most 2048.
PacketPtr MBUF_CreateByCopyBuffer(size_t head_room, ByteView bytes, MbufType type, uint32_t module);
// A copy of a few bytes that will not grow, in a block of just their size.
PacketPtr make_fitted_packet(ByteView bytes, MbufType type, uint32_t module);
// Shares a range of one descriptor.
PacketPtr MBUF_CreateByDataBlock(const MBUF_BLOCK_S& source, size_t offset, size_t length,
                                 uint32_t module);
PacketPtr MBUF_CreateByCopyDataBlock(const MBUF_BLOCK_S& source, size_t offset, size_t length,
                                     uint32_t module);
// Shares a range of a packet, and copies its `info`.
PacketPtr MBUF_ReferenceCopy(const MBUF_S& source, size_t offset, size_t length, uint32_t module);
// Copies a range of a packet, and its `info`.
PacketPtr MBUF_RawCopy(const MBUF_S& source, size_t offset, size_t length, size_t head_room,
                       uint32_t module);

// ---- Reading and writing. From here on a uint32_t result is kMbufOk or kMbufFailed.

// Fills `to` from `offset` on. Fails when the packet ends before that.
uint32_t MBUF_CopyDataToBuffer(const MBUF_S& packet, size_t offset, MutableBytes to);
// Writes at `offset`, at most the total length, and grows the packet as needed. When memory runs
// out, what fitted into the existing blocks stays written.
uint32_t MBUF_CopyBufferToMBuf(MBUF_S& packet, size_t offset, ByteView bytes, uint32_t module);
void MBUF_ZeroData(MBUF_S& packet);

// ---- Joining and splitting.

// Moves the bytes of `second` to the end of `packet`. `second` is consumed only on success.
uint32_t MBUF_Concatenate(MBUF_S& packet, PacketPtr&& second, uint32_t module);
// The same, but pieces below 500 bytes are copied into free room so that the chain stays short.
// `last`, if given, receives the last descriptor.
uint32_t MBUF_ConcatenateAndMerge(MBUF_S& packet, PacketPtr&& second, uint32_t module,
                                  MBUF_BLOCK_S** last = nullptr);
// Moves the bytes from `offset` on into a new packet. Null for an offset beyond the end and when
// memory is short.
PacketPtr MBUF_Fragment(MBUF_S& packet, size_t offset, uint32_t module);

// ---- Cutting. All but MBUF_CutHead fail when the packet is too short.

// Emptied descriptors stay linked, so `first` may be empty afterwards.
void MBUF_CutHead(MBUF_S& packet, size_t length);
// Frees the emptied descriptors, so `first` is empty only when the packet is.
uint32_t MBUF_CutHeadAndCompact(MBUF_S& packet, size_t length);
// A range inside one descriptor is closed by moving bytes, also in a shared block.
uint32_t MBUF_CutPart(MBUF_S& packet, size_t offset, size_t length);
uint32_t MBUF_CutTail(MBUF_S& packet, size_t length);
void MBUF_RemoveEmptyBlocks(MBUF_S& packet);

// ---- Growing by at most 2048 contiguous bytes, which are not cleared.

// Where the new room begins, or null.
uint8_t* MBUF_AppendMemorySpace(MBUF_S& packet, size_t length, uint32_t module);
// The room is `first.bytes()`, at the end of a fresh block: existing head room is not used.
uint32_t MBUF_PrependMemorySpace(MBUF_S& packet, size_t length, uint32_t module);

// ---- Gathering.

// Makes a private copy of the first `length` bytes, at most 2048, the first descriptor. It copies
// even when they are contiguous already.
uint32_t MBUF_MakeContinuous(MBUF_S& packet, size_t length, uint32_t module);
// Copies everything behind the first `count` - 1 descriptors into one new block. A packet with
// fewer than that stays as it is.
uint32_t MBUF_MergeDataBlocks(MBUF_S& packet, uint32_t count, uint32_t module);
// Leaves at most `max_blocks` descriptors of at most `max_length` bytes.
uint32_t MBUF_SplitLongBlocks(MBUF_S& packet, uint32_t max_blocks, uint32_t module,
                              uint32_t max_length);

// ---- Descriptors.

// An empty descriptor at the start of a fresh block, for linking into a packet; or null.
MBUF_BLOCK_S* MBUF_CreateDataBlock(uint32_t block_size, MbufType type, uint32_t module);
// Frees all but the header, which is then good only for MBUF_Destroy.
void MBUF_FreeDataBlocks(MBUF_S& packet);

}  // namespace yrn
