/*
 * Keeps a bounded run of game frames for rewinding. Entries stand in tick order: a key carries a
 * delta to the key before it, and the entries between keys carry an input and a part, from which
 * `snapshot` has them replayed. `newest` holds the newest key's data whole, and `whole` reaches
 * other keys by applying deltas from there or from a frame it walked to earlier. `push` and
 * `push_part` append, charge `used`, then evict from the old end, while `branch` cuts the newer
 * end. Whatever renumbers or replaces entries must drop `cache`, `spare` and `replayed`, which are
 * kept by position.
 */
#include "pc/rewind/history.h"

#include <lz4.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "assets/format.h"

namespace morvek_pc::rewind {

using morvek_assets::fail;
using morvek_assets::Status;

morvek_assets::Error unavailable() { return fail("Rewind position is unavailable"); }

// Segments and parts count by capacity, the memory they really hold. Shared resources are absent
// here because `add` charges them once for all entries.
size_t History::charge(const Entry& entry) {
    return kEntryCharge + kSegmentCharge * entry.segments.capacity() + (entry.input ? kInputCharge : 0) +
           (entry.delta ? entry.delta->memory() : 0) + (entry.part ? entry.part->capacity() : 0);
}

// What the budget leaves for entries after the working buffers: with a budget of 100, 30 in use
// gives 70, and 120 in use gives 0 rather than a wrapped unsigned value. `largest` is reserved
// twice because `cache` and `spare` can each hold a frame that long.
size_t History::limit(size_t largest) const {
    size_t working = newest.data.capacity() + 2 * largest + scratch.capacity() + spare_data.capacity() +
                     work.capacity() + (replayed ? replayed->second.data.capacity() : 0);
    for (const capture::Recorder* r : {&recorder, &parts}) {
        working += r->data.bytes.capacity() + kCacheSlotCharge * r->cached.capacity();
        for (const capture::Cached& entry : r->cached) {
            working += entry.cost;
            // A resource that an entry refers to is already in `used` through `shared`; counting
            // it here too would charge it twice.
            if (!shared.contains(entry.resource.get())) working += entry.resource->stored.size() + kResourceCharge;
        }
    }
    return working > kMemoryBudget ? 0 : kMemoryBudget - working;
}

// Key lengths are counted by value, so the map's last element is the longest key still held, even
// after one of several equally long keys leaves.
void History::count_length(size_t len) { ++lengths_[len]; }

void History::uncount_length(size_t len) {
    const auto at = lengths_.find(len);
    if (at != lengths_.end() && --at->second == 0) lengths_.erase(at);
}

// An empty history or a gap in ticks forces a key, since a part must directly follow the entry
// before it. Otherwise `since` counts the parts after the last key: were kKeyEvery 4, two parts
// would allow a third (3 < 4), and three would call for a key.
bool History::needs_key(uint64_t tick) const {
    if (entries.empty() || entries.back().tick + 1 != tick) return true;
    size_t since = 0;
    for (size_t at = entries.size(); at-- > 0 && !entries[at].key();) ++since;
    return since + 1 >= kKeyEvery;
}

std::optional<size_t> History::key_at_or_before(size_t position) const {
    if (position >= entries.size()) return std::nullopt;
    // `at` starts one past `position` because the test lowers it before the body runs: position 2
    // tries 2, 1 and 0, then stops without using a wrapped index.
    for (size_t at = position + 1; at-- > 0;)
        if (entries[at].key()) return at;
    return std::nullopt;
}

void History::add(const Entry& entry) {
    used += charge(entry);
    if (entry.key()) count_length(entry.len);
    for (const Segment& segment : entry.segments) {
        const auto* part = std::get_if<Segment::Shared>(&segment.part);
        if (part == nullptr) continue;
        // The record pairs a use count with a charge. Three segments naming one resource raise the
        // count to 3 but add the charge to `used` once.
        auto [at, inserted] = shared.try_emplace(part->resource.get(), 0, part->resource->stored.size() + kResourceCharge);
        if (inserted) used += at->second.second;
        ++at->second.first;
    }
}

// Removes whole groups, because a part cannot be replayed once its key is gone. The newest group
// stays even when it is over `most`, so callers must check `used` again afterwards.
void History::evict(uint64_t oldest_allowed, size_t most) {
    for (;;) {
        // The oldest key's group: it and the entries between after it.
        size_t next = 1;
        while (next < entries.size() && !entries[next].key()) ++next;
        if (next >= entries.size()) return;  // the newest key's group stays
        // The group's last tick decides: with keys at ticks 10 and 14 and parts between, the first
        // group stays while the oldest allowed tick is 13 and goes at 14.
        if (used <= most && entries[next - 1].tick >= oldest_allowed) return;
        for (size_t i = 0; i < next; ++i) {
            Entry gone = std::move(entries.front());
            entries.pop_front();
            remove(std::move(gone));
        }
        // The new oldest key's delta led to a key that has just been removed, so it is uncharged
        // and freed. A later walk finds no delta there and fails instead of going past the front.
        Entry& first = entries.front();
        if (first.delta) {
            used -= first.delta->memory();
            first.delta.reset();
        }
        cache.reset();
        spare.reset();
        replayed.reset();
    }
}

// Appending moves no positions, so the cached frames remain usable unless `evict` removes a group.
Status History::push_part(uint64_t tick, uint16_t seconds, Snapshot part, recording::Input input) {
    if (needs_key(tick)) return fail(morvek_assets::format("Rewind frame {} needs a key frame", tick));
    Entry entry;
    entry.tick = tick;
    entry.input = std::move(input);
    entry.len = part.data.size();
    entry.segments = std::move(part.segments);
    entry.part = std::move(part.data);
    add(entry);
    entries.push_back(std::move(entry));
    const uint64_t window = uint64_t(std::min(seconds, kMostSeconds)) * uint64_t(morvek_core::clock::kUpdatesPerSecond);
    size_t largest = lengths_.empty() ? 0 : lengths_.rbegin()->first;
    const size_t most = limit(largest);
    // The comparison keeps the subtraction from wrapping early in a session, when `tick` is still
    // smaller than the window.
    evict(tick > window ? tick - window : 0, most);
    if (used > most) {
        clear();
        return fail(morvek_assets::format("State exceeds the {} MiB rewind memory limit", kMemoryBudget >> 20));
    }
    return {};
}

// Ticks must strictly increase, since `previous` searches the entries by bisection. The frame is
// stored as a key.
Status History::push(uint64_t tick, uint16_t seconds, Snapshot frame, std::optional<recording::Input> input) {
    if (!entries.empty() && tick <= entries.back().tick)
        return fail(morvek_assets::format("Rewind frame {} does not follow frame {}", tick, entries.back().tick));
    // Positions are about to change.
    cache.reset();
    spare.reset();
    replayed.reset();
    // The delta from the new frame back to the old newest one.
    Entry entry;
    size_t largest = frame.data.size();
    if (!lengths_.empty()) largest = std::max(largest, lengths_.rbegin()->first);
    if (!entries.empty()) {
        // Packed while `newest` still holds the old key's data; the buffers change hands only
        // after this succeeds.
        morvek_assets::Result<Delta> packed =
            pack_delta(newest.data, frame.data, recorder.moves(frame.data, newest.data), work);
        if (!packed.ok()) {
            clear();
            return std::move(packed).take_error();
        }
        entry.delta = std::move(*packed);
    }
    // The new frame becomes the newest; the old buffer the recorder's.
    entry.segments = std::move(frame.segments);
    std::vector<uint8_t> old = std::move(newest.data);
    newest.data = std::move(frame.data);
    newest.segments.clear();
    // Clearing keeps the capacity, so the recorder can write its next frame without allocating
    // anew.
    old.clear();
    recorder.data.bytes = std::move(old);
    recorder.follow(newest.data);
    // Charges.
    entry.tick = tick;
    entry.input = std::move(input);
    entry.len = newest.data.size();
    add(entry);
    entries.push_back(std::move(entry));
    // The limit and the window.
    const size_t most = limit(largest);
    const uint64_t window = uint64_t(std::min(seconds, kMostSeconds)) * uint64_t(morvek_core::clock::kUpdatesPerSecond);
    evict(tick > window ? tick - window : 0, most);
    // A frame that does not fit alone clears the history.
    if (used > most) {
        clear();
        return fail(morvek_assets::format("State exceeds the {} MiB rewind memory limit", kMemoryBudget >> 20));
    }
    return {};
}

// Undoes `add`. Taking the entry by value keeps its resources alive through the loop, and the
// record goes at count zero so that its address cannot later match a different resource.
void History::remove(Entry entry) {
    used -= charge(entry);
    if (entry.key()) uncount_length(entry.len);
    for (const Segment& segment : entry.segments) {
        const auto* part = std::get_if<Segment::Shared>(&segment.part);
        if (part == nullptr) continue;
        const auto at = shared.find(part->resource.get());
        if (at == shared.end()) continue;
        if (--at->second.first == 0) {
            used -= at->second.second;
            shared.erase(at);
        }
    }
}

// Hands out the frames from `from` to `to` in order. A key's frame comes from `keys`; one between
// is replayed from the last key passed, not from the frame before it, and the first error ends the
// run.
morvek_assets::Status Replayer::replay_run(const Snapshot& key, const std::deque<Entry>& entries, size_t from,
                                          size_t to, const KeyFrames& keys, const EachReplayed& each) {
    MORVEK_TRY(each(Replayed{from, key, {}}));
    size_t last_key = from;
    for (size_t position = from + 1; position <= to; ++position) {
        Snapshot frame;
        if (entries[position].key()) {
            frame = *MORVEK_TRY(keys(position));
            last_key = position;
        } else {
            frame = MORVEK_TRY(replay(*MORVEK_TRY(keys(last_key)), entries, last_key, position));
        }
        MORVEK_TRY(each(Replayed{position, std::move(frame), {}}));
    }
    return {};
}

Status History::replay_run(size_t from, size_t to, const EachReplayed& each) {
    if (!replayer || from > to || to >= entries.size() || !entries[from].key()) return fail("Incomplete rewind frame");
    // A copy: the keys' walk replaces the frame `whole` last gave.
    const Snapshot key = *MORVEK_TRY(whole(from));
    const KeyFrames keys = [this](size_t at) -> morvek_assets::Result<const Snapshot*> {
        if (at >= entries.size() || !entries[at].key()) return fail("Incomplete rewind frame");
        return whole(at);
    };
    return replayer->replay_run(key, entries, from, to, keys, each);
}

// The pointer leads into `cache` or `replayed`, so a later call that refills or resets them
// invalidates it. Callers that need the frame longer copy it.
morvek_assets::Result<const Snapshot*> History::snapshot(size_t position) {
    if (position >= entries.size()) return unavailable();
    if (entries[position].key()) return whole(position);
    if (replayed && replayed->first == position) return &replayed->second;
    const std::optional<size_t> from = key_at_or_before(position);
    if (!replayer || !from) return fail("Incomplete rewind frame");
    const Snapshot* key = MORVEK_TRY(whole(*from));
    Snapshot rebuilt = MORVEK_TRY(replayer->replay(*key, entries, *from, position));
    replayed.emplace(position, std::move(rebuilt));
    return &replayed->second;
}

// `position` must be an existing key. The walk starts from the nearest of the newest key, `cache`
// and `spare`, measured in positions.
morvek_assets::Result<const Snapshot*> History::whole(size_t position) {
    // The newest key, whose data `newest` holds.
    size_t last = entries.size() - 1;
    while (last > position && !entries[last].key()) --last;
    const size_t from_newest = last - position;
    const auto distance = [&](const std::optional<std::pair<size_t, Snapshot>>& kept) {
        return kept->first > position ? kept->first - position : position - kept->first;
    };
    // With the newest key at 12, `cache` at 2 and `spare` at 8, a request for 6 swaps the two and
    // walks from 8, two positions away instead of four.
    if (spare && distance(spare) <= from_newest && (!cache || distance(cache) > distance(spare))) std::swap(cache, spare);
    size_t at;
    Snapshot walked;
    if (cache && distance(cache) <= from_newest) {
        at = cache->first;
        walked = std::move(cache->second);
        // The frame is taken out before the walk, so a delta that fails halfway leaves no
        // half-changed frame in the cache.
        cache.reset();
    } else {
        if (cache) spare = std::move(cache);
        cache.reset();
        at = last;
        walked.data = newest.data;
    }
    // Key by key: a delta goes to the key before.
    while (at > position) {
        // Each delta sits on the newer key of its pair. Going back uses the delta at `at` with the
        // earlier key's length; going forward, below, uses the later key's delta and length.
        const std::optional<size_t> before = at > 0 ? key_at_or_before(at - 1) : std::nullopt;
        if (!entries[at].delta || !before) return fail("Incomplete rewind frame");
        MORVEK_TRY(walked.apply(*entries[at].delta, entries[*before].len, true, scratch, spare_data));
        at = *before;
    }
    while (at < position) {
        size_t after = at + 1;
        while (after < entries.size() && !entries[after].key()) ++after;
        if (after >= entries.size() || !entries[after].delta) return fail("Incomplete rewind frame");
        MORVEK_TRY(walked.apply(*entries[after].delta, entries[after].len, false, scratch, spare_data));
        at = after;
    }
    // A position between keys ends here: asked for 5 with keys at 4 and 8, the walk goes back to
    // 4, then forward to 8, and never meets 5.
    if (at != position) return fail("Incomplete rewind frame");
    // Deltas rebuild only the data, so the segments come from the entry.
    walked.segments = entries[position].segments;
    cache.emplace(position, std::move(walked));
    return &cache->second;
}

Status History::branch(size_t position) {
    if (position < entries.size() && !entries[position].key()) {
        // Between keys: the replayed frame becomes a key, its delta to the
        // key before.
        Snapshot chosen = *MORVEK_TRY(snapshot(position));
        const size_t before = key_at_or_before(position).value_or(0);
        const Snapshot* key = MORVEK_TRY(whole(before));
        // `key` points into `cache`, so packing comes before the resets. A failure up to here
        // leaves the entries as they were.
        Delta delta = MORVEK_TRY(pack_delta(key->data, chosen.data, {}, work));
        cache.reset();
        spare.reset();
        replayed.reset();
        drop_after(position);
        Entry entry = std::move(entries.back());
        entries.pop_back();
        remove(entry);
        entry.part.reset();
        entry.segments = std::move(chosen.segments);
        entry.len = chosen.data.size();
        entry.delta = std::move(delta);
        add(entry);
        entries.push_back(std::move(entry));
        make_newest(std::move(chosen));
        return {};
    }
    MORVEK_TRY(snapshot(position));
    spare.reset();
    replayed.reset();
    // For a key, `snapshot` went through `whole`, which left the frame in `cache`. A position past
    // the end has already returned an error.
    Snapshot chosen = std::move(cache->second);
    cache.reset();
    make_newest(std::move(chosen));
    drop_after(position);
    return {};
}

void History::make_newest(Snapshot chosen) {
    chosen.segments.clear();
    std::vector<uint8_t> old = std::move(newest.data);
    newest = std::move(chosen);
    old.clear();
    // The old buffer the recorder's; it follows no frame it made.
    recorder.data.bytes = std::move(old);
    recorder.follow({});
}

void History::drop_after(size_t position) {
    while (entries.size() > position + 1) {
        Entry gone = std::move(entries.back());
        entries.pop_back();
        remove(std::move(gone));
    }
}

// Everything goes, the recorders' state included, except the replayer pointer, without which
// frames between keys could not be rebuilt.
void History::clear() {
    Replayer* const kept = replayer;
    *this = History();
    replayer = kept;
}

uint64_t History::ticks(uint64_t now) const {
    if (entries.empty() || now < entries.front().tick) return 0;
    return now - entries.front().tick;
}

// The last entry strictly below `tick`: with ticks 10, 11 and 14, asking for 14 gives position 1,
// and asking for 10 gives none.
std::optional<size_t> History::previous(uint64_t tick) const {
    const auto below = std::lower_bound(entries.begin(), entries.end(), tick,
                                        [](const Entry& e, uint64_t t) { return e.tick < t; });
    if (below == entries.begin()) return std::nullopt;
    return size_t(below - entries.begin()) - 1;
}

std::optional<size_t> History::at_or_below(uint64_t tick) const {
    // Adding one to the largest tick would wrap to 0 and find nothing, so that value is answered
    // directly with the newest entry.
    if (tick == UINT64_MAX) return entries.empty() ? std::nullopt : std::optional<size_t>(entries.size() - 1);
    return previous(tick + 1);
}

std::optional<size_t> History::find(uint64_t tick) const {
    const std::optional<size_t> at = at_or_below(tick);
    if (!at || entries[*at].tick != tick) return std::nullopt;
    return at;
}

}  // namespace morvek_pc::rewind
