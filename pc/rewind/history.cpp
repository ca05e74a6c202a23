#include "pc/rewind/history.h"

#include <algorithm>

#include "assets/format.h"

namespace morvek_pc::rewind {

using morvek_assets::fail;
using morvek_assets::Status;
using morvek_assets::checkpoint::Held;

morvek_assets::Error unavailable() { return fail("Rewind position is unavailable"); }

namespace capture {

void Recorder::begin() {
    frame_.clear();
    run_.bytes.clear();
    current_.clear();
    operations_ = 0;
}

void Recorder::close_run() {
    if (run_.bytes.empty()) return;
    frame_.push_back(Piece{std::move(run_.bytes), nullptr, 0});
    run_.bytes.clear();
}

Frame Recorder::finish() {
    close_run();
    Frame out = std::move(frame_);
    previous_ = std::move(current_);
    begin();
    return out;
}

Status Recorder::count() {
    if (fail_after && operations_ >= *fail_after) return fail("Rewind capture failed");
    ++operations_;
    return {};
}

Status Recorder::words(std::span<const uint16_t> words) {
    MORVEK_TRY(count());
    run_.varint(words.size());
    for (uint16_t w : words) run_.varint(w);
    return {};
}

Status Recorder::append_value(const std::function<void(morvek_assets::codec::Writer&)>& write) {
    MORVEK_TRY(count());
    write(run_);
    return {};
}

void Recorder::keep(const Held& value, bool share) {
    close_run();
    if (share)
        for (const auto& [p, size] : previous_)
            if (p->matches(value)) {
                frame_.push_back(Piece{{}, p, size});
                current_.emplace_back(p, size);
                return;
            }
    Kept kept(value.keep());
    const size_t size = kept->encode().size();
    frame_.push_back(Piece{{}, kept, size});
    current_.emplace_back(std::move(kept), size);
}

Status Recorder::append_shared(const Held& value) {
    MORVEK_TRY(count());
    keep(value, true);
    return {};
}

Status Recorder::append_shared_arc(const Held& pointer, bool share) {
    MORVEK_TRY(count());
    keep(pointer, share);
    return {};
}

Snapshot rebuild(const Frame& frame) {
    Snapshot out;
    for (const Piece& piece : frame) {
        if (piece.shared) {
            const morvek_assets::Bytes bytes = piece.shared->encode();
            out.bytes.insert(out.bytes.end(), bytes.begin(), bytes.end());
        } else {
            out.bytes.insert(out.bytes.end(), piece.bytes.begin(), piece.bytes.end());
        }
    }
    return out;
}

}  // namespace capture

void History::recount() {
    frames = entries.size();
    oldest = entries.empty() ? 0 : entries.front().tick;
    newest = entries.empty() ? 0 : entries.back().tick;
}

void History::hold(const capture::Frame& frame) {
    for (const capture::Piece& piece : frame) {
        if (!piece.shared) {
            bytes += piece.bytes.size();
            continue;
        }
        auto& [refs, size] = shared_[piece.shared.get()];
        if (refs++ == 0) {
            size = piece.size;
            bytes += size;
        }
    }
}

void History::release(const capture::Frame& frame) {
    for (const capture::Piece& piece : frame) {
        if (!piece.shared) {
            bytes -= piece.bytes.size();
            continue;
        }
        const auto at = shared_.find(piece.shared.get());
        if (at == shared_.end()) continue;
        if (--at->second.first == 0) {
            bytes -= at->second.second;
            shared_.erase(at);
        }
    }
}

Status History::push(uint64_t tick, uint16_t seconds, capture::Frame frame, std::optional<recording::Input> input) {
    if (!entries.empty() && tick <= entries.back().tick)
        return fail(morvek_assets::format("Rewind frame {} does not follow frame {}", tick, entries.back().tick));
    const size_t limit = std::max<size_t>(1, size_t(seconds) * kTicksPerSecond);
    hold(frame);
    entries.push_back(Entry{tick, std::move(input), std::move(frame)});
    while (entries.size() > limit) {
        release(entries.front().frame);
        entries.pop_front();
    }
    recount();
    return {};
}

morvek_assets::Result<Snapshot> History::snapshot(size_t index) const {
    if (index >= entries.size()) return unavailable();
    return capture::rebuild(entries[index].frame);
}

Status History::branch(size_t index) {
    if (index >= entries.size()) return unavailable();
    while (entries.size() > index + 1) {
        release(entries.back().frame);
        entries.pop_back();
    }
    recount();
    return {};
}

void History::clear() {
    entries.clear();
    shared_.clear();
    bytes = 0;
    recount();
    recorder.begin();
}

std::optional<size_t> History::at_or_below(uint64_t tick) const {
    const auto after = std::upper_bound(entries.begin(), entries.end(), tick,
                                        [](uint64_t t, const Entry& e) { return t < e.tick; });
    if (after == entries.begin()) return std::nullopt;
    return size_t(after - entries.begin()) - 1;
}

std::optional<size_t> History::find(uint64_t tick) const {
    const std::optional<size_t> at = at_or_below(tick);
    if (!at || entries[*at].tick != tick) return std::nullopt;
    return at;
}

// Recording files come with their own issue; until then neither direction
// reads or writes one.
morvek_assets::Result<morvek_assets::Bytes> History::export_for(std::pair<uint64_t, uint64_t>, std::string_view,
                                                                std::string_view) const {
    return fail("Rewind recordings are not available in this build");
}

morvek_assets::Result<std::pair<History, std::string>> History::import_for(morvek_assets::ByteSpan,
                                                                           std::string_view) {
    return fail("Rewind recordings are not available in this build");
}

}  // namespace morvek_pc::rewind
