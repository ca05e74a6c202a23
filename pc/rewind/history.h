// The rewind history: the last seconds of play, one frame per update, within
// a memory budget of its own accounting. Only the newest frame is kept
// whole; every older one is the difference to the frame after it, the two
// frames' bytes combined by exclusive-or and compressed as an LZ4 block, so
// a frame costs little more than what changed in its update. Where a
// value's form changed length the two frames are lined up in pieces, and
// what the capture copied from the frame before is known to combine into
// zeros without being read. A shared resource is charged once however many
// frames refer to it.
//
//     History history;
//     history.recorder.begin();
//     MORVEK_TRY(state.capture(history.recorder));
//     MORVEK_TRY(history.push(tick, seconds, MORVEK_TRY(history.recorder.finish()), input));
//     const Snapshot& frame = *MORVEK_TRY(history.snapshot(0));
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "assets/result.h"
#include "pc/rewind/capture.h"
#include "pc/rewind/frame.h"
#include "pc/rewind/recording.h"
#include "pc/settings/rewind.h"
#include "core/clock.h"

namespace morvek_pc::rewind {

// The most seconds a history reaches back, whatever the setting asks, and
// the memory it may take: the setting's limits.
inline constexpr uint16_t kMostSeconds = settings::kRewindMostSeconds;
inline constexpr size_t kMemoryBudget = settings::kRewindMemoryBudget;
// Fixed charges of the accounting: an entry, a slot of its segment list, an
// entry's input, and what a shared resource costs beside its bytes.
inline constexpr size_t kEntryCharge = 72;
inline constexpr size_t kSegmentCharge = 24;
inline constexpr size_t kInputCharge = 256;
inline constexpr size_t kResourceCharge = 24;
// A slot of the recorder's cache list.
inline constexpr size_t kCacheSlotCharge = 32;
// Updates a key frame and the entries after it cover at most.
inline constexpr size_t kKeyEvery = 5;
// A gather its caller stopped.
inline constexpr const char* kStopped = "Rewind gather stopped";
// A reviewed frame that left the history before play resumed from it.
inline constexpr const char* kGone = "The selected rewind state is no longer available";

// "Rewind position is unavailable"
morvek_assets::Error unavailable();

// One recorded frame. A key's bytes are rebuilt from the newest key through
// the deltas; an entry between keys holds `part`, the session's own part of
// the frame (what an update of the game cannot give back), and its whole
// frame is replayed from the key before it.
struct Entry {
    std::vector<Segment> segments;  // of the whole frame, or of `part`
    uint64_t tick = 0;
    std::optional<recording::Input> input;
    size_t len = 0;              // of the frame's data, or of `part`
    std::optional<Delta> delta;  // to the key before; none for the oldest key and between keys
    std::optional<std::vector<uint8_t>> part;

    bool key() const { return !part; }
    bool operator==(const Entry&) const = default;
};

// A frame of a run of updates replayed, and where it holds the bytes of the
// frame handed before it in the same run (none for the run's first): what
// its delta against that frame need not compare.
struct Replayed {
    size_t position = 0;
    Snapshot frame;
    std::span<const Move> moves;
};
// The whole frame of the key at a position; valid until the next call.
using KeyFrames = std::function<morvek_assets::Result<const Snapshot*>(size_t)>;
using EachReplayed = std::function<morvek_assets::Status(Replayed)>;

// What turns a key into a later entry's whole frame: the game of `key`
// (the whole frame of `entries[from]`) played on through the updates of
// `entries` (from, position] with their inputs, silently, then given
// `entries[position]`'s part. It must give the bytes a whole capture at
// that update would have.
class Replayer {
public:
    virtual ~Replayer() = default;
    virtual morvek_assets::Result<Snapshot> replay(const Snapshot& key, const std::deque<Entry>& entries, size_t from,
                                                   size_t position) = 0;
    // Every position of [from, to] (`from` a key) in turn, each handed to
    // `each` as it is reached: the key captured again, then one game played
    // forward through the entries after it, each frame captured after the
    // one before as a history's recorder does, so that the moves of each
    // are known. At a later key (whose whole frame `keys` gives) the game
    // goes on where the key's is the same, else becomes the key's. By
    // default each position is rebuilt on its own, without moves.
    virtual morvek_assets::Status replay_run(const Snapshot& key, const std::deque<Entry>& entries, size_t from,
                                             size_t to, const KeyFrames& keys, const EachReplayed& each);
    // A replayer of its own for another thread, reading nothing its
    // session goes on changing; none where there is no such.
    virtual std::shared_ptr<Replayer> detached() const { return nullptr; }
};

struct History {
    std::deque<Entry> entries;  // oldest first; a position is an index
    Snapshot newest;            // the newest frame's data, no segments
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> spare_data;  // where a delta with pieces rebuilds a frame
    DeltaWork work;                   // where a push packs its delta
    capture::Recorder recorder;
    capture::Recorder parts;  // captures the entries' parts between keys
    std::optional<std::pair<size_t, Snapshot>> cache;  // the key position rebuilt last
    std::optional<std::pair<size_t, Snapshot>> spare;  // one more kept for the next call
    std::optional<std::pair<size_t, Snapshot>> replayed;  // the position between keys rebuilt last
    // Rebuilds the frames between keys; without it such a frame is
    // incomplete. Not owned, and kept by `clear`.
    Replayer* replayer = nullptr;
    std::shared_ptr<Replayer> owned;  // a detached history's replayer
    // Resources the entries refer to: references and charge.
    std::unordered_map<const Resource*, std::pair<size_t, size_t>> shared;
    size_t used = 0;  // bytes charged

