/*
 * Sends messages between two mailboxes and checks who owns a message at each point. A synchronous
 * send copies the bytes and leaves the message with its sender; an asynchronous one takes it over
 * and later returns it, with a status, to the sender's mailbox. The fixture starts the services,
 * opens a sender and a receiver, and at the end compares the pool blocks in use. Two tests stand
 * apart: calls before the start, and the index pool.
 */
#include "os/kernel/ipc.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "os/error.h"
#include "os/kernel/ipc_index_pool.h"
#include "os/kernel/ipc_nodes.h"
#include "os/kernel/queues.h"
#include "os/memory/allocate.h"
#include "os/memory/level.h"
#include "support/library/services.h"

namespace yrn {
namespace {

constexpr uint32_t kSender = 10;
constexpr uint32_t kReceiver = 11;
constexpr uint32_t kNobody = 12;
constexpr uint32_t kCapacity = 4;

IpcMessage message_of(std::string_view text) {
  IpcMessage message = IPC_AllocMsg(text.size(), kMemPlatform);
  std::ranges::copy(text, message.bytes().begin());
  return message;
}

class Ipc : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::start_services());
    // Counted before the mailboxes open, so TearDown must close them, along with any messages
    // still queued, before it compares.
    blocks_before_ = pool_blocks_in_use();
    ASSERT_TRUE(sender_.open(kSender, "SEND", kCapacity));
    ASSERT_TRUE(receiver_.open(kReceiver, "RECV", kCapacity));
  }

  void TearDown() override {
    sender_.close();
    receiver_.close();
    EXPECT_EQ(pool_blocks_in_use(), blocks_before_);
  }

  static uint32_t send(std::string_view text, uint32_t destination = kReceiver,
                       uint32_t node_or_group = kIpcOwnNode, uint32_t flags = 0) {
    IpcMessage message = message_of(text);
    return IPC_Send(kSender, node_or_group, destination, flags | kIpcSynchronous, message,
                    text.size());
  }

  std::string received() const {
    // An empty mailbox gives an empty string, as the receive does not wait.
    return std::string(text_of(receiver_.receive(kVosNoWait).bytes()));
  }

  IpcMailbox sender_;
  IpcMailbox receiver_;
  uint32_t blocks_before_ = 0;
};

TEST_F(Ipc, TheReceiverGetsACopyOfTheLengthSent) {
  IpcMessage message = message_of("hello, world");
  ASSERT_EQ(IPC_Send(kSender, kIpcOwnNode, kReceiver, kIpcSynchronous, message, 5), 0U);
  // Changing the original after the send must not show at the receiver.
  message.bytes()[0] = 'j';
  EXPECT_EQ(received(), "hello");

  ASSERT_EQ(IPC_Send(kSender, kIpcOwnNode, kReceiver, kIpcSynchronous, message, 12), 0U);
  EXPECT_EQ(received(), "jello, world");
}

TEST_F(Ipc, CarriesAPointerAboveFourGigabytesToAWaitingThread) {
  int on_the_stack = 0;
  const auto address = reinterpret_cast<uintptr_t>(&on_the_stack);
  // The test proves something only if the address does not fit into 32 bits.
  ASSERT_GT(address, UINT32_MAX);
  // receive without an argument waits; the thread then writes through the pointer carried in the
  // message bytes.
  std::jthread reader([&] { *load<int*>(receiver_.receive().data()) = 7; });
  EXPECT_EQ(send(text_of(bytes_at(&address, sizeof address))), 0U);
  reader.join();
  EXPECT_EQ(on_the_stack, 7);
}

TEST_F(Ipc, AFullOrMissingReceiverCostsOnlyTheCopy) {
  for (uint32_t i = 0; i < kCapacity; ++i) ASSERT_EQ(send("fits"), 0U);
  // Counted with the queue full, so both failed sends must have released their copies.
  const uint32_t blocks = pool_blocks_in_use();
  EXPECT_EQ(send("too many"), kIpcNotDelivered);
  EXPECT_EQ(VOS_GetErrorNo(), 0x20001D00 + kIpcNotDelivered);
  EXPECT_EQ(send("lost", kNobody), kIpcNotDelivered);
  EXPECT_EQ(pool_blocks_in_use(), blocks);
}

