// What the hosts ask of a campaign content and of a step's update: the
// audio commands in order, the frame counter, interpolation, feedback, the
// player model and placing actors.
#include "pc/morvek2/native/campaign/playback.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "pc/audio/output.h"
#include "pc/settings/settings.h"
#include "tests/support/audio_capture.h"
#include "tests/support/mission_kit.h"
#include "tests/support/native_sessions.h"

namespace morvek_pc::morvek2::native::campaign::content_test {
namespace {

namespace output = ::morvek_pc::audio::output;
using Bank = morvek_assets::audio::bank::Bank;

// Each call allocates a new clip, so its address identifies it. The tests compare addresses, not
// samples, and zeroed frames are enough.
std::shared_ptr<const Clip> clip(size_t frames) {
    Clip c;
    c.frames.assign(frames, {0, 0});
    return std::make_shared<const Clip>(std::move(c));
}
std::shared_ptr<const Bank> bank() { return std::make_shared<const Bank>(); }

// The clips and banks a case hands out, named so the commands read as text.
struct Names {
    // Raw addresses with their names, not owners. The clip or bank must stay alive until its
    // commands are described, or a later allocation could reuse the address and answer to the
    // wrong name.
    std::vector<std::pair<const void*, std::string>> known;
    // Returns the pointer it was given, so a case can register and assign a clip or bank in one
    // expression.
    template <class T>
    std::shared_ptr<const T> name(std::shared_ptr<const T> p, std::string text) {
        known.emplace_back(p.get(), std::move(text));
        return p;
    }
    // Three outcomes stay distinct: a null pointer reads "none", a registered one its name, and
    // any other "?". The results case of the resume test relies on the last: it names no bank and
    // expects "bank ?", a non-null bank that came with the default content.
    std::string of(const void* p) const {
        if (!p) return "none";
        for (const auto& [q, text] : known)
            if (q == p) return text;
        return "?";
    }
    // Turns one recorded command into a line of text, reading just the fields that its kind uses.
    // An unexpected kind becomes "other" and so shows up as a mismatch instead of being skipped.
    std::string describe(const morvek_test::Sent& c) const {
        namespace kind = morvek_test::command;
        switch (c.kind) {
        case kind::kClearEffects: return "stop effects";
        // The looping suffix appears in no expected list here, so music that was started looping
        // would fail the comparison.
        case kind::kSetMusic: return "music " + of(c.clip) + (c.looping ? " looping" : "");
        case kind::kSeekMusic: return "seek " + std::to_string(c.seconds);
        case kind::kSetBank: return "bank " + of(c.bank);
        case kind::kPlayAt:
            return "stereo " + of(c.bank) + " " + std::to_string(c.tone) + " slot " + std::to_string(c.slot) +
                   " note " + std::to_string(c.note) + " " + std::to_string(c.left) + "/" + std::to_string(c.right);
        case kind::kPlay:
            return "voice " + of(c.bank) + " " + std::to_string(c.tone) + " " + std::to_string(c.velocity) + " pan " +
                   std::to_string(c.pan);
        default: return "other";
        }
    }
    std::vector<std::string> describe(const std::vector<morvek_test::Sent>& commands) const {
        std::vector<std::string> out;
        for (const auto& c : commands) out.push_back(describe(c));
        return out;
    }
};

// Formats through std::to_string as describe does, giving six decimals: 2.0 becomes "seek
// 2.000000". The times used, such as 1.5 and 3.0, are exact in binary, so no rounding can make the
// two texts differ.
std::string seconds(double s) { return "seek " + std::to_string(s); }

Session kit_session() { return morvek_test::native_session(morvek_test::kSessionSequences[0]); }

// A cutscene at `tick`, playing or with its exit begun, its dialogue named.
Content cutscene(Names& n, int16_t tick, bool exiting) {
    content::Story story;
    story.dialogue = n.name(clip(4), "dialogue");
    story.host.playback.frame = tick;
    // A default Ending is enough, since its presence alone marks the scene as leaving.
    if (exiting) story.host.playback.ending = morvek_core::morvek2::story::playback::Ending{};
    return Content{std::move(story)};
}

// Each case builds one content, starts its audio into a recorder and compares the whole command
// list as text. Every list opens by stopping effects and clearing the music, even for contents
// with no sound of their own, so nothing from the previous content plays on.
TEST(Morvek2CampaignContent, StartingAContentsAudioSendsItsCommandsInOrder) {
    struct Case {
        std::string name;
        std::function<Content(Names&)> make;
        std::vector<std::string> further;  // after "stop effects" and "music none"
    };
    const std::vector<Case> cases = {
        {"mission failed", [](Names&) { return Content{content::MissionFailed{}}; }, {}},
        {"campaign complete", [](Names&) { return Content{content::CampaignComplete{}}; }, {}},
        {"title",
         [](Names& n) {
             content::Title t;
             t.screen.bank = n.name(bank(), "title bank");
             return Content{std::move(t)};
         },
         {"bank title bank"}},
        {"movie with sound",
         [](Names& n) {
             content::Movie m;
             m.movie.clip = n.name(clip(4), "film");
             return Content{std::move(m)};
         },
         {"music film"}},
        {"silent title movie", [](Names&) { return Content{content::TitleMovie{}}; }, {}},
        {"mission selection",
         [](Names& n) {
             content::MissionSelection s;
             s.screen.bank = n.name(bank(), "menu bank");
             s.screen.music = n.name(clip(4), "menu music");
             return Content{std::move(s)};
         },
         {"bank menu bank", "music menu music"}},
        {"prologue",
         [](Names& n) {
             content::Prologue p;
             p.prologue.narration = n.name(clip(4), "prologue");
             return Content{std::move(p)};
         },
         {"music prologue"}},
        {"equipment",
         [](Names& n) {
             content::Equipment e;
             e.screen.bank = n.name(bank(), "equipment bank");
             return Content{std::move(e)};
         },
         {"bank equipment bank"}},
        {"results",
         [](Names& n) {
             content::Results r;
             r.screen.bank = n.name(bank(), "results bank");
             return Content{std::move(r)};
         },
         {"bank results bank"}},
        {"introduction before its narration",
         [](Names& n) {
             // The narration is already loaded but the phase is left at its default, so no music
             // command may follow the two opening ones. The next case differs only in its phase.
             content::Introduction i;
             i.introduction.narration = n.name(clip(4), "narration");
             return Content{std::move(i)};
         },
         {}},
        {"introduction narrating",
         [](Names& n) {
             content::Introduction i;
             i.introduction.narration = n.name(clip(4), "narration");
             i.introduction.state.phase = morvek_core::morvek2::introduction::Phase::Narration;
             return Content{std::move(i)};
         },
         {"music narration"}},
        {"gameplay",
         [](Names& n) {
             content::Gameplay g{kit_session()};
             g.session.bank = n.name(bank(), "area bank");
             return Content{std::move(g)};
         },
         {"bank area bank"}},
        // The training narration resumes where it stands: (100 - 40) / 30.
        {"gameplay narrating",
         [](Names& n) {
             // The request's second value, 40, is the tick the lesson began at. At tick 100, 60
             // ticks have passed, which at 30 a second is 2 seconds. Starting the audio already
             // seeks here, and the seek follows the clip it applies to.
             content::Gameplay g{kit_session()};
             g.session.bank = n.name(bank(), "area bank");
             g.session.world.tick = 100;
             g.session.training = tutorial::Training{tutorial::Request{3, 40}, false, n.name(clip(4), "lesson")};
             return Content{std::move(g)};
         },
         {"bank area bank", "music lesson", seconds(2.0)}},
        // The dialogue only while the scene plays.
        {"cutscene playing", [](Names& n) { return cutscene(n, 10, false); }, {"music dialogue"}},
        {"cutscene leaving", [](Names& n) { return cutscene(n, 10, true); }, {}},
        // A narration asked for but not loaded yet plays nothing.
        {"gameplay before the narration loaded",
         [](Names& n) {
             // The optional clip is empty, which differs from a training without a request: the
             // lesson is known but has nothing to play. Just the area bank goes out, with neither
             // a music nor a seek command.
             content::Gameplay g{kit_session()};
             g.session.bank = n.name(bank(), "area bank");
             g.session.training = tutorial::Training{tutorial::Request{3, 40}, true, std::nullopt};
             return Content{std::move(g)};
         },
         {"bank area bank"}},
    };
    // One recorder serves all cases. Each expectation lists its own case's commands alone, so the
    // comparison relies on sent() handing out just what arrived since it was last read.
    morvek_test::RecordingOutput out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Names is made anew for each case and the content lives in the same scope, so the
        // registered addresses stay valid until the commands are described below.
        Names names;
        const Content content = c.make(names);
        content.start_audio(out.output());
        std::vector<std::string> expected = {"stop effects", "music none"};
        expected.insert(expected.end(), c.further.begin(), c.further.end());
        EXPECT_EQ(names.describe(out.sent()), expected);
    }
}

// Resuming sends what starting would and then a seek, for contents that keep a playing position.
// Contents without one, such as results and mission failed, get no seek.
TEST(Morvek2CampaignContent, ResumingSeeksTheMusicToWhereTheContentStands) {
    struct Case {
        std::string name;
        std::function<Content(Names&)> make;
        std::vector<std::string> tail;  // the commands after start_audio's
    };
    const std::vector<Case> cases = {
        {"movie at frame 45",
         [](Names& n) {
             // Movies count 30 frames a second: 45 / 30 = 1.5 seconds.
             content::Movie m;
             m.movie.clip = n.name(clip(4), "film");
             m.movie.counter = 45;
             return Content{std::move(m)};
         },
         {"music film", seconds(1.5)}},
        {"title movie at frame 60",
         [](Names&) {
             // No clip is set, so no music command is sent, yet the seek still is: 60 / 30 = 2
             // seconds.
             content::TitleMovie m;
             m.movie.counter = 60;
             return Content{std::move(m)};
         },
         {seconds(2.0)}},
        // Fifteen frames a second.
        {"prologue at frame 30",
         [](Names& n) {
             // 30 frames at 15 a second make 2 seconds; the movie's rate of 30 would give 1.
             content::Prologue p;
             p.prologue.narration = n.name(clip(4), "prologue");
             p.prologue.state.frames = 30;
             return Content{std::move(p)};
         },
         {"music prologue", seconds(2.0)}},
        {"introduction at narration frame 45",
         [](Names& n) {
             // The introduction shares the prologue's rate: 45 / 15 = 3 seconds. The phase has to
             // be Narration, as the narration is not played before it.
             content::Introduction i;
             i.introduction.narration = n.name(clip(4), "narration");
             i.introduction.state.phase = morvek_core::morvek2::introduction::Phase::Narration;
             i.introduction.state.frames = 45;
             return Content{std::move(i)};
         },
         {"music narration", seconds(3.0)}},
        {"cutscene at tick 60", [](Names& n) { return cutscene(n, 60, false); }, {"music dialogue", seconds(2.0)}},
        // Before its first frame a cutscene stands at 0 seconds.
        {"cutscene at tick -4", [](Names& n) { return cutscene(n, -4, false); }, {"music dialogue", seconds(0.0)}},
        {"results", [](Names&) { return Content{content::Results{}}; }, {"bank ?"}},
        {"mission failed", [](Names&) { return Content{content::MissionFailed{}}; }, {}},
    };
    morvek_test::RecordingOutput out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Names names;
        const Content content = c.make(names);
        content.resume_audio(out.output());
        std::vector<std::string> expected = {"stop effects", "music none"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(names.describe(out.sent()), expected);
    }
}

// An update's audio goes out in a fixed order: the old music stops if there is a transition, the
// new music starts, then the stereo sounds play, then the dravel ones. Stopping after starting
// would silence the new music.
TEST(Morvek2CampaignContent, AnUpdateStopsTheOldMusicThenPlaysTheNewAndItsSoundsInOrder) {
    Names n;
    Update update;
    update.transition = true;
    update.music = n.name(clip(4), "new music");
    // The banks are registered before the update refers to them, and these local pointers keep
    // them alive for both comparisons.
    const auto area = n.name(bank(), "area");
    const auto voice = n.name(bank(), "voice");
    const auto stage = n.name(bank(), "stage");
    // The values read tone, slot, note, left, right: 0x23 is tone 35 in slot 5, note 36, at
    // 100/20. The first sound carries a null bank, which is passed on as null and described as
    // "none".
    update.sounds = {Sourced{{0x23, 5, 36, 100, 20}, nullptr}, Sourced{{0x41, 7, 33, 64, 127}, voice}};
    // Here the values read tone, velocity, pan, so 0x52, 90, 10 becomes "voice stage 82 90 pan
    // 10". The stage sound stays before the area one: list order is kept.
    update.dravel_sounds = {native::dravel::Sourced{{0x52, 90, 10}, stage},
                            native::dravel::Sourced{{0x13, 127, 64}, area}};
    morvek_test::RecordingOutput out;
    update.play_audio(out.output());
    EXPECT_EQ(n.describe(out.sent()), (std::vector<std::string>{
                                          "music none",
                                          "music new music",
                                          "stereo none 35 slot 5 note 36 100/20",
                                          "stereo voice 65 slot 7 note 33 64/127",
                                          "voice stage 82 90 pan 10",
                                          "voice area 19 127 pan 64",
                                      }));
    // Without a transition the music plays on; an empty update sends nothing.
    update.transition = false;
    update.music.reset();
    // Keeps the first sound alone, so the single expected line also proves that no "music none" is
    // sent.
    update.sounds.resize(1);
    update.dravel_sounds.clear();
    update.play_audio(out.output());
    EXPECT_EQ(n.describe(out.sent()), std::vector<std::string>{"stereo none 35 slot 5 note 36 100/20"});
    // A default update has no transition, music or sounds. The recorder must be empty afterwards,
    // which also shows that the earlier commands were cleared by reading them.
    Update{}.play_audio(out.output());
    EXPECT_TRUE(out.sent().empty());
}

// Every content keeps its counter in a different place and width, and tick() widens it to 64 bits.
// The cases sit at the edges where a wrong widening shows. Contents without a counter report 0.
TEST(Morvek2CampaignContent, EachContentReportsItsOwnFrameCounter) {
    struct Case {
        std::string name;
        std::function<Content()> make;
        uint64_t tick;
    };
    const std::vector<Case> cases = {
        {"title",
         [] {
             content::Title t;
             // The title has its revision reported, where the other screens report a frame count.
             t.screen.state.revision = 17;
             return Content{std::move(t)};
         },
         17},
        {"movie",
         [] {
             content::Movie m;
             m.movie.counter = 44;
             return Content{std::move(m)};
         },
         44},
        {"mission selection",
         [] {
             content::MissionSelection s;
             s.screen.state.frames = 12;
             return Content{std::move(s)};
         },
         12},
        {"prologue",
         [] {
             content::Prologue p;
             p.prologue.state.frames = 9;
             return Content{std::move(p)};
         },
         9},
        {"equipment",
         [] {
             content::Equipment e;
             e.screen.state.frame = 31;
             return Content{std::move(e)};
         },
         31},
        {"introduction",
         [] {
             content::Introduction i;
             i.introduction.state.frames = 70;
             return Content{std::move(i)};
         },
         70},
        {"gameplay",
         [] {
             content::Gameplay g{kit_session()};
             // The largest 32-bit value must come out as 4294967295. Widening it through a signed
             // type would give all 64 bits set instead.
             g.session.world.tick = 0xFFFF'FFFF;
             return Content{std::move(g)};
         },
         0xFFFF'FFFF},
        // A hosted first-game stage counts the director's updates, past 32 bits.
        {"hosted stage",
         [] {
             content::Gameplay g{kit_session()};
             // The world's tick of 5 is a decoy: once a director is present, its own count is
             // reported. 0x1'0000'0003 is 2^32 + 3, so a value cut to 32 bits would read 3.
             g.session.world.tick = 5;
             g.session.director.emplace();
             g.session.director->director.game.tick = 0x1'0000'0003;
             return Content{std::move(g)};
         },
         0x1'0000'0003},
        // Sign-extended from 16 bits.
        {"cutscene before its first frame",
         [] {
             // The tick is a signed 16-bit -4, which widens to 2^64 - 4. Without sign extension it
             // would read 65532. Names may go out of scope here, as the content itself owns the
             // clip.
             Names n;
             return cutscene(n, -4, false);
         },
         0xFFFF'FFFF'FFFF'FFFC},
        {"cutscene", [] {
             // A scene whose exit has begun still reports its tick.
             Names n;
             return cutscene(n, 300, true);
         },
         300},
        {"results", [] { return Content{content::Results{}}; }, 0},
        {"mission failed", [] { return Content{content::MissionFailed{}}; }, 0},
        {"campaign complete", [] { return Content{content::CampaignComplete{}}; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make().tick(), c.tick);
    }
}

TEST(Morvek2CampaignContent, InterpolationAndFeedbackReachOnlyTheSession) {
    Content gameplay{content::Gameplay{kit_session()}};
    // A reference into the variant, so the calls on gameplay below are visible through it. It
    // stays valid as long as gameplay's value is not replaced by another content.
    Session& session = std::get<content::Gameplay>(gameplay.value).session;
    // Starts from no interpolation state, so that the first call has to create it.
    session.interpolation.reset();
    ASSERT_TRUE(gameplay.interpolate(true).ok());
    ASSERT_TRUE(session.interpolation);
    // Copied before the second call, to show that asking again while it is on leaves the existing
    // state as it was. Switching it off then drops the state entirely.
    const auto seeded = session.interpolation;
    ASSERT_TRUE(gameplay.interpolate(true).ok());
    EXPECT_EQ(session.interpolation, seeded);
    ASSERT_TRUE(gameplay.interpolate(false).ok());
    EXPECT_FALSE(session.interpolation);

    // Set to values unlike the default, so that the comparison with a default Feedback proves the
    // clearing.
    session.feedback = {255, 40, 12, morvek_core::effects::RumbleAction::Detection};
    gameplay.clear_feedback();
    EXPECT_EQ(session.feedback, morvek_core::morvek2::feedback::Feedback{});

    // A title has no session to pass these calls to: interpolation still reports success, clearing
    // does nothing harmful, and the content remains a title.
    Content title{content::Title{}};
    EXPECT_TRUE(title.interpolate(true).ok());
    title.clear_feedback();
    EXPECT_EQ(title.kind(), morvek_pc::morvek2::native::Content::Title);
}

// Compares what a running session has applied with what the settings ask for. False means that
// they differ and the model has to be loaded again. Each case edits both sides from their
// defaults, so an untouched field counts as nothing chosen.
TEST(Morvek2CampaignContent, TheGameplayModelIsCurrentWhenTheSettingsAskForWhatIsApplied) {
    struct Case {
        std::string name;
        std::function<void(models::Override&)> applied;
        std::function<void(settings::Settings&)> asked;
        bool current;
    };
    const std::vector<Case> cases = {
        {"nothing applied, nothing asked", [](models::Override&) {}, [](settings::Settings&) {}, true},
        {"a body asked", [](models::Override&) {}, [](settings::Settings& s) { s.player_model = "m1:guard"; }, false},
        {"that body applied", [](models::Override& o) { o.selection.body = "m1:guard"; },
         [](settings::Settings& s) { s.player_model = "m1:guard"; }, true},
        // The moveset follows the alternative model while it is switched on,
        // else the body; the options only count with it.
        {"its moveset",
         [](models::Override& o) {
             // Body, moveset and options must all match. With the switch on, the moveset asked for
             // is moveset_model, here the boss, while the body stays the guard.
             o.selection.body = "m1:guard";
             o.selection.moveset = "m1:boss";
             o.selection.options.player_movement = true;
         },
         [](settings::Settings& s) {
             s.player_model = "m1:guard";
             s.model_moveset = true;
             s.moveset_model = "m1:boss";
             s.model_moveset_options.player_movement = true;
         },
         true},
        {"the body's own moveset",
         [](models::Override& o) {
             // The switch is on but no alternative model is named, so the moveset asked for is the
             // body's own, m1:guard.
             o.selection.body = "m1:guard";
             o.selection.moveset = "m1:guard";
         },
         [](settings::Settings& s) {
             s.player_model = "m1:guard";
             s.model_moveset = true;
         },
         true},
        {"options without the moveset switch", [](models::Override&) {},
         [](settings::Settings& s) { s.model_moveset_options.no_idle_taunts = true; }, true},
        {"another weapon", [](models::Override&) {}, [](settings::Settings& s) { s.weapon_model = "m1:ninja"; },
         false},
        {"another voice", [](models::Override& o) { o.voice = "m1:guard"; }, [](settings::Settings&) {}, false},
        // A custom body counts by its name; the body key is then empty.
        {"the custom body asked",
         [](models::Override& o) { o.custom = models::Custom{"hero", nullptr}; },
         [](settings::Settings& s) { s.player_model = "pack:hero"; }, true},
        {"another custom body", [](models::Override& o) { o.custom = models::Custom{"other", nullptr}; },
         [](settings::Settings& s) { s.player_model = "pack:hero"; }, false},
        {"a custom body no longer asked", [](models::Override& o) { o.custom = models::Custom{"hero", nullptr}; },
         [](settings::Settings&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        content::Gameplay g{kit_session()};
        c.applied(g.session.player_model);
        settings::Settings asked;
        c.asked(asked);
        EXPECT_EQ(Content{std::move(g)}.current_model(0, asked), c.current);
    }
    // Outside gameplay and cutscenes a model change never forces a reload.
    settings::Settings asked;
    // A model is asked for that none of these contents has applied. In gameplay the same request
    // gives false, as the second case above shows, so true here comes from the kind of content.
    asked.player_model = "m1:guard";
    for (Content other : {Content{content::Title{}}, Content{content::Results{}}, Content{content::MissionFailed{}},
                          Content{content::CampaignComplete{}}})
        EXPECT_TRUE(other.current_model(1, asked)) << int(other.tag());
}

// A cutscene records a body, a weapon and the hero they were built for. The weapon field holds the
// model that supplies the moveset, chosen in this order: weapon_model, then moveset_model while
// its switch is on, then the body.
TEST(Morvek2CampaignContent, TheCutscenesModelIsCurrentForTheSameBodyMovesetAndHero) {
    struct Case {
        std::string name;
        std::string body, weapon;  // applied
        size_t hero;               // applied
        std::function<void(settings::Settings&)> asked;
        size_t variant;
        bool current;
    };
    const std::vector<Case> cases = {
        {"the body, its own moveset", "m1:guard", "m1:guard", 1,
         [](settings::Settings& s) { s.player_model = "m1:guard"; }, 1, true},
        {"another hero", "m1:guard", "m1:guard", 1, [](settings::Settings& s) { s.player_model = "m1:guard"; }, 2,
         false},
        {"another body", "m1:guard", "m1:guard", 1, [](settings::Settings& s) { s.player_model = "m1:boss"; }, 1,
         false},
        // The moveset falls back to the alternative model while it is on.
        {"the alternative model", "m1:guard", "m1:boss", 0,
         [](settings::Settings& s) {
             // No weapon_model is set and the switch is on, so the boss supplies the moveset and
             // matches the applied weapon.
             s.player_model = "m1:guard";
             s.model_moveset = true;
             s.moveset_model = "m1:boss";
         },
         0, true},
        {"the alternative model switched off", "m1:guard", "m1:boss", 0,
         [](settings::Settings& s) {
             // The same names without the switch: moveset_model is ignored, the body's m1:guard is
             // expected, and the applied m1:boss no longer matches.
             s.player_model = "m1:guard";
             s.moveset_model = "m1:boss";
         },
         0, false},
        {"the selection's own moveset first", "m1:guard", "m1:ninja", 0,
         [](settings::Settings& s) {
             // Both candidates are set. The ninja from weapon_model wins over the boss even with
             // the switch on, so the applied ninja is current.
             s.player_model = "m1:guard";
             s.weapon_model = "m1:ninja";
             s.model_moveset = true;
             s.moveset_model = "m1:boss";
         },
         0, true},
        // Nothing chosen: the hero it was built for does not matter.
        {"nothing chosen", "", "", 2, [](settings::Settings&) {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        content::Story story;
        // The hero is compared with the variant passed to current_model, but only when a model was
        // chosen: 1 against 2 fails above, while 2 against 0 passes with nothing chosen.
        story.host.player_model.body = c.body;
        story.host.player_model.weapon = c.weapon;
        story.host.player_model.hero = c.hero;
        settings::Settings asked;
        c.asked(asked);
        EXPECT_EQ(Content{std::move(story)}.current_model(c.variant, asked), c.current);
    }
}

// Goes through Playback, which passes the request on to the session of its current content. The
// content is replaced by hand, so that the same playback is tried outside a mission and then
// inside one.
TEST(Morvek2CampaignContent, ActorsArePlacedOnlyIntoAMission) {
    auto made = Playback::create(morvek_test::CampaignDisc::shared().input(), false, 0, 2, 7, std::nullopt,
                                 std::nullopt);
    ASSERT_TRUE(made.ok()) << made.error();
    Playback& playback = made.value();
    playback.content.value = content::Results{};
    const spawning::Request request{spawning::Source{int16_t(37)}, {}, 0, false};
    const auto placed = playback.spawn_actor(request, nullptr);
    ASSERT_FALSE(placed.ok());
    EXPECT_EQ(placed.error(), "Start a mission before placing actors");

    // In a mission: the session's own answer, the actor placed.
    playback.content.value = content::Gameplay{kit_session()};
    // A second session built the same way acts as the reference. It gets the same disc and request
    // directly, so any difference in the answer comes from the path through Playback.
    Session alone = kit_session();
    const auto expected = alone.spawn_actor(playback.disc, request, nullptr);
    const auto spawned = playback.spawn_actor(request, nullptr);
    // The test does not fix whether placing succeeds, only that both ways agree: the same value
    // and number of agents on success, the same error text on failure.
    ASSERT_EQ(spawned.ok(), expected.ok());
    if (expected.ok()) {
        EXPECT_EQ(spawned.value(), expected.value());
        const Session& session = std::get<content::Gameplay>(playback.content.value).session;
        EXPECT_EQ(session.world.agents.size(), alone.world.agents.size());
    } else {
        EXPECT_EQ(spawned.error(), expected.error());
    }
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::campaign::content_test
