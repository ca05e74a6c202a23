// The main game's save-state payload: its bytes, its rewind form, its
// refusals and its validation, on the mission kit's game.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "core/game/game.h"
#include "pc/savestate/json.h"
#include "pc/settings/settings.h"
#include "pc/window/savestate/state.h"
#include "tests/support/capture.h"
#include "tests/support/mission_kit.h"

namespace {

namespace codec = morvek_assets::codec;
namespace savestate = morvek_pc::window::savestate;
using morvek_assets::Bytes;
using morvek_core::game::Game;
using morvek_pc::visuals::appearance::library::import::Imported;

// The kit's one shared game, handed out by reference. The live states below keep that reference
// instead of a copy, so their payloads and `codec::encode(kit_game())` describe the same object.
const Game& kit_game() { return morvek_test::MissionKit::shared(); }

// A state of the kit game with every application field away from its
// default; `death_state` as given.
savestate::LiveState live(std::optional<uint32_t> death_state) {
    // The initialisers are positional: a member added to or moved in LiveState has to be matched
    // here. `std::cref` keeps a reference, so the game must outlive the state.
    savestate::LiveState s{std::cref(kit_game()), {}, {}, 0, {}, {}, false, false, {}, {}, {}, false, {}, {}};
    s.options.mission = 3;
    s.options.character = 1;
    s.options.layout = 2;
    s.options.difficulty = morvek_core::ai::Difficulty::Hard;
    // 300 does not fit the seven bits of a one-byte varint, so it takes two bytes. The offsets
    // computed in the tests below count on that width.
    s.starting_seed = 300;
    s.death_state = death_state;
    // One of the two flags stays false, so the payload shows 1, 0 and a swapped order would be
    // noticed.
    s.frontend_flag = true;
    s.settings.volume = 40;
    s.imported["a"] = Imported{{5, 300}, int16_t(129), -3};
    s.edited = true;
    // The view is optional and must exist before its clock is filled in; with it present, the
    // payload carries the view's fields after its presence byte.
    s.view.emplace();
    s.view->clock.last_tick = 7;
    s.view->clock.start = 600;
    s.view->clock.minutes = 1.5;
    s.audio.emplace();
    return s;
}

// Joins the parts in the order given; an empty part adds nothing. Length prefixes are not added,
// so callers place them as parts of their own.
Bytes cat(std::vector<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The codec's own varint form of a number, for text lengths known only at run time. Its size
// matters too: a length up to 127 takes one byte, 300 takes two.
Bytes varint(uint64_t v) {
    codec::Writer w;
    w.varint(v);
    return w.bytes;
}

// Two digits and a space per byte, so a failed comparison prints readable text. The buffer's four
// chars hold exactly those three and the terminator.
std::string hex(const Bytes& b) {
    std::string out;
    char buf[4];
    for (const uint8_t v : b) {
        std::snprintf(buf, sizeof buf, "%02x ", v);
        out += buf;
    }
    return out;
}

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The death value has its top bit set, so reading it as signed or narrower would change it. The
// closing byte comparison also covers the fields that have no expectation of their own.
TEST(SaveStatePayload, WriteReadWriteGivesTheSameBytesInPlayAndAfterDeath) {
    for (const std::optional<uint32_t> death : {std::optional<uint32_t>{}, std::optional<uint32_t>{0xDEADBEEF}}) {
        const Bytes first = live(death).bytes();
        auto read = savestate::State::read(first);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->death_state, death);
        EXPECT_EQ(read->game, kit_game());
        EXPECT_EQ(read->settings.volume, 40);
        EXPECT_EQ(read->imported.at("a"), (Imported{{5, 300}, int16_t(129), -3}));
        EXPECT_EQ(read->bytes(), first);
    }
}

// Pins the layout itself. A round trip would still pass if writer and reader changed together;
// these bytes would not.
TEST(SaveStatePayload, TheFieldsAfterTheGameAgainstHandWrittenBytes) {
    const savestate::LiveState s = live(5);
    const std::string settings = codec::compact(codec::to_json(s.settings));
    // The expected text below is built from a default Blood, which is right only while the live
    // view's blood settings are the defaults.
    ASSERT_EQ(morvek_pc::settings::blood::Blood(s.view->blood.settings), morvek_pc::settings::blood::Blood{});
    const std::string blood_settings = codec::compact(codec::to_json(morvek_pc::settings::blood::Blood{}));
    const Bytes game = codec::encode(kit_game());
    // Varints put the low seven bits first: 300 is 0x2C with the continuation bit, 0xAC, then 2.
    // Signed values are zigzagged before that: character 1 becomes 2, voice 129 becomes 258 (0x82
    // 0x02) and think -3 becomes 5. So D8 04 appears twice with different meanings: signed model
    // 300 doubled to 600, and the clock's unsigned start 600. Minute 1.5 is a little-endian double
    // ending in F8 3F.
    const Bytes expected = cat({
        {3, 2, 2, 2, 0},  // options: mission, character 1 zigzag, layout, Hard, no language
        codec::encode(s.progress),
        {0xAC, 0x02},  // starting seed 300
        {0},           // no randomized campaign
        {1, 5},        // death state 5
        {1, 0},        // the two flags
        varint(settings.size()),
        text_bytes(settings),
        Bytes(39, 0),  // the orbit camera at rest
        {1, 1, 'a', 5, 0xD8, 0x04, 1, 0x82, 0x02, 5},  // {"a": actor 5 model 300, voice 129, think -3}
        {1},                                            // edited
        // view: blood (no tick followed; no health, pending hits or
        // samples; no stored marks (no pages or attached marks, totals 0,
        // next id 0); no billboards, wounds, gushes, severed parts,
        // coatings, drops, runoff, pools or pooled bodies; seed 0; its
        // settings group as last given, as JSON text), clock (tick 7, from
        // 600, minute 1.5, previous 0), weather, footprints (no tick, no
        // direction, feet, positions or prints), contact (no tick, seed 0,
        // nine empty lists and maps), deaths (no clips, death or frame),
        // motion (no tick, no springs),
        // history
        {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        varint(blood_settings.size()),
        text_bytes(blood_settings),
        {1, 7, 0xD8, 0x04, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0},
        // weather: Original, no update, no seek, viewer or direction, four
        // empty lists, three f32 levels 0, seed 0; its storm: seed 0, no
        // countdown or flash, thunder at 0, f32 strength and pan 0, no bolt
        Bytes(9, 0), Bytes(12, 0), {0}, {0, 0, 0, 0}, Bytes(8, 0), {0},
        Bytes(23, 0),
        {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // audio: no tracks, position 0
    });
    const Bytes bytes = s.bytes();
    // Guards the slices below, whose iterators would run past the end if the payload were shorter
    // than the game. The game must come first, byte for byte as the codec writes it alone.
    ASSERT_GT(bytes.size(), game.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + game.size()), game);
    EXPECT_EQ(hex(Bytes(bytes.begin() + game.size(), bytes.end())), hex(expected));
}

TEST(SaveStatePayload, EveryTruncationIsRefusedWithAMessage) {
    const Bytes full = live(5).bytes();
    const size_t game_size = codec::encode(kit_game()).size();
    std::vector<size_t> cuts;
    // Cuts inside the game are sampled every 997 bytes, while the state's own fields after it are
    // cut at each byte. The first of those cuts leaves a whole game and nothing else; the full
    // length is left out because it must succeed.
    for (size_t n = 0; n < game_size; n += 997) cuts.push_back(n);
    for (size_t n = game_size; n < full.size(); ++n) cuts.push_back(n);
    for (const size_t n : cuts) {
        const auto read = savestate::State::read(std::span(full).first(n));
        ASSERT_FALSE(read) << "cut at " << n;
        EXPECT_FALSE(read.error().empty());
    }
    // The opposite case: a complete payload with one byte left over is refused too, so the reader
    // has to end exactly at the last byte.
    Bytes longer = full;
    longer.push_back(0);
    EXPECT_FALSE(savestate::State::read(longer));
}

TEST(SaveStatePayload, MalformedFieldsAreRefused) {
    const savestate::LiveState s = live(std::nullopt);
    const Bytes full = s.bytes();
    const size_t game_size = codec::encode(kit_game()).size();
    // The 2 is the width of starting seed 300 as a varint. The sum lands on the presence byte of
    // the randomized campaign.
    const size_t randomizer_at = game_size + codec::encode(s.options).size() + codec::encode(s.progress).size() + 2;
    const std::string settings = codec::compact(codec::to_json(s.settings));
    // Four single bytes lie between: absent randomized campaign, absent death state and the two
    // flags. A present death state would add its value and shift the text, which is why this state
    // has none.
    const size_t text_at = randomizer_at + 4 + varint(settings.size()).size();
    // Proves the offsets before bytes are changed at them; a new field ahead of the settings fails
    // here instead of damaging some other field.
    ASSERT_EQ(std::string(full.begin() + text_at, full.begin() + text_at + settings.size()), settings);
    // Stops before the length prefix, not before the text, so each replacement can bring its own
    // length.
    const Bytes before(full.begin(), full.begin() + text_at - varint(settings.size()).size());
    const Bytes after(full.begin() + text_at + settings.size(), full.end());

    Bytes presence = full;
    ASSERT_EQ(presence[randomizer_at], 0);
    presence[randomizer_at] = 2;
    Bytes bad_utf8 = full;
    // Overwrites the byte after the opening brace. 0xFF occurs nowhere in valid UTF-8, and the
    // length stays right, so only the text check can object.
    bad_utf8[text_at + 1] = 0xFF;
    // Correct length and valid UTF-8, so these two letters get through to the JSON parser. The
    // next case goes one step further: it parses, but volume is a string.
    const Bytes not_settings = cat({before, varint(2), text_bytes("no"), after});
    const std::string wrong = "{\"volume\":\"x\"}";
    const Bytes wrong_type = cat({before, varint(wrong.size()), text_bytes(wrong), after});
    // The prefix claims 10,000 bytes more than the text has, which is beyond the end of the
    // payload. The reader must report that instead of taking the bytes that are there.
    const Bytes longer_text = cat({before, varint(settings.size() + 10'000), text_bytes(settings), after});

    struct Case {
        const char* what;
        // A reference, so the altered payloads are named locals that live as long as the table.
        const Bytes& bytes;
        std::string message;  // empty: any
    };
    const Case cases[] = {
        {"presence byte 2", presence, ""},
        {"invalid UTF-8", bad_utf8, "Binary record text is not valid UTF-8"},
        {"not JSON", not_settings, morvek_pc::savestate::json::invalid_json().message},
        {"a field of the wrong type", wrong_type, morvek_pc::savestate::json::invalid_json().message},
        {"text longer than the payload", longer_text, "Binary record ends early"},
    };
    for (const Case& c : cases) {
        const auto read = savestate::State::read(c.bytes);
        ASSERT_FALSE(read) << c.what;
        if (!c.message.empty()) {
            EXPECT_EQ(read.error(), c.message) << c.what;
        }
    }
}

TEST(SaveStatePayload, TheSettingsFieldIsReadAsASettingsDocument) {
    // Out-of-range values are brought into range as in settings.json.
    savestate::LiveState s = live(std::nullopt);
    const Bytes full = s.bytes();
    const std::string settings = codec::compact(codec::to_json(s.settings));
    // Relies on the compact JSON form, without a space after the colon, and on the volume 40 that
    // `live` sets.
    const std::string from = "\"volume\":40";
    const auto at = settings.find(from);
    ASSERT_NE(at, std::string::npos);
    std::string loud = settings;
    loud.replace(at, from.size(), "\"volume\":250");
    const size_t game_size = codec::encode(kit_game()).size();
    // Seed width 2 and the four single bytes, as in the malformed cases, but without the length
    // prefix: the splice below replaces prefix and text together.
    const size_t prefix = game_size + codec::encode(s.options).size() + codec::encode(s.progress).size() + 2 + 4;
    // "250" is one character longer than "40", so the length is written anew from the changed
    // text.
    const Bytes bytes = cat({Bytes(full.begin(), full.begin() + prefix), varint(loud.size()), text_bytes(loud),
                             Bytes(full.begin() + prefix + varint(settings.size()).size() + settings.size(), full.end())});
    const auto read = savestate::State::read(bytes);
    ASSERT_TRUE(read) << read.error();
    const auto document = morvek_pc::settings::read_recorded(loud);
    ASSERT_TRUE(document) << document.error();
    // 250 is brought down to 100. The comparison after it checks the other settings as well,
    // against the settings reader given the same text.
    EXPECT_EQ(read->settings.volume, 100);
    EXPECT_EQ(codec::to_json(read->settings), codec::to_json(*document));
}

TEST(SaveStatePayload, ValidationOfTheLaunchOptions) {
    struct Case {
        uint64_t mission;
        uint64_t layout;
        int16_t character;
        bool passes;
    };
    // The passing rows sit on the limits: mission 0 to 10, layout 0 to 3, character 0 to 1. Each
    // failing row has a single field one step outside, so no other field can be the cause. Only
    // character is signed, hence its -1.
    const Case cases[] = {
        {10, 3, 1, true}, {0, 0, 0, true}, {11, 1, 0, false}, {3, 4, 0, false}, {3, 1, 2, false}, {3, 1, -1, false},
    };
    savestate::State s;
    s.game = kit_game();
    for (const Case& c : cases) {
        s.options.mission = c.mission;
        s.options.layout = c.layout;
        s.options.character = c.character;
        const auto valid = s.validate();
        EXPECT_EQ(valid.ok(), c.passes) << c.mission << " " << c.layout << " " << c.character;
        // Reads the error only when there is one; a wrongly accepted row has already failed the
        // expectation above.
        if (!c.passes && !valid.ok()) {
            EXPECT_EQ(valid.error(), "Invalid mission or player in savestate");
        }
    }
}

TEST(SaveStateRewind, TheFlatFrameIsThePayloadAndEqualSettingsAreStoredOnce) {
    const savestate::LiveState s = live(5);
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(s.capture(flat));
    EXPECT_EQ(flat.bytes(), s.bytes());
    const auto read = savestate::State::read(flat.bytes());
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->bytes(), s.bytes());

    morvek_test::FrameCapture game_only;
    ASSERT_TRUE(kit_game().capture(game_only));
    // The game's capture alone gives the number of log entries ahead of the state's own. Seven
    // fields follow before the settings: options, progress, seed, randomized campaign, death state
    // and the two flags.
    const size_t settings_at = game_only.log().size() + 7;

    morvek_test::FrameCapture frames;
    ASSERT_TRUE(s.capture(frames));
    const size_t operations = frames.log().size();
    ASSERT_GT(operations, settings_at);
    EXPECT_EQ(frames.log()[settings_at], "shared");
    frames.next_frame();
    ASSERT_TRUE(s.capture(frames));
    // The log covers the current frame, so an unchanged state gives the same number of operations;
    // what differs is that the settings entry now refers back to the stored ones.
    ASSERT_EQ(frames.log().size(), operations);
    EXPECT_EQ(frames.log()[settings_at], "reference");
    // Other settings are stored afresh.
    savestate::LiveState quieter = live(5);
    // Only the volume differs from the frame before, and that is enough for the settings to be
    // stored in full again.
    quieter.settings.volume = 10;
    frames.next_frame();
    ASSERT_TRUE(quieter.capture(frames));
    ASSERT_EQ(frames.log().size(), operations);
    EXPECT_EQ(frames.log()[settings_at], "shared");
}

TEST(SaveStateRewind, TheFirstCaptureErrorIsReturned) {
    const savestate::LiveState s = live(5);
    morvek_test::FlatCapture flat;
    // Makes the capture fail early on. The state's capture must stop and hand on the sink's own
    // text, not report success with a partial frame.
    flat.fail_after = 3;
    const auto captured = s.capture(flat);
    ASSERT_FALSE(captured);
    EXPECT_EQ(captured.error(), "Capture full");
}

}  // namespace
