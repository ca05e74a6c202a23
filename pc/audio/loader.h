// Music decoded off the main thread: the main thread asks for a track and
// goes on; a worker with its own handle on the disc decodes it, keeps
// recent clips in a small cache and answers. Every request supersedes the
// earlier ones, so only the latest can ever start playing.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "assets/audio/stream.h"
#include "assets/result.h"

namespace morvek_pc::audio::loader {

using morvek_assets::Result;
using morvek_assets::audio::stream::Clip;
using morvek_assets::audio::stream::Track;

inline constexpr uint64_t kCacheBytes = 67'108'864;
inline constexpr uint64_t kLargestCachedFrames = 16'777'216;
inline constexpr uint32_t kSilentRate = 37'800;
inline constexpr const char* kThreadName = "morvek-audio";

// Component by component, repeated separators and "." components ignored.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

struct Request {
    Track track;
    std::optional<std::filesystem::path> disc;  // none: the loader's own disc

    bool operator==(const Request& other) const;
};

struct Loaded {
    std::shared_ptr<const Clip> clip;
    bool repeat = false;
};

// Recently decoded clips, oldest first, within the byte budget (4 bytes a
// frame).
class Cache {
public:
    // A hit moves to the newest end.
    std::shared_ptr<const Clip> find(const Request& request);
    // Evicts the oldest while the budget would be passed; a clip of more
    // than the largest cacheable size is then not kept. An equal request
    // already cached leaves the cache as it is.
    void insert(const Request& request, std::shared_ptr<const Clip> clip);

    size_t size() const { return entries_.size(); }
    uint64_t bytes() const;
    const std::deque<std::pair<Request, std::shared_ptr<const Clip>>>& entries() const { return entries_; }

private:
    std::deque<std::pair<Request, std::shared_ptr<const Clip>>> entries_;
};

class Loader {
public:
    // Opens the disc image for the worker and starts it.
    static Result<Loader> create(const std::filesystem::path& disc_path);

    Loader(Loader&&) noexcept = default;
    Loader& operator=(Loader&&) noexcept;
    // Moves the counter (a decode stops at its next chunk), closes the
    // request channel and joins the worker.
    ~Loader();

    // A new id; none sends nothing and so cancels every earlier request.
    void request(std::optional<Track> track);
    void request_from(std::optional<Track> track, std::optional<std::filesystem::path> disc);
    // The answer to the latest request, if it has come; never blocks.
    std::optional<Result<Loaded>> poll();

    struct Channels;

private:
    explicit Loader(std::shared_ptr<Channels> channels) : channels_(std::move(channels)) {}
    void stop();

    std::shared_ptr<Channels> channels_;
    std::thread worker_;
};

}  // namespace morvek_pc::audio::loader
