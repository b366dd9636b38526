#include "packet/mbuf.h"

#include <gmock/gmock.h>

#include <optional>
#include <random>
#include <vector>

#include "os/memory/allocate.h"
#include "os/memory/layout.h"
#include "os/memory/pool_ptr.h"
#include "os/memory/setup.h"
#include "packet/packet_list.h"
#include "support/library/pool.h"
#include "support/pattern.h"

namespace yrn {
namespace {

using test::Bytes;
using ::testing::ElementsAre;

constexpr uint32_t kModule = 0x01230000;

PacketPtr packet_of(const Bytes& bytes, size_t head_room = 0, MbufType type = MbufType::kData) {
  return MBUF_CreateByCopyBuffer(head_room, bytes, type, kModule);
}

PacketPtr packet_of(size_t size, MbufType type = MbufType::kData) {
  return packet_of(test::pattern(size), 0, type);
}

std::vector<uint32_t> lengths(const MBUF_S& packet) {
  std::vector<uint32_t> found;
  for (const MBUF_BLOCK_S* at = &packet.first; at; at = at->next) found.push_back(at->length);
  return found;
}

// Reads the chain by hand, and checks what must hold for every packet.
Bytes contents(const MBUF_S& packet) {
  Bytes bytes;
  for (const MBUF_BLOCK_S* at = &packet.first; at; at = at->next) {
    EXPECT_TRUE(at->data >= at->block && at->data + at->length <= at->block + at->block_size);
    bytes.insert(bytes.end(), at->data, at->data + at->length);
  }
  EXPECT_EQ(packet.total_length, bytes.size());
  EXPECT_EQ(packet.block_count, lengths(packet).size());
  return bytes;
}

class Mbuf : public ::testing::Test {
 protected:
  Mbuf() { EXPECT_EQ(VOS_BlkMemInit(), 0U); }