TEST_F(Ipc, ARefusedSendLeavesTheMessageWithItsSender) {
  uint32_t empty_group = 0;
  ASSERT_EQ(IPC_CreateGroup(empty_group), 0U);
  const struct {
    uint32_t source, node, destination, flags, length, result;
  } cases[] = {
      {88, 0, kReceiver, 0, 4, kIpcBadApplication},
      {kSender, 0, 88, 0, 4, kIpcBadApplication},
      {kSender, 0, kReceiver, 0, 5, kIpcBadArgument},
      {kNobody, 0, kReceiver, 0, 4, kIpcNotRegistered},
      {kSender, 1, kReceiver, 0, 4, kIpcBadNode},
      {kSender, 88, kReceiver, kIpcToGroup, 4, kIpcUnknownGroup},
      {kSender, empty_group + 1, kReceiver, kIpcToGroup, 4, kIpcUnknownGroup},
      {kSender, empty_group, kReceiver, kIpcToGroup, 4, kIpcEmptyGroup},
  };
  // Each row spoils one argument: 88 is no known application or group, kNobody is known but has no
  // receiver, and 5 is more than the four bytes allocated.
  for (const auto& c : cases) {
    IpcMessage message = message_of("four");
    EXPECT_EQ(IPC_Send(c.source, c.node, c.destination, c.flags, message, c.length), c.result);
    EXPECT_TRUE(message);
  }
  EXPECT_EQ(received(), "");
}

TEST_F(Ipc, AnAsynchronousMessageComesBackWithItsOutcome) {
  for (const auto& [destination, outcome] : {std::pair{kReceiver, IpcSendStatus::kDelivered},
                                             std::pair{kNobody, IpcSendStatus::kFailed}}) {
    IpcMessage message = message_of("later");
    // The same address coming back shows that the message itself is returned, not a copy.
    const void* data = message.data();
    ASSERT_EQ(IPC_Send(kSender, kIpcOwnNode, destination, 0, message, 5), 0U);
    // An accepted asynchronous send empties the sender's handle, even if delivery fails later.
    EXPECT_FALSE(message);

    const IpcMessage returned = sender_.receive(kVosNoWait);
    EXPECT_EQ(returned.data(), data);
    auto status = IpcSendStatus::kPending;
    EXPECT_EQ(IPC_GetSendStatus(status, returned), 0U);
    EXPECT_EQ(status, outcome);
  }
}

TEST_F(Ipc, AFunctionReceiverRunsInTheSendAndMayAnswer) {
  constexpr uint32_t kEcho = 19;
  const auto echo = [](IpcEvent event, uint32_t self, uint32_t node, uint32_t peer,
                       IpcMessage message, uint32_t length) {
    // Only a received message is answered; for other events the handler just lets its message go.
    if (event == IpcEvent::kReceived) IPC_Send(self, node, peer, 0, message, length);
  };
  ASSERT_EQ(IPC_Create(kEcho, IpcMode::kFunction, 0, echo), 0U);
  const uint32_t high_priority = 2 << 16;
  EXPECT_EQ(send("ping", kEcho, kIpcOwnNode, high_priority), 0U);
  EXPECT_EQ(text_of(sender_.receive(kVosNoWait).bytes()), "ping");
}

TEST_F(Ipc, RegistrationChecksItsArguments) {
  EXPECT_EQ(IPC_Create(88, IpcMode::kQueue, 1), kIpcBadApplication);
  EXPECT_EQ(IPC_Create(kNobody, IpcMode::kFunction, 0), kIpcNoFunction);
  EXPECT_EQ(IPC_Create(kNobody, IpcMode::kQueue, 0), kIpcNoQueue);
  EXPECT_EQ(IPC_Create(kNobody, IpcMode{3}, 1), kIpcNoQueue);
  EXPECT_EQ(IPC_Create(kSender, IpcMode::kQueue, 1), kIpcAlreadyRegistered);
  EXPECT_EQ(IPC_Delete(kNobody), kIpcNotRegistered);
  EXPECT_FALSE(IpcMailbox().open(kSender, "TWIN", kCapacity));
}

