/*
 * Checks the path from a typed actor choice to an actor standing in a session. The text is parsed
 * into a source, which is either a native kind number or a body key. A body is mapped to a kind
 * and installed in the registry under a negative model kind, and preparation then adds a program
 * word and voices. Spawning or replacing puts the result into the world and restarts the
 * interpolation history. The tests work on copies of one cached session, and the refusal tests
 * also look at what must stay unchanged.
 */
#include "pc/morvek2/native/spawning.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "pc/morvek2/native/session.h"
#include "pc/visuals/appearance/library.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::spawning_tests {
namespace {

namespace codec = morvek_assets::codec;
namespace m2a = morvek_assets::morvek2;
using visuals::appearance::library::Body;
using visuals::appearance::library::Library;
using morvek_test::kAreaGuard;
using morvek_test::kSpawnAnimal;
using morvek_test::kSpawnGuard;

// The spawning disc's first area with the two spawn kinds registered.
Session spawn_area() {
    // Loading runs once, on the first call. The function returns by value, so a test can edit the
    // registry, world or voices of its copy while the next test starts from the base again.
    static const Session base = [] {
        auto s = Session::load(morvek_test::spawning_disc().input(), morvek_test::kSessionSequences[0], 7);
        // ASSERT_TRUE cannot be used here because it returns void, and this lambda returns a
        // Session. A failed load is therefore reported, but execution goes on.
        EXPECT_TRUE(s.ok()) << s.error();
        Session out = std::move(s).value();
        morvek_test::add_spawn_kinds(out.assets.resources.registry);
        return out;
    }();
    return base;
}

const m2a::DiscInput& disc() {
    static const m2a::DiscInput input = morvek_test::spawning_disc().input();
    return input;
}

// A second-game body on the guard's model; a main-game body whose donor
// type is `type` (none: no character row).
Body morvek2_body(const Session& s, std::string key, int16_t kind) {
    // The parts come from the loaded guard rig, so the session must already hold a rig named
    // "guard"; at() throws otherwise. The kind is stored in native.actor, which is where the kind
    // lookup finds it for such a body.
    Body body;
    body.key = std::move(key);
    body.label = "Guard two";
    body.model_path = "morvek2/actors/guard";
    body.native = visuals::appearance::library::Native{.parts = s.assets.rigs.at("guard")->parts, .actor = kind};
    return body;
}
Body dravel_body(std::string key, std::string label, std::optional<int16_t> type) {
    Body body;
    body.key = std::move(key);
    body.label = std::move(label);
    body.model_path = "HUMAN/THING.MAD";
    // Without a type, character stays empty rather than holding a zero kind. The resource-only
    // cases depend on that difference.
    if (type) {
        body.character.emplace();
        body.character->kind = *type;
    }
    return body;
}

// The index entry is written before the push, while bodies.size() is still the position the body
// is about to take, and before b.key is moved away. With a repeated key both bodies stay in the
// list and the index points to the later one.
Library library_of(std::vector<Body> bodies) {
    Library library;
    for (Body& b : bodies) {
        library.index[b.key] = library.bodies.size();
        library.bodies.push_back(std::move(b));
    }
    return library;
}

// Counts registry entries whose model name has the prefix that installing a body gives, so zero
// means nothing was installed.
size_t placed_count(const Session& s) {
    size_t n = 0;
    for (const auto& a : s.assets.resources.registry.actors) n += a.model.starts_with("placed:");
    return n;
}

// An empty parsed value marks a text that must be refused, and message is compared just for those
// cases.
TEST(Morvek2Spawning, ChoiceTexts) {
    struct Case {
        std::string text;
        std::optional<spawning::Source> parsed;
        const char* message;
    };
    // The colon decides the route: "native" and "nativ:" lack the exact "native:" prefix and
    // become body keys. After the prefix the whole rest must be a number that fits int16_t, so
    // "12x" fails on its tail and 40000 fails because the maximum is 32767. -1 parses here and is
    // refused later, during preparation.
    const std::vector<Case> cases = {
        {"", std::nullopt, "Choose an actor first"},
        {"native:", std::nullopt, "Unknown native actor"},
        {"native:x1", std::nullopt, "Unknown native actor"},
        {"native:12x", std::nullopt, "Unknown native actor"},
        {"native:40000", std::nullopt, "Unknown native actor"},
        {"native:37", spawning::Source{int16_t(37)}, ""},
        {"native:-1", spawning::Source{int16_t(-1)}, ""},
        {"native", spawning::Source{std::string("native")}, ""},
        {"nativ:", spawning::Source{std::string("nativ:")}, ""},
        {"morvek2:guard", spawning::Source{std::string("morvek2:guard")}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = spawning::Source::selected(c.text);
        if (c.parsed) {
            ASSERT_TRUE(result.ok()) << result.error();
            EXPECT_EQ(result.value(), *c.parsed);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), c.message);
        }
    }
}

