/*
 * Builds repeatable inputs for rewind tests: snapshots, pairs of frames with their equal spans,
 * filled histories and recording files. The bytes follow from lengths, seeds and ticks alone, so a
 * failing case can be made again. The recording helpers form a chain: synthetic frames are pushed
 * into a history, the history is exported to a file, and the bytes after the magic are decoded
 * into a recording, which can be encoded into a file again. A setup step that reports a failure
 * there aborts the process.
 */
#include "tests/support/rewind_frames.h"

#include <algorithm>
#include <random>

#include "pc/savestate/container.h"

namespace morvek_test {

using morvek_pc::rewind::Resource;
using morvek_pc::rewind::Segment;
using morvek_pc::rewind::Snapshot;

std::vector<uint8_t> random_bytes(size_t len, uint32_t seed) {
    // The standard fixes mt19937's output, so a seed gives the same bytes everywhere, and a
    // shorter result is a prefix of a longer one.
    std::mt19937 draw(seed);
    std::vector<uint8_t> out(len);
    for (uint8_t& b : out) b = uint8_t(draw());
    return out;
}

Snapshot synthetic_frame(size_t len, uint32_t seed, std::vector<std::pair<size_t, std::shared_ptr<const Resource>>> shared,
                         std::vector<std::pair<size_t, size_t>> words) {
    Snapshot out;
    out.data.resize(len);
    // Wraps at 256: byte 1 is 7, and byte 251 is 1757 + 1 = 1758, stored as 222.
    for (size_t i = 0; i < len; ++i) out.data[i] = uint8_t(i * 7 + i / 251);
    // A few bytes that follow the seed.
    for (size_t k = 0; k < 4 && len > 0; ++k) out.data[(size_t(seed) * 31 + k * 997) % len] ^= uint8_t(seed + k + 1);
    size_t s = 0, w = 0;
    // Merges the two lists by offset, a shared resource going first on a tie. Both must already be
    // in ascending order: resources at 16 and 3000 with words from 64 give 16, 64, 3000.
    while (s < shared.size() || w < words.size()) {
        if (w == words.size() || (s < shared.size() && shared[s].first <= words[w].first)) {
            out.segments.push_back(Segment{Segment::Shared{shared[s].first, shared[s].second}});
            ++s;
        } else {
            out.segments.push_back(Segment{Segment::Words{words[w], true}});
            ++w;
        }
    }
    return out;
}

std::vector<uint8_t> exclusive_or(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<uint8_t> out(std::max(a.size(), b.size()), 0);
    for (size_t i = 0; i < a.size(); ++i) out[i] = a[i];
    for (size_t i = 0; i < b.size(); ++i) out[i] ^= b[i];
    return out;
}

std::vector<DeltaCase> delta_cases() {
    using morvek_pc::rewind::Span;
    // `newer` is drawn; `older` equals it inside the spans and differs at
    // every 40th byte outside them.
    const auto make = [](const char* name, size_t older_len, size_t newer_len, std::vector<Span> same) {
        // One seed for both frames makes them equal over their common length before any byte is
        // changed.
        DeltaCase c{name, random_bytes(older_len, 11), random_bytes(newer_len, 11), std::move(same)};
        for (size_t i = 0; i < c.older.size(); ++i) {
            const bool inside = std::any_of(c.same.begin(), c.same.end(),
                                            [&](const Span& s) { return i >= s.first && i < s.second; });
            // Changes bytes 7, 47, 87 and so on. XOR with a nonzero value can't leave a byte as it
            // was.
            if (!inside && i % 40 == 7) c.older[i] ^= 0x5A;
        }
        return c;
    };
    std::vector<DeltaCase> cases;
    cases.push_back(make("no spans", 3000, 3000, {}));
    cases.push_back(make("one span", 20000, 20000, {{1000, 19000}}));
    cases.push_back(make("a span at the start", 8000, 8000, {{0, 5000}}));
    cases.push_back(make("a span to the end", 8000, 8000, {{100, 8000}}));
    cases.push_back(make("a span too short to skip", 3000, 3000, {{100, 300}}));
    cases.push_back(make("touching spans", 9000, 9000, {{100, 2000}, {2000, 6000}}));
    cases.push_back(make("overlapping spans", 9000, 9000, {{100, 1000}, {500, 2000}}));
    cases.push_back(make("the older frame shorter", 5000, 9000, {{0, 4000}}));
    cases.push_back(make("the older frame longer", 9000, 5000, {{1000, 4900}}));
    // Only bytes 7 and 1048567 differ, which leaves one run of 1048559 equal bytes between them.
    cases.push_back(make("a long zero run", size_t(1) << 20, size_t(1) << 20, {{16, (size_t(1) << 20) - 16}}));
    std::vector<Span> many;
    // Spans are [50, 350), [400, 700) and so on. Each gap of 50 bytes is longer than the step of
    // 40, so it holds at least one changed byte.
    for (size_t i = 0; i < 64; ++i) many.push_back({50 + i * 350, 50 + i * 350 + 300});
    cases.push_back(make("many spans", 64 * 350 + 100, 64 * 350 + 100, many));
    cases.push_back(make("empty", 0, 0, {}));
    cases.push_back(make("tiny", 11, 11, {}));
    return cases;
}

void push_frames(morvek_pc::rewind::History& history, const std::vector<uint64_t>& ticks, size_t len) {
    for (uint64_t tick : ticks) {
        morvek_pc::rewind::recording::Input input;
        // Keeps the low 16 bits, so tick 65537 gives pad 1.
        input.pad = uint16_t(tick);
        const morvek_assets::Status pushed =
            history.push(tick, 30, synthetic_frame(len, uint32_t(tick)), std::move(input));
        if (!pushed.ok()) std::abort();
    }
}

std::vector<uint8_t> recording_file(const morvek_pc::rewind::recording::Recording& recording) {
    const auto container = morvek_pc::savestate::encode(recording);
    if (!container.ok()) std::abort();
    std::vector<uint8_t> out(morvek_pc::rewind::recording::kMagic.begin(), morvek_pc::rewind::recording::kMagic.end());
    out.insert(out.end(), container->begin(), container->end());
    return out;
}

morvek_pc::rewind::recording::Recording sample_recording(size_t frames) {
    morvek_pc::rewind::History history;
    // Made once outside the loop, so the frames hold the same pointer, while `own` is a new object
    // for each frame.
    const auto everyone = std::make_shared<const Resource>(Resource::create(std::vector<uint8_t>(3000, 4), true));
    for (size_t i = 0; i < frames; ++i) {
        const auto own = std::make_shared<const Resource>(Resource::create(random_bytes(100, uint32_t(i)), true));
        Snapshot frame = synthetic_frame(4096, uint32_t(i), {{16, everyone}, {3000, own}}, {{64, 1064}});
        morvek_pc::rewind::recording::Input input;
        input.pad = uint16_t(i);
        input.camera = morvek_pc::debug::camera::Camera{{1, 2, 3}, 0.5f, 0.25f, 60};
        input.light = std::array<float, 3>{4, 5, 6};
        input.native = morvek_pc::rewind::recording::NativeInput{
            morvek_pc::navigation::NativeInput{0.5f, 12, {}, 20, true}, std::nullopt, std::nullopt, false};
        // Ticks start at 1 to match the range {1, frames} exported below.
        if (!history.push(i + 1, 30, std::move(frame), std::move(input)).ok()) std::abort();
    }
    const auto file = history.export_for({1, frames}, "{}", kTestIdentity);
    if (!file.ok()) std::abort();
    // The container starts right after the magic, so the magic is cut off before decoding.
    auto read = morvek_pc::savestate::decode<morvek_pc::rewind::recording::Recording>(
        std::span(*file).subspan(morvek_pc::rewind::recording::kMagic.size()));
    if (!read.ok()) std::abort();
    return std::move(read).value();
}

std::vector<uint8_t> with_version(std::vector<uint8_t> container, std::string_view version) {
    // The magic, the format number, then the version's length and text.
    const size_t at = 12;
    // at() throws if the container ends before the length byte.
    const size_t old = container.at(at);
    std::vector<uint8_t> out(container.begin(), container.begin() + ptrdiff_t(at));
    // The length is a single byte, so the new text may have at most 255 characters.
    out.push_back(uint8_t(version.size()));
    out.insert(out.end(), version.begin(), version.end());
    // With an old length of 5, the text fills bytes 13 to 17 and the copy resumes at 18.
    out.insert(out.end(), container.begin() + ptrdiff_t(at + 1 + old), container.end());
    return out;
}

// Visits the members in the order MORVEK_FIELDS lists them.
morvek_assets::Status Toy::capture(morvek_assets::checkpoint::Capture& c) const {
    MORVEK_TRY(c.value(tick));
    MORVEK_TRY(c.shared(scenery));
    MORVEK_TRY(c.shared_arc(asset));
    MORVEK_TRY(c.words(vram));
    return c.value(tail);
}

}  // namespace morvek_test
