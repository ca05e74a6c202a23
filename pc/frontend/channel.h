// A channel between the movie decoder's workers and the main thread: bounded
// or not, its send blocks while full and fails once the receiver is gone;
// its poll never blocks and reports the channel closed once every sender is
// gone and nothing is left.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace morvek_pc::frontend::channel {

template <class T>
struct Shared {
    std::mutex mutex;
    std::condition_variable space;
    std::deque<T> queue;
    size_t capacity = 0;  // 0: unbounded
    size_t senders = 1;
    bool receiver = true;
};

template <class T>
class Sender {
public:
    explicit Sender(std::shared_ptr<Shared<T>> shared) : shared_(std::move(shared)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
        release();
        shared_ = std::move(other.shared_);
        return *this;
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { release(); }

    // False, with the message dropped, when the receiver is gone.
    bool send(T message) {
        std::unique_lock lock(shared_->mutex);
        shared_->space.wait(lock, [&] {
            return !shared_->receiver || shared_->capacity == 0 || shared_->queue.size() < shared_->capacity;
        });
        if (!shared_->receiver) return false;
        shared_->queue.push_back(std::move(message));
        return true;
    }

private:
    void release() {
        if (!shared_) return;
        std::lock_guard lock(shared_->mutex);
        --shared_->senders;
        shared_.reset();
    }
    std::shared_ptr<Shared<T>> shared_;
};

enum class Poll : unsigned char { Message, Empty, Closed };

template <class T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<Shared<T>> shared) : shared_(std::move(shared)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) = delete;
    Receiver(const Receiver&) = delete;
    ~Receiver() {
        if (!shared_) return;
        std::deque<T> left;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->receiver = false;
            left.swap(shared_->queue);
        }
        shared_->space.notify_all();
    }

    // Takes the oldest message into `out` without waiting.
    Poll poll(std::optional<T>& out) {
        std::unique_lock lock(shared_->mutex);
        if (shared_->queue.empty()) return shared_->senders == 0 ? Poll::Closed : Poll::Empty;
        out.emplace(std::move(shared_->queue.front()));
        shared_->queue.pop_front();
        lock.unlock();
        shared_->space.notify_one();
        return Poll::Message;
    }

private:
    std::shared_ptr<Shared<T>> shared_;
};

// One sender and its receiver; capacity 0 is unbounded.
template <class T>
std::pair<Sender<T>, Receiver<T>> make(size_t capacity) {
    auto shared = std::make_shared<Shared<T>>();
    shared->capacity = capacity;
    return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace morvek_pc::frontend::channel