TEST(Morvek2Spawning, BodyKinds) {
    struct Case {
        Body body;
        std::optional<int16_t> kind;
        std::string message;
    };
    // The crow has no character row, yet it must resolve to 116 once it carries the crow model
    // path. The "Nobody" case has no row either, keeps the ordinary path and is refused.
    Body crow = dravel_body("disc:CROW", "Crow", std::nullopt);
    crow.model_path = std::string(spawning::kCrowModel);
    const Session s = spawn_area();
    // Three bodies share the label "Ninja" but have types 4, 5 and 6, giving 19, 18 and 16, so the
    // type decides and not the label. The scenery messages quote the body's label, the projectile
    // message has a fixed "ARROW", and the last one prints the type in lowercase hex.
    const std::vector<Case> cases = {
        {morvek2_body(s, "morvek2:guard", 33), 33, ""},
        {crow, 116, ""},
        {dravel_body("disc:A", "Ninja", 4), 19, ""},
        {dravel_body("disc:B", "Ninja", 5), 18, ""},
        {dravel_body("disc:C", "Ninja", 6), 16, ""},
        {dravel_body("disc:D", "Nobody", std::nullopt), std::nullopt,
         "No animal behavior is available for this resource-only model"},
        {dravel_body("disc:E", "Lantern", 166), std::nullopt,
         "Lantern is a scripted scenery model; it has no native M2 actor controller"},
        {dravel_body("disc:F", "Bell", 167), std::nullopt,
         "Bell is a scripted scenery model; it has no native M2 actor controller"},
        {dravel_body("disc:G", "Arrow", 168), std::nullopt,
         "ARROW is a projectile model; it has no native M2 actor controller"},
        {dravel_body("disc:H", "Statue", 0xAB), std::nullopt, "Statue has no native M2 actor counterpart (0xab)"},
    };
    // Left empty on purpose: with no animal body to borrow from, the body without a row has to be
    // refused.
    const Library library;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.key);
        const auto result = spawning::body::kind(library, c.body);
        if (c.kind) {
            ASSERT_TRUE(result.ok()) << result.error();
            EXPECT_EQ(result.value(), *c.kind);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), c.message);
        }
    }
}

// A body without a row of its own takes the kind of the animal body
// nearest in size.
TEST(Morvek2Spawning, AResourceOnlyBodyTakesAnAnimalDonorsKind) {
    // The dog is the sole candidate in the library, so the body without a row must get the kind
    // belonging to type 0xA2, which is 122.
    Body dog = dravel_body("disc:DOG", "Dog", 0xA2);
    dog.character->parameters[2] = 10;
    Library library = library_of({dog});
    const auto kind = spawning::body::kind(library, dravel_body("resource:X", "Thing", std::nullopt));
    ASSERT_TRUE(kind.ok()) << kind.error();
    EXPECT_EQ(*kind, 122);
}

