// Rewind frames for tests: synthetic snapshots of given lengths with shared
// resources and word ranges, a toy root state that captures itself through
// every operation of the capture interface, and histories filled with
// frames.
//
//     History history;
//     morvek_test::push_frames(history, {1, 2, 5});   // three 64-byte frames
//     Snapshot frame = morvek_test::synthetic_frame(4096, 7, {{0, resource}}, {{64, 128}});
//     Toy toy;  toy.capture(history.recorder);        // or a FlatCapture
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/checkpoint.h"
#include "assets/fields.h"
#include "pc/rewind/frame.h"
#include "pc/rewind/history.h"
#include "pc/rewind/recording.h"

namespace morvek_test {

// `len` bytes of data drawn from `seed` (a few changed bytes between seeds
// near each other compress to little), with the given shared resources at
// their offsets and word ranges.
morvek_pc::rewind::Snapshot synthetic_frame(
    size_t len, uint32_t seed,
    std::vector<std::pair<size_t, std::shared_ptr<const morvek_pc::rewind::Resource>>> shared = {},
    std::vector<std::pair<size_t, size_t>> words = {});
// `len` bytes that do not compress.
std::vector<uint8_t> random_bytes(size_t len, uint32_t seed);

// Two frames' data and the spans where they hold equal bytes, for the
// delta's packer: a table over span places and lengths, both lengths
// apart, zero runs longer than a block's length byte and many cuts.
struct DeltaCase {
    const char* name;
    std::vector<uint8_t> older;
    std::vector<uint8_t> newer;
    std::vector<morvek_pc::rewind::Span> same;
};
std::vector<DeltaCase> delta_cases();
// Their exclusive-or, the shorter padded with zeros.
std::vector<uint8_t> exclusive_or(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// Rewind recordings for the file checks: a valid one, then its file with
// one field broken at a time (the payload and container encoded again, so
// the check under test is the first to fail).
inline constexpr std::string_view kTestIdentity = "test-game";
// A recording of `frames` synthetic frames (ticks 1, 2, ...) of 4,096 bytes,
// each with a resource every frame shares, one of its own and a words
// range, an input with a camera, a light and a native navigation.
morvek_pc::rewind::recording::Recording sample_recording(size_t frames = 3);
// "MORVEKR2" and the recording's container.
std::vector<uint8_t> recording_file(const morvek_pc::rewind::recording::Recording& recording);
// A container with its version text replaced.
std::vector<uint8_t> with_version(std::vector<uint8_t> container, std::string_view version);

// Pushes a synthetic frame of `len` bytes for each tick, with an input;
// `seconds` 30.
void push_frames(morvek_pc::rewind::History& history, const std::vector<uint64_t>& ticks, size_t len = 64);

// A root state with a value, a list kept by content, an asset held through a
// shared pointer and video-memory words.
struct Toy {
    uint32_t tick = 0;
    std::vector<int32_t> scenery = std::vector<int32_t>(500, 3);
    std::shared_ptr<const std::string> asset = std::make_shared<const std::string>(2000, 'a');
    std::vector<uint16_t> vram = std::vector<uint16_t>(256, 0x7FFF);
    std::string tail = "end";

    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& c) const;

    MORVEK_FIELDS(tick, scenery, asset, vram, tail)
    bool operator==(const Toy& o) const {
        return tick == o.tick && scenery == o.scenery && *asset == *o.asset && vram == o.vram && tail == o.tail;
    }
};

}  // namespace morvek_test
