// The audit of a whole disc: the kit's missions loaded for both heroes, a
// line for each, and the first mission the disc lacks ending it with the
// loader's message.
#include "pc/session/audit.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "assets/executable.h"
#include "assets/stage/mission_assets.h"
#include "tests/support/files.h"
#include "tests/support/kit_replay.h"
#include "tests/support/mission_kit.h"
#include "tests/support/profiled_program.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace audit_test {
namespace {

using morvek_assets::stage::MissionAssets;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The line the audit prints for a mission of the disc, from the loader.
std::string mission_line(const morvek_assets::game::GameAssets& assets, size_t stage, uint16_t hero) {
    const auto executable = morvek_assets::executable::Executable::create(assets.main_executable()).value();
    const auto mission =
        MissionAssets::load_equipped(assets, executable, stage, hero, 1, morvek_assets::script::Language::English, 0)
            .value();
    return mission.stage.title + (hero == 0 ? " Vendaryo: " : " Quira: ") + std::to_string(mission.triangle_count()) +
           " triangles, " + std::to_string(mission.enemies.size()) + " enemies, " +
           std::to_string(mission.motions->size()) + " clips";
}

TEST(Audit, TheKitsMissionsThenTheLoadersMessageForTheFirstItLacks) {
    const morvek_test::MissionKit kit;
    const auto assets = kit.game_assets().value();
    std::ostringstream out;
    const auto status = morvek_pc::session::audit(assets, out);
    ASSERT_FALSE(status.ok());

    const auto executable = kit.executable().value();
    const auto characters =
        executable.characters_at(morvek_assets::executable::kCharacterTableAddress).value().size();
    const auto lines = lines_of(out.str());
    // The first line, then stage 0 to 3 (the training and the kit's copies)
    // for both heroes.
    ASSERT_EQ(lines.size(), 9u) << out.str();
    EXPECT_EQ(lines[0], std::to_string(characters) + " characters, " + std::to_string(kit.commands.size()) +
                            " command patterns");
    for (size_t stage = 0; stage < 4; ++stage)
        for (uint16_t hero : {0, 1})
            EXPECT_EQ(lines[1 + 2 * stage + hero], mission_line(assets, stage, hero)) << stage << ' ' << hero;
    // Every mission holds the kit's guard and its clips.
    const std::regex shape(R"(.+ (Vendaryo|Quira): [1-9][0-9]* triangles, 1 enemies, [1-9][0-9]* clips)");
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], shape)) << lines[i];

    // Stage 4 is not on the kit's disc: its loader's own message ends it.
    const auto missing =
        MissionAssets::load_equipped(assets, executable, 4, 0, 1, morvek_assets::script::Language::English, 0);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(status.error(), missing.error());
}

TEST(Audit, ACompleteDiscPassesEveryMission) {
    morvek_test::MissionKit kit;
    kit.every_stage = true;
    const auto assets = kit.game_assets().value();
    std::ostringstream out;
    const auto status = morvek_pc::session::audit(assets, out);
    ASSERT_TRUE(status.ok()) << status.error() << "\n" << out.str();
    const auto lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[9], mission_line(assets, 4, 0));
    EXPECT_EQ(lines[22], mission_line(assets, 10, 1));
}

// A body whose part hangs on a part it does not have cannot be posed: the
// audit stops at the first mission that holds it, with the pose's message.
TEST(Audit, ABodyThatCannotBePosedEndsIt) {
    morvek_test::MissionKit kit;
    auto& parts = kit.disc.bodies.at("QUIRA");
    ASSERT_GE(parts.size(), 2u);
    parts.back().parent = 999;
    const auto assets = kit.game_assets().value();
    std::ostringstream out;
    const auto status = morvek_pc::session::audit(assets, out);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Missing model parent");
    // The first line, and the training for the first hero.
    EXPECT_EQ(lines_of(out.str()).size(), 2u) << out.str();
}

// The built program on the kit's disc image, which holds every stage: the
// patterns line, then the training and the ten missions for each hero, and a
// clean exit.
TEST(AuditCommand, TheKitsDiscAuditsEveryMissionForBothHeroes) {
    const morvek_test::TempDir dir, home;
    const auto files = morvek_test::write_kit_replay(dir.path());
    const morvek_test::ProfiledProgram program{files.profile_json};
    morvek_test::RunOptions o;
    o.env = {{"HOME", home.path().string()},
             {"XDG_CONFIG_HOME", (home / "config").string()},
             {"XDG_DATA_HOME", (home / "data").string()},
             {"MORVEK_DISC_CACHE", (home / "cache").string()},
             {"MORVEK_SETTINGS", std::nullopt}};
    o.timeout_seconds = 240;
    const auto run = morvek_test::run({program.path().string(), "audit", files.cue.string()}, o);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 23u) << run.out;
    EXPECT_TRUE(lines[0].ends_with(" command patterns")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("Training Vendaryo: ")) << lines[1];
    EXPECT_TRUE(lines[22].starts_with("Mission 10 Quira: ")) << lines[22];
    EXPECT_EQ(run.err.find("Missing"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace audit_test
