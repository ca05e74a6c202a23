/*
 * Records the game's state frame by frame as a byte buffer plus segments, which mark runs of raw
 * words or stand for encoded resources shared between frames. A frame goes through `begin`, the
 * append calls and `finish`, which moves the buffer out as a snapshot; `follow` then names that
 * snapshot's bytes as the ones the next frame is compared with. Cached values, bands and word
 * blocks are found again by their position in the call order, through cursors that `begin` resets.
 * A frame appended in the same order as the last one therefore reuses most, and whatever the
 * cursors did not reach is dropped at the end.
 */
#include "pc/rewind/capture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace morvek_pc::rewind::capture {

using morvek_assets::fail;
using morvek_assets::Status;
using morvek_assets::checkpoint::Held;

Cached::Cached(std::unique_ptr<Held> kept_, std::shared_ptr<const Resource> resource_, size_t cost_)
    : kept(std::move(kept_)), resource(std::move(resource_)), cost(cost_) {}

// The held value is duplicated through `keep`, while the constant resource is shared. `met` and
// `epoch` are not carried over.
Cached::Cached(const Cached& other)
    : kept(other.kept ? other.kept->keep() : nullptr), resource(other.resource), cost(other.cost) {}

// The copy is completed in a temporary and then moved in, so a copy that throws leaves this entry
// as it was.
Cached& Cached::operator=(const Cached& other) {
    if (this != &other) *this = Cached(other);
    return *this;
}

// The memo pointer and the views of earlier frames are left out, because they refer to the other
// recorder's own store and to buffers tied to its last frame.
Recorder::Recorder(const Recorder& other)
    : Capture(), cached(other.cached), data(other.data), segments(other.segments), cursor(other.cursor),
      fail_after(other.fail_after), bands_(other.bands_), frame_(other.frame_) {}

Recorder& Recorder::operator=(const Recorder& other) {
    if (this != &other) *this = Recorder(other);
    return *this;
}

void Recorder::begin() {
    ++frame_;
    data.bytes.clear();
    segments.clear();
    cursor = 0;
    band_cursor_ = 0;
    words_cursor_ = 0;
    operations_ = 0;
    failed_ = false;
    handed_ = nullptr;
    // Without a followed frame there is nothing to compare with, so the memo and the view of the
    // previous frame are dropped together. Frame number 0 stands for no frame.
    if (fail_after || !follows_) {
        memo_store_.clear();
        follows_ = false;
        previous_ = {};
        previous_frame_ = 0;
    }
    if (fail_after) {
        memo_ = nullptr;
        return;
    }
    memo_store_.begin(data, previous_);
    memo_ = &memo_store_;
}

// With `fail_after` at 2, two operations pass and the third fails. The counter does not advance on
// a failure, so further calls in that frame fail too.
Status Recorder::count() {
    if (fail_after && operations_ >= *fail_after) {
        failed_ = true;
        return morvek_assets::fail("Rewind capture failed");
    }
    ++operations_;
    return {};
}

Status Recorder::append_value(const std::function<void(morvek_assets::codec::Writer&)>& write) {
    MORVEK_TRY(count());
    write(data);
    return {};
}

Status Recorder::words(std::span<const uint16_t> words) {
    MORVEK_TRY(count());
    if (memo_ != nullptr)
        memo_->value(size_t(words.size()));
    else
        data.varint(words.size());
    // One slot per call in the frame's order; a call met for the first time starts at `kNowhere`
    // and is not compared.
    if (words_at_.size() == words_cursor_) words_at_.push_back(kNowhere);
    append_words(words, words_at_[words_cursor_++]);
    return {};
}

