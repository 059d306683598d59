/*
 * Exercises a channel that hands every sent text to the subscriptions alive at that moment, with a
 * bounded queue for each. make_bridge_channel gives a publisher and a first subscription, and
 * subscribe adds more. A received item holds either a message or the number of messages lost.
 */
#include "ws_server/bridge_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace tb {
namespace {

using std::chrono::milliseconds;

TEST(BridgeChannel, ReceiverCountIsTheNumberOfLiveSubscriptions) {
  auto [pub, first] = make_bridge_channel(64);
  EXPECT_EQ(pub.capacity(), 64u);
  { BridgeSubscription dropped = std::move(first); }
  // The first subscription was moved into a local that ended at once; the emptied object left
  // behind must not count as a listener.
  EXPECT_EQ(pub.subscriber_count(), 0u);
  EXPECT_EQ(pub.send("nobody"), 0u) << "no editor connected: nobody reached";
  BridgeSubscription a = pub.subscribe();
  {
    BridgeSubscription b = pub.subscribe();
    EXPECT_EQ(pub.send("hello"), 2u);
    EXPECT_EQ(b.try_receive()->message.value_or(""), "hello");
  }
  EXPECT_EQ(pub.subscriber_count(), 1u);
  EXPECT_EQ(a.try_receive()->message.value_or(""), "hello");
  EXPECT_FALSE(a.try_receive()) << "the message sent before anyone listened is not replayed";
}

TEST(BridgeChannel, LaggingSubscriberLosesOnlyTheOldestAndIsTold) {
  auto [pub, slow] = make_bridge_channel(64);
  BridgeSubscription fast = pub.subscribe();
  // With 64 places and 70 messages, the reader that waits loses 70 - 64 = 6, namely m0 to m5. The
  // other one reads after every send and loses nothing.
  for (int i = 0; i < 70; ++i) {
    pub.send("m" + std::to_string(i));
    ASSERT_EQ(fast.try_receive()->message.value_or(""), "m" + std::to_string(i));
  }
  auto lag = slow.try_receive();
  ASSERT_TRUE(lag);
  // The loss is reported before the remaining messages, as an item without text.
  EXPECT_FALSE(lag->message);
  EXPECT_EQ(lag->dropped, 6u);
  for (int i = 6; i < 70; ++i) ASSERT_EQ(slow.try_receive()->message.value_or(""), "m" + std::to_string(i));
  EXPECT_FALSE(slow.try_receive());
}

TEST(BridgeChannel, ReceiveWaitsForASenderOnAnotherThread) {
  auto [pub, sub] = make_bridge_channel(4);
  std::thread sender([p = pub] {
    std::this_thread::sleep_for(milliseconds(50));
    p.send("late");
  });
  auto got = sub.receive_for(milliseconds(5000));
  sender.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->message.value_or(""), "late");
  EXPECT_FALSE(sub.receive_for(milliseconds(10)));
}

TEST(BridgeChannel, SenderSlotIsSetOnce) {
  auto [first_pub, s1] = make_bridge_channel(64);
  auto [second_pub, s2] = make_bridge_channel(8);
  // The slot is shared by the whole process and may have been filled earlier, so this call may
  // fail; the second must fail either way.
  const bool stored_first = set_bridge_sender(first_pub);
  EXPECT_FALSE(set_bridge_sender(second_pub));
  ASSERT_NE(bridge_sender(), nullptr);
  if (stored_first) EXPECT_EQ(bridge_sender()->capacity(), 64u);
}

}  // namespace
}  // namespace tb