// The installed name joins "placed:", the body key and the template kind. The same body and kind
// therefore find the earlier entry and return -2 again, while another kind makes a new name and
// takes -3.
TEST(Morvek2Spawning, InstallingABodyOncePerKindCountingDownFromMinus2) {
    Session s = spawn_area();
    const Body body = morvek2_body(s, "morvek2:guard2", kAreaGuard);
    // Taken before the first install, so it doubles as the index of the first new entry. Three
    // calls must add just two entries.
    const size_t actors = s.assets.resources.registry.actors.size();
    EXPECT_EQ(spawning::body::install(s.assets, body, kAreaGuard).value(), -2);
    EXPECT_EQ(spawning::body::install(s.assets, body, kAreaGuard).value(), -2);
    EXPECT_EQ(spawning::body::install(s.assets, body, kSpawnGuard).value(), -3);
    ASSERT_EQ(s.assets.resources.registry.actors.size(), actors + 2);
    // A copy of the template under the new kind and name, with the rig and
    // the part identities stored by the name.
    const m2a::registry::Actor& installed = s.assets.resources.registry.actors[actors];
    // A copy, so that changing the kind and model below leaves the registered template alone. The
    // other fields must match the template exactly.
    m2a::registry::Actor expected = *s.assets.resources.registry.actor(kAreaGuard);
    expected.kind = -2;
    expected.model = "placed:morvek2:guard2:33";
    EXPECT_EQ(installed, expected);
    ASSERT_TRUE(s.assets.rigs.contains(expected.model));
    EXPECT_EQ(s.assets.rigs.at(expected.model)->parts, body.native->parts);
    const std::vector<std::string>& sources = s.assets.model_sources.at(expected.model);
    // There is one source name per part, built from the body's model path and the part index
    // starting at 0. The size is asserted first because the lines below read the first and last
    // elements.
    ASSERT_EQ(sources.size(), body.native->parts.size());
    EXPECT_EQ(sources[0], "morvek2/actors/guard/0");
    EXPECT_EQ(sources.back(), "morvek2/actors/guard/" + std::to_string(sources.size() - 1));
}

TEST(Morvek2Spawning, InstallRefusals) {
    Session s = spawn_area();
    const Body body = morvek2_body(s, "morvek2:guard2", kAreaGuard);
    // Kind 99 has no registry entry, so there is no template to copy.
    EXPECT_EQ(spawning::body::install(s.assets, body, 99).error(), "Missing native actor definition");
    // The reference is used only for the next two assignments, before another install could grow
    // the vector and invalidate it. -32768 is the lowest int16_t, which leaves no number below it.
    auto& taken = s.assets.resources.registry.actors.emplace_back();
    taken.kind = -32768;
    taken.model = "placed:other:33";
    // A full copy, to show that the refused install left no partial entry behind.
    const auto actors = s.assets.resources.registry.actors;
    EXPECT_EQ(spawning::body::install(s.assets, body, kAreaGuard).error(), "Too many imported actor models");
    EXPECT_EQ(s.assets.resources.registry.actors, actors);
    // One below −32767 is still free.
    s.assets.resources.registry.actors.back().kind = -32767;
    // The new kind goes one below the lowest in use: -32767 gives -32768, although -2 is free in
    // this session. Gaps are not filled.
    EXPECT_EQ(spawning::body::install(s.assets, body, kAreaGuard).value(), -32768);
    // A main-game body is not fitted in this build.
    EXPECT_FALSE(spawning::body::install(s.assets, dravel_body("disc:A", "Ninja", 4), kAreaGuard).ok());
}

TEST(Morvek2Spawning, ProgramWordsFromTheLayoutsElseTheGroup) {
    struct Case {
        int16_t kind;
        uint16_t word;
    };
    // 33: the session layouts' 0x0003 comes first; 0x25: 0x0002 is skipped
    // and 0x2128 becomes 0x2123; 0x75: no layout, group 0x70.
    const std::vector<Case> cases = {{kAreaGuard, 0x0003}, {kSpawnGuard, 0x2123}, {kSpawnAnimal, 0x0005}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Session s = spawn_area();
        // A native kind needs no library, hence the null pointer. Nothing is installed for it, so
        // kind and model_kind are equal, unlike a placed body, whose model_kind is negative.
        const auto prepared = s.prepare_actor(disc(), spawning::Source{c.kind}, nullptr);
        ASSERT_TRUE(prepared.ok()) << prepared.error();
        EXPECT_EQ(prepared.value().program, c.word);
        EXPECT_EQ(prepared.value().kind, c.kind);
        EXPECT_EQ(prepared.value().model_kind, c.kind);
    }
    // These values probe the groups directly, without layouts. 0x15 and 0x6F share one word, 0x9A
    // gets the same word as kind 0x75 above, and 0x40 and 0xE0 fall to 0x2123.
    EXPECT_EQ(spawning::default_program(0x15), 0x1513);
    EXPECT_EQ(spawning::default_program(0x6F), 0x1513);
    EXPECT_EQ(spawning::default_program(0x9A), 0x0005);
    EXPECT_EQ(spawning::default_program(0x40), 0x2123);
    EXPECT_EQ(spawning::default_program(0xE0), 0x2123);
    // Only a last hex digit of 8 turns into 3: 0x1238 becomes 0x1233, while 0x1283 has its 8 one
    // place higher and stays as it is.
    EXPECT_EQ(spawning::program_word(0x1238), 0x1233);
    EXPECT_EQ(spawning::program_word(0x1283), 0x1283);
}

