/*
 * Tests the socket buffers directly as queues of packet records, then the lock that guards one
 * side of a socket, and last the send and receive paths that hand over whole packets. The buffer
 * cases build packets from text, apply a few operations and compare the records that remain, which
 * also checks the byte count on each comparison.
 */
#include <gmock/gmock.h>

#include "net/socket/descriptors.h"
#include "net/socket/receive.h"
#include "net/socket/send.h"
#include "sockets.h"
#include "support/library/os_fixture.h"
#include "support/library/pool.h"

namespace yrn {
namespace {

using namespace test;
using testing::ElementsAre;

PacketPtr packet_of(std::string_view text, MbufType type = MbufType::kData) {
  return MBUF_CreateByCopyBuffer(0, bytes_of(text), type, kMemVsock);
}

std::string text_in(const MBUF_S& packet) {
  Bytes bytes(packet.total_length);
  MBUF_CopyDataToBuffer(packet, 0, bytes);
  return to_text(bytes);
}

std::vector<std::string> records_of(const SOCKBUF_S& buffer) {
  std::vector<std::string> records;
  size_t total = 0;
  // Records are linked by next_packet, and the byte count of the buffer must equal the sum of
  // their lengths.
  for (const MBUF_S* record = buffer.sb_pstMb.front(); record; record = record->next_packet) {
    total += records.emplace_back(text_in(*record)).size();
  }
  EXPECT_EQ(buffer.sb_ulCc, total);
  return records;
}

TEST(SocketBuffer, StreamLosesNothingWhenMemoryIsShort) {
  start_os();
  SOCKBUF_S buffer;
  SB_Append(buffer, packet_of("one "));
  PacketPtr second = packet_of("two ");
  {
    // With allocation failing, the stream cannot be produced, but the packet handed over must not
    // be lost. It turns up in order once memory is back: dropping 5 bytes of "one two three" takes
    // "one " and the "t".
    const FailingAllocations no_memory;
    SB_Append(buffer, std::move(second));
    EXPECT_EQ(stream_of(buffer), nullptr);
  }
  SB_Append(buffer, packet_of("three"));
  SB_Drop(buffer, 5);
  EXPECT_THAT(records_of(buffer), ElementsAre("wo three"));
  // Dropping more than the buffer holds empties it.
  SB_Drop(buffer, 100);
  EXPECT_THAT(records_of(buffer), ElementsAre());
}

TEST(SocketBuffer, UrgentRecordsGoFirstInTheirOwnOrder) {
  start_os();
  SOCKBUF_S buffer{.sb_ulHiWat = 10};
  SB_AppendRecord(buffer, packet_of("a"));
  // "a" and "c:data" make 1 + 6 = 7 of the 10 bytes allowed. The next pair needs 4 more, which
  // would make 11, so it is refused whole and leaves no trace.
  EXPECT_TRUE(SB_AppendControl(buffer, packet_of("data"), packet_of("c:", MbufType::kControl)));
  EXPECT_FALSE(SB_AppendControl(buffer, packet_of("no"), packet_of("c:", MbufType::kControl)));
  for (const char* urgent : {"1", "2"})
    SB_InsertOob(buffer, packet_of(urgent, MbufType::kOutOfBand));
  EXPECT_THAT(records_of(buffer), ElementsAre("1", "2", "a", "c:data"));
  SB_DropLastRecord(buffer);
  SB_DropRecord(buffer);
  // Appending after records were removed at both ends shows that the tail of the queue was kept
  // right.
  SB_AppendRecord(buffer, packet_of("z"));
  EXPECT_THAT(records_of(buffer), ElementsAre("2", "a", "z"));
}

STACK_TEST(SocketBuffer, LockPassesToTheTaskThatWaits) {
  SOCKET_S socket;
  const GlobalSection section;
  ASSERT_EQ(SB_Lock(socket, Side::kSend), 0);
  TestTask holder([&] {
    const GlobalSection inside;
    EXPECT_EQ(SB_Lock(socket, Side::kSend), kEBlocking);
    SB_Unlock(socket, Side::kSend);
  });
  // The lock is already held, so this call can succeed only after the other task has unlocked it.
  // The flags must then be exactly SB_LOCK, with no mark of a waiter left over.
  EXPECT_EQ(SB_Lock(socket, Side::kSend), 0);
  EXPECT_EQ(socket.so_stSnd.sb_usFlags, SB_LOCK);
  // The other task needs the global section to finish, so joining it while still holding the
  // section could wait forever.
  const GlobalSectionPause pause;
  holder.join();
}

STACK_TEST(SocketBuffer, DataCanComeAndGoAsPackets) {
  const int32_t fd = udp_socket_on(700);
  const SockAddrIn self = stack_endpoint(kStackAddress, 700);
  with_socket(fd, [&](SOCKET_S& socket) {
    EXPECT_EQ(SO_Send(socket, nullptr, {&self, packet_of("ready-made")}), 0);
    // No buffer is given, only a count: 5 of the 10 bytes come back as a packet, and the cut is
    // reported by kMsgTrunc.
    Transfer count_only{.iResid = 5};
    Reception reception{.wants_packet = true};
    EXPECT_EQ(SO_Receive(socket, count_only, reception), 0);
    EXPECT_EQ(text_in(*reception.packet), "ready");
    EXPECT_EQ(reception.flags, kMsgTrunc);
    return 0;
  });
}

}  // namespace
}  // namespace yrn
