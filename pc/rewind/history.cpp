#include "pc/rewind/history.h"

#include <algorithm>

#include "assets/format.h"

namespace morvek_pc::rewind {

using morvek_assets::fail;
using morvek_assets::Status;

morvek_assets::Error unavailable() { return fail("Rewind position is unavailable"); }

namespace capture {

void Recorder::begin() {
    frame_.bytes.clear();
    operations_ = 0;
}

Snapshot Recorder::finish() {
    Snapshot out{std::move(frame_.bytes)};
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
    frame_.varint(words.size());
    for (uint16_t w : words) frame_.varint(w);
    return {};
}

Status Recorder::append_value(const std::function<void(morvek_assets::codec::Writer&)>& write) {
    MORVEK_TRY(count());
    write(frame_);
    return {};
}

Status Recorder::append_shared(const morvek_assets::checkpoint::Held& value) {
    MORVEK_TRY(count());
    frame_.raw(value.encode());
    return {};
}

Status Recorder::append_shared_arc(const morvek_assets::checkpoint::Held& pointer, bool) {
    MORVEK_TRY(count());
    frame_.raw(pointer.encode());
    return {};
}

}  // namespace capture

void History::recount() {
    frames = entries.size();
    oldest = entries.empty() ? 0 : entries.front().tick;
    newest = entries.empty() ? 0 : entries.back().tick;
}

Status History::push(uint64_t tick, uint16_t seconds, Snapshot snapshot, std::optional<recording::Input> input) {
    if (!entries.empty() && tick <= entries.back().tick)
        return fail(morvek_assets::format("Rewind frame {} does not follow frame {}", tick, entries.back().tick));
    const size_t limit = std::max<size_t>(1, size_t(seconds) * kTicksPerSecond);
    bytes += snapshot.bytes.size();
    entries.push_back(Entry{tick, std::move(input), std::move(snapshot)});
    while (entries.size() > limit) {
        bytes -= entries.front().snapshot.bytes.size();
        entries.pop_front();
    }
    recount();
    return {};
}

morvek_assets::Result<Snapshot> History::snapshot(size_t index) const {
    if (index >= entries.size()) return unavailable();
    return entries[index].snapshot;
}

Status History::branch(size_t index) {
    if (index >= entries.size()) return unavailable();
    while (entries.size() > index + 1) {
        bytes -= entries.back().snapshot.bytes.size();
        entries.pop_back();
    }
    recount();
    return {};
}

void History::clear() {
    entries.clear();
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