    // Appends the frame as the newest, then keeps min(`seconds`, 30) × 30
    // updates within the budget. A frame that cannot fit alone clears the
    // history and is refused with the message naming `kMemoryBudget`.
    // `tick` must be above the newest entry's.
    // The oldest entry is always a key; the window and the budget drop a
    // key with the entries after it together.
    morvek_assets::Status push(uint64_t tick, uint16_t seconds, Snapshot frame,
                               std::optional<recording::Input> input);
    // Whether the entry of `tick` must be a key: nothing to replay from, an
    // update missed since the newest entry, or `kKeyEvery` entries since
    // the newest key. A caller adds its own reasons (an update without an
    // input, a change from outside the update).
    bool needs_key(uint64_t tick) const;
    // Appends an entry between keys, of `part` (the session's part of the
    // frame) and the update's input; refused where `needs_key` holds.
    morvek_assets::Status push_part(uint64_t tick, uint16_t seconds, Snapshot part, recording::Input input);
    // The frame at `position`, whole, with its segments; valid until the
    // history next changes. Between keys it is replayed.
    morvek_assets::Result<const Snapshot*> snapshot(size_t position);
    // The frames of [from, to] (`from` a key) in turn, replayed as one run
    // by the replayer.
    morvek_assets::Status replay_run(size_t from, size_t to, const EachReplayed& each);
    // Makes the frame at `position` the newest, dropping every later one;
    // between keys it becomes a key.
    morvek_assets::Status branch(size_t position);
    void clear();
    // How many updates before `now` the history reaches.
    uint64_t ticks(uint64_t now) const;
    // The newest entry whose tick is below `tick`.
    std::optional<size_t> previous(uint64_t tick) const;
    // Withdraws the charges and resource references of an entry taken out
    // of `entries`.
    void remove(Entry entry);
    // The newest key at or before `position`.
    std::optional<size_t> key_at_or_before(size_t position) const;

    // The newest entry whose tick is at most `tick`, and the one of exactly
    // `tick`.
    std::optional<size_t> at_or_below(uint64_t tick) const;
    std::optional<size_t> find(uint64_t tick) const;

    // The recording of the entries from the tick `interval.first` to the
    // tick `interval.second`, its frames and resources copied out, so that
    // it can be encoded while the history goes on changing. Changes only
    // the rebuilt positions kept.
    // `stopped`, asked between frames, ends it with kStopped.
    morvek_assets::Result<recording::Recording> gather(std::pair<uint64_t, uint64_t> interval, std::string metadata,
                                                       std::string_view identity,
                                                       const std::function<bool()>& stopped = {});
    // A history of what a gather of `interval` reads, with a replayer of
    // its own, for the export's worker to gather from while this one goes
    // on changing: only where the interval holds entries between keys
    // (their replay is the gather's work) and the replayer detaches.
    std::optional<History> detached_for(std::pair<uint64_t, uint64_t> interval) const;
    // The file of a gathered recording, or the file limit's message.
    static morvek_assets::Result<morvek_assets::Bytes> encode(const recording::Recording& recording);
    // A recording file of the entries from the tick `interval.first` to
    // the tick `interval.second`, with the caller's metadata and the
    // identity of the game that made them. Changes only the rebuilt
    // positions kept.
    morvek_assets::Result<morvek_assets::Bytes> export_for(std::pair<uint64_t, uint64_t> interval,
                                                           std::string metadata, std::string_view identity);
    // The history of a recording file and its metadata; a file of another
    // game, or one that fails a check, is refused with a message.
    static morvek_assets::Result<std::pair<History, std::string>> import_for(morvek_assets::ByteSpan file,
                                                                             std::string_view identity);
    // The same with the main game's identity: its supported executable's
    // digest.
    morvek_assets::Result<morvek_assets::Bytes> export_recording(std::pair<uint64_t, uint64_t> interval,
                                                                 std::string metadata);
    static morvek_assets::Result<std::pair<History, std::string>> import_recording(morvek_assets::ByteSpan file);

private:
    // Charges an entry about to join `entries`.
    void add(const Entry& entry);
    // The key at `position`, whole.
    morvek_assets::Result<const Snapshot*> whole(size_t position);
    // Evicts from the old end: a key and its entries together.
    void evict(uint64_t oldest_allowed, size_t most);
    // A branch's chosen frame as the newest data; every entry after
    // `position` dropped.
    void make_newest(Snapshot chosen);
    void drop_after(size_t position);
    // The budget left for `used` beside the working memory.
    size_t limit(size_t largest) const;
    static size_t charge(const Entry& entry);
    // Counts an entry's frame length in or out of `lengths_`.
    void count_length(size_t len);
    void uncount_length(size_t len);

    // How many entries hold each frame length: the largest, which the
    // budget keeps room for, without reading every entry at each push.
    std::map<size_t, size_t> lengths_;
};

}  // namespace morvek_pc::rewind