// Appends the words low byte first and reports each chunk that equals the one at `where` in the
// previous frame as moved. Bit k of `known` says that chunk k is already known to be equal, which
// spares the comparison. On return `where` is the block's offset in this frame, ready for the
// next.
void Recorder::append_words(std::span<const uint16_t> words, size_t& where, uint64_t known) {
    const size_t start = data.bytes.size();
    // Appended rather than zero-filled first: the picture is most of a frame.
    if constexpr (std::endian::native == std::endian::little) {
        const auto* raw = reinterpret_cast<const uint8_t*>(words.data());
        data.bytes.insert(data.bytes.end(), raw, raw + 2 * words.size());
    } else {
        data.bytes.reserve(start + 2 * words.size());
        for (uint16_t w : words) {
            data.bytes.push_back(uint8_t(w));
            data.bytes.push_back(uint8_t(w >> 8));
        }
    }
    // Unchanged pictures are the rule: the history packs the parts equal to
    // where they lay in the previous frame without reading them.
    const size_t bytes = 2 * words.size();
    // The remaining room is found by subtraction after `where` has been checked against the size,
    // so neither step can wrap.
    if (memo_ != nullptr && where != kNowhere && where <= previous_.size() && bytes <= previous_.size() - where) {
        const uint8_t* now = data.bytes.data() + start;
        const uint8_t* before = previous_.data() + where;
        for (size_t i = 0; i < bytes; i += kChunk) {
            const size_t n = std::min(kChunk, bytes - i);
            const size_t chunk = i / kChunk;
            // The mask covers the first 64 chunks; a later one is compared, as a shift by 64 or
            // more is undefined.
            if ((chunk < 64 && ((known >> chunk) & 1) != 0) || std::memcmp(now + i, before + i, n) == 0)
                memo_store_.moved(where + i, start + i, n);
        }
    }
    where = start;
    // A band right after another joins its segment.
    if (!segments.empty()) {
        // Looking at the last segment matters: a shared segment adds no byte to `data`, so the
        // words before and after it meet at the same offset and must still stay two segments.
        auto* last = std::get_if<Segment::Words>(&segments.back().part);
        if (last != nullptr && last->range.second == start) {
            last->range.second = data.bytes.size();
            return;
        }
    }
    segments.push_back(Segment{Segment::Words{{start, data.bytes.size()}, true}});
}

// Splits the words into bands with one stamp each: 1000 words in bands of 256 need four stamps,
// and the last band has 232 words. A band whose stamp changed goes in raw, an unchanged one as a
// shared resource. If the stamps do not fit the words, or no memo is in use, everything goes
// through `words`.
Status Recorder::stamped_words(std::span<const uint16_t> words, const Stamps& stamped) {
    const size_t band = stamped.band;
    const std::span<const uint64_t> stamps = stamped.bands;
    if (memo_ == nullptr || band == 0 || stamps.size() != (words.size() + band - 1) / band)
        return this->words(words);
    // Rows whole in bands and chunks, or no rows.
    const size_t row = stamped.row;
    // One bit of `known` speaks for one whole chunk, so rows may not straddle a chunk or a band; a
    // row takes 2 * row bytes.
    const bool rows = row != 0 && band % row == 0 && kChunk % (2 * row) == 0 && words.size() % band == 0 &&
                      stamped.rows.size() == words.size() / row;
    // Counted after the fallback above, since `words` counts its own call.
    MORVEK_TRY(count());
    memo_->value(size_t(words.size()));
    if (bands_.size() < band_cursor_ + stamps.size()) bands_.resize(band_cursor_ + stamps.size());
    // The unchanged bands met since the last changed one or group boundary.
    size_t run = 0;
    for (size_t i = 0; i < stamps.size(); ++i) {
        const std::span<const uint16_t> piece = words.subspan(i * band, std::min(band, words.size() - i * band));
        Band& kept = bands_[band_cursor_ + i];
        // Runs are also cut at fixed band numbers, so a change inside one group leaves the joined
        // forms of the other groups usable.
        if (i % kGroupBands == 0) {
            MORVEK_TRY(append_bands(band_cursor_ + run, band_cursor_ + i));
            run = i;
        }
        if (kept.stamp != stamps[i] || kept.words != piece.size()) {
            // Segments are in stream order, so the waiting unchanged bands must go out before this
            // raw one. If band 2 of 0 to 5 changed and no group boundary falls between, the order
            // is 0 to 1 shared, 2 raw, 3 to 5 shared.
            MORVEK_TRY(append_bands(band_cursor_ + run, band_cursor_ + i));
            run = i + 1;
            kept.group.clear();
            kept.together = nullptr;
            // Changed since the frame before, and likely to change again.
            // Where it went in raw in the very frame the memo follows, a
            // chunk of rows none of whose stamps changed since holds the
            // same words there.
            const std::span<const uint64_t> now =
                rows ? stamped.rows.subspan(i * (band / row), band / row) : std::span<const uint64_t>();
            uint64_t known = 0;
            // The old row stamps describe the words at `raw_at` in the frame numbered `raw_in`, so
            // they count when that is the very frame being compared with. With four rows to a
            // chunk, unchanged rows 4 to 7 set bit 1.
            if (rows && kept.raw_in == previous_frame_ && previous_frame_ != 0 && kept.rows.size() == now.size()) {
                const size_t per_chunk = kChunk / (2 * row);
                for (size_t r = 0; r < now.size(); r += per_chunk) {
                    bool same = r / per_chunk < 64;
                    for (size_t k = r; k < std::min(now.size(), r + per_chunk) && same; ++k)
                        same = kept.rows[k] == now[k];
                    if (same) known |= uint64_t(1) << (r / per_chunk);
                }
            }
            // The old stamps are replaced here, after `known` has been worked out from them.
            kept.stamp = stamps[i];
            kept.words = piece.size();
            kept.resource = nullptr;
            append_words(piece, kept.raw_at, known);
            kept.raw_in = frame_;
            kept.rows.assign(now.begin(), now.end());
            continue;
        }
        // Made the first time the band is found unchanged, so a band that changes in every frame
        // is never encoded.
        if (!kept.resource) {
            // Three bytes a word at most, and the room the word writer
            // may store past the form.
            std::vector<uint8_t> form(3 * piece.size() + morvek_assets::checkpoint::memo::kSlack);
            form.resize(size_t(morvek_assets::checkpoint::memo::put_words(form.data(), piece.data(), piece.size()) -
                               form.data()));
            kept.resource = std::make_shared<const Resource>(Resource::create(std::move(form), true));
        }
        // The band is not in this frame's `data`, so its old offset is forgotten; a later change
        // must not be compared at a place from an older frame.
        kept.raw_at = kNowhere;
        kept.raw_in = 0;
    }
    // Sends the run still waiting when the bands end; the cursor then moves on, so another picture
    // in the same frame gets bands of its own.
    MORVEK_TRY(append_bands(band_cursor_ + run, band_cursor_ + stamps.size()));
    band_cursor_ += stamps.size();
    return {};
}

