/*
 * Checks how a sound's place becomes a pan and a volume, how playing it gives channel levels, a
 * voice and a repeat window, and how ambience draws its cues from a seeded generator.
 * `Listener::parameters` comes first, and its pan and volume go into `Audio::play`.
 * `Audio::ambient` stamps the same `last_played` timers but uses voices 0 to 3, apart from the
 * rotation for effects. State lives in the `Audio` object and the generator passed in, so the
 * tests compare both after a call to catch a stray write or draw.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/audio.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::audio {
namespace {

namespace codec = morvek_assets::codec;
using math::Vector3;
using morvek_test::seed_where;
using morvek_test::synthetic_math;
using Heard = std::optional<std::pair<int32_t, uint8_t>>;

// Offsets the synthetic root measures exactly: 4096 is 256 sixteenths,
// 1024 is 64.
constexpr Vector3<int32_t> kEar{1000, -500, 2000};

// The ear sits away from the world origin, so a result computed from absolute coordinates instead
// of differences would fail the rows.
Vector3<int32_t> from_ear(int32_t dx, int32_t dy, int32_t dz) { return {kEar.x + dx, kEar.y + dy, kEar.z + dz}; }

// Volume is 127 - d * 127 / range with d in sixteenths, and pan is the bearing less the yaw,
// divided by 16. For the turned listener that is (-1024 - 1024) / 16 = -128 and 127 - 256 * 127 /
// 300 = 127 - 108 = 19.
TEST(Morvek2AudioCues, ListenerParameters) {
    struct Row {
        const char* name;
        // Empty for a sound without a place, which gives pan 0 and volume 127 even at range 0.
        std::optional<Vector3<int32_t>> at;
        int32_t range;
        int16_t yaw;
        // Pan, then volume; empty when the sound is not heard.
        Heard heard;
    };
    // The refused limit rows use a range of 30000 so that distance cannot be the cause: 16384 is
    // only 1024 sixteenths and 32768 only 2048.
    const std::vector<Row> rows = {
        {"unplaced", std::nullopt, 0, 700, std::pair{0, 127}},
        {"distance equal to the range", from_ear(4096, 0, 0), 256, 0, std::nullopt},
        // 127 - 256 * 127 / 257; straight along +X the bearing is -1024.
        {"one inside the range", from_ear(4096, 0, 0), 257, 0, std::pair{-64, 1}},
        {"turned listener", from_ear(4096, 0, 0), 300, 1024, std::pair{-128, 19}},
        {"small range", from_ear(-1024, 0, 0), 65, 0, std::pair{64, 2}},
        {"height at its limit", from_ear(0, -16383, 0), 2048, 32, std::pair{-2, 64}},
        {"height past its limit", from_ear(0, -16384, 0), 30000, 0, std::nullopt},
        {"x past its limit", from_ear(32768, 0, 0), 30000, 0, std::nullopt},
        {"z past its limit", from_ear(0, 0, -32768), 30000, 0, std::nullopt},
        // The sum 2,415,755,267 wraps negative: t = ~s has one leading zero,
        // so e = 0, the mantissa s >> 24 = -113 and the root table entry 143
        // (512 * sqrt(113) = 5443) shifted left 15 and right 16 gives 2721,
        // though the true distance is 3071 sixteenths. The bearing of
        // (-32767, -32767) is -1536.
        {"wrapped sum, audible", from_ear(32767, 16383, 32767), 2722, 0, std::pair{-96, 1}},
        {"wrapped sum, at the range", from_ear(32767, 16383, 32767), 2721, 0, std::nullopt},
    };
    // The wrapped rows rest on this entry, so a changed table stops the test here instead of
    // showing up as an odd volume below.
    ASSERT_EQ(morvek_test::synthetic_math_tables().square_root[143], 5443);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Listener listener{kEar, row.range, row.yaw};
        const auto heard = listener.parameters(row.at, synthetic_math());
        // A failed calculation and silence are separate results: `ok()` covers the first, the
        // empty optional inside covers the second.
        ASSERT_TRUE(heard.ok()) << heard.error();
        EXPECT_EQ(*heard, row.heard);
    }
}

// The pan's sine takes level from one channel while the other keeps the full volume. The shift
// rounds down, so the sides differ by one: 401 * 127 >> 12 is 12 and leaves 115, but -50927 >> 12
// is -13 and leaves 114.
TEST(Morvek2AudioCues, PlayPansAndAttenuates) {
    // Table sines of 64 and 128 units: 401 and 799.
    ASSERT_EQ(morvek_test::synthetic_math_tables().sin_cos[64][0], 401);
    struct Row {
        int32_t pan;
        uint8_t volume;
        uint8_t left, right;
    };
    const std::vector<Row> rows = {
        {0, 127, 127, 127},   // sin 0 = 0
        {64, 127, 115, 127},  // 127 - (401 * 127 >> 12)
        // Negated sine, rounded down before its magnitude is taken, and the
        // channels swapped.
        {-64, 127, 127, 114},
        {-128, 127, 127, 102},
        {64, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pan);
        Audio audio;
        // The cue takes the current voice and then moves the counter on by one, hence 9 in the cue
        // and 10 afterwards.
        audio.next_voice = 9;
        const std::optional<Sound> cue = audio.play(120, row.pan, row.volume, 500, synthetic_math());
        EXPECT_EQ(cue, (Sound{120, 9, 36, row.left, row.right}));
        EXPECT_EQ(audio.next_voice, 10);
        // Timers are kept per sixteen ids: 120 / 16 = 7.
        EXPECT_EQ(audio.last_played[7], 500);
    }
}

// Joins the two steps: the pair {0, 127} from an unplaced sound leaves both channels at 127.
// Neither the range of 100 nor the yaw of 300 affects it.
TEST(Morvek2AudioCues, UnplacedSoundPlaysAtTheListenerVolume) {
    const auto heard = Listener{kEar, 100, 300}.parameters(std::nullopt, synthetic_math());
    ASSERT_TRUE(heard.ok() && heard->has_value());
    Audio audio;
    audio.next_voice = 4;
    // The first star unwraps the result and the second the optional, so both must hold a value
    // before this line.
    const auto [pan, volume] = **heard;
    EXPECT_EQ(audio.play(33, pan, volume, 0, synthetic_math()), (Sound{33, 4, 36, 127, 127}));
}

// The high four bits of an id give the group and the low four the kind. From id 80 up, kinds 6 to
// 9 are refused within 30 frames of the group's last cue: 86 is group 5 kind 6, 102 is group 6
// kind 6, 246 is group 15 kind 6.
TEST(Morvek2AudioCues, RapidRepeatsOfLimitedSounds) {
    struct Row {
        const char* name;
        // The first cue need not be of a limited kind: 80 is kind 0, yet it starts the window that
        // refuses 89.
        uint8_t first, second;
        uint32_t gap;
        bool plays;
    };
    const std::vector<Row> rows = {
        {"kind 6 within the window", 86, 86, 29, false},
        {"kind 6 after the window", 86, 86, 30, true},
        {"kind 9 of the same group", 80, 89, 1, false},
        {"kind 10 is not limited", 80, 90, 1, true},
        {"kind 5 is not limited", 86, 85, 1, true},
        {"below 80 is never limited", 70, 70, 1, true},
        {"another group's window", 86, 102, 1, true},
        {"the last group", 255, 246, 29, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Audio audio;
        audio.next_voice = 4;
        // Frame 1000 is far past the 30 frames counted from zeroed timers, so the first cue plays
        // whatever its kind.
        ASSERT_TRUE(audio.play(row.first, 0, 100, 1000, synthetic_math()));
        const Audio before = audio;
        const std::optional<Sound> second = audio.play(row.second, 0, 100, 1000 + row.gap, synthetic_math());
        EXPECT_EQ(second.has_value(), row.plays);
        // A refusal must leave no trace: neither the voice counter nor the group's timer may move.
        if (!row.plays) {
            EXPECT_EQ(audio, before);
        }
    }
}

TEST(Morvek2AudioCues, AnyCueOfAGroupRestartsItsWindow) {
    Audio audio;
    audio.next_voice = 4;
    ASSERT_TRUE(audio.play(86, 0, 127, 100, synthetic_math()));
    ASSERT_TRUE(audio.play(81, 0, 127, 125, synthetic_math()));  // unlimited, but of group 5
    // This is 40 frames after the first cue but only 15 after cue 81, so the refusal shows that 81
    // restarted the window.
    EXPECT_FALSE(audio.play(86, 0, 127, 140, synthetic_math()));
    // Only 15 frames after the refused try but 30 after frame 125, so a refusal does not restart
    // the window.
    EXPECT_TRUE(audio.play(86, 0, 127, 155, synthetic_math()));
    // A fresh world's timers stand at frame 0.
    EXPECT_FALSE(Audio{}.play(86, 0, 127, 29, synthetic_math()));
}

// Twenty voices are used in turn: plays 0 to 19 take 4 to 23, and play 20 wraps to 4.
TEST(Morvek2AudioCues, EffectVoicesCycleFrom4To23) {
    Audio audio;
    audio.next_voice = 4;
    std::vector<uint8_t> voices;
    // Id 10 is below 80, so plays one frame apart are not refused and the optional can be read
    // without a check.
    for (uint32_t i = 0; i < 22; ++i) voices.push_back(audio.play(10, 0, 127, i, synthetic_math())->voice);
    EXPECT_EQ(voices[0], 4);
    EXPECT_EQ(voices[19], 23);
    EXPECT_EQ(voices[20], 4);
    EXPECT_EQ(voices[21], 5);
}

// `extra_voices` maps a key to the frame of its last accepted start. A refusal takes a key above
// 2, a kind from 6 to 9 and fewer than 30 frames since that start.
TEST(Morvek2AudioCues, ExtraVoices) {
    struct Row {
        const char* name;
        int16_t key;
        uint8_t kind;
        uint32_t gap;
        bool ready;
    };
    const std::vector<Row> rows = {
        {"key 3 kind 7 within the window", 3, 7, 29, false},
        {"key 3 kind 7 after it", 3, 7, 30, true},
        {"key 2 is never refused", 2, 7, 0, true},
        {"negative keys are never refused", -5, 6, 1, true},
        {"kind 5 is not limited", 3, 5, 1, true},
        {"kind 10 is not limited", 40, 10, 1, true},
        {"kind 9 of a high key", 300, 9, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Audio audio;
        // The entry for key 1 is a bystander that must keep its value whichever way the call goes.
        audio.extra_voices = {{row.key, 1000}, {1, 7}};
        const Audio before = audio;
        EXPECT_EQ(audio.extra_voice_ready(row.key, row.kind, 1000 + row.gap), row.ready);
        Audio expected = before;
        // Acceptance records the frame even where no limit applies. A refusal keeps the old frame,
        // so the wait runs from the last accepted start.
        if (row.ready) expected.extra_voices[row.key] = int32_t(1000 + row.gap);
        EXPECT_EQ(audio, expected);
    }
}

TEST(Morvek2AudioCues, AMissingExtraVoiceStartsAtFrame0) {
    Audio audio;
    EXPECT_FALSE(audio.extra_voice_ready(4, 8, 29));
    // The refused lookup must not insert the key, as `operator[]` on the map would.
    EXPECT_TRUE(audio.extra_voices.empty());
    EXPECT_TRUE(audio.extra_voice_ready(4, 8, 30));
    EXPECT_EQ(audio.extra_voices, (std::map<int16_t, int32_t>{{4, 30}}));
    // Key 2 is exempt from the wait but still gets an entry.
    EXPECT_TRUE(audio.extra_voice_ready(2, 8, 31));
    EXPECT_EQ(audio.extra_voices.at(2), 31);
}

// ---------------------------------------------------------------------------
// Ambient cues

constexpr int16_t kPeriodic = 90;
// As a 16-bit value this is -32768, so it is negative where the periodic ambience is a positive
// count of frames.
constexpr int16_t kRandomKind = int16_t(0x8000);

// Id 42 is the regular cue and these are the rare ones. All four fall in timer group 2, as 42 / 16
// and 47 / 16 are both 2.
bool rare_sound(const Sound& s) { return s.sound == 43 || s.sound == 44 || s.sound == 47; }

// With ambience 0 the call must leave both the generator and the timers untouched, frame 0
// included. A stray draw would shift every later value taken from the same generator.
TEST(Morvek2AudioCues, NoAmbienceDrawsNothing) {
    Audio audio;
    random::Random random(77);
    for (uint32_t frame = 0; frame < 100; ++frame)
        EXPECT_FALSE(audio.ambient(3, 0, frame, random, synthetic_math()));
    EXPECT_EQ(random, random::Random(77));
    EXPECT_EQ(audio, Audio{});
}

// Every 90 frames the regular cue on alternating voices without a draw; a
// single rare draw on every other frame, which on a hit makes two or three.
TEST(Morvek2AudioCues, PeriodicAmbienceFrameByFrame) {
    Audio audio;
    audio.next_voice = 11;
    random::Random random(12345);
    std::vector<uint32_t> regular;
    // The toggle is flipped before use, so from 0 the first regular cue gets voice 1 and the
    // second voice 0.
    uint8_t voice = 1;
    size_t rare = 0;
    for (uint32_t frame = 0; frame < 9000; ++frame) {
        SCOPED_TRACE(frame);
        const uint64_t calls = random.calls;
        const int32_t played = audio.last_played[2];
        const std::optional<Sound> cue = audio.ambient(3, kPeriodic, frame, random, synthetic_math());
        const uint64_t drawn = random.calls - calls;
        if (cue && cue->sound == 42) {
            regular.push_back(frame);
            EXPECT_EQ(*cue, (Sound{42, voice, 36, 127, 127}));
            voice ^= 1;
            EXPECT_EQ(drawn, 0u);
            EXPECT_EQ(audio.last_ambient, int32_t(frame));
        } else if (cue) {
            ++rare;
            ASSERT_TRUE(rare_sound(*cue));
            EXPECT_EQ(drawn, 3u);  // area 3 always ends at the second further value
            EXPECT_TRUE(cue->voice == 2 || cue->voice == 3);
            EXPECT_EQ(cue->left, 63);
            EXPECT_EQ(cue->right, 63);
        } else {
            // A miss costs the one chance draw and leaves the group's timer alone.
            EXPECT_EQ(drawn, 1u);
            EXPECT_EQ(audio.last_played[2], played);
        }
        if (cue) {
            EXPECT_EQ(audio.last_played[2], int32_t(frame));
        }
    }
    // Cues fall on 0, 90 and so on up to 8910, which makes 100. Rare cues in between do not delay
    // them.
    ASSERT_EQ(regular.size(), 100u);
    for (size_t i = 0; i < regular.size(); ++i) EXPECT_EQ(regular[i], 90 * i);
    EXPECT_GT(rare, 0u);  // one in 300 of 8,900 draws
    // Ambient cues have voices of their own, so the rotation for effects does not advance.
    EXPECT_EQ(audio.next_voice, 11);
}

TEST(Morvek2AudioCues, RandomAmbienceDrawsOnSeconds) {
    // On a second the chance draw comes first; a miss, or any other frame,
    // makes the rare draw, which these seeds miss.
    const uint32_t hit = seed_where([](random::Random& r) {
        const int32_t v = r.next();
        return v % 10 == 0 && v % 300 != 0;
    });
    // Two values are taken in the order `ambient` takes them: the chance draw, then the rare draw.
    const uint32_t miss = seed_where([](random::Random& r) { return r.next() % 10 != 0 && r.next() % 300 != 0; });
    struct Row {
        const char* name;
        uint32_t seed, frame;
        bool regular;
        uint64_t calls;
    };
    const std::vector<Row> rows = {
        {"a second, hit", hit, 30, true, 1},
        {"a second, missed", miss, 60, false, 2},
        {"frame 0 is a second", hit, 0, true, 1},
        {"between seconds", hit, 31, false, 1},
        {"a second read unsigned", hit, 4294967280u, true, 1},  // -16 signed, a multiple of 30 unsigned
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Audio audio;
        audio.last_ambient = 7;
        random::Random random(row.seed);
        const std::optional<Sound> cue = audio.ambient(5, kRandomKind, row.frame, random, synthetic_math());
        EXPECT_EQ(random.calls, row.calls);
        EXPECT_EQ(cue, row.regular ? std::optional(Sound{42, 1, 36, 127, 127}) : std::nullopt);
        // The frame is stored signed, so 4294967280 is expected as -16.
        EXPECT_EQ(audio.last_played[2], row.regular ? int32_t(row.frame) : 0);
        // Random ambience leaves the periodic timer alone, hit or miss.
        EXPECT_EQ(audio.last_ambient, 7);
    }
}

// A seed whose first draw hits the rare cue; the draws after it satisfy
// `rest` (given g, then f).
template <class P>
uint32_t rare_seed(P rest) {
    return seed_where([&](random::Random& r) {
        if (r.next() % 300 != 0) return false;
        // `r` has already made the rare draw here; g is one step further and f two. Copies keep
        // both states, so `rest` can inspect each of them.
        random::Random g = r;
        (void)g.next();
        random::Random f = g;
        (void)f.next();
        return rest(g, f);
    });
}
// Bits 16 to 30 of the state, 0 to 32767, read without advancing the generator.
int32_t high(const random::Random& r) { return int32_t((r.seed >> 16) & 0x7FFF); }
// The lowest bit of what `high` returns; where a cue ends at f, set gives sound 44 and clear gives
// 43.
bool bit16(const random::Random& r) { return (r.seed & 0x10000u) != 0; }

TEST(Morvek2AudioCues, RareAmbientCues) {
    // g's 15 bits a multiple of 12: ending at g in the caves, note 36 elsewhere.
    const uint32_t cave_early = rare_seed([](const auto& g, const auto& f) { return high(g) % 12 == 0 && bit16(f); });
    const uint32_t cave_late = rare_seed([](const auto& g, const auto& f) { return high(g) % 3 != 0 && bit16(f); });
    const uint32_t low_f = rare_seed([](const auto& g, const auto& f) { return high(g) % 3 != 0 && !bit16(f); });
    const uint32_t note_33 = rare_seed([](const auto& g, const auto& f) { return (high(g) & 3) == 3 && bit16(f); });
    struct Row {
        const char* name;
        uint64_t area;
        uint32_t seed;
        // Flipped before use, and the voice is 2 plus the new value: 0 gives voice 3, 1 gives
        // voice 2.
        uint8_t old_toggle;
        Sound cue;
        uint64_t calls;  // steps after the rare draw's own
    };
    // A multiple of 12 serves two purposes: divisible by 3 it ends the cue at g in areas 21 and
    // 23, and with its low two bits clear it keeps note 36 in area 3. Low bits of 3 give note 33
    // there.
    const std::vector<Row> rows = {
        {"area 21 ends at g", 21, cave_early, 0, {47, 3, 36, 63, 63}, 1},
        {"area 23 ends at g", 23, cave_early, 1, {47, 2, 36, 63, 63}, 1},
        {"area 21 ends at f", 21, cave_late, 0, {44, 3, 36, 63, 63}, 2},
        {"area 21 ends at f, low sound", 21, low_f, 0, {43, 3, 36, 63, 63}, 2},
        // The same g outside the caves keeps f and takes its note from g.
        {"area 3 keeps f", 3, cave_early, 0, {44, 3, 36, 63, 63}, 2},
        {"area 3 note from g", 3, note_33, 1, {44, 2, 33, 63, 63}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Audio audio;
        // At frame 150 only 50 of the 90 frames have passed, so the regular cue is not due and the
        // rare draw is reached.
        audio.last_ambient = 100;
        audio.rare_toggle = row.old_toggle;
        audio.ambient_toggle = 1;
        audio.next_voice = 6;
        random::Random random(row.seed);
        random::Random expected(row.seed);
        // The generator must end 2 steps on for a cue ending at g and 3 for one ending at f.
        expected.advance(1 + row.calls);
        EXPECT_EQ(audio.ambient(row.area, kPeriodic, 150, random, synthetic_math()), row.cue);
        EXPECT_EQ(random, expected);
        EXPECT_EQ(audio.rare_toggle, row.old_toggle ^ 1);
        EXPECT_EQ(audio.ambient_toggle, 1);
        EXPECT_EQ(audio.next_voice, 6);
        EXPECT_EQ(audio.last_ambient, 100);
        EXPECT_EQ(audio.last_played[2], 150);
    }
}

// The regular cue waits only while 1 to 89 frames have passed: 589 - 500 = 89 waits and 590 - 500
// = 90 plays, as do 400 - 500 = -100 and a difference of 0. Playing sets the timer to the current
// frame, so counting goes on from there after a jump back.
TEST(Morvek2AudioCues, PeriodicTimerRestartsWhenFramesRunBackwards) {
    struct Row {
        int32_t last;
        uint32_t frame;
        bool regular;
    };
    const std::vector<Row> rows = {
        {500, 400, true},  // the counter ran backwards
        {500, 500, true},  // no frame has passed
        {500, 589, false},
        {500, 590, true},
        {-2147483600, 100, true},  // 2,147,483,700 frames on wraps to a negative difference
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frame);
        Audio audio;
        audio.last_ambient = row.last;
        // No rare hit: the draw after a missed timer is harmless.
        random::Random random(seed_where([](random::Random& r) { return r.next() % 300 != 0; }));
        const std::optional<Sound> cue = audio.ambient(3, kPeriodic, row.frame, random, synthetic_math());
        EXPECT_EQ(cue.has_value(), row.regular);
        EXPECT_EQ(audio.last_ambient, row.regular ? int32_t(row.frame) : row.last);
        // A due cue returns before the rare draw and leaves the generator as it was.
        EXPECT_EQ(random.calls, row.regular ? 0u : 1u);
    }
}

// Silent calls are kept as empty entries, so two cue lists match only if every cue falls on the
// same call.
struct AmbientRun {
    Audio audio;
    random::Random random;
    std::vector<std::optional<Sound>> cues;

    // Frame `to` is not played, so (0, 4500) followed by (4500, 9000) covers each frame once. Both
    // kinds of ambience share one `Audio` and one generator, so a stray draw in one changes the
    // other.
    void frames(uint32_t from, uint32_t to) {
        for (uint32_t frame = from; frame < to; ++frame) {
            cues.push_back(audio.ambient(21, kPeriodic, frame, random, synthetic_math()));
            cues.push_back(audio.ambient(21, kRandomKind, frame, random, synthetic_math()));
        }
    }
    // Compares state in its saved form, with the generator's bytes after those of the audio.
    morvek_assets::Bytes bytes() const {
        morvek_assets::Bytes b = codec::encode(audio);
        const morvek_assets::Bytes r = codec::encode(random);
        b.insert(b.end(), r.begin(), r.end());
        return b;
    }
};

TEST(Morvek2AudioCues, AmbienceIsDeterministicAcrossASaveAndRestore) {
    AmbientRun one{{}, random::Random(99), {}};
    // Copied before either runs, so both start from the same state.
    AmbientRun two = one;
    one.frames(0, 9000);
    two.frames(0, 9000);
    EXPECT_EQ(one.cues, two.cues);
    EXPECT_EQ(one.bytes(), two.bytes());
    const auto rare = std::count_if(one.cues.begin(), one.cues.end(), [](const auto& c) { return c && c->sound != 42; });
    // Without a rare cue in the run, the further draws and the rare toggle would go untested.
    EXPECT_GT(rare, 0);

    // The save needs both objects: the timers and toggles are in the audio, and the coming draws
    // depend on the generator.
    AmbientRun half{{}, random::Random(99), {}};
    half.frames(0, 4500);
    auto audio = codec::decode<Audio>(codec::encode(half.audio));
    auto random = codec::decode<random::Random>(codec::encode(half.random));
    ASSERT_TRUE(audio.ok() && random.ok());
    // Starts with the cues of the first half so that the full list can be compared with the
    // unbroken run.
    AmbientRun resumed{*audio, *random, half.cues};
    resumed.frames(4500, 9000);
    EXPECT_EQ(resumed.cues, one.cues);
    EXPECT_EQ(resumed.bytes(), one.bytes());
}

}  // namespace
}  // namespace morvek_core::morvek2::audio