  test::ExpectNoPoolLeak no_leak_;
};

TEST_F(Mbuf, DataStartsBehindTheHeadRoomAndSpillsIntoFurtherBlocks) {
  const PacketPtr packet = packet_of(test::pattern(3000), 100);
  EXPECT_THAT(lengths(*packet), ElementsAre(1948, 1052));
  EXPECT_EQ(packet->first.head_room(), 100U);
  EXPECT_EQ(VOS_Mem_GetInfo(packet.get()), kModule | 0x100);
  EXPECT_EQ(VOS_Mem_GetInfo(packet->first.next), kModule | 0x101);
  EXPECT_EQ(VOS_Mem_GetInfo(packet->first.block), kModule | 2);
  EXPECT_THAT(lengths(*packet_of(test::pattern(10), 2048)), ElementsAre(0, 10));
  EXPECT_FALSE(packet_of(test::pattern(10), 2049));
}

TEST_F(Mbuf, RangesOutsideThePacketAreRefusedEvenWhenTheirSumWraps) {
  EXPECT_TRUE(MBUF_Create(1000, 1048, MbufType::kData, kModule));
  EXPECT_FALSE(MBUF_Create(1000, 1049, MbufType::kData, kModule));
  const PacketPtr packet = packet_of(100);
  for (const size_t huge : {size_t{0xFFFFFFF0}, size_t{1} << 32, SIZE_MAX - 15}) {
    EXPECT_FALSE(MBUF_Create(32, huge, MbufType::kData, kModule));
    EXPECT_FALSE(MBUF_Create(huge, 32, MbufType::kData, kModule));
    EXPECT_FALSE(MBUF_ReferenceCopy(*packet, 32, huge, kModule));
    EXPECT_FALSE(MBUF_RawCopy(*packet, 0, 32, huge, kModule));
    EXPECT_FALSE(MBUF_CreateByDataBlock(packet->first, huge, 32, kModule));
    EXPECT_FALSE(MBUF_Fragment(*packet, huge, kModule));
    EXPECT_FALSE(MBUF_AppendMemorySpace(*packet, huge, kModule));
    EXPECT_EQ(MBUF_PrependMemorySpace(*packet, huge, kModule), kMbufFailed);
    EXPECT_EQ(MBUF_MakeContinuous(*packet, huge, kModule), kMbufFailed);
    EXPECT_EQ(MBUF_CutPart(*packet, 32, huge), kMbufFailed);
    EXPECT_EQ(MBUF_CutTail(*packet, huge), kMbufFailed);
    EXPECT_EQ(MBUF_CutHeadAndCompact(*packet, huge), kMbufFailed);
  }
  std::array<uint8_t, 1> byte{};
  EXPECT_EQ(MBUF_CopyDataToBuffer(*packet, 100, {}), kMbufOk);
  EXPECT_EQ(MBUF_CopyDataToBuffer(*packet, 100, byte), kMbufFailed);
  EXPECT_EQ(MBUF_CopyBufferToMBuf(*packet, 101, byte, kModule), kMbufFailed);
  EXPECT_EQ(contents(*packet), test::pattern(100));
}

TEST_F(Mbuf, CopiesCarryTheInformationAndOnlySharedOnesTheOption) {
  const PacketPtr packet = packet_of(100);
  packet->info.ulQueueId = 2;
  packet->first.option = 7;
  const auto marks = [](const PacketPtr& copy) {
    return std::pair{copy->info.ulQueueId, copy->first.option};
  };
  EXPECT_EQ(marks(MBUF_ReferenceCopy(*packet, 5, 5, kModule)), std::pair(2U, 7U));
  EXPECT_EQ(marks(MBUF_ReferenceCopy(*packet, 5, 0, kModule)), std::pair(2U, 7U));
  EXPECT_EQ(marks(MBUF_RawCopy(*packet, 5, 5, 0, kModule)), std::pair(2U, 0U));
  EXPECT_EQ(marks(MBUF_CreateByDataBlock(packet->first, 5, 5, kModule)), std::pair(0U, 7U));
  EXPECT_EQ(marks(MBUF_CreateByCopyDataBlock(packet->first, 5, 5, kModule)), std::pair(0U, 7U));
  EXPECT_EQ(marks(MBUF_Fragment(*packet, 50, kModule)), std::pair(2U, 7U));
  ASSERT_EQ(MBUF_MergeDataBlocks(*packet, 1, kModule), kMbufOk);
  EXPECT_EQ(marks(packet), std::pair(2U, 7U));
}

TEST_F(Mbuf, OnlyShortPiecesOfTheSameTypeAreMergedAndNeverIntoASharedBlock) {
  const auto joined = [](const PacketPtr& packet, PacketPtr second) {
    MBUF_BLOCK_S* last = nullptr;
    EXPECT_EQ(MBUF_ConcatenateAndMerge(*packet, std::move(second), kModule, &last), kMbufOk);
    EXPECT_EQ(last->next, nullptr);
    return lengths(*packet);
  };
  EXPECT_THAT(joined(packet_of(10), packet_of(499)), ElementsAre(509));
  EXPECT_THAT(joined(packet_of(10), packet_of(500)), ElementsAre(10, 500));
  EXPECT_THAT(joined(packet_of(2000), packet_of(49)), ElementsAre(2000, 49));
  EXPECT_THAT(joined(packet_of(10, MbufType::kName), packet_of(5)), ElementsAre(10, 5));
  const PacketPtr shared = packet_of(10);
  EXPECT_THAT(joined(MBUF_ReferenceCopy(*shared, 0, 4, kModule), packet_of(5)), ElementsAre(4, 5));
}

TEST_F(Mbuf, CuttingLeavesEmptyDescriptorsUntilTheyAreCompacted) {
  const PacketPtr packet = packet_of(3 * 2048 + 10);
  MBUF_CutHead(*packet, 2048);
  MBUF_CutPart(*packet, 2048, 2048);
  EXPECT_THAT(lengths(*packet), ElementsAre(0, 2048, 0, 10));
  MBUF_CutHeadAndCompact(*packet, 1);
  EXPECT_THAT(lengths(*packet), ElementsAre(2047, 0, 10));
  MBUF_RemoveEmptyBlocks(*packet);
  EXPECT_THAT(lengths(*packet), ElementsAre(2047, 10));
  EXPECT_THAT(lengths(*MBUF_Fragment(*packet, 2047, kModule)), ElementsAre(10));
  EXPECT_THAT(lengths(*MBUF_Fragment(*packet, 0, kModule)), ElementsAre(2047));
  EXPECT_THAT(lengths(*packet), ElementsAre(0));
}

TEST_F(Mbuf, MergingTakesTheSmallestBlockAndSplittingBoundsTheDescriptors) {
  for (const auto& [size, block_size] : {std::pair{9U, 2048U}, {3000U, 4096U}, {5000U, 5000U}}) {
    const PacketPtr packet = packet_of(size);
    ASSERT_EQ(MBUF_MergeDataBlocks(*packet, 1, kModule), kMbufOk);
    EXPECT_EQ(packet->first.block_size, block_size);
  }
  const PacketPtr packet = packet_of(3000);
  EXPECT_EQ(MBUF_MergeDataBlocks(*packet, 4, kModule), kMbufOk);
  EXPECT_EQ(MBUF_SplitLongBlocks(*packet, 2, kModule, 1499), kMbufFailed);
  EXPECT_THAT(lengths(*packet), ElementsAre(2048, 952));
  EXPECT_EQ(MBUF_SplitLongBlocks(*packet, 2, kModule, 1600), kMbufOk);
  EXPECT_THAT(lengths(*packet), ElementsAre(1600, 1400));
  EXPECT_EQ(packet->first.block, packet->first.next->block);
}

TEST_F(Mbuf, AFreeSliceServesAsBlockEvenWhenTheHeaderFindsNone) {
  std::vector<PoolBlock> held;
  while (type_of(held.emplace_back(kModule, kMbufBlockSize).data()) == BlockType::kRamSlice) {
  }
  const uint8_t* const slice = std::exchange(held.front(), {}).data();
  const PacketPtr packet = packet_of(100);
  EXPECT_EQ(type_of(packet.get()), BlockType::kRaw);
  EXPECT_EQ(packet->first.block, slice);
}

TEST_F(Mbuf, AListKeepsItsOrderAndFreesWhatItStillHolds) {
  PacketList list;
  PacketList other;
  list.push_back(packet_of(2));
  list.push_front(packet_of(1));
  other.push_front(packet_of(3));
  list.append(other);
  list.push_back(packet_of(4));
  EXPECT_TRUE(other.empty());
  for (const uint32_t size : {1, 2, 3}) EXPECT_EQ(list.pop_front()->total_length, size);
  EXPECT_EQ(list.size(), 1U);
  EXPECT_EQ(list.front(), list.back());
}

// Packets beside the bytes that they must hold.
class Model {
 public:
  explicit Model(uint32_t seed) : random_(seed) {
    for (Entry& entry : entries_) entry.packet = packet_of(0);
  }