// Appends the unchanged bands from `first` up to but not including `last`. A run of several bands
// goes out one by one when first met and as one joined resource once the same run comes again.
// Bands that changed in frame 1 and then rest are thus raw in frame 1, single in frame 2 and
// joined from frame 3.
Status Recorder::append_bands(size_t first, size_t last) {
    if (first >= last) return {};
    const auto one_by_one = [&] {
        for (size_t i = first; i < last; ++i)
            segments.push_back(Segment{Segment::Shared{data.bytes.size(), bands_[i].resource}});
    };
    if (last - first == 1) {
        one_by_one();
        return {};
    }
    // Only the first band heads a group: what the others held goes.
    for (size_t i = first + 1; i < last; ++i) {
        bands_[i].group.clear();
        bands_[i].together = nullptr;
    }
    Band& head = bands_[first];
    bool same = head.group.size() == last - first;
    // Comparing pointers is enough: a changed band gets a new resource, and the group's own
    // references keep the old ones alive, so an address cannot be reused meanwhile.
    for (size_t i = first; i < last && same; ++i) same = head.group[i - first] == bands_[i].resource;
    if (!same) {
        // Met for the first time: its form is made if it holds a frame.
        head.group.clear();
        for (size_t i = first; i < last; ++i) head.group.push_back(bands_[i].resource);
        head.together = nullptr;
        one_by_one();
        return {};
    }
    if (!head.together) {
        std::vector<uint8_t> form;
        size_t len = 0;
        for (const auto& part : head.group) len += part->len;
        form.reserve(len);
        for (const auto& part : head.group) {
            if (const Status appended = part->append(form); !appended.ok()) {
                failed_ = true;
                return appended;
            }
        }
        head.together = std::make_shared<const Resource>(Resource::create(std::move(form), true));
    }
    segments.push_back(Segment{Segment::Shared{data.bytes.size(), head.together}});
    return {};
}

// Needs an entry at `cursor`. Sharing adds a segment at the current offset and no bytes; otherwise
// the resource's bytes are copied into `data`.
Status Recorder::append_cached(bool share) {
    const Cached& entry = cached[cursor];
    if (share) {
        segments.push_back(Segment{Segment::Shared{data.bytes.size(), entry.resource}});
    } else if (const Status copied = entry.resource->append(data.bytes); !copied.ok()) {
        failed_ = true;
        return copied;
    }
    ++cursor;
    return {};
}

