// Rewind recording files: export and import of a history's stretch, every
// refusal of a damaged or hostile file in its order, and the file as python
// reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "assets/game/build_profile.h"
#include "assets/morvek2/build_profile.h"
#include "pc/rewind/history.h"
#include "pc/savestate/container.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/rewind_frames.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::rewind {
namespace {

using recording::Recording;
using morvek_test::kTestIdentity;

// Success comes back as the text "imported", so one string comparison covers both accepted and
// refused files, and the table of cases below can hold values on either side of a limit.
std::string imported_error(const std::vector<uint8_t>& file, std::string_view identity = kTestIdentity) {
    const auto imported = History::import_for(file, identity);
    return imported.ok() ? std::string("imported") : imported.error();
}

// The exported stretch starts inside the history, not at its first entry, so the import has to
// rebuild positions that had older neighbours when they were recorded.
TEST(RewindRecordingFile, AnExportImportsToTheSamePositions) {
    History h;
    // One resource object goes into all forty frames. That is what lets the checks below tell a
    // shared resource from forty copies of it.
    const auto everyone = std::make_shared<const Resource>(Resource::create(std::vector<uint8_t>(5000, 1), true));
    // The pushed ticks are the even numbers 2 to 80, so a tick is never equal to its entry's index
    // and code that mixed the two up would fail here.
    for (uint64_t t = 1; t <= 40; ++t) {
        recording::Input input;
        // Each frame gets its own pad value, 3 for the first and 120 for the last, so an input
        // attached to a neighbouring frame would show in the comparison below.
        input.pad = uint16_t(t * 3);
        Snapshot frame = morvek_test::synthetic_frame(2000 + t * 10, uint32_t(t), {{100, everyone}}, {{200, 400}});
        ASSERT_TRUE(h.push(t * 2, 30, std::move(frame), input).ok());
    }
    // Both ends are ticks and both are included. With all forty frames kept, entry 5 is tick 12
    // and the stretch runs from 12 to 80, 35 frames.
    const auto file = h.export_for({h.entries[5].tick, h.entries.back().tick}, "{\"a\":1}", kTestIdentity);
    ASSERT_TRUE(file.ok()) << file.error();
    auto imported = History::import_for(*file, kTestIdentity);
    ASSERT_TRUE(imported.ok()) << imported.error();
    History& got = imported->first;
    EXPECT_EQ(imported->second, "{\"a\":1}");
    ASSERT_EQ(got.entries.size(), h.entries.size() - 5);
    // A delta relates a frame to the one before it. The oldest frame of the stretch has no
    // predecessor in the file, so it must arrive without one.
    EXPECT_FALSE(got.entries.front().delta);
    // The shared resource is one, charged once.
    EXPECT_EQ(got.shared.size(), 1u);
    for (size_t i = 0; i < got.entries.size(); ++i) {
        EXPECT_EQ(got.entries[i].tick, h.entries[i + 5].tick);
        EXPECT_EQ(got.entries[i].input, h.entries[i + 5].input);
        // The whole payloads are compared, not the deltas: the two histories may store a position
        // differently, but what they rebuild must be equal byte for byte.
        const auto theirs = h.snapshot(i + 5).value()->bytes();
        const auto ours = got.snapshot(i).value()->bytes();
        ASSERT_TRUE(theirs.ok() && ours.ok());
        EXPECT_EQ(ours.value(), theirs.value()) << i;
    }
    // The memory total is added up again from the parts, so an import that charged a piece twice
    // or forgot one would not match `used`.
    size_t charged = 0;
    // Segments are charged by capacity, not by size, since the vector holds that memory whether or
    // not it is filled. Input and delta cost something only where they are present.
    for (const Entry& e : got.entries)
        charged += kEntryCharge + kSegmentCharge * e.segments.capacity() + (e.input ? kInputCharge : 0) +
                   (e.delta ? e.delta->memory() : 0);
    // The resource is added once, outside the loop over entries, and by its stored bytes, not by
    // the 5000 it was made from.
    charged += everyone->stored.size() + kResourceCharge;
    EXPECT_EQ(got.used, charged);
}

TEST(RewindRecordingFile, TwoFramesKeepTheSecondDeltaOnly) {
    History h;
    morvek_test::push_frames(h, {1, 2, 3, 4});
    // Ticks 2 and 3 are entries 1 and 2, neither of them an end of the history, so the export has
    // to cut on both sides.
    const auto file = h.export_for({2, 3}, "", kTestIdentity);
    ASSERT_TRUE(file.ok()) << file.error();
    // The first eight bytes are the recording's prefix; what follows is an ordinary savestate
    // container, which decodes by itself.
    const auto read = savestate::decode<Recording>(std::span(*file).subspan(8));
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read->frames.size(), 2u);
    EXPECT_FALSE(read->frames[0].delta);
    // The delta between two neighbours in the stretch is written as the history holds it.
    EXPECT_EQ(read->frames[1].delta, h.entries[2].delta);
    // The base is the newest frame of the stretch, here index 2, tick 3. Older frames are reached
    // from it by going back through the deltas.
    EXPECT_EQ(read->base, h.snapshot(2).value()->data);
    // In turn: a start past the newest tick, a single frame, a reversed pair and an end past the
    // newest tick. `export_for` does not clamp an interval into the history, so a caller with a
    // wider range has to do that first.
    for (const auto& interval : {std::pair<uint64_t, uint64_t>{7, 3}, {2, 2}, {3, 2}, {2, 9}})
        EXPECT_EQ(h.export_for(interval, "", kTestIdentity).error(), "Select at least two recorded frames to export");
}

