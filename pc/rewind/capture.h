// The capture recorder: turns a game session's whole state into one rewind
// frame per update without encoding the mission's large assets again each
// time. Between frames it keeps the previous frame's shared parts in the
// order they were captured; a part found unchanged at its place only adds
// another reference to the resource already made. Values go through the
// frame writer, which copies the forms of unchanged values from the previous
// frame's bytes, as long as the history holds that frame as its newest.
// Stamped words (the video memory) go by bands: a band whose stamp is the
// one it had in the frame before refers to its form, made once, without
// being copied or compared; a band that changed goes in as raw words, and
// of those the rows whose stamps the frame before met are known to equal
// its words there without being compared. A group of bands that all kept
// their forms for a frame refers to one form of them all, so a still image
// is a few shared parts a frame rather than one a band.
//
//     history.recorder.begin();
//     MORVEK_TRY(state.capture(history.recorder));
//     Snapshot frame = MORVEK_TRY(history.recorder.finish());
//     MORVEK_TRY(history.push(tick, seconds, std::move(frame), input));
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "assets/frame_writer.h"
#include "assets/result.h"
#include "pc/rewind/frame.h"

namespace morvek_pc::rewind::capture {

// The most a rebuilt frame may take.
inline constexpr size_t kFrameBound = size_t(1) << 29;  // 512 MiB
// The memory a cache entry of a shared pointer holds: one pointer.
inline constexpr size_t kPointerCost = 8;

// A shared capture of the previous frame.
struct Cached {
    std::unique_ptr<morvek_assets::checkpoint::Held> kept;  // a copy of the value, or of the pointer
    std::shared_ptr<const Resource> resource;              // its binary form
    size_t cost = 0;                                       // estimated bytes the entry holds
    // A stamped value's stamp when it last matched, and the epoch then: a
    // stamp older than that epoch means nothing wrote the value since.
    morvek_assets::checkpoint::memo::Stamp met;
    uint64_t epoch = 0;

    Cached(std::unique_ptr<morvek_assets::checkpoint::Held> kept, std::shared_ptr<const Resource> resource,
           size_t cost);
    Cached(const Cached& other);
    Cached& operator=(const Cached& other);
    Cached(Cached&&) = default;
    Cached& operator=(Cached&&) = default;
};

class Recorder final : public morvek_assets::checkpoint::Capture {
public:
    Recorder() = default;
    // A copy keeps the cache but follows no frame: the bytes it would copy
    // from belong to the original's history.
    Recorder(const Recorder& other);
    Recorder& operator=(const Recorder& other);
    Recorder(Recorder&&) = default;
    Recorder& operator=(Recorder&&) = default;

    std::vector<Cached> cached;          // the previous frame's shared captures, in visiting order
    morvek_assets::codec::Writer data;   // the frame under construction
    std::vector<Segment> segments;
    size_t cursor = 0;                   // the entry of `cached` the next shared capture meets

    // When set, the operation after this many fails with "Rewind capture
    // failed" (a test's stand-in for a part that cannot be written); values
    // then go through the interface one by one.
    std::optional<size_t> fail_after;

    // Bands a group of stamped words holds at most, from a multiple of it:
    // a group that changes costs this many bands' forms to make again.
    static constexpr size_t kGroupBands = 8;

    // Starts a frame; what an abandoned one left is dropped, the cache kept.
    void begin();
    // Closes the frame: unvisited cache entries go, then the rebuilt size is
    // checked ("State is too large for rewind").
    morvek_assets::Result<Snapshot> finish();
    morvek_assets::Status words(std::span<const uint16_t> words) override;
    morvek_assets::Status stamped_words(std::span<const uint16_t> words, const Stamps& stamps) override;

    // References the entry at `cursor` (or with `share` false copies its
    // content) and moves past it.
    morvek_assets::Status append_cached(bool share);

    // Tells the recorder which bytes the history now holds as its newest
    // frame: when they are the frame finished last, the next frame's values
    // may copy from them; any other bytes, or none, and nothing is copied.
    void follow(std::span<const uint8_t> newest);

    // The runs of `frame` that hold bytes of `newest`, in order: known when
    // `frame` is the frame finished last and `newest` the one it followed;
    // none for any other pair.
    std::span<const Move> moves(std::span<const uint8_t> frame, std::span<const uint8_t> newest) const;

protected:
    morvek_assets::Status append_value(const std::function<void(morvek_assets::codec::Writer&)>& write) override;
    morvek_assets::Status append_shared(const morvek_assets::checkpoint::Held& value) override;
    morvek_assets::Status append_shared_arc(const morvek_assets::checkpoint::Held& pointer, bool share) override;

private:
    // A band of stamped words as the frame before met it: its stamp and
    // length, and once it has stayed so for a frame, its form.
    struct Band {
        uint64_t stamp = 0;
        size_t words = 0;
        std::shared_ptr<const Resource> resource;
        size_t raw_at = kNowhere;  // where its raw words lay in the frame `raw_in`
        uint64_t raw_in = 0;
        std::vector<uint64_t> rows;  // its rows' stamps when it went in raw
        // Heading a group: the forms of the group's bands as the frame
        // before met them, and once they held for a frame, their form
        // together.
        std::vector<std::shared_ptr<const Resource>> group;
        std::shared_ptr<const Resource> together;
    };
    // References bands_[first, last) of the frame, all unchanged.
    morvek_assets::Status append_bands(size_t first, size_t last);

    morvek_assets::Status count();
    // The raw words into the frame, the parts equal to the previous frame's
    // at `where` (where these words lay in it, or kNowhere) marked as moved
    // from there; `where` then holds where they lie in this frame. Bit k of
    // `known`: the k-th chunk of kChunk bytes is equal there, uncompared.
    void append_words(std::span<const uint16_t> words, size_t& where, uint64_t known = 0);
    static constexpr size_t kNowhere = SIZE_MAX;
    // The pieces in which raw words are compared with the frame before.
    static constexpr size_t kChunk = 4096;

    std::vector<Band> bands_;  // in visiting order
    size_t band_cursor_ = 0;
    std::vector<size_t> words_at_;  // where each run of plain words lay in the frame before, in visiting order
    size_t words_cursor_ = 0;

    morvek_assets::checkpoint::FrameWriter memo_store_;
    std::span<const uint8_t> previous_;  // the newest frame's bytes, when the memo follows them
    bool follows_ = false;               // the memo's kept frame is `previous_`
    uint64_t frame_ = 0;                 // frames begun
    uint64_t handed_frame_ = 0;          // the frame finished last
    uint64_t previous_frame_ = 0;        // the frame `previous_` holds, 0 for none
    bool failed_ = false;                // an operation of this frame failed
    const uint8_t* handed_ = nullptr;    // the data of the frame finished last, until followed
    size_t handed_size_ = 0;
    size_t operations_ = 0;
    // The frame finished last: the runs it holds of the frame it followed.
    std::vector<Move> moves_;
    std::span<const uint8_t> moves_of_;
    std::span<const uint8_t> moves_against_;
};

}  // namespace morvek_pc::rewind::capture
