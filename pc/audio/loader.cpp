/*
 * Hands numbered track requests to one worker thread and takes back decoded clips. request_from
 * raises an atomic counter and queues the request under that number; serve pops it, answers from
 * its cache or decodes from the disc, and queues the reply under the same number. Both queues
 * share one mutex, but the counter is read without it, so a decode can notice between chunks that
 * it is out of date. poll compares the numbers once more and drops replies that were overtaken on
 * the way.
 */
#include "pc/audio/loader.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "assets/disc.h"
#include "pc/source/disc_source.h"

namespace morvek_pc::audio::loader {

namespace {

using morvek_assets::fail;
using morvek_assets::audio::stream::Stream;
namespace disc = morvek_assets::disc;

// A trailing separator yields an empty part, so "a/b/" and "./a/b" both give a, b. A ".." stays as
// it is and the file system is not asked, so links and ".." can make one file look like two.
std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> out;
    for (const std::filesystem::path& part : path)
        if (!part.empty() && part != ".") out.push_back(part);
    return out;
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return components(a) == components(b);
}

// Equal has_value results make both dereferences below valid. A request without a disc differs
// from one that names a path, even the path the loader was created with.
bool Request::operator==(const Request& other) const {
    if (track != other.track || disc.has_value() != other.disc.has_value()) return false;
    return !disc || same_path(*disc, *other.disc);
}

std::shared_ptr<const Clip> Cache::find(const Request& request) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (!(it->first == request)) continue;
        // The entry is moved out before the erase, which invalidates the iterator; the return
        // below ends the loop before it could be used again.
        auto entry = std::move(*it);
        entries_.erase(it);
        entries_.push_back(std::move(entry));
        return entries_.back().second;
    }
    return nullptr;
}

uint64_t Cache::bytes() const {
    uint64_t sum = 0;
    for (const auto& entry : entries_) sum += 4 * uint64_t(entry.second->frames.size());
    return sum;
}

// With 40,000,000 bytes cached, a clip of 10,000,000 frames (another 40,000,000 bytes) would pass
// 67,108,864, so entries leave from the front until at most 27,108,864 bytes remain. The frame
// limit is the byte budget divided by 4.
void Cache::insert(const Request& request, std::shared_ptr<const Clip> clip) {
    for (const auto& entry : entries_)
        if (entry.first == request) return;
    const uint64_t frames = clip->frames.size();
    const uint64_t size = 4 * frames;
    uint64_t cached = bytes();
    while (!entries_.empty() && size + cached > kCacheBytes) {
        cached -= 4 * uint64_t(entries_.front().second->frames.size());
        entries_.pop_front();
    }
    if (frames <= kLargestCachedFrames) entries_.emplace_back(request, std::move(clip));
}

// The two channels and the counter: all the worker shares with the loader.
struct Loader::Channels {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::pair<uint64_t, Request>> requests;
    bool closed = false;
    std::deque<std::pair<uint64_t, Result<Loaded>>> replies;
    // Number of the latest request or cancellation. It starts at 0 and the first request gets 1,
    // so 0 belongs to no request.
    std::atomic<uint64_t> generation{0};

    void answer(uint64_t id, Result<Loaded> reply) {
        std::lock_guard<std::mutex> held(lock);
        replies.emplace_back(id, std::move(reply));
    }
    bool current(uint64_t id) const { return generation.load(std::memory_order_seq_cst) == id; }
};

