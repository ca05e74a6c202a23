// The Level Studio project: its file form through the one reader and the
// ordered writer, validation in its step order, the limits check and
// character removal.
#include "pc/level_editor/project.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "assets/codec_json.h"
#include "tests/support/process.h"
#include "tests/support/python_json.h"
#include "tests/support/studio_project.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::level_editor::project {
namespace {

namespace studio = morvek_test::studio;
using morvek_assets::Bytes;
using morvek_assets::trial::mission::Objective;
using morvek_assets::trial::mission::Placement;
using nlohmann::ordered_json;

// Folds a status into one string, so a single comparison checks both success and the exact error
// text, and a failing test prints the message it got.
std::string text_of(const morvek_assets::Status& s) { return s.ok() ? "ok" : s.error(); }
template <class T>
std::string text_of(const morvek_assets::Result<T>& r) {
    // The held value is dropped here; a test that needs it goes on to dereference the result after
    // asserting "ok".
    return r.ok() ? "ok" : r.error();
}

// Copies the characters one for one with no terminator added, so the size of a text and the size
// of its bytes agree. The size tests below depend on that.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string string_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The encoded file as a JSON tree, changed, and written compact.
std::string edited(const Project& p, const std::function<void(ordered_json&)>& change) {
    ordered_json tree = ordered_json::parse(string_of(p.encode().value()));
    change(tree);
    return tree.dump();
}

TEST(StudioProject, EncodeAndDecodeRoundTripEveryFixture) {
    // The fixtures cover a tile mission with empty lists, a project with a campaign, and a tile
    // mission with its lists filled, so both null and present members go through the reader.
    for (const Project& p : {studio::tile_project(), studio::campaign_project(), studio::full_tile_project()}) {
        ASSERT_EQ(text_of(p.validate()), "ok");
        const Bytes file = p.encode().value();
        const auto back = Project::decode(file);
        ASSERT_EQ(text_of(back), "ok");
        // Encoding writes the current version and the current saving build, so equality with p
        // holds only because the fixtures already carry both. An older project comes back
        // different, as the version test below shows.
        EXPECT_EQ(*back, p);
        // The payloads are shared by copies, and a read project's are its own.
        EXPECT_EQ(back->encode().value(), file);
    }
    // Only the mission is passed in; the checks that follow pin the value that every other member
    // starts from.
    const Project created = Project::create(studio::tile_project().mission);
    EXPECT_EQ(created.format, "morvek-level-studio");
    EXPECT_EQ(created.version, 4u);
    // A new project records its builds at once. This differs from reading a file without a "build"
    // member, which gives an empty Provenance.
    EXPECT_EQ(created.build, provenance::Provenance::create());
    EXPECT_EQ(created.limits, limits::Limits{});
    EXPECT_FALSE(created.campaign);
    EXPECT_EQ(created.character, 0);
    EXPECT_EQ(created.graphics, settings::Graphics{});
    EXPECT_TRUE(created.actors.empty() && created.scenery.empty() && created.events.empty() &&
                created.stamps.empty() && created.views.empty() && created.assets.empty());
}

TEST(StudioProject, TheFileIsPrettyJsonWithTheMembersInOrder) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    const std::string text = string_of(studio::full_tile_project().encode().value());
    // The text ends at the closing brace. A trailing newline would also break the comparison with
    // Python's output.
    EXPECT_NE(text.back(), '\n');
    // Python writes the same text back: two-space indentation, ": ", [] and {}.
    EXPECT_EQ(morvek_test::python_json_dump(text, true), text);
    // The full fixture shows a filled list opening over several lines, while the tile fixture
    // below shows that an empty map, an empty list and an absent campaign are still written, not
    // left out.
    EXPECT_NE(text.find("\"stamps\": [\n    {"), std::string::npos);
    const std::string empty = string_of(studio::tile_project().encode().value());
    EXPECT_NE(empty.find("\"actors\": {},"), std::string::npos);
    EXPECT_NE(empty.find("\"scenery\": [],"), std::string::npos);
    EXPECT_NE(empty.find("\"campaign\": null,"), std::string::npos);

    morvek_test::TempDir dir;
    // The stream lives in its own block so that it is flushed and closed before Python opens the
    // file. Binary mode keeps the bytes as encoded on every platform.
    const auto path = dir.path() / "project.morvek";
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // A Python dict keeps the order in which keys were read, so joining the keys prints the member
    // order of the file itself. The third line shows that an actor's index, a number in the
    // project, is written as a string key.
    const auto keys = morvek_test::run(
        {"python3", "-c",
         "import json, sys\n"
         "p = json.load(open(sys.argv[1]))\n"
         "print(' '.join(p))\n"
         "print(' '.join(p['mission']))\n"
         "print(' '.join(p['actors']))\n",
         path.string()});
    // The script's error output is attached because a parse failure in Python shows up only as a
    // nonzero exit status.
    ASSERT_EQ(keys.status, 0) << keys.err;
    EXPECT_EQ(keys.out,
              "format version build mission limits campaign character graphics actors scenery events stamps views "
              "assets\n"
              "limits title author password theme objective stealth map placements records preserved_checksum_bit\n"
              "3\n");
}

