/*
 * Fills the event queue to its capacity, checks that one more event is refused, then deletes the
 * queue and checks what waiting and queueing return.
 */
#include "vsock/event_queue.h"

#include <gtest/gtest.h>

#include <deque>

#include "net/socket/errors.h"

namespace yrn {
namespace {

TEST(EventQueue, IsBoundedAndInterruptsWhatIsLeftWhenItCloses) {
  // A deque does not move its elements when it grows at the end, so events already queued stay
  // where they are.
  std::deque<VsockEvent> events;
  const auto enqueue = [&] { return VSOCK_EvtEnque(events.emplace_back(VsockEventType::kClose)); };

  VSOCK_EvtQueue_Create();
  while (events.size() < kEventQueueCapacity) ASSERT_EQ(enqueue(), 0);
  EXPECT_EQ(enqueue(), kENoMem);

  VSOCK_EvtQueue_Delete();
  EXPECT_EQ(VSOCK_EvtWait(events.front()), kEIntr);
  EXPECT_EQ(VSOCK_EvtWait(events[kEventQueueCapacity - 1]), kEIntr);
  EXPECT_EQ(enqueue(), kEPerm);
}

}  // namespace
}  // namespace yrn