  void step() {
    Entry& entry = entries_[up_to(entries_.size() - 1)];
    Entry& other = entries_[up_to(entries_.size() - 1)];
    const size_t offset = up_to(3) == 0 ? boundary(entry) : up_to(entry.bytes.size());
    const size_t length = up_to(entry.bytes.size() - offset);

    std::optional<test::FailingAllocations> failing;
    if (up_to(3) == 0) failing.emplace(up_to(4), 1 + up_to(2));
    const bool done = apply(entry, other, offset, length);
    EXPECT_EQ(done, !failing || failing->refused() == 0);
    failing.reset();

    for (Entry& each : entries_) {
      if (!each.packet) each = {packet_of(0), {}};
      ASSERT_TRUE(contents(*each.packet) == each.bytes);
    }
  }

 private:
  struct Entry {
    PacketPtr packet;
    Bytes bytes;
  };

  size_t up_to(size_t most) { return random_() % (most + 1); }
  Bytes noise(size_t most) { return test::pattern(up_to(up_to(most)), random_()); }

  size_t boundary(const Entry& entry) {
    const std::vector<uint32_t> pieces = lengths(*entry.packet);
    size_t offset = 0;
    for (size_t count = up_to(pieces.size()); count > 0; --count) offset += pieces[count - 1];
    return offset;
  }

  static Bytes part(const Entry& entry, size_t offset, size_t length) {
    return {entry.bytes.begin() + offset, entry.bytes.begin() + offset + length};
  }
  static bool erase(Entry& entry, size_t offset, size_t length, uint32_t result) {
    entry.bytes.erase(entry.bytes.begin() + offset, entry.bytes.begin() + offset + length);
    return result == kMbufOk;
  }
  static bool replace(Entry& entry, PacketPtr packet, const Bytes& bytes) {
    if (!packet) return false;
    entry = {std::move(packet), bytes};
    return true;
  }
  static bool fill(Entry& entry, size_t offset, uint8_t* room, const Bytes& bytes) {
    if (room == nullptr) return false;
    std::ranges::copy(bytes, room);
    entry.bytes.insert(entry.bytes.begin() + offset, bytes.begin(), bytes.end());
    return true;
  }
  // Overwriting shared bytes is allowed, but would change other packets behind the model's back.
  static bool shares(const Entry& entry) {
    for (const MBUF_BLOCK_S* at = &entry.packet->first; at; at = at->next) {
      if (at->is_shared()) return true;
    }
    return false;
  }