TEST(StudioProject, ReadingTakesTheTableDefaultsAndRefusesWhatIsRequired) {
    const Project p = studio::full_tile_project();
    // Scenery and events are emptied and not erased, because the loop further down shows that both
    // keys are required. The six erased keys are the ones a file may leave out.
    const std::string bare = edited(p, [](ordered_json& t) {
        for (const char* key : {"build", "limits", "campaign", "stamps", "views", "assets"}) t.erase(key);
        t["scenery"] = ordered_json::array();
        t["events"] = ordered_json::array();
    });
    const auto read = Project::decode(bytes_of(bare));
    ASSERT_EQ(text_of(read), "ok");
    // A missing "build" stays empty: reading does not fill in the running build, so a file of
    // unknown origin is not credited to this one.
    EXPECT_EQ(read->build, provenance::Provenance{});
    EXPECT_EQ(read->limits, limits::Limits{});
    EXPECT_FALSE(read->campaign);
    EXPECT_TRUE(read->stamps.empty() && read->views.empty() && read->assets.empty());
    EXPECT_EQ(read->mission, p.mission);

    // Erases one required member and returns the read error. The caller compares only its
    // beginning, because the column after it depends on the length of the whole text.
    const auto refused = [&](const char* key) {
        return text_of(Project::decode(bytes_of(edited(p, [&](ordered_json& t) { t.erase(key); }))));
    };
    for (const char* key : {"format", "version", "mission", "character", "graphics", "actors", "scenery", "events"})
        EXPECT_TRUE(refused(key).starts_with(std::string("Read project: missing field `") + key + "` at line 1 column"))
            << refused(key);

    // A null campaign is a tile-mission project; an unknown key is skipped.
    const Project campaign = studio::campaign_project();
    const auto nulled = Project::decode(bytes_of(edited(campaign, [](ordered_json& t) {
        // Null and a missing key both give a project without a campaign. The mission is kept in
        // either case, which the last check of this block confirms.
        t["campaign"] = nullptr;
        // The nested braces build an object with one member, so the reader has to skip a whole
        // nested value and not just a scalar.
        t["extra"] = {{"anything", 1}};
    })));
    ASSERT_EQ(text_of(nulled), "ok");
    EXPECT_FALSE(nulled->campaign);
    EXPECT_EQ(nulled->mission, campaign.mission);

    struct Case {
        std::string text;
        std::string expected;
    };
    // The columns count from 1 and point at the last character read. In {"format": 1} the digit is
    // the twelfth character. In the duplicate case column 24 is the closing quote of the second
    // key, so the repeat is refused before its value is read. An array is taken as the members in
    // order, so [1, 2] fails on its first element as a bad format string and not as a wrong
    // container.
    const Case cases[] = {
        {"[1, 2]", "Read project: invalid type: integer `1`, expected a string at line 1 column 2"},
        {"\"project\"", "Read project: invalid type: string \"project\", expected struct Project at line 1 column 9"},
        {R"({"format": 1})",
         "Read project: invalid type: integer `1`, expected a string at line 1 column 12"},
        {R"({"format": "a", "format": "b"})", "Read project: duplicate field `format` at line 1 column 24"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(Project::decode(bytes_of(c.text))), c.expected) << c.text;
    EXPECT_TRUE(text_of(Project::decode(bytes_of(edited(p, [](ordered_json& t) {
                    // The game is an enumeration by name, and the reader refuses an unknown one
                    // itself; the project never gets as far as validate().
                    t["scenery"][0]["game"] = "Morvek3";
                })))).starts_with("Read project: unknown variant `Morvek3`, expected `Morvek` or `Morvek2`"));
}

TEST(StudioProject, OlderVersionsAreReadAndWrittenAsTheCurrentOne) {
    // Encoding is what brings a project up to date: the file gets version 4 and the running build,
    // while the project in memory keeps version 3 and its old build. The two checks on p after
    // encode() guard that second half.
    Project p = studio::tile_project();
    p.version = 3;
    p.build.last_saved_with = provenance::Build{"0.1.0", "old"};
    const Bytes file = p.encode().value();
    EXPECT_EQ(p.version, 3u);
    EXPECT_EQ(p.build.last_saved_with, (provenance::Build{"0.1.0", "old"}));
    const Project back = Project::decode(file).value();
    EXPECT_EQ(back.version, 4u);
    EXPECT_EQ(back.build.last_saved_with, provenance::Build::current());
    // Only the saving build is replaced. The creating build is carried through each save
    // unchanged.
    EXPECT_EQ(back.build.created_with, p.build.created_with);

    // Read as stored: a version 3 file without builds stays so until saved.
    const std::string old = edited(p, [](ordered_json& t) {
        t["version"] = 3;
        t.erase("build");
    });
    Project read = Project::decode(bytes_of(old)).value();
    EXPECT_EQ(read.version, 3u);
    EXPECT_EQ(read.build, provenance::Provenance{});
    // Does to the project in memory what encode() does to the file. The creating build stays
    // empty, since a save knows only who saved last.
    read.mark_saved();
    EXPECT_EQ(read.version, 4u);
    EXPECT_EQ(read.build, (provenance::Provenance{std::nullopt, provenance::Build::current()}));
}

TEST(StudioProject, TheFileBoundHoldsBothWays) {
    const std::string text = string_of(studio::tile_project().encode().value());
    std::string padded = text;
    // Trailing blanks are legal after a JSON value, so the padding changes the size and nothing
    // else. A file of exactly kMaxFile bytes is read, and one more byte is refused.
    padded.resize(size_t(kMaxFile), ' ');
    EXPECT_EQ(text_of(Project::decode(bytes_of(padded))), "ok");
    padded.push_back(' ');
    EXPECT_EQ(text_of(Project::decode(bytes_of(padded))), "Project file is too large");
    // Refused unparsed: the bytes need not even be JSON.
    EXPECT_EQ(text_of(Project::decode(Bytes(size_t(kMaxFile) + 1, '{'))), "Project file is too large");
    // Graphics values out of range are brought into it, never refused.
    const std::string wide = edited(studio::tile_project(), [](ordered_json& t) { t["graphics"]["fog_distance"] = 1000; });
    const auto read = Project::decode(bytes_of(wide));
    ASSERT_EQ(text_of(read), "ok");
    EXPECT_EQ(read->graphics.fog_distance, 400);
}

// Placement kinds for the triangle budget: a model asset of 100,000
// triangles placed with distinct scales.
Project placed_scales(size_t scales, size_t each) {
    // The large model is built once and then copied for each call. Copies share the payload, so
    // the tests can ask for many projects without generating 100,000 triangles each time.
    static const Project base = [] {
        Project p = studio::tile_project();
        studio::add_obj(p, 100000);
        return p;
    }();
    Project p = base;
    // Raised to the largest value the limits check accepts, so that the number of placements is
    // not what fails and the triangle budget is reached.
    p.limits.scenery = 8192;
    // Takes the first asset in the map, so the base project must hold no asset that sorts ahead of
    // the model.
    const std::string id = p.assets.begin()->first;
    // Gives scales times each placements, where s alone sets the scale: placed_scales(5, 2) adds
    // ten placements with scales 1000 to 1004, each used twice.
    for (size_t s = 0; s < scales; ++s)
        for (size_t i = 0; i < each; ++i) studio::add_custom_scenery(p, id, uint32_t(1000 + s));
    return p;
}

TEST(StudioProject, ValidationStepsAndTheirMessages) {
    const std::string bounds = "Project exceeds the supported authoring limits";
    const std::string reference = "Invalid actor asset reference";
    const std::string scenery = "Invalid scenery placement";
    const std::string triangles = "Placed custom models exceed 500,000 triangles across distinct scale/material variants";
    // Adds an enabled event with a single music cue. The track counting cases call it repeatedly,
    // so each call adds to the tracks already in the project.
    const auto music = [](Project& p, Game game, uint64_t track) {
        studio::add_event(p, triggers::Start{}, {studio::cue(actions::Music{game, track})});
    };
    // A change is applied to a fresh copy of the valid full fixture, so a message can come only
    // from that change. An expected text that ends in ": " is completed with an asset ID when the
    // case runs.
    struct Case {
        const char* what;
        std::function<void(Project&)> change;
        std::string expected;
    };
    const Case cases[] = {
        {"version 0", [](Project& p) { p.version = 0; }, "Unsupported Level Studio project format or version"},
        {"version 5", [](Project& p) { p.version = 5; }, "Unsupported Level Studio project format or version"},
        {"version 1", [](Project& p) { p.version = 1; }, "ok"},
        {"format with a trailing blank", [](Project& p) { p.format += " "; },
         "Unsupported Level Studio project format or version"},
        {"no builds", [](Project& p) { p.build = {}; }, "ok"},
        {"an empty build version", [](Project& p) { p.build.created_with->version.clear(); },
         "Invalid map build provenance"},
        {"mission layout", [](Project& p) { p.mission.placements.front().kind = 20; }, "Invalid trial mission layout"},
        {"character 1", [](Project& p) { p.character = 1; }, "ok"},
        {"character 2", [](Project& p) { p.character = 2; }, bounds},
        {"character -1", [](Project& p) { p.character = -1; }, bounds},
        {"title 512 bytes", [](Project& p) { p.mission.title = std::string(512, 't'); }, "ok"},
        {"title 513 bytes", [](Project& p) { p.mission.title = std::string(513, 't'); }, bounds},
        {"password 513 bytes", [](Project& p) { p.mission.password = std::string(513, 'p'); }, bounds},
        {"a best-time name of 513 bytes", [](Project& p) { p.mission.records = {{300, std::string(513, 'n')}}; },
         bounds},
        {"32 stamps", [](Project& p) { p.stamps.resize(32, p.stamps[0]); }, "ok"},
        {"33 stamps", [](Project& p) { p.stamps.resize(33, p.stamps[0]); }, bounds},
        {"16 views", [](Project& p) { p.views.resize(16, p.views[0]); }, "ok"},
        {"17 views", [](Project& p) { p.views.resize(17, p.views[0]); }, bounds},
        {"a stamp of another size", [](Project& p) { p.stamps[0].width = 3; }, "Invalid terrain stamp dimensions or theme"},
        {"a view pitched too far", [](Project& p) { p.views[0].pitch = 2; }, "Invalid saved camera view"},
        // Three placements.
        {"actors entry 3", [](Project& p) { p.mission.placements.pop_back(); }, reference},
        {"four entries of three placements",
         [](Project& p) {
             // The fixture has four placements, so index 3 is now past the end. With four entries
             // for three placements the count is refused first; the entry for the lord or for
             // index 3 would otherwise give a different message.
             p.mission.placements.pop_back();
             for (uint64_t i = 0; i < 4; ++i) studio::replace_model(p, i);
         },
         bounds},
        {"an empty model key", [](Project& p) { p.actors[3] = ""; }, reference},
        {"a 256-byte model key", [](Project& p) { p.actors[3] = std::string(256, 'k'); }, "ok"},
        {"a 257-byte model key", [](Project& p) { p.actors[3] = std::string(257, 'k'); }, reference},
        {"the lord's appearance", [](Project& p) { studio::replace_model(p, 1); },
         "Objective characters must keep their original appearance"},
        {"a herb of kind 170", [](Project& p) {
             p.mission.placements[2].kind = 170;
             studio::replace_model(p, 2);
         },
         "Objective characters must keep their original appearance"},
        {"scenery at x 320,000", [](Project& p) { p.scenery[0].position = {320000, -320000, 0}; }, "ok"},
        {"scenery at x 320,001", [](Project& p) { p.scenery[0].position = {320001, 0, 0}; }, scenery},
        {"yaw 4,095", [](Project& p) { p.scenery[0].yaw = 4095; }, "ok"},
        {"yaw 4,096", [](Project& p) { p.scenery[0].yaw = 4096; }, scenery},
        {"yaw -1", [](Project& p) { p.scenery[0].yaw = -1; }, scenery},
        {"part 65,536", [](Project& p) { p.scenery[0].part = 65536; }, scenery},
        {"stage 18 of the first game", [](Project& p) { p.scenery[0] = {std::nullopt, "s", Game::Morvek, 18, 0, {}, 0}; },
         "ok"},
        {"stage 19 of the first game", [](Project& p) { p.scenery[0] = {std::nullopt, "s", Game::Morvek, 19, 0, {}, 0}; },
         scenery},
        {"map 24 of the second game", [](Project& p) { p.scenery[0].stage = 24; }, scenery},
        {"a custom model at stage 30", [](Project& p) { p.scenery[1].stage = 30; }, scenery},
        {"a custom model of a texture", [](Project& p) { p.scenery[1].custom->asset = p.scenery[1].custom->materials["bark"].value(); },
         "Missing OBJ model asset: "},
        {"AfterTicks 108,000", [](Project& p) { p.events[1].trigger = triggers::AfterTicks{108000}; }, "ok"},
        {"AfterTicks 108,001", [](Project& p) { p.events[1].trigger = triggers::AfterTicks{108001}; },
         "Event time exceeds one hour"},
        {"delays 60,000 + 48,000",
         [](Project& p) {
             // The delays of an event's cues add up, because they run one after another. 60,000 +
             // 48,000 is exactly 108,000 ticks, the hour, and is allowed.
             p.events[1].cues = {studio::cue(actions::StopMusic{}, 60000), studio::cue(actions::Complete{}, 48000)};
         },
         "ok"},
        {"delays 60,000 + 48,001",
         [](Project& p) {
             // One tick more, 108,001 in total. Neither delay is over the hour alone, so only a
             // check of the sum catches it.
             p.events[1].cues = {studio::cue(actions::StopMusic{}, 60000), studio::cue(actions::Complete{}, 48001)};
         },
         "Event queue exceeds one hour"},
        {"delays wrapping to 99",
         [](Project& p) {
             // The true sum is 4,294,967,395. Kept in 32 bits it would wrap to 99 and look like a
             // short queue, so the total has to be held in a wider type or checked at each step.
             p.events[1].cues = {studio::cue(actions::StopMusic{}, 100), studio::cue(actions::Complete{}, 4294967295u)};
         },
         "Event queue exceeds one hour"},
        {"Defeated 0", [](Project& p) { p.events[0].trigger = triggers::Defeated{0}; },
         "Event refers to a missing character"},
        {"Defeated 4 of four characters", [](Project& p) { p.events[0].trigger = triggers::Defeated{4}; },
         "Event refers to a missing character"},
        {"a region of no extent", [](Project& p) { p.events[1].trigger = triggers::Enter{{5, 5, 5}, {5, 5, 5}}; }, "ok"},
        {"region min x 10 max x 9", [](Project& p) { p.events[1].trigger = triggers::Enter{{10, 0, 0}, {9, 0, 0}}; },
         "Invalid event region"},
        {"region max z 320,001",
         [](Project& p) { p.events[1].trigger = triggers::Enter{{0, 0, 0}, {0, 0, 320001}}; }, "Invalid event region"},
        {"an empty trigger flag", [](Project& p) { p.events[1].trigger = triggers::Flag{"", true}; },
         "Flags need a name of 1–128 bytes"},
        {"an event name of 513 bytes", [](Project& p) { p.events[1].name = std::string(513, 'e'); },
         "Event name or cue queue is too large"},
        {"a message shown 0 ticks", [](Project& p) { p.events[1].cues = {studio::cue(actions::Message{"m", 0})}; },
         "Invalid message or display time"},
        {"a message shown an hour", [](Project& p) { p.events[1].cues = {studio::cue(actions::Message{"m", 108000})}; },
         "ok"},
        {"TimeOfDay 1,439", [](Project& p) { p.events[1].cues = {studio::cue(actions::TimeOfDay{1439})}; }, "ok"},
        {"TimeOfDay 1,440", [](Project& p) { p.events[1].cues = {studio::cue(actions::TimeOfDay{1440})}; },
         "Time must be within a day"},
        {"Sound 2,047 at volume 127",
         [](Project& p) { p.events[1].cues = {studio::cue(actions::Sound{Game::Morvek2, 23, 2047, 127, 127})}; }, "ok"},
        {"Sound 2,048", [](Project& p) { p.events[1].cues = {studio::cue(actions::Sound{Game::Morvek, 0, 2048, 0, 0})}; },
         "Invalid sound cue"},
        {"Sound volume 128",
         [](Project& p) { p.events[1].cues = {studio::cue(actions::Sound{Game::Morvek, 0, 0, 128, 0})}; },
         "Invalid sound cue"},
        {"Sound bank 19 of the first game",
         [](Project& p) { p.events[1].cues = {studio::cue(actions::Sound{Game::Morvek, 19, 0, 0, 0})}; },
         "Invalid sound cue"},
        {"Music 18 of the first game", [&](Project& p) { music(p, Game::Morvek, 18); }, "ok"},
        {"Music 8 of the second game", [&](Project& p) { music(p, Game::Morvek2, 8); }, "Invalid music cue"},
        {"a custom sound at pan 128", [](Project& p) { std::get<actions::CustomSound>(p.events[0].cues[0].action).pan = 128; },
         "Invalid custom sound volume or pan"},
        // With the fixture's second-game track 7, which counts apart from the
        // first game's 7.
        {"nine music tracks",
         [&](Project& p) {
             // Tracks 0 to 7 are all valid for the first game, so no single cue is refused. Eight
             // of them and the fixture's one make nine.
             for (uint64_t t = 0; t < 8; ++t) music(p, Game::Morvek, t);
         },
         "A project supports up to eight distinct music tracks"},
        {"nine music tracks, one event disabled",
         [&](Project& p) {
             for (uint64_t t = 0; t < 8; ++t) music(p, Game::Morvek, t);
             // The last event added holds track 7. Disabling it leaves seven first-game tracks and
             // the fixture's one, eight in all, so a disabled event does not count towards the
             // music total.
             p.events.back().enabled = false;
         },
         "ok"},
        {"eight tracks named many times",
         [&](Project& p) {
             // Tracks 0 to 6 come up three times each in 21 events. That is seven distinct tracks,
             // and the fixture's makes eight: repeats are free.
             for (uint64_t t = 0; t < 21; ++t) music(p, Game::Morvek, t % 7);
         },
         "ok"},
        // The limits check.
        {"scenery limit 8,193 without scenery",
         [](Project& p) {
             // A limit is checked against its own maximum even when nothing uses it, so the
             // message can report 0 used.
             p.scenery.clear();
             p.limits.scenery = 8193;
         },
         "Scenery: 0 used / 8193 allowed (maximum 8192). Adjust project Limits."},
        {"129 cues under the default",
         [](Project& p) { p.events[1].cues.assign(129, studio::cue(actions::StopMusic{})); },
         "Cues per event: 129 used / 128 allowed (maximum 1024). Adjust project Limits."},
        {"129 cues and a limit of 129",
         [](Project& p) {
             // The same 129 cues that fail under the default of 128 pass once the project's own
             // limit is raised, which shows that the limit and not a fixed number decides.
             p.events[1].cues.assign(129, studio::cue(actions::StopMusic{}));
             p.limits.cues = 129;
         },
         "ok"},
        {"characters 300 in a tile-mission project", [](Project& p) { p.limits.characters = 300; },
         "Campaign characters: 0 used / 300 allowed (maximum 256). Adjust project Limits."},
        {"65 ornament cells",
         [](Project& p) {
             // Counts map cells with an ornament. The same change passes in a campaign project,
             // where these cells are not counted.
             for (size_t i = 0; i < 65; ++i) p.mission.map[i].ornament = 3;
         },
         "Ornaments: 65 used / 64 allowed (maximum 1024). Adjust project Limits."},
        {"events over their limit", [](Project& p) { p.limits.events = 1; },
         "Events: 2 used / 1 allowed (maximum 4096). Adjust project Limits."},
        {"an ornament limit over its maximum", [](Project& p) { p.mission.limits.ornaments = 1025; },
         "Invalid mission authoring limits"},
        // Two failures: the earlier step's message.
        {"format and character",
         [](Project& p) {
             // Both values are refused on their own. The format step runs first, so its message is
             // the one returned.
             p.version = 9;
             p.character = 5;
         },
         "Unsupported Level Studio project format or version"},
        {"limits and scenery",
         [](Project& p) {
             // The yaw is out of range as well, but the limits check runs before the placements
             // are looked at one by one.
             p.limits.scenery = 1;
             p.scenery[0].yaw = 5000;
         },
         "Scenery: 2 used / 1 allowed (maximum 8192). Adjust project Limits."},
        {"scenery and events",
         [](Project& p) {
             // Scenery is checked before events, so the trigger on character 0 is not reported.
             // Together with the two cases above this fixes the order of steps; moving a step in
             // validate() changes which message a user sees.
             p.scenery[0].yaw = 5000;
             p.events[0].trigger = triggers::Defeated{0};
         },
         scenery},
    };
    // The fixture has to pass unchanged, or a refusal in the table could come from the fixture and
    // not from the change.
    const Project base = studio::full_tile_project();
    ASSERT_EQ(text_of(base.validate()), "ok");
    for (const Case& c : cases) {
        Project p = base;
        c.change(p);
        std::string expected = c.expected;
        // The ID is known only after the change has run, so the table cannot spell it out. The
        // change sets the custom model's asset to the texture's ID, and that is the one the
        // message must name.
        if (expected.ends_with(": ")) expected += p.scenery[1].custom->asset;  // the ID the case chose
        EXPECT_EQ(text_of(p.validate()), expected) << c.what;
    }

    // A custom music cue naming a texture.
    Project p = base;
    // The ID exists in the project but belongs to a texture. The message is still "Missing", so an
    // asset is looked up by ID and kind together.
    const std::string texture = p.scenery[1].custom->materials["bark"].value();
    studio::add_event(p, triggers::Start{}, {studio::cue(actions::CustomMusic{texture})});
    EXPECT_EQ(text_of(p.validate()), "Missing Audio asset: " + texture);
}

TEST(StudioProject, CampaignProjectsCountTheirOwnCharactersAndUses) {
    const Project base = studio::campaign_project();
    ASSERT_EQ(text_of(base.validate()), "ok");
    // The player is character 0 and the three campaign actors are 1 to 3, so index 4 is the first
    // one refused in the cases below. The mission's placements do not enter this count.
    EXPECT_EQ(base.actor_count(), 4u);
    struct Case {
        const char* what;
        std::function<void(Project&)> change;
        std::string expected;
    };
    const Case cases[] = {
        {"a model for campaign index 1", [](Project& p) { studio::replace_model(p, 1); }, "ok"},
        {"a model for campaign index 4", [](Project& p) { studio::replace_model(p, 4); },
         "Invalid actor asset reference"},
        {"ornaments count 0", [](Project& p) { for (size_t i = 0; i < 65; ++i) p.mission.map[i].ornament = 3; }, "ok"},
        {"Defeated 3", [](Project& p) { studio::add_event(p, triggers::Defeated{3}); }, "ok"},
        {"Defeated 4", [](Project& p) { studio::add_event(p, triggers::Defeated{4}); },
         "Event refers to a missing character"},
        {"65 campaign characters",
         [](Project& p) { p.campaign->actors.resize(65, p.campaign->actors[0]); },
         "Campaign characters: 65 used / 64 allowed (maximum 256). Adjust project Limits."},
        {"65 patrol points",
         [](Project& p) { p.campaign->actors[1].spawn.patrol.resize(65, p.campaign->actors[1].spawn.patrol[0]); },
         "Patrol points: 65 used / 64 allowed (maximum 1024). Adjust project Limits."},
        {"two props under a limit of one", [](Project& p) {
             // The copies are of a valid prop, so nothing but the number of props can fail. The
             // pickup and terrain cases reach the same kind of message by lowering the limit to 0,
             // which is itself an allowed value.
             p.campaign->props.resize(2, p.campaign->props[0]);
             p.limits.props = 1;
         },
         "Source props: 2 used / 1 allowed (maximum 16384). Adjust project Limits."},
        {"pickups and terrain over: pickups first",
         [](Project& p) {
             // One pickup and one terrain edit are each over a limit of 0. Only the first excess
             // in the check's order is reported.
             p.limits.pickups = 0;
             p.limits.terrain = 0;
         },
         "Pickups: 1 used / 0 allowed (maximum 4096). Adjust project Limits."},
        {"terrain edits over", [](Project& p) { p.limits.terrain = 0; },
         "Terrain edits: 1 used / 0 allowed (maximum 32768). Adjust project Limits."},
        {"the campaign's own check", [](Project& p) { p.campaign->start = {320001, 0, 0}; },
         "Campaign position [320001, 0, 0] exceeds the supported coordinate range"},
        {"the mission's check before the campaign's",
         [](Project& p) {
             // The mission is validated even when a campaign is present, and before it, so the
             // short placement list wins over the start position.
             p.campaign->start = {320001, 0, 0};
             p.mission.placements.resize(1);
         },
         "Invalid trial mission layout"},
    };
    for (const Case& c : cases) {
        Project p = base;
        c.change(p);
        EXPECT_EQ(text_of(p.validate()), c.expected) << c.what;
    }
}

// The cost is 100,000 triangles for each distinct variant, whatever the number of placements.
// Fifty placements at one scale cost 100,000, not 5,000,000. Five scales used twice cost exactly
// 500,000, which is allowed, and a sixth scale makes 600,000.
TEST(StudioProject, TheTriangleBudgetCountsEachDistinctSettingOnce) {
    struct Case {
        size_t scales;
        size_t each;
        std::string expected;
    };
    const Case cases[] = {
        {1, 50, "ok"},
        {5, 2, "ok"},
        {6, 1, "Placed custom models exceed 500,000 triangles across distinct scale/material variants"},
    };
    for (const Case& c : cases) {
        const Project p = placed_scales(c.scales, c.each);
        EXPECT_EQ(text_of(p.validate()), c.expected) << c.scales << " scales";
    }
    // A material choice makes another variant too.
    Project p = placed_scales(5, 1);
    // Scale 1000 is already in use, so the material entry alone makes this the sixth variant. The
    // entry counts even though it names no texture.
    studio::add_custom_scenery(p, p.assets.begin()->first, 1000).custom->materials["m"] = std::nullopt;
    EXPECT_EQ(text_of(p.validate()), cases[2].expected);
}

// Pads the tile fixture with guards up to the given total. A total at or below the fixture's own
// count adds none, and the fixture must have at least three placements for index 2 to exist.
Project with_guards(Objective objective, size_t placements) {
    Project p = studio::tile_project();
    p.mission.objective = objective;
    // This objective needs its character at index 2, so the kind is set to match and the mission
    // stays consistent with the objective.
    if (objective == Objective::ProtectPrincess) p.mission.placements[2].kind = 5;
    // The size before each push gives the column, so every added guard stands on a tile of its own
    // in row 3.
    while (p.mission.placements.size() < placements)
        p.mission.placements.push_back(Placement{studio::kGuardKind, {int16_t(p.mission.placements.size()), 3}, {}});
    return p;
}

TEST(StudioProject, RemovingACharacterRenumbersWhatFollowsIt) {
    const std::string keep = "Keep the player and objective characters";
    const std::string triggered = "Remove this character's event triggers before deleting it";
    struct Case {
        const char* what;
        Project project;
        uint64_t index;
        std::string expected;
    };
    // Index 0 and 1 are kept in a tile mission, and index 2 only when the objective is
    // ProtectPrincess. In a campaign the player alone is shown as kept. An index equal to
    // actor_count() gets the same message as a protected character.
    const Case cases[] = {
        {"the player", with_guards(Objective::ReachLord, 4), 0, keep},
        {"the lord", with_guards(Objective::ReachLord, 4), 1, keep},
        {"index 2 with ProtectPrincess", with_guards(Objective::ProtectPrincess, 4), 2, keep},
        {"index 2 with another objective", with_guards(Objective::Assassinate, 4), 2, "ok"},
        {"index 3 with ProtectPrincess", with_guards(Objective::ProtectPrincess, 4), 3, "ok"},
        {"index = actor_count", with_guards(Objective::ReachLord, 4), 4, keep},
        {"the campaign's player", studio::campaign_project(), 0, keep},
        {"a campaign character", studio::campaign_project(), 3, "ok"},
        {"past the campaign", studio::campaign_project(), 4, keep},
    };
    for (const Case& c : cases) {
        Project p = c.project;
        EXPECT_EQ(text_of(p.remove_actor(c.index)), c.expected) << c.what;
        // A refused removal must leave the project exactly as it was, so all checks have to come
        // before the first change.
        if (c.expected != "ok") EXPECT_EQ(p, c.project) << c.what;
        else EXPECT_EQ(p.actor_count(), c.project.actor_count() - 1) << c.what;
    }

    Project p = with_guards(Objective::ReachLord, 8);
    // A route makes this placement unlike its neighbours, so the later comparison proves that the
    // whole placement moved and not just its position.
    p.mission.placements[5].route = {{{5, 3}, 0, 0}, {{5, 9}, 2, 4}};
    const Placement fifth = p.mission.placements[5];
    studio::add_event(p, triggers::Defeated{6});
    studio::add_event(p, triggers::Defeated{3});
    // The part has the same number as the character about to be removed. It must stay 4, since it
    // is not a character index.
    studio::add_scenery(p).part = 4;
    // One model before, one at and one after the removed index 4. The first keeps key 3, the
    // second goes with its character, and the third moves from key 7 to 6.
    for (const uint64_t i : {3, 4, 7}) studio::replace_model(p, i, "model " + std::to_string(i));
    ASSERT_EQ(text_of(p.validate()), "ok");
    const Project before = p;
    ASSERT_EQ(text_of(p.remove_actor(4)), "ok");
    // Character 6 is now character 5, so the trigger follows it. The trigger on 3 lies before the
    // gap and stays.
    EXPECT_EQ(std::get<triggers::Defeated>(p.events[0].trigger).character, 5u);
    EXPECT_EQ(std::get<triggers::Defeated>(p.events[1].trigger).character, 3u);
    EXPECT_EQ(p.actors, (Actors{{3, "model 3"}, {6, "model 7"}}));
    EXPECT_EQ(p.mission.placements.size(), 7u);
    EXPECT_EQ(p.mission.placements[4], fifth);  // its route with it
    EXPECT_EQ(p.scenery, before.scenery);
    // Renumbering must leave no reference past the seven remaining characters, and validate()
    // would refuse one.
    EXPECT_EQ(text_of(p.validate()), "ok");

    // A disabled event's trigger holds the character all the same.
    Project held = with_guards(Objective::ReachLord, 5);
    // If disabled events were ignored here, the trigger would point to a missing character after
    // the removal and the event could not be enabled again.
    studio::add_event(held, triggers::Defeated{4}).enabled = false;
    const Project unchanged = held;
    EXPECT_EQ(text_of(held.remove_actor(4)), triggered);
    EXPECT_EQ(held, unchanged);

    // A campaign character: the actor at index - 1 goes.
    Project c = studio::campaign_project();
    // Removing character 2 takes out the campaign actor in slot 1. "Guard 3" moves up from slot 2
    // to slot 1, and its model moves from key 3 to 2, because keys count the player and slots do
    // not.
    studio::replace_model(c, 3, "third");
    ASSERT_EQ(text_of(c.remove_actor(2)), "ok");
    ASSERT_EQ(c.campaign->actors.size(), 2u);
    EXPECT_EQ(c.campaign->actors[1].name, "Guard 3");
    EXPECT_EQ(c.actors, (Actors{{2, "third"}}));
}

}  // namespace
}  // namespace morvek_pc::level_editor::project