TEST(Morvek2Spawning, PreparedVoices) {
    Session s = spawn_area();
    // A kind of the area's cast keeps the actor's voice.
    EXPECT_FALSE(s.prepare_actor(disc(), spawning::Source{kAreaGuard}, nullptr).value().voice);
    // Another kind brings its voices from the disc: none here, but present.
    const auto animal = s.prepare_actor(disc(), spawning::Source{kSpawnAnimal}, nullptr).value();
    // Two levels are tested. The outer value says whether the voice entry is to be set at all, and
    // the inner one holds the voice set, which may be absent.
    ASSERT_TRUE(animal.voice);
    EXPECT_FALSE(*animal.voice);
    // A body speaks with its own voice set.
    Body body = morvek2_body(s, "morvek2:guard2", kAreaGuard);
    body.voice = std::make_shared<const spawning::VoiceSet>();
    const Library library = library_of({body});
    const auto prepared = s.prepare_actor(disc(), spawning::Source{std::string("morvek2:guard2")}, &library).value();
    ASSERT_TRUE(prepared.voice && *prepared.voice);
    // Compares the pointers, so the prepared actor must share the body's own voice set rather than
    // hold an equal one.
    EXPECT_EQ(**prepared.voice, body.voice);
    // Behaviour and model part ways here: kind stays the guard's, while model_kind names the entry
    // just installed for the body.
    EXPECT_EQ(prepared.kind, kAreaGuard);
    EXPECT_EQ(prepared.model_kind, -2);
}

TEST(Morvek2Spawning, PrepareRefusals) {
    Session s = spawn_area();
    const Library library = library_of({dravel_body("disc:E", "Lantern", 166)});
    struct Case {
        spawning::Source source;
        const Library* library;
        const char* message;
    };
    // A missing library matters only for a body key; it means the gallery has not loaded, which is
    // reported differently from a key the loaded library lacks. The native source with -1 reaches
    // its own refusal without a library.
    const std::vector<Case> cases = {
        {spawning::Source{std::string("disc:E")}, nullptr, "Wait for the cross-game model gallery to load"},
        {spawning::Source{std::string("disc:Z")}, &library, "This actor model is unavailable"},
        {spawning::Source{std::string("disc:E")}, &library,
         "Lantern is a scripted scenery model; it has no native M2 actor controller"},
        {spawning::Source{int16_t(-1)}, nullptr, "Choose a native M2 actor definition"},
    };
    for (const Case& c : cases) {
        const auto result = s.prepare_actor(disc(), c.source, c.library);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.message);
    }
    // One session is used for the whole loop, so this covers the refusals together: none of them
    // may leave an installed model.
    EXPECT_EQ(placed_count(s), 0u);
}

TEST(Morvek2Spawning, SpawningWaitsForTheCinematic) {
    Session s = spawn_area();
    s.director.emplace();
    s.director->director.cinematic = true;
    // The world is compared in encoded form, before and after, to show the refusal changed nothing
    // in it.
    const auto world = codec::encode(s.world);
    const auto result = s.spawn_actor(disc(), {.source = spawning::Source{kSpawnAnimal}}, nullptr);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Wait for the cinematic before placing actors");
    EXPECT_EQ(codec::encode(s.world), world);
}

TEST(Morvek2Spawning, AFailedPlacementKeepsTheVoicesAndTheHistory) {
    Session s = spawn_area();
    ASSERT_TRUE(s.interpolate(true).ok());
    // Fills both ends of the history, so that a restart, which clears previous, would show up in
    // the comparison below.
    s.interpolation->previous = s.interpolation->current;
    const auto history = *s.interpolation;
    // The animal is not of the area's cast, so preparing it yields a voice entry. That entry must
    // not be stored when the world then refuses the position.
    const Voices voices = s.voices;
    // The World's own refusal passes through unchanged.
    const auto result = s.spawn_actor(
        disc(), {.source = spawning::Source{kSpawnAnimal}, .destination = {-1000000, 0, 0}}, nullptr);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Destination is outside this area's collision map");
    EXPECT_EQ(*s.interpolation, history);
    EXPECT_EQ(s.voices, voices);
}