// Reuses the entry at the cursor if the value's stamp shows no write since it was last met, or if
// a comparison finds it equal; otherwise the value is encoded anew.
Status Recorder::append_shared(const Held& value) {
    namespace memo = morvek_assets::checkpoint::memo;
    MORVEK_TRY(count());
    const memo::Stamp now = value.stamp();
    if (cursor < cached.size()) {
        Cached& entry = cached[cursor];
        // The stamp must be strictly older than the entry's epoch; an equal one, another owner or
        // no owner leads to the full comparison.
        const bool unwritten = now.owner != nullptr && entry.met.owner == now.owner && now.stamp < entry.epoch;
        // Checked, the value is compared anyway and a stamp that held over
        // a change is counted.
        const bool verify = unwritten && memo::verify_stamps.load(std::memory_order_relaxed);
        if ((unwritten && !verify) || entry.kept->matches(value)) {
            // Renewed after a comparison too, so that the next frame may be decided by the stamp
            // alone.
            entry.met = now;
            entry.epoch = memo::current_stamp();
            return append_cached(true);
        }
        if (verify) memo::missed_stamps.fetch_add(1, std::memory_order_relaxed);
    }
    morvek_assets::Bytes form = value.encode();
    // Worked out before `form` is moved into the resource.
    const size_t cost = value.record_size() + 2 * form.size();
    Cached entry{value.keep(), std::make_shared<const Resource>(Resource::create(std::move(form), true)), cost};
    entry.met = now;
    entry.epoch = morvek_assets::checkpoint::memo::current_stamp();
    // Replaced in place rather than inserted, so the entries behind it stay lined up with the
    // calls that follow.
    if (cursor == cached.size())
        cached.push_back(std::move(entry));
    else
        cached[cursor] = std::move(entry);
    return append_cached(true);
}

// Keeps the entries lined up when pointers come, go or change places. With A B C cached, a frame
// of B and C swaps to B A C and then B C A, and `finish` drops A. A new X in front is inserted,
// giving X A B C, and the rest match as before.
Status Recorder::append_shared_arc(const Held& pointer, bool share) {
    MORVEK_TRY(count());
    const auto same = [&](const Cached& entry) { return entry.kept->matches(pointer); };
    if (cursor < cached.size() && !same(cached[cursor])) {
        const auto later = std::find_if(cached.begin() + ptrdiff_t(cursor) + 1, cached.end(), same);
        if (later != cached.end()) {
            std::swap(cached[cursor], *later);
        } else {
            cached.insert(cached.begin() + ptrdiff_t(cursor),
                          Cached{pointer.keep(),
                                 std::make_shared<const Resource>(Resource::create(pointer.encode(), share)),
                                 kPointerCost});
        }
    } else if (cursor == cached.size()) {
        cached.push_back(Cached{pointer.keep(),
                                std::make_shared<const Resource>(Resource::create(pointer.encode(), share)),
                                kPointerCost});
    }
    return append_cached(share);
}

morvek_assets::Result<Snapshot> Recorder::finish() {
    cached.erase(cached.begin() + ptrdiff_t(std::min(cursor, cached.size())), cached.end());
    bands_.resize(std::min(band_cursor_, bands_.size()));
    words_at_.resize(std::min(words_cursor_, words_at_.size()));
    memo_ = nullptr;
    // On this failure `handed_` is still null from `begin`, so `follow` cannot accept the frame
    // and the next one starts without a predecessor.
    if (rebuilt_bound(data.bytes.size(), segments) > kFrameBound) {
        follows_ = false;
        return fail("State is too large for rewind");
    }
    moves_.clear();
    moves_of_ = moves_against_ = {};
    if (failed_ || fail_after) {
        handed_ = nullptr;
    } else {
        memo_store_.finish();
        // Taken before the move below, which hands the same buffer to the snapshot, so this
        // address later identifies the frame.
        handed_ = data.bytes.data();
        handed_size_ = data.bytes.size();
        handed_frame_ = frame_;
        if (!previous_.empty()) {
            moves_.assign(memo_store_.moves().begin(), memo_store_.moves().end());
            moves_of_ = {handed_, handed_size_};
            moves_against_ = previous_;
        }
    }
    follows_ = false;
    Snapshot out{std::move(data.bytes), std::move(segments)};
    data.bytes = {};
    segments = {};
    return out;
}

// Frames are recognised by address and size, not by content. The result views `moves_` and holds
// until the next `finish`; any other pair of frames gets an empty span.
std::span<const Move> Recorder::moves(std::span<const uint8_t> frame, std::span<const uint8_t> newest) const {
    const auto same = [](std::span<const uint8_t> a, std::span<const uint8_t> b) {
        return a.data() == b.data() && a.size() == b.size();
    };
    if (moves_of_.empty() || !same(frame, moves_of_) || !same(newest, moves_against_)) return {};
    return moves_;
}

// Accepts just the buffer that the last `finish` handed out, and once, since `handed_` is cleared.
// The next frame reads it through `previous_`, so it must stay alive and in place until that frame
// is finished.
void Recorder::follow(std::span<const uint8_t> newest) {
    follows_ = handed_ != nullptr && newest.data() == handed_ && newest.size() == handed_size_;
    previous_ = follows_ ? newest : std::span<const uint8_t>();
    previous_frame_ = follows_ ? handed_frame_ : 0;
    handed_ = nullptr;
}

}  // namespace morvek_pc::rewind::capture