TEST_F(Ipc, GroupsAndBroadcastsReachTheOwnNode) {
  uint32_t group = 0;
  ASSERT_EQ(IPC_CreateGroup(group), 0U);
  EXPECT_EQ(IPC_JoinGroup(group, 1), kIpcBadNode);
  EXPECT_EQ(IPC_LeaveGroup(group, kIpcOwnNode), kIpcBadGroupOrMember);
  EXPECT_EQ(IPC_JoinGroup(group, kIpcOwnNode), 0U);
  EXPECT_EQ(IPC_JoinGroup(group, kIpcOwnNode), kIpcAlreadyMember);
  EXPECT_EQ(send("group", kReceiver, group, kIpcToGroup), 0U);
  EXPECT_EQ(received(), "group");
  EXPECT_EQ(IPC_DeleteGroup(group), 0U);
  EXPECT_EQ(IPC_DeleteGroup(group), kIpcUnknownGroup);

  // The group is gone by now, yet the send succeeds, so the broadcast flag outranks the group
  // flag.
  EXPECT_EQ(send("all", kReceiver, group, kIpcBroadcast | kIpcToGroup), 0U);
  EXPECT_EQ(received(), "all");
  // Broadcasts now span nodes 1 to 3 without node 0, and the send is reported as not delivered.
  ipc_broadcast_hooks.first_node.set([] { return 1U; });
  ipc_broadcast_hooks.last_node.set([] { return 3U; });
  EXPECT_EQ(send("others", kReceiver, 0, kIpcBroadcast), kIpcNotDelivered);
}

TEST_F(Ipc, ConnectionReportsGoToTheRegisteredQueue) {
  uint32_t queue = 0;
  ASSERT_EQ(VOS_Que_Create("RPRT", 1, kQueNonBlocking, queue), 0U);
  ASSERT_EQ(IPC_RegReport(IpcMode::kQueue, queue, nullptr), 0U);
  EXPECT_EQ(IPC_ConnectionStatusNotify(1, 5, 6), kIpcBadNode);
  EXPECT_EQ(IPC_ConnectionStatusNotify(kIpcOwnNode, 2, 3), 0U);
  QueueMessage report{};
  EXPECT_EQ(VOS_Que_Read(queue, report, kVosNoWait), 0U);
  // The two middle words carry the arguments 2 and 3.
  EXPECT_EQ(report, (QueueMessage{0, 2, 3, 0}));
  VOS_Que_Delete(queue);
}

// No fixture here, since SetUp would start the services; IPC must not yet be running in the
// process.
TEST(IpcBeforeInit, RefusesEverything) {
  IpcMessage none;
  EXPECT_EQ(IPC_Create(kSender, IpcMode::kQueue, 1), kIpcNotStarted);
  EXPECT_EQ(IPC_Send(kSender, 0, kReceiver, 0, none, 0), kIpcNotStarted);
}

TEST(IpcIndexPool, HandsIndexesOutInTheOrderOfTheirReturn) {
  IPC_IMCB_S pool;
  // The caller supplies the storage, one link per index, so this pool holds indexes 0 and 1.
  std::array<uint32_t, 2> links{};
  const auto take = [&pool](uint32_t result = 0) {
    uint32_t index = 0;
    EXPECT_EQ(IPC_AllocIndex(pool, index), result);
    return index;
  };
  take(kIpcPoolWrongState);
  EXPECT_EQ(IPC_StartIndexMng(pool, {}), kIpcPoolSizeZero);
  ASSERT_EQ(IPC_StartIndexMng(pool, links), 0U);
  EXPECT_EQ(take(), 0U);
  EXPECT_EQ(take(), 1U);
  // A failed allocation overwrites the index with kIpcNoIndex.
  EXPECT_EQ(take(kIpcNoFreeIndex), kIpcNoIndex);

  EXPECT_EQ(IPC_FreeIndex(pool, 2), kIpcIndexOutOfRange);
  EXPECT_EQ(IPC_FreeIndex(pool, 1), 0U);
  EXPECT_EQ(IPC_FreeIndex(pool, 1), kIpcIndexNotAllocated);
  EXPECT_EQ(IPC_FreeIndex(pool, 0), 0U);
  // Index 1 is refused both as the only free index and with another queued behind it.
  EXPECT_EQ(IPC_FreeIndex(pool, 1), kIpcIndexNotAllocated);
  // 1 was returned before 0 and so comes out first.
  EXPECT_EQ(take(), 1U);
  EXPECT_EQ(take(), 0U);
}

}  // namespace
}  // namespace yrn