namespace {

struct Other {
    std::filesystem::path path;
    disc::Disc disc;
};

void serve(const std::shared_ptr<Loader::Channels>& ch, disc::Disc own) {
    std::optional<Other> other;
    Cache cache;
    for (;;) {
        // The next request; stale ones are dropped unanswered.
        std::pair<uint64_t, Request> next;
        {
            std::unique_lock<std::mutex> held(ch->lock);
            ch->wake.wait(held, [&] { return ch->closed || !ch->requests.empty(); });
            // Empty after the wait means closed. Requests still queued at closing are popped
            // first, and are stale because stop() has raised the counter.
            if (ch->requests.empty()) return;
            next = std::move(ch->requests.front());
            ch->requests.pop_front();
        }
        const uint64_t id = next.first;
        const Request& request = next.second;
        if (!ch->current(id)) continue;
        // The cache.
        if (auto hit = cache.find(request)) {
            ch->answer(id, Loaded{std::move(hit), request.track.repeat});
            continue;
        }
        // The disc.
        const disc::Disc* source = &own;
        if (request.disc) {
            if (!other || !same_path(other->path, *request.disc)) {
                auto opened = source::platform::open_disc_recording(*request.disc, nullptr);
                if (!opened.ok()) {
                    ch->answer(id, fail(opened.error()));
                    continue;
                }
                // Replaced only once the new disc has opened, so a failed open keeps the earlier
                // one for later requests.
                other.reset();
                other.emplace(Other{*request.disc, std::move(opened).value()});
            }
            source = &other->disc;
        }
        // 4, 5. Open and decode, the counter checked before every chunk.
        auto stream = Stream::open(*source, request.track);
        if (!stream.ok()) {
            ch->answer(id, fail(stream.error()));
            continue;
        }
        auto clip = std::make_shared<Clip>();
        clip->rate = kSilentRate;
        bool abandoned = false;
        std::optional<std::string> error;
        for (;;) {
            // A superseded decode gives up here without a reply or a cache entry, at most one
            // chunk late.
            if (!ch->current(id)) {
                abandoned = true;
                break;
            }
            auto chunk = stream->next(*source);
            if (!chunk.ok()) {
                error = chunk.error();
                break;
            }
            if (!*chunk) break;
            clip->rate = (*chunk)->rate;
            clip->frames.insert(clip->frames.end(), (*chunk)->frames.begin(), (*chunk)->frames.end());
        }
        if (abandoned) continue;
        if (error) {
            ch->answer(id, fail(*error));
            continue;
        }
        // No frames.
        if (clip->frames.empty() && request.track.start != request.track.end) {
            // A track whose start equals its end may be empty: it passes as a clip of no frames at
            // kSilentRate.
            ch->answer(id, fail("No XA audio in " + request.track.path + " channel " +
                                std::to_string(unsigned(request.track.channel))));
            continue;
        }
        // 7 to 9.
        std::shared_ptr<const Clip> shared = std::move(clip);
        cache.insert(request, shared);
        // The number is not checked again: a clip overtaken after its last chunk is still cached,
        // and poll drops the reply.
        ch->answer(id, Loaded{std::move(shared), request.track.repeat});
    }
}

}  // namespace

Result<Loader> Loader::create(const std::filesystem::path& disc_path) {
    disc::Disc own = MORVEK_TRY(source::platform::open_disc_recording(disc_path, nullptr));
    Loader loader(std::make_shared<Channels>());
    try {
        // The thread holds the channels and the disc, not the Loader, so the Loader can be moved
        // while it runs.
        loader.worker_ = std::thread([channels = loader.channels_, own = std::move(own)]() mutable {
            pthread_setname_np(pthread_self(), kThreadName);
            serve(channels, std::move(own));
        });
    } catch (const std::system_error& e) {
        return fail(std::string("Audio loader thread: ") + e.what());
    }
    return loader;
}

Loader& Loader::operator=(Loader&& other) noexcept {
    if (this != &other) {
        // Assigning over a joinable std::thread terminates the program, so the old worker is
        // joined first.
        stop();
        channels_ = std::move(other.channels_);
        worker_ = std::move(other.worker_);
    }
    return *this;
}

Loader::~Loader() { stop(); }

void Loader::stop() {
    if (!channels_) return;
    // Raised before the join, so that a running decode gives up instead of finishing its track.
    channels_->generation.fetch_add(1, std::memory_order_seq_cst);
    {
        // Set under the lock so that the worker cannot miss the wake between testing the flag and
        // going to sleep.
        std::lock_guard<std::mutex> held(channels_->lock);
        channels_->closed = true;
    }
    channels_->wake.notify_all();
    if (worker_.joinable()) worker_.join();
    channels_.reset();
}

void Loader::request(std::optional<Track> track) { request_from(std::move(track), std::nullopt); }

void Loader::request_from(std::optional<Track> track, std::optional<std::filesystem::path> disc) {
    // The number moves even without a track: after request 4, a call with none makes it 5, and
    // reply 4 no longer matches.
    const uint64_t id = channels_->generation.fetch_add(1, std::memory_order_seq_cst) + 1;
    if (!track) return;
    {
        std::lock_guard<std::mutex> held(channels_->lock);
        if (channels_->closed) return;
        channels_->requests.emplace_back(id, Request{std::move(*track), std::move(disc)});
    }
    channels_->wake.notify_one();
}

std::optional<Result<Loaded>> Loader::poll() {
    std::deque<std::pair<uint64_t, Result<Loaded>>> waiting;
    {
        std::lock_guard<std::mutex> held(channels_->lock);
        // The swap keeps the lock short; outdated replies are destroyed outside it. With replies 3
        // and 4 waiting and the counter at 4, 4 is returned and 3 dropped.
        waiting.swap(channels_->replies);
    }
    const uint64_t now = channels_->generation.load(std::memory_order_seq_cst);
    std::optional<Result<Loaded>> kept;
    for (auto& [id, reply] : waiting)
        if (id == now) kept.emplace(std::move(reply));
    return kept;
}

}  // namespace morvek_pc::audio::loader