TEST(Morvek2Spawning, ASpawnedActorGetsItsVoiceAndTheHistoryRestarts) {
    Session s = spawn_area();
    ASSERT_TRUE(s.interpolate(true).ok());
    s.interpolation->previous = s.interpolation->current;
    // agents.size() is the index the next appended actor gets. The entry is a non-null set, so the
    // empty voice expected below can only come from the spawn overwriting it.
    s.voices[s.world.agents.size()] = std::make_shared<const spawning::VoiceSet>();  // stale entry
    const auto at = s.world.player()->position;
    const spawning::Request request{.source = spawning::Source{kSpawnAnimal},
                                    .destination = {at.x + 1500, at.y, at.z},
                                    .facing = 1024,
                                    .snap = true};
    const auto index = s.spawn_actor(disc(), request, nullptr);
    ASSERT_TRUE(index.ok()) << index.error();
    EXPECT_EQ(s.world.agents.at(index.value()).actor.kind, kSpawnAnimal);
    ASSERT_TRUE(s.voices.contains(index.value()));
    EXPECT_FALSE(s.voices.at(index.value()));
    // A snapshot from before the spawn does not contain the new actor, so previous is dropped and
    // current is taken afresh from the changed world.
    EXPECT_FALSE(s.interpolation->previous);
    EXPECT_EQ(s.interpolation->current, s.snapshot().value());
}

// Returns the first guard that is not the player. If there is none, the test is marked failed but
// continues with index 0, since a function returning a value cannot use the fatal macros.
size_t guard_index(const Session& s) {
    for (size_t i = 0; i < s.world.agents.size(); ++i)
        if (i != s.world.player_id && s.world.agents[i].actor.kind == kAreaGuard) return i;
    ADD_FAILURE() << "no guard";
    return 0;
}

TEST(Morvek2Spawning, ReplacingAGuardBeforeTheMissionStarts) {
    Session s = spawn_area();
    ASSERT_TRUE(s.interpolate(true).ok());
    s.interpolation->previous = s.interpolation->current;
    const size_t guard = guard_index(s);
    // Replacement takes the choice as text, parsed by the same rules as above, and keeps the
    // agent's index. The voice entry is stored under that index.
    ASSERT_TRUE(s.replace_actor(disc(), guard, "native:" + std::to_string(kSpawnAnimal), nullptr).ok());
    EXPECT_EQ(s.world.agents[guard].actor.kind, kSpawnAnimal);
    ASSERT_TRUE(s.voices.contains(guard));
    EXPECT_FALSE(s.interpolation->previous);
    // A kind of the cast leaves the voice entry alone... removed.
    ASSERT_TRUE(s.replace_actor(disc(), guard, "native:" + std::to_string(kAreaGuard), nullptr).ok());
    // A cast kind prepares with no voice entry, so the one left by the animal has to be erased;
    // otherwise the guard would keep the animal's.
    EXPECT_FALSE(s.voices.contains(guard));
}

TEST(Morvek2Spawning, ReplacementRefusals) {
    Session s = spawn_area();
    const size_t guard = guard_index(s);
    const std::string text = "native:" + std::to_string(kSpawnAnimal);
    const char* const kStarted = "Actor replacement is only available before a mission starts";
    // The player is refused even at tick 0, with the same message as a mission that has started.
    EXPECT_EQ(s.replace_actor(disc(), s.world.player_id, text, nullptr).error(), kStarted);
    EXPECT_EQ(s.replace_actor(disc(), guard, "native:", nullptr).error(), "Unknown native actor");
    EXPECT_EQ(s.replace_actor(disc(), guard, "", nullptr).error(), "Choose an actor first");
    EXPECT_EQ(s.replace_actor(disc(), 200, text, nullptr).error(), "Missing actor to replace");
    // Any earlier and the calls above would meet the started mission, so this comes last. The same
    // guard and text are accepted at tick 0 in the test before.
    s.world.tick = 1;
    EXPECT_EQ(s.replace_actor(disc(), guard, text, nullptr).error(), kStarted);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::spawning_tests
