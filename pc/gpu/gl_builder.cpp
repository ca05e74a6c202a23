// The builder thread beside a GL context: one shared context, current on
// that thread only, serving posted work in order.
#include "pc/gpu/gl_backend.h"

namespace morvek_pc::gpu::gl {

// Returns only once serve() has tried to bind the context. ok_ is set in the same locked step as
// started_ and does not change afterwards, so ok() can read it without the mutex.
Builder::Builder(std::unique_ptr<Context> context) : context_(std::move(context)) {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_; });
}

Builder::~Builder() {
    {
        // Stopping does not drop queued work: serve() leaves its loop only when the queue is
        // empty, so the join waits for everything posted so far.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    // What finished last is released here, on the owner's thread.
    finished_.clear();
    queue_.clear();
}

uint64_t Builder::post(std::function<void(std::vector<std::string>&)> work, std::shared_ptr<void> keep) {
    uint64_t serial = 0;
    {
        std::lock_guard lock(mutex_);
        serial = ++posted_;
        queue_.push_back({serial, std::move(work), std::move(keep)});
    }
    changed_.notify_all();
    return serial;
}

uint64_t Builder::posted() const {
    std::lock_guard lock(mutex_);
    return posted_;
}

// Work runs in posting order, so one counter answers for every serial: with completed_ at 5,
// serials 0 to 5 are done and 6 is not.
bool Builder::done(uint64_t serial) const {
    std::lock_guard lock(mutex_);
    return completed_ >= serial;
}

void Builder::wait(uint64_t serial) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return completed_ >= serial; });
}

// The lists are swapped out under the lock, but the work itself is destroyed when this returns,
// after the lock is gone. Destructors of kept objects therefore run on the caller's thread without
// holding up the builder.
std::vector<std::string> Builder::release() {
    std::vector<Work> finished;
    std::vector<std::string> messages;
    {
        std::lock_guard lock(mutex_);
        finished.swap(finished_);
        messages.swap(messages_);
    }
    return messages;
}

void Builder::serve() {
    std::vector<std::string> messages;
    const bool current = context_->make_current_beside();
    {
        std::lock_guard lock(mutex_);
        started_ = true;
        ok_ = current;
    }
    changed_.notify_all();
    if (!current) {
        context_->end_thread();
        return;
    }
    context_->sink = [&messages](const std::string& text) { messages.push_back(text); };
    context_->initialise();
    for (;;) {
        Work work;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Tested after the wait, so an empty queue here means stopping_ is set.
            if (queue_.empty()) break;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work.run(messages);
        // Whatever it made is seen by the other contexts once they bind it.
        glFinish();
        {
            std::lock_guard lock(mutex_);
            // The counter and the finished list change under one lock, so a caller that sees the
            // serial done also finds its work and messages in release().
            completed_ = work.serial;
            for (auto& message : messages) messages_.push_back(std::move(message));
            messages.clear();
            finished_.push_back(std::move(work));
        }
        changed_.notify_all();
    }
    // The sink refers to this function's local list and must not outlive it.
    context_->sink = nullptr;
    context_->leave();
    context_->end_thread();
}

}  // namespace morvek_pc::gpu::gl
