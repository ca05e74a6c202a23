/*
 * Feeds game events to an Output and checks the sound requests, vibration state and stderr notices
 * that come out. Sink owns what the Output works on and builds it at first use, so a test sets
 * donors, voices or feedback first and emits afterwards. Sink::emit passes one actor event and
 * returns just the requests that event added, while stage events go straight to the Output and use
 * the listener left by the last actor event. The table tests run each case against a new Sink, so
 * nothing carries over between cases.
 */
#include "pc/morvek2/native/output.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/morvek2/actor.h"
#include "core/morvek2/world/world.h"
#include "core/scene.h"

namespace morvek_pc::morvek2::native {
namespace {

// Not "controls": the alias would be seen from every native namespace of
// the batch this file is compiled in, where the window's controls live.
namespace world_controls = morvek_core::morvek2::world::controls;
namespace ev = world_controls::event;
namespace environment = morvek_core::morvek2::environment;
namespace attack = morvek_core::morvek2::control::attack;
using morvek_assets::audio::voice::Dialect;
using morvek_core::effects::RumbleAction;
using morvek_core::morvek2::feedback::Feedback;

constexpr size_t kPlayer = 0;
// Sink::emitter treats any index other than kPlayer as the guard, so this only has to differ from
// slot 0.
constexpr size_t kGuard = 5;
// Nonzero, so a request that carries it as actor code can be told from the 0 expected for the
// player and for voices that are not throttled.
constexpr int16_t kGuardKind = 33;
// Voices below 16 are requested as group * 16 + voice, so voice 7 of this group becomes sound 2 *
// 16 + 7 = 39.
constexpr uint8_t kGroup = 2;
const Vector3<int32_t> kGuardAt{1000, -40, 2000};
const Vector3<int32_t> kPlayerAt{100, -20, 300};

// Allocates a new Bank on each call, so two sets of the same dialect still differ by bank address.
// The voice test needs this to tell the low donor from the high one by pointer.
std::shared_ptr<const VoiceSet> voice_set(Dialect dialect) {
    VoiceSet set;
    set.bank = std::make_shared<const Bank>();
    set.dialect = dialect;
    return std::make_shared<const VoiceSet>(set);
}

// A sink for a player at slot 0, who also is the listener, and actors that
// emit through it.
struct Sink {
    // The members down to random come before out, so the Output is destroyed first and what it was
    // given outlives it.
    Feedback feedback;
    Voices voices;
    std::set<std::string> reported;
    // These own the donor sets, which the Output gets as raw pointers. Set them before the first
    // output() call; a later assignment would not reach an Output that was already built with
    // null.
    std::shared_ptr<const VoiceSet> high, low;
    morvek_core::morvek2::actor::Actor guard, player;
    morvek_core::morvek2::world::Instance instance;
    morvek_core::scene::Scene scene;
    morvek_core::random::Random random;
    std::optional<Output> out;

