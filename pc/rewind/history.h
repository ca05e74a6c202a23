// The rewind history: the last seconds of play as captured updates.
//
// The main game only counts its frames so far (`frames`, `oldest`,
// `newest`, `bytes`). The second game's native play keeps the frames
// themselves in `entries`, one per tick in tick order, uncompressed, their
// large shared parts held once; `push` keeps the counters in step.
//
//     History history;
//     history.recorder.begin();
//     MORVEK_TRY(state.capture(history.recorder));
//     MORVEK_TRY(history.push(tick, settings.rewind_seconds, history.recorder.finish(), input));
//     Snapshot frame = history.snapshot(0).value();  // the bytes as written
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "assets/checkpoint.h"
#include "assets/result.h"
#include "pc/rewind/recording.h"

namespace morvek_pc::morvek2::native::savestate {
struct State;
}

namespace morvek_pc::rewind {

inline constexpr uint64_t kTicksPerSecond = 30;
// "Rewind position is unavailable"
morvek_assets::Error unavailable();

// One frame's bytes: the binary form of what was captured.
struct Snapshot {
    morvek_assets::Bytes bytes;

    // The frame as the second game's native save state.
    morvek_assets::Result<morvek2::native::savestate::State> decode() const;
    bool operator==(const Snapshot&) const = default;
};

namespace capture {

// One run of a frame: bytes written as they are, or a large part kept once
// for every frame that holds it unchanged.
struct Piece {
    morvek_assets::Bytes bytes;
    std::shared_ptr<const morvek_assets::checkpoint::Held> shared;
    size_t size = 0;  // of the shared part's binary form

    bool operator==(const Piece&) const = default;
};
using Frame = std::vector<Piece>;

// Values and words go into the frame as their binary form; a shared part
// equal to one of the previous frame's (by content, or by allocation for a
// shared pointer) refers to that frame's copy instead of taking another.
class Recorder final : public morvek_assets::checkpoint::Capture {
public:
    // Starts a frame, dropping what an unfinished one wrote.
    void begin();
    // The frame written since `begin`; its shared parts are the next
    // frame's to refer to.
    Frame finish();
    morvek_assets::Status words(std::span<const uint16_t> words) override;

    // When set, the operation after this many fails with "Rewind capture
    // failed" (a full memory budget, a part that cannot be written).
    std::optional<size_t> fail_after;

protected:
    morvek_assets::Status append_value(const std::function<void(morvek_assets::codec::Writer&)>& write) override;
    morvek_assets::Status append_shared(const morvek_assets::checkpoint::Held& value) override;
    morvek_assets::Status append_shared_arc(const morvek_assets::checkpoint::Held& pointer, bool share) override;

private:
    using Kept = std::shared_ptr<const morvek_assets::checkpoint::Held>;
    morvek_assets::Status count();
    void close_run();
    void keep(const morvek_assets::checkpoint::Held& value, bool share);
    Frame frame_;
    morvek_assets::codec::Writer run_;
    // The shared parts of the previous frame and of this one, with sizes.
    std::vector<std::pair<Kept, size_t>> previous_;
    std::vector<std::pair<Kept, size_t>> current_;
    size_t operations_ = 0;
};

// The frame's binary form: its runs and shared parts in order.
Snapshot rebuild(const Frame& frame);

}  // namespace capture

struct Entry {
    uint64_t tick = 0;
    std::optional<recording::Input> input;
    capture::Frame frame;

    bool operator==(const Entry&) const = default;
};

struct History {
    uint64_t frames = 0;  // captured updates held
    uint64_t oldest = 0;  // update numbers of the first and last frames held
    uint64_t newest = 0;
    uint64_t bytes = 0;   // total size
    std::deque<Entry> entries;  // in tick order
    capture::Recorder recorder;

    bool empty() const { return frames == 0; }

    // Appends the frame of `tick`, which must be above the newest; keeps at
    // most `seconds` × 30 frames, dropping the oldest.
    morvek_assets::Status push(uint64_t tick, uint16_t seconds, capture::Frame frame,
                               std::optional<recording::Input> input);
    // The frame of entry `index`.
    morvek_assets::Result<Snapshot> snapshot(size_t index) const;
    // Drops the entries after `index`.
    morvek_assets::Status branch(size_t index);
    void clear();
    // The running total of the frames' bytes, each shared part once.
    uint64_t memory_use() const { return bytes; }
    // The newest entry whose tick is at most `tick`.
    std::optional<size_t> at_or_below(uint64_t tick) const;
    std::optional<size_t> find(uint64_t tick) const;

    // A recording file of the frames from `interval.first` to
    // `interval.second` with the diagnostic report and the variant
    // identifier of the game it was made of.
    morvek_assets::Result<morvek_assets::Bytes> export_for(std::pair<uint64_t, uint64_t> interval,
                                                           std::string_view report, std::string_view variant) const;
    // The history of a recording file and its report text; a recording of
    // another variant is refused.
    static morvek_assets::Result<std::pair<History, std::string>> import_for(morvek_assets::ByteSpan file,
                                                                             std::string_view variant);

private:
    void recount();
    void hold(const capture::Frame& frame);
    void release(const capture::Frame& frame);
    // Shared parts by address: frames holding each, and its size.
    std::map<const void*, std::pair<size_t, size_t>> shared_;
};

}  // namespace morvek_pc::rewind
