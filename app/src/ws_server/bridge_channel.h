// The editor bridge's broadcast channel: text messages from the commands to
// every connected editor.
//
// A bounded ring of the last `capacity` messages. Each subscription reads at
// its own pace; one that falls more than `capacity` messages behind loses the
// oldest ones and learns how many on its next receive. Senders never wait for
// readers. The number of live subscriptions is the number of connected
// editors, which `send_to_vscode` reports.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tb {

namespace detail {
struct BridgeChannelState;
}

// What one receive gives: a message, or the number of messages lost to lag.
struct BridgeReceive {
  std::optional<std::string> message;
  std::uint64_t dropped = 0;
};

class BridgeSubscription {
 public:
  BridgeSubscription(BridgeSubscription&& other) noexcept;
  BridgeSubscription& operator=(BridgeSubscription&& other) noexcept;
  BridgeSubscription(const BridgeSubscription&) = delete;
  BridgeSubscription& operator=(const BridgeSubscription&) = delete;
  ~BridgeSubscription();

  // The next message, a lag report, or nullopt when nothing arrives in time.
  std::optional<BridgeReceive> receive_for(std::chrono::milliseconds timeout);
  std::optional<BridgeReceive> try_receive() { return receive_for(std::chrono::milliseconds(0)); }

  // Called on the publishing thread after each message sent while this
  // subscription lives, so a reader driven by an event loop can be woken
  // instead of blocking in receive_for. It must not call back into the
  // channel's senders; it may still run once just after the subscription is
  // gone, so it must hold whatever it touches.
  void set_waker(std::function<void()> waker);

 private:
  friend class BridgePublisher;
  BridgeSubscription(std::shared_ptr<detail::BridgeChannelState> state, std::uint64_t next,
                     std::uint64_t id);
  std::shared_ptr<detail::BridgeChannelState> state_;
  std::uint64_t next_ = 0;
  std::uint64_t id_ = 0;
};

class BridgePublisher {
 public:
  // Publishes one message; returns the number of subscriptions that will see
  // it (0 when no editor is connected; the message is then dropped).
  std::size_t send(std::string message) const;
  std::size_t subscriber_count() const;
  // A new subscription that sees messages sent from now on.
  BridgeSubscription subscribe() const;
  std::size_t capacity() const;

 private:
  friend std::pair<BridgePublisher, BridgeSubscription> make_bridge_channel(std::size_t);
  explicit BridgePublisher(std::shared_ptr<detail::BridgeChannelState> state)
      : state_(std::move(state)) {}
  std::shared_ptr<detail::BridgeChannelState> state_;
};

// A channel with its first subscription.
std::pair<BridgePublisher, BridgeSubscription> make_bridge_channel(std::size_t capacity);

// The process-wide slot with the sending end; set once at start-up.
// Returns false (and keeps the old value) when it was already set.
bool set_bridge_sender(BridgePublisher publisher);
// Null before start-up has set it.
const BridgePublisher* bridge_sender();

}  // namespace tb