// The file form before deltas had pieces.
struct UnpiecedDelta {
    // The current delta has the same two fields and then its list of pieces. A payload of this
    // older form has nothing in that place, so it can't be read with the current type.
    std::vector<uint8_t> block;
    size_t len = 0;
    MORVEK_FIELDS(block, len)
};
// The payload holds bare values one after another, without names, so the order given to
// MORVEK_FIELDS is the file format. Reordering or adding a field here would make the test write
// some other format.
struct UnpiecedFrame {
    uint64_t tick = 0;
    std::optional<recording::Input> input;
    size_t len = 0;
    std::optional<UnpiecedDelta> delta;
    std::vector<recording::Part> parts;
    MORVEK_FIELDS(tick, input, len, delta, parts)
};
struct UnpiecedRecording {
    uint32_t version = 2;
    std::string game, metadata;
    std::vector<Resource> resources;
    std::vector<UnpiecedFrame> frames;
    std::vector<uint8_t> base;
    MORVEK_FIELDS(version, game, metadata, resources, frames, base)
};

// A file of the format before pieces (every delta the frames' exclusive-or
// whole) still imports, to the positions it was exported from.
TEST(RewindRecordingFile, AFileOfTheVersionBeforePiecesStillImports) {
    History h;
    morvek_test::push_frames(h, {1, 2, 3, 4, 5}, 3000);
    const auto file = h.export_for({1, 5}, "{}", kTestIdentity);
    ASSERT_TRUE(file.ok()) << file.error();
    const Recording now = savestate::decode<Recording>(std::span(*file).subspan(8)).value();
    EXPECT_EQ(now.version, recording::kVersion);
    // The values are given by position and the frame list starts empty; the loop below converts
    // the frames one at a time. Everything but the version and the deltas is carried over as it
    // is.
    UnpiecedRecording old{recording::kUnpiecedVersion, now.game, now.metadata, now.resources, {}, now.base};
    for (const recording::Frame& f : now.frames) {
        // Only a delta without pieces can be written in the old form. Dropping a list that was not
        // empty would change what the delta means, so the test stops here instead.
        ASSERT_TRUE(!f.delta || f.delta->pieces.empty());
        std::optional<UnpiecedDelta> delta;
        if (f.delta) delta = UnpiecedDelta{f.delta->block, f.delta->len};
        old.frames.push_back(UnpiecedFrame{f.tick, f.input, f.len, delta, f.parts});
    }
    const auto container = savestate::encode(old);
    ASSERT_TRUE(container.ok());
    // The prefix is the same for both forms. The reader tells them apart by the version number
    // inside the container.
    std::vector<uint8_t> old_file(recording::kMagic.begin(), recording::kMagic.end());
    old_file.insert(old_file.end(), container->begin(), container->end());
    auto imported = History::import_for(old_file, kTestIdentity);
    ASSERT_TRUE(imported.ok()) << imported.error();
    ASSERT_EQ(imported->first.entries.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(imported->first.snapshot(i).value()->data, h.snapshot(i).value()->data) << i;
    // A damaged delta of the old form is refused as one of the new.
    old.frames[2].delta->len += 1;
    // Encoding again gives the container a length and digest that match the changed payload, so
    // the refusal must come from the recording's own delta check and not from the container's.
    const auto damaged = savestate::encode(old);
    std::vector<uint8_t> damaged_file(recording::kMagic.begin(), recording::kMagic.end());
    damaged_file.insert(damaged_file.end(), damaged->begin(), damaged->end());
    EXPECT_EQ(imported_error(damaged_file), "Invalid recording frame order or delta length");
}

// One row per message, in the order the reader checks.
TEST(RewindRecordingFile, EveryRefusalInItsOrder) {
    const Recording sample = morvek_test::sample_recording(3);
    const std::vector<uint8_t> good = morvek_test::recording_file(sample);
    // The unchanged sample has to import first; otherwise the refusals below could come from the
    // sample and not from the change each row makes.
    ASSERT_EQ(imported_error(good), "imported");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each call changes a fresh copy of the sample and encodes it again. The rows stay
    // independent, and the container around the change is always intact.
    const auto broken = [&](std::function<void(Recording&)> change) {
        Recording r = sample;
        change(r);
        return morvek_test::recording_file(r);
    };
    const auto bytes = [](std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    std::vector<uint8_t> other_prefix = good;
    // Only the last byte of the prefix changes. The row for the previous format also differs in
    // that byte alone, yet gets a message of its own.
    other_prefix[7] = 'X';
    std::vector<uint8_t> old_version(good.begin(), good.begin() + 8);
    // The recording's prefix stays valid and only the container's program version changes, so the
    // container's own error comes back behind the recording's opening words.
    const auto container = morvek_test::with_version(std::vector<uint8_t>(good.begin() + 8, good.end()), "0.35.0");
    old_version.insert(old_version.end(), container.begin(), container.end());
    // Repeats the last frame up to `n` and numbers the ticks from 1. With 902 frames and step 0
    // the span is zero, so only the count can be at fault. With 901 frames and step 1 the ticks
    // run from 1 to 901, a span of 900, the largest accepted.
    const auto frames_of = [&](size_t n, uint64_t step) {
        return broken([n, step](Recording& r) {
            const recording::Frame last = r.frames.back();
            r.frames.resize(n, last);
            for (size_t i = 0; i < n; ++i) r.frames[i].tick = 1 + i * step;
        });
    };
    // The deadzone rows show both limits as inclusive: 5 and 40 import, 4 and 41 are refused.
    const auto native = [&](std::function<void(navigation::NativeInput&)> change) {
        return broken([change](Recording& r) { change(*r.frames[1].input->native->navigation); });
    };
    // The camera rows show a half-open range: a field of view of 1 imports, while 179 is already
    // refused.
    const auto fov = [&](float v) { return broken([v](Recording& r) { r.frames[1].input->camera->fov = v; }); };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        // The expected text is "imported" for the rows that sit just inside a limit.
        std::string message;
    };
    // One message covers several checks: frame count, tick span, a delta on the first frame, base
    // length, metadata size and resource count.
    const std::string interval = "Invalid recording interval or metadata";
    const std::string navigation = "Invalid recording native navigation";
    // The frames are 4096 bytes long. A piece pairs an older length with a newer one; each side
    // must add up to its frame, and the larger of each pair must add up to the delta's length.
    // {4000, 4000} and {96, 96} give 4096 three times. {4000, 3999} and {96, 97} fit both frames
    // but give 4000 + 97 = 4097, so they are refused.
    const std::string order = "Invalid recording frame order or delta length";
    const std::vector<Case> cases = {
        {"seven bytes", bytes("MORVEKR"), "Not a Morvek rewind recording"},
        {"the previous format", bytes("MORVEKRP"),
         "This recording uses the previous format; open it with the game version that exported it"},
        {"another prefix", other_prefix, "Not a Morvek rewind recording"},
        {"another program version", old_version,
         "Cannot read this rewind recording: Savestate is from v0.35.0; use that game version to load it"},
        {"a damaged container", std::vector<uint8_t>(good.begin(), good.end() - 9),
         "Cannot read this rewind recording: Damaged savestate: unexpected end of gzip data"},
        {"another format number", broken([](Recording& r) { r.version = 4; }),
         "Recording requires a different format or game disc"},
        {"another game", broken([](Recording& r) { r.game = "other"; }),
         "Recording requires a different format or game disc"},
        {"one frame", broken([](Recording& r) { r.frames.resize(1); r.base.resize(r.frames[0].len); }), interval},
        {"902 frames", frames_of(902, 0), interval},
        {"901 frames 900 apart", frames_of(901, 1), "imported"},
        {"a span of 901", broken([](Recording& r) { r.frames.back().tick = r.frames.front().tick + 901; }), interval},
        {"a first frame with a delta", broken([](Recording& r) { r.frames[0].delta = r.frames[1].delta; }), interval},
        {"the base one byte short", broken([](Recording& r) { r.base.pop_back(); }), interval},
        {"metadata of 4 MiB and a byte", broken([](Recording& r) { r.metadata.assign((4 << 20) + 1, ' '); }),
         interval},
        {"100,001 resources", broken([](Recording& r) { r.resources.resize(100001); }), interval},
        {"resources over 512 MiB", broken([](Recording& r) { r.resources[0].len = (size_t(512) << 20) + 1; }),
         "Recording resources exceed the memory limit"},
        {"a resource that decodes short", broken([](Recording& r) { r.resources[0].len += 1; }),
         "Incomplete rewind resource"},
        {"deadzone 4", native([](navigation::NativeInput& n) { n.deadzone = 4; }), navigation},
        {"deadzone 41", native([](navigation::NativeInput& n) { n.deadzone = 41; }), navigation},
        {"deadzone 5", native([](navigation::NativeInput& n) { n.deadzone = 5; }), "imported"},
        {"deadzone 40", native([](navigation::NativeInput& n) { n.deadzone = 40; }), "imported"},
        {"a yaw not a number", native([nan](navigation::NativeInput& n) { n.yaw = nan; }), navigation},
        {"a stick infinite", native([](navigation::NativeInput& n) { n.sticks[1][0] = INFINITY; }), navigation},
        {"a frame over 512 MiB", broken([](Recording& r) { r.frames[1].len = (size_t(512) << 20) + 1; }),
         "Recording frame exceeds the memory limit"},
        {"a field of view of 1", fov(1), "imported"},
        {"a field of view of 179", fov(179), "Invalid recording camera"},
        {"a field of view below 1", fov(0.99f), "Invalid recording camera"},
        {"a camera not a number", broken([nan](Recording& r) { r.frames[1].input->camera->position[2] = nan; }),
         "Invalid recording camera"},
        {"a light not a number", broken([nan](Recording& r) { (*r.frames[1].input->light)[1] = nan; }),
         "Invalid recording light"},
        {"a frame without delta", broken([](Recording& r) { r.frames[1].delta.reset(); }),
         "Missing recording frame delta"},
        {"ticks not increasing", broken([](Recording& r) { r.frames[1].tick = r.frames[0].tick; }), order},
        {"a delta length that does not fit", broken([](Recording& r) { r.frames[1].delta->len += 1; }), order},
        {"pieces that add up", broken([](Recording& r) { r.frames[1].delta->pieces = {{4000, 4000}, {96, 96}}; }),
         "imported"},
        {"pieces short of the older frame",
         broken([](Recording& r) { r.frames[1].delta->pieces = {{4000, 4000}, {95, 96}}; }), order},
        {"pieces past the newer frame",
         broken([](Recording& r) { r.frames[1].delta->pieces = {{4000, 4000}, {96, 97}}; }), order},
        {"pieces whose residual is not the delta's length",
         broken([](Recording& r) { r.frames[1].delta->pieces = {{4000, 3999}, {96, 97}}; }), order},
        {"a piece of the largest length",
         broken([](Recording& r) { r.frames[1].delta->pieces = {{SIZE_MAX, 0}, {97, 4096}}; }), order},
        {"a delta that decodes short",
         broken([](Recording& r) {
             // Three lengths move together so that the length check passes: frame 1 becomes 4097,
             // and the deltas on both sides of it must cover the longer frame. The fault then
             // shows only when the block decodes to 4096 bytes.
             r.frames[1].delta->len += 1;
             r.frames[1].len += 1;
             r.frames[2].delta->len += 1;
         }),
         "Incomplete recording frame"},
        {"a words range of odd length",
         broken([](Recording& r) { std::get<Segment::Words>(r.frames[1].parts[1].part).range.second -= 1; }),
         "Invalid recording texture range"},
        {"a words range before the previous part",
         broken([](Recording& r) { std::get<Segment::Words>(r.frames[1].parts[1].part).range.first = 10; }),
         "Invalid recording texture range"},
        {"a words range past the frame",
         broken([](Recording& r) { std::get<Segment::Words>(r.frames[1].parts[1].part).range.second = 5000; }),
         "Invalid recording texture range"},
        {"a shared part past the frame",
         broken([](Recording& r) { std::get<recording::Part::Shared>(r.frames[1].parts[2].part).at = 4097; }),
         "Invalid recording resource position"},
        {"a resource index equal to the count",
         broken([](Recording& r) {
             // The count is one past the last valid index, the smallest value that must be
             // refused.
             std::get<recording::Part::Shared>(r.frames[1].parts[2].part).resource = r.resources.size();
         }),
         "Missing recording resource"},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every failing row by its
    // name.
    for (const Case& c : cases) EXPECT_EQ(imported_error(c.file), c.message) << c.name;
    // The same mismatch from the other side: the file is unchanged and the identity of the game
    // being played differs.
    EXPECT_EQ(imported_error(good, "other"), "Recording requires a different format or game disc");
}

// A recording of the other game, as the profiles in effect know it, is
// named by that game.
TEST(RewindRecordingFile, TheOtherGamesRecordingNamesIt) {
    const morvek_test::TempDir dir;
    // Sixty-four characters is the length of a SHA-256 digest in hexadecimal. The repeated letters
    // make identities that cannot be confused with one another.
    const std::string japan(64, 'a'), main(64, 'b');
    morvek_assets::morvek2::BuildProfile second;
    second.japan.executable_digest = japan;
    morvek_assets::game::BuildProfile first;
    first.main_exe.sha256 = main;
    ASSERT_TRUE(morvek_test::write_text(dir / "m2.json", second.json_text()));
    ASSERT_TRUE(morvek_test::write_text(dir / "m1.json", first.json_text()));
    // Both profile files are written before the variables point to them, and the named object
    // keeps the settings in place while the imports below run.
    const morvek_test::ScopedEnv env(
        {{"MORVEK_M2_PROFILE", (dir / "m2.json").string()}, {"MORVEK_PROFILE", (dir / "m1.json").string()}});
    // Only the recorded game changes, so the frames and the container stay valid and the game
    // check alone decides.
    const auto made_by = [](const std::string& game) {
        Recording r = morvek_test::sample_recording(3);
        r.game = game;
        return morvek_test::recording_file(r);
    };
    EXPECT_EQ(imported_error(made_by(japan), main),
              "This rewind recording was made by Morvek 2 (Japan); import it while playing Morvek 2 (Japan)");
    EXPECT_EQ(imported_error(made_by(main), japan),
              "This rewind recording was made by Kelvash Dravel; import it while playing Kelvash Dravel");
    // A digest that neither profile holds can't be named, so the general message remains.
    EXPECT_EQ(imported_error(made_by(std::string(64, 'c')), main), "Recording requires a different format or game disc");
}

// python3 reads the file: past the prefix, the container's header, the
// gzip body with its length and SHA-256, and every delta and resource as
// LZ4 blocks.
TEST(RewindRecordingFile, PythonReadsTheExportedFile) {
    const std::optional<std::string> python = morvek_test::python_with("lz4.block");
    if (!python) GTEST_SKIP() << "python3 with python3-lz4 is not installed";
    // Without inputs the frames' forms are the file's own fields alone.
    Recording sample = morvek_test::sample_recording(4);
    // The script asserts a zero byte where each frame's input would begin, so a frame that kept
    // its input would fail there.
    for (recording::Frame& f : sample.frames) f.input.reset();
    // One delta gets pieces so that the script reads a list with entries as well as empty ones;
    // 4000 + 96 is the 4096 its length check expects.
    sample.frames[1].delta->pieces = {{4000, 4000}, {96, 96}};
    const std::vector<uint8_t> file = morvek_test::recording_file(sample);
    const morvek_test::TempDir dir;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // python opens the file.
    std::ofstream(dir / "take.mreplay", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // Byte 12 of the container is the length of a field starting at 13. After it come eight bytes
    // of size, low byte first, 32 bytes of digest and the gzip body: a length of 6 puts them at
    // 19, 27 and 59. Numbers in the payload hold seven bits a byte, low bits first, so 4096 is
    // 0x80 0x20. The final assertions require the base to be as long as the last frame and the
    // cursor to end exactly at the payload's end, so a new field in the format needs a change here
    // too.
    const std::string script = R"(
import gzip, hashlib, lz4.block, struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'MORVEKR2'
c = data[8:]
assert c[:8] == b'MORVEKST'
at = 13 + c[12]
size = struct.unpack('<Q', c[at:at + 8])[0]
digest = c[at + 8:at + 40]
payload = gzip.decompress(c[at + 40:])
assert len(payload) == size and hashlib.sha256(payload).digest() == digest
p = 0
def varint():
    global p
    v = s = 0
    while True:
        b = payload[p]; p += 1
        v |= (b & 127) << s; s += 7
        if b < 128: return v
def take():
    global p
    n = varint(); b = payload[p:p + n]; p += n; return b
def byte():
    global p
    p += 1; return payload[p - 1]
assert varint() == 3
take(); take()
resources = varint()
for _ in range(resources):
    stored = take(); n = varint()
    if len(stored) != n: assert len(lz4.block.decompress(stored, uncompressed_size=n)) == n
frames = varint()
deltas = 0
for i in range(frames):
    varint()
    assert byte() == 0
    n = varint()
    if byte():
        block = take(); m = varint()
        assert len(lz4.block.decompress(block, uncompressed_size=m)) == m
        pieces = [(varint(), varint()) for _ in range(varint())]
        assert not pieces or sum(max(a, b) for a, b in pieces) == m
        deltas += 1
    for _ in range(varint()):
        if varint() == 0:
            varint(); assert varint() < resources
        else:
            varint(); varint(); assert byte() in (0, 1)
assert len(take()) == n
assert p == len(payload) and deltas == frames - 1
print('ok')
)";
    // After `-c` and the script, the path arrives as `sys.argv[1]`.
    const auto checked = morvek_test::run({*python, "-c", script, (dir / "take.mreplay").string()});
    EXPECT_EQ(checked.status, 0) << checked.err;
    // The script prints this after its last assertion, so the text shows that it ran to the end.
    EXPECT_EQ(checked.out, "ok\n");
}

}  // namespace
}  // namespace morvek_pc::rewind