  static bool write(Entry& entry, size_t offset, const Bytes& bytes) {
    const bool done = MBUF_CopyBufferToMBuf(*entry.packet, offset, bytes, kModule) == kMbufOk;
    const size_t written = done ? bytes.size() : entry.packet->total_length - offset;
    entry.bytes.resize(std::max(entry.bytes.size(), offset + written));
    std::copy_n(bytes.begin(), written, entry.bytes.begin() + offset);
    return done;
  }

  bool join(Entry& entry, Entry& other) {
    if (&entry == &other) return true;
    const uint32_t result =
        up_to(1) == 0 ? MBUF_Concatenate(*entry.packet, std::move(other.packet), kModule)
                      : MBUF_ConcatenateAndMerge(*entry.packet, std::move(other.packet), kModule);
    EXPECT_EQ(other.packet == nullptr, result == kMbufOk);
    if (!other.packet)
      entry.bytes.insert(entry.bytes.end(), other.bytes.begin(), other.bytes.end());
    return result == kMbufOk;
  }

  bool reshape(MBUF_S& packet, size_t length) {
    const auto count = static_cast<uint32_t>(1 + up_to(3));
    switch (up_to(3)) {
      case 0:
        length = std::min<size_t>(length, kMbufBlockSize);
        return MBUF_MakeContinuous(packet, length, kModule) == kMbufOk &&
               packet.first.length == length;
      case 1:
        return MBUF_MergeDataBlocks(packet, count, kModule) == kMbufOk &&
               packet.block_count <= count;
      case 2:
        length = packet.total_length / count + 1 + up_to(200);
        return MBUF_SplitLongBlocks(packet, count, kModule, length) == kMbufOk &&
               packet.block_count <= count && std::ranges::max(lengths(packet)) <= length;
      default:
        MBUF_RemoveEmptyBlocks(packet);
        return true;
    }
  }

  // False when the operation failed.
  bool apply(Entry& entry, Entry& other, size_t offset, size_t length) {
    MBUF_S& packet = *entry.packet;
    const size_t size = entry.bytes.size();
    Bytes bytes = noise(kMbufBlockSize);
    switch (up_to(16)) {
      case 0:
        bytes = noise(9000);
        return replace(entry, packet_of(bytes, up_to(kMbufBlockSize)), bytes);
      case 1:
        return replace(other, MBUF_ReferenceCopy(packet, offset, length, kModule),
                       part(entry, offset, length));
      case 2:
        return replace(other, MBUF_RawCopy(packet, offset, length, up_to(kMbufBlockSize), kModule),
                       part(entry, offset, length));
      case 3:
        return write(entry, shares(entry) ? size : offset, noise(9000));
      case 4:
        bytes.resize(length);
        return MBUF_CopyDataToBuffer(packet, offset, bytes) == kMbufOk &&
               bytes == part(entry, offset, length);
      case 5:
      case 6:
        return join(entry, other);
      case 7: {
        PacketPtr rest = MBUF_Fragment(packet, offset, kModule);
        bytes = part(entry, offset, size - offset);
        if (rest) entry.bytes.resize(offset);
        return replace(other, std::move(rest), bytes);
      }
      case 8:
        MBUF_CutHead(packet, offset);
        return erase(entry, 0, offset, kMbufOk);
      case 9:
        return erase(entry, 0, offset, MBUF_CutHeadAndCompact(packet, offset));
      case 10:
        return erase(entry, offset, size - offset, MBUF_CutTail(packet, size - offset));
      case 11:
        return shares(entry) || erase(entry, offset, length, MBUF_CutPart(packet, offset, length));
      case 12:
      case 13:
        return fill(entry, size, MBUF_AppendMemorySpace(packet, bytes.size(), kModule), bytes);
      case 14:
        return MBUF_PrependMemorySpace(packet, bytes.size(), kModule) == kMbufOk &&
               fill(entry, 0, packet.first.data, bytes);
      default:
        return reshape(packet, length);
    }
  }

  std::mt19937 random_;
  std::array<Entry, 4> entries_;
};

TEST_F(Mbuf, RandomOperationsAgreeWithPlainBytesAlsoWhenAllocationsFail) {
  Model model(1);
  for (int step = 0; step < 40000 && !HasFailure(); ++step) model.step();
}

}  // namespace
}  // namespace yrn
