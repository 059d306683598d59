/*
 * Passes text messages from publishing threads to independent readers through one shared,
 * mutex-guarded state. Messages carry running sequence numbers; the ring keeps the newest ones,
 * and each subscription holds only the number it wants next, so a send never waits for a reader.
 * Sending appends, trims, then wakes blocked readers and runs the registered wakers. A separate
 * process-wide slot publishes one sending end to other threads.
 */
#include "ws_server/bridge_channel.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace tb {
namespace detail {

struct BridgeChannelState {
  // A capacity of 0 becomes 1; otherwise each message would be trimmed in the same send that added
  // it.
  explicit BridgeChannelState(std::size_t cap) : capacity(cap == 0 ? 1 : cap) {}
  const std::size_t capacity;
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<std::string> ring;  // messages first_seq .. first_seq + ring.size() - 1
  std::uint64_t first_seq = 0;
  std::size_t subscribers = 0;
  std::uint64_t next_subscription_id = 1;
  // Held by shared pointer so that a send can still run a waker that is erased after the lock is
  // released.
  std::map<std::uint64_t, std::shared_ptr<const std::function<void()>>> wakers;
};

}  // namespace detail

BridgeSubscription::BridgeSubscription(std::shared_ptr<detail::BridgeChannelState> state,
                                       std::uint64_t next, std::uint64_t id)
    : state_(std::move(state)), next_(next), id_(id) {}

// The moved-from object is left with a null state, which makes its destructor and its other
// methods do nothing.
BridgeSubscription::BridgeSubscription(BridgeSubscription&& other) noexcept
    : state_(std::move(other.state_)), next_(other.next_), id_(other.id_) {}

BridgeSubscription& BridgeSubscription::operator=(BridgeSubscription&& other) noexcept {
  if (this != &other) {
    this->~BridgeSubscription();
    state_ = std::move(other.state_);
    next_ = other.next_;
    id_ = other.id_;
  }
  return *this;
}

BridgeSubscription::~BridgeSubscription() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  --state_->subscribers;
  state_->wakers.erase(id_);
  state_.reset();
}

void BridgeSubscription::set_waker(std::function<void()> waker) {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  if (waker) {
    state_->wakers[id_] = std::make_shared<const std::function<void()>>(std::move(waker));
  } else {
    state_->wakers.erase(id_);
  }
}

std::optional<BridgeReceive> BridgeSubscription::receive_for(std::chrono::milliseconds timeout) {
  if (!state_) return std::nullopt;
  std::unique_lock lock(state_->mutex);
  // Also true for a reader that has fallen behind, so a lag is reported without waiting.
  auto ready = [&] { return next_ < state_->first_seq + state_->ring.size(); };
  if (!state_->arrived.wait_for(lock, timeout, ready)) return std::nullopt;
  BridgeReceive out;
  // With capacity 2 and messages 0, 1 and 2 sent, first_seq is 1: a reader still at 0 gets dropped
  // = 1 and moves to 1. Message 1 itself comes with the next call.
  if (next_ < state_->first_seq) {
    out.dropped = state_->first_seq - next_;
    next_ = state_->first_seq;
    return out;
  }
  out.message = state_->ring[next_ - state_->first_seq];
  ++next_;
  return out;
}

std::size_t BridgePublisher::send(std::string message) const {
  std::size_t reached;
  std::vector<std::shared_ptr<const std::function<void()>>> to_wake;
  {
    std::lock_guard lock(state_->mutex);
    reached = state_->subscribers;
    // Nothing is stored and no sequence number is used up.
    if (reached == 0) return 0;
    state_->ring.push_back(std::move(message));
    if (state_->ring.size() > state_->capacity) {
      state_->ring.pop_front();
      ++state_->first_seq;
    }
    to_wake.reserve(state_->wakers.size());
    for (const auto& [id, waker] : state_->wakers) to_wake.push_back(waker);
  }
  state_->arrived.notify_all();
  // Outside the lock: a waker may take locks of its own (an event loop's queue).
  for (const auto& waker : to_wake) (*waker)();
  return reached;
}

std::size_t BridgePublisher::subscriber_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->subscribers;
}

BridgeSubscription BridgePublisher::subscribe() const {
  std::lock_guard lock(state_->mutex);
  // Counted under the same lock that fixes its start, so a message is either
  // before the subscription or seen by it and counted among its readers.
  ++state_->subscribers;
  // Starts one past the newest message: first_seq 3 with two messages held gives 5, so older ones
  // are not replayed.
  return BridgeSubscription(state_, state_->first_seq + state_->ring.size(),
                            state_->next_subscription_id++);
}

std::size_t BridgePublisher::capacity() const { return state_->capacity; }

std::pair<BridgePublisher, BridgeSubscription> make_bridge_channel(std::size_t capacity) {
  auto state = std::make_shared<detail::BridgeChannelState>(capacity);
  BridgePublisher publisher(state);
  BridgeSubscription first = publisher.subscribe();
  return {std::move(publisher), std::move(first)};
}

namespace {
std::once_flag g_sender_once;
std::atomic<const BridgePublisher*> g_sender{nullptr};
}  // namespace

bool set_bridge_sender(BridgePublisher publisher) {
  bool stored = false;
  std::call_once(g_sender_once, [&] {
    // Never deleted, so the pointer stays valid once handed out. The release store pairs with the
    // acquire load in bridge_sender, which therefore sees a fully built publisher.
    g_sender.store(new BridgePublisher(std::move(publisher)), std::memory_order_release);
    stored = true;
  });
  return stored;
}

const BridgePublisher* bridge_sender() { return g_sender.load(std::memory_order_acquire); }

}  // namespace tb