    Sink() {
        guard.kind = kGuardKind;
        guard.position = kGuardAt;
        player.position = kPlayerAt;
        instance.cast_slot = kGroup;
    }
    // Builds the Output once and then returns the same object, so its sounds add up over several
    // emits and a reference taken early stays usable.
    Output& output() {
        if (!out) out.emplace(feedback, voices, reported, kPlayer, high.get(), low.get(), Listener{});
        return *out;
    }
    // Describes the acting slot to the Output. The listener numbers 1250 and 0x123 are fixed here
    // and expected back in the requests, so a change here needs the same change in the placement
    // test.
    world_controls::Emitter emitter(size_t index) const {
        return {index == kPlayer ? player : guard,
                instance,
                scene,
                morvek_core::morvek2::audio::Listener{kPlayerAt, 1250, 0x123},
                kPlayer,
                index,
                kGroup};
    }
    // Takes the size before the event because sounds keeps growing: with 1 request stored and 1
    // added, only the second is returned. An event that makes no sound gives an empty vector but
    // must still report ok.
    std::vector<SoundRequest> emit(size_t index, const world_controls::Event& event) {
        Output& o = output();
        const size_t before = o.sounds.size();
        EXPECT_TRUE(o.emit(emitter(index), event, random).ok());
        return {o.sounds.begin() + std::ptrdiff_t(before), o.sounds.end()};
    }
};

// An empty at or volume is an expectation as well: the request must then say that it has none.
struct Placed {
    std::string name;
    size_t from;
    world_controls::Event event;
    uint8_t sound;
    std::optional<Vector3<int32_t>> at;  // none: not positional
    std::optional<uint8_t> volume;
};

TEST(Morvek2NativeOutput, PlacesEachSoundAsItsEventSays) {
    // A flag alone does not place a sound: SoundAt takes the guard's position when flagged, but
    // the same flagged event from slot 0 stays without one. SoundPosition brings its own point and
    // is placed even when slot 0 emits it. Both item events play kItemSound, and only the empty
    // inventory is placed.
    const std::vector<Placed> cases = {
        {"sound from a guard", kGuard, ev::Sound{12}, 12, std::nullopt, std::nullopt},
        {"sound from the listener", kPlayer, ev::Sound{12}, 12, std::nullopt, std::nullopt},
        {"sound at a volume", kGuard, ev::SoundVolume{18, 42}, 18, std::nullopt, 42},
        {"sound at a flagged guard", kGuard, ev::SoundAt{3, true}, 3, kGuardAt, std::nullopt},
        {"sound at an unflagged guard", kGuard, ev::SoundAt{3, false}, 3, std::nullopt, std::nullopt},
        {"sound at the flagged listener", kPlayer, ev::SoundAt{3, true}, 3, std::nullopt, std::nullopt},
        {"sound at a point", kPlayer, ev::SoundPosition{61, {7, 8, 9}}, 61, Vector3<int32_t>{7, 8, 9},
         std::nullopt},
        {"empty inventory", kGuard, ev::ItemSound{morvek_core::morvek2::control::item::ItemSound::EmptyInventory},
         kItemSound, kGuardAt, std::nullopt},
        {"unavailable item", kGuard, ev::ItemSound{morvek_core::morvek2::control::item::ItemSound::Unavailable},
         kItemSound, std::nullopt, std::nullopt},
    };
    for (const Placed& c : cases) {
        SCOPED_TRACE(c.name);
        Sink sink;
        const auto sounds = sink.emit(c.from, c.event);
        ASSERT_EQ(sounds.size(), 1u);
        const SoundRequest& r = sounds[0];
        EXPECT_EQ(r.sound, c.sound);
        EXPECT_EQ(r.positional, c.at.has_value());
        // The flags are checked in each case, the values behind them only where the case expects
        // one.
        if (c.at) {
            EXPECT_EQ(r.position, *c.at);
        }
        EXPECT_EQ(r.has_volume, c.volume.has_value());
        if (c.volume) {
            EXPECT_EQ(r.volume, *c.volume);
        }
        EXPECT_FALSE(r.bank);
        EXPECT_FALSE(r.actor_voice);
        // The listener comes from the event's context.
        EXPECT_EQ(r.listener, (Listener{kPlayer, kPlayerAt, 1250, 0x123}));
        // The Output keeps the listener too, which is where stage events without an emitter find
        // it.
        EXPECT_EQ(sink.output().listener, r.listener);
    }
}

TEST(Morvek2NativeOutput, VoicesComeFromTheRegisteredSetTheDonorsOrTheGroup) {
    struct Case {
        std::string name;
        size_t from;
        uint8_t voice;
        std::optional<std::optional<Dialect>> registered;  // the entry: a set of that dialect, or mute
        std::optional<Dialect> donors;                     // both donors of that dialect
        std::optional<uint8_t> program;                    // none: no request; else the program
        bool banked;
        bool throttled;
        uint8_t sound;
    };
    // In the third column {} leaves the outer optional empty, so no entry is made, while
    // std::optional<Dialect>() fills it with an empty inner one, the mute entry. Voice 16 keeps
    // its own number and uses no bank even with a set registered. A Dravel set remaps some
    // programs, here 6 to 15, 9 to 14 and both 14 and 15 to 8, while 2 and 5 stay; a Morvek2 set
    // leaves 6 and 9 as they are.
    const std::vector<Case> cases = {
        {"player, no entry, no donors", kPlayer, 3, {}, {}, 3, false, false, kGroup * 16 + 3},
        {"guard, no entry", kGuard, 7, {}, {}, 7, false, false, kGroup * 16 + 7},
        {"high number", kGuard, 16, std::optional<Dialect>(Dialect::Dravel), {}, 16, false, false, 16},
        {"mute guard", kGuard, 7, std::optional<Dialect>(), {}, {}, false, false, 0},
        {"Morvek 2 set", kGuard, 6, std::optional<Dialect>(Dialect::Morvek2), {}, 6, true, true, kGroup * 16 + 6},
        {"main-game set, voice 6", kGuard, 6, std::optional<Dialect>(Dialect::Dravel), {}, 15, true, true,
         kGroup * 16 + 6},
        {"main-game set, voice 14", kGuard, 14, std::optional<Dialect>(Dialect::Dravel), {}, 8, true, true,
         kGroup * 16 + 14},
        {"main-game set, voice 15", kGuard, 15, std::optional<Dialect>(Dialect::Dravel), {}, 8, true, true,
         kGroup * 16 + 15},
        {"main-game set, voice 5", kGuard, 5, std::optional<Dialect>(Dialect::Dravel), {}, 5, true, true,
         kGroup * 16 + 5},
        {"player's low donor", kPlayer, 2, {}, Dialect::Dravel, 2, true, false, kGroup * 16 + 2},
        {"player's high donor", kPlayer, 9, {}, Dialect::Dravel, 14, true, false, kGroup * 16 + 9},
        {"registered player over donors", kPlayer, 9, std::optional<Dialect>(Dialect::Morvek2), Dialect::Dravel,
         9, true, true, kGroup * 16 + 9},
        {"donors serve only the player", kGuard, 9, {}, Dialect::Dravel, 9, false, false, kGroup * 16 + 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sink sink;
        std::shared_ptr<const VoiceSet> own;
        if (c.registered) {
            if (*c.registered) own = voice_set(**c.registered);
            // A mute slot needs an entry holding nullopt. Leaving the entry out means something
            // else: the guard then falls back to the group sound.
            sink.voices[c.from] = own ? std::optional(own) : std::nullopt;
        }
        if (c.donors) sink.high = voice_set(*c.donors), sink.low = voice_set(*c.donors);
        // The same number through a combat cue.
        for (const world_controls::Event& event :
             {world_controls::Event(ev::Voice{c.voice}), world_controls::Event(ev::Combat{attack::cue::Voice{c.voice}})}) {
            // Both events go through one Output, so the second shows that a repeated voice still
            // yields a request, even one marked as an actor voice.
            const auto sounds = sink.emit(c.from, event);
            if (!c.program) {
                EXPECT_TRUE(sounds.empty());
                continue;
            }
            ASSERT_EQ(sounds.size(), 1u);
            const SoundRequest& r = sounds[0];
            EXPECT_EQ(r.sound, c.sound);
            // Without a bank the program is 0, whatever the case lists: voice 16 lists 16 and
            // expects 0 here.
            EXPECT_EQ(r.program, c.banked ? *c.program : 0);
            EXPECT_EQ(r.bank != nullptr, c.banked);
            if (own && c.banked) {
                EXPECT_EQ(r.bank, own->bank);
            }
            if (c.banked && !own) {
                // The donors split at voice 6: voice 2 has to come from the low bank and voice 9
                // from the high one.
                EXPECT_EQ(r.bank, c.voice < 6 ? sink.low->bank : sink.high->bank);
            }
            EXPECT_EQ(r.actor_voice, c.throttled);
            // Only voices from a registered set carry a code: the kind 33 for the guard, 0 for the
            // player.
            EXPECT_EQ(r.actor_code, c.throttled ? uint16_t(c.from == kGuard ? kGuardKind : 0) : 0);
            EXPECT_EQ(r.positional, c.from == kGuard);
        }
    }
}

TEST(Morvek2NativeOutput, RumblesSetThePlayersVibrationOnly) {
    struct Case {
        std::string name;
        size_t from;
        world_controls::Event event;
        Feedback expected;
    };
    // Not the default state, so a case about another actor also fails if the event merely resets
    // the feedback.
    const Feedback untouched{0, 7, 9, RumbleAction::Scenery};
    // The second field is level * 63 cut to 8 bits: 2 gives 126, 4 gives 252, and 5 gives 315 -
    // 256 = 59. The third is the event's last number times 5, so 4 gives 20. Drowning cuts its own
    // number the same way, 300 - 256 = 44, with 5 as third field. The first field is 0 at level 2
    // and 1 in the other player cases.
    const std::vector<Case> cases = {
        {"level 2", kPlayer, ev::Rumble{RumbleAction::Carry, 2, 4}, {0, 126, 20, RumbleAction::Carry}},
        {"level 3", kPlayer, ev::Rumble{RumbleAction::Knockdown, 3, 1}, {1, 189, 5, RumbleAction::Knockdown}},
        {"level 5 wraps", kPlayer, ev::Rumble{RumbleAction::Hit, 5, 1}, {1, 59, 5, RumbleAction::Hit}},
        {"another actor", kGuard, ev::Rumble{RumbleAction::Carry, 3, 4}, untouched},
        {"drowning", kPlayer, ev::DrowningRumble{300}, {1, 44, 5, RumbleAction::Drowning}},
        {"another drowning", kGuard, ev::DrowningRumble{30}, untouched},
        {"combat", kPlayer, ev::Combat{attack::cue::Rumble{4, 2}}, {1, 252, 10, RumbleAction::Attack}},
        {"another's combat", kGuard, ev::Combat{attack::cue::Rumble{4, 2}}, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sink sink;
        sink.feedback = untouched;
        EXPECT_TRUE(sink.emit(c.from, c.event).empty());
        EXPECT_EQ(sink.feedback, c.expected);
    }
}

TEST(Morvek2NativeOutput, StageSoundsAndRumbles) {
    Sink sink;
    Output& o = sink.output();
    sink.emit(kGuard, ev::Sound{1});  // sets the listener
    ASSERT_TRUE(o.emit(environment::Event(environment::event::Sound{{5, 6, 7}, 62})).ok());
    // One request from the guard's event and one from the stage, so index 1 is the stage sound.
    ASSERT_EQ(o.sounds.size(), 2u);
    EXPECT_EQ(o.sounds[1].sound, 62);
    EXPECT_TRUE(o.sounds[1].positional);
    EXPECT_EQ(o.sounds[1].position, (Vector3<int32_t>{5, 6, 7}));
    EXPECT_EQ(o.sounds[1].listener, o.listener);

    ASSERT_TRUE(o.emit(environment::Event(environment::event::Rumble{kGuard, RumbleAction::Scenery, 3, 2})).ok());
    // The guard's stage rumble leaves the default state alone; the player's then gives 2 * 63 =
    // 126 and 3 * 5 = 15.
    EXPECT_EQ(sink.feedback, Feedback{});
    ASSERT_TRUE(o.emit(environment::Event(environment::event::Rumble{kPlayer, RumbleAction::Scenery, 2, 3})).ok());
    EXPECT_EQ(sink.feedback, (Feedback{0, 126, 15, RumbleAction::Scenery}));
}

TEST(Morvek2NativeOutput, ReportsEachUnhandledKindOncePerSession) {
    Sink sink;
    testing::internal::CaptureStderr();
    // The payload differs on each pass, yet one line is printed: reports go by the event's name,
    // not its contents.
    for (int i = 0; i < 50; ++i) sink.emit(kGuard, ev::Splash{uint8_t(i)});
    sink.emit(kGuard, ev::Landing{});  // ignored, not reported
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Native JP integration pending: Splash\n");

    testing::internal::CaptureStderr();
    sink.emit(kGuard, ev::Sparks{{1, 2, 3}, true});
    // A combat cue without a handler is reported under the outer name, Combat.
    sink.emit(kGuard, ev::Combat{attack::cue::EndTrail{1}});
    sink.emit(kGuard, ev::Splash{1});
    // A later sink of the same session knows what was reported.
    Output again(sink.feedback, sink.voices, sink.reported, kPlayer, nullptr, nullptr, Listener{});
    // This Output has not seen Sparks before, but it shares sink.reported and so stays silent.
    // Explosion is new to both and is printed once for two events.
    EXPECT_TRUE(again.emit(sink.emitter(kGuard), ev::Sparks{{0, 0, 0}, false}, sink.random).ok());
    EXPECT_TRUE(again.emit(environment::Event(environment::event::Explosion{{0, 0, 0}, true})).ok());
    EXPECT_TRUE(again.emit(environment::Event(environment::event::Explosion{{1, 0, 0}, false})).ok());
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "Native JP integration pending: Sparks\n"
              "Native JP integration pending: Combat\n"
              "Native JP integration pending: Explosion\n");
    // The set is sorted by name, while the stderr text follows the order in which the kinds first
    // came up.
    EXPECT_EQ(sink.reported, (std::set<std::string>{"Combat", "Explosion", "Sparks", "Splash"}));
    EXPECT_TRUE(sink.output().sounds.empty());
}

TEST(Morvek2NativeOutput, KeepsTheUpdatesBloodShotsAndMeleeHits) {
    Sink sink;
    Output& o = sink.output();
    // Melee hits go into a set and wounds into a list: the second hit on 5 disappears, the second
    // equal wound stays.
    o.melee_hit(5);
    o.melee_hit(5);
    o.melee_hit(2);
    o.blood(3, 7, {1, 2, 3});
    o.blood(3, 7, {1, 2, 3});
    o.gunshot({0, 0, 0}, {10, 0, 0}, 2);
    EXPECT_EQ(o.melee, (std::set<size_t>{2, 5}));
    EXPECT_EQ(o.wounds, (std::vector<contact::Wound>{{3, 7, {1, 2, 3}}, {3, 7, {1, 2, 3}}}));
    EXPECT_EQ(o.gunshots, (std::vector<contact::Gunshot>{{{0, 0, 0}, {10, 0, 0}, 2}}));
}

}  // namespace
}  // namespace morvek_pc::morvek2::native
