#include "pc/window/play_request.h"

#include <gtest/gtest.h>

namespace morvek_pc::window {
namespace {

using morvek_core::ai::Difficulty;

TEST(PlayRequest, OptionWalk) {
    {
        const PlayRequest r = parse_play({"play"}).value();
        EXPECT_FALSE(r.disc);
        EXPECT_FALSE(r.startup.quick);
        EXPECT_FALSE(r.startup.difficulty);
        EXPECT_FALSE(r.record);
        EXPECT_FALSE(r.startup.benchmark);
        EXPECT_FALSE(r.startup.options_named);
        EXPECT_EQ(r.options, session::Options{});
    }
    {
        // Named, even at their default values; --quick, --record and
        // --morvek2 are no launch options.
        EXPECT_TRUE(parse_play({"play", "--mission", "1"}).value().startup.options_named);
        EXPECT_FALSE(parse_play({"play", "--quick", "--record", "r", "--morvek2", "m.cue"}).value().startup.options_named);
    }
    {
        // A second argument that begins with "--" is no disc.
        const PlayRequest r = parse_play({"play", "--quick", "--mission", "4"}).value();
        EXPECT_FALSE(r.disc);
        EXPECT_TRUE(r.startup.quick);
        EXPECT_EQ(r.options.mission, 4u);
    }
    {
        const PlayRequest r = parse_play({"play", "game.cue", "--morvek2", "eu.cue", "--difficulty", "hard", "--quick",
                                          "--record", "--quick", "--morvek2", "jp.cue", "--layout", "random"})
                                  .value();
        EXPECT_EQ(r.disc, std::filesystem::path("game.cue"));
        EXPECT_EQ(r.morvek2_discs, (std::vector<std::filesystem::path>{"eu.cue", "jp.cue"}));
        EXPECT_EQ(r.record, std::filesystem::path("--quick"));  // a value is taken whatever it looks like
        EXPECT_TRUE(r.startup.quick);
        EXPECT_EQ(r.startup.difficulty, Difficulty::Hard);
        EXPECT_EQ(r.options.difficulty, Difficulty::Hard);
        EXPECT_EQ(r.options.layout, 0u);
    }
}

// The disc may stand anywhere an option may: a player types it after
// `--quick` as readily as before it.
TEST(PlayRequest, TheDiscAmongTheOptions) {
    const Args forms[] = {
        {"play", "game.cue", "--quick", "--mission", "1"},
        {"play", "--quick", "game.cue", "--mission", "1"},
        {"play", "--quick", "--mission", "1", "game.cue"},
        {"play", "--mission", "1", "game.cue", "--quick"},
    };
    for (const Args& args : forms) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Result<PlayRequest> r = parse_play(args);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r.value().disc, std::filesystem::path("game.cue"));
        EXPECT_TRUE(r.value().startup.quick);
        EXPECT_EQ(r.value().options.mission, 1u);
    }
    // A value is never the disc, whatever it looks like.
    const PlayRequest recorded = parse_play({"play", "--record", "runs", "game.cue"}).value();
    EXPECT_EQ(recorded.record, std::filesystem::path("runs"));
    EXPECT_EQ(recorded.disc, std::filesystem::path("game.cue"));
    // A lone dash is a name like any other.
    EXPECT_EQ(parse_play({"play", "-"}).value().disc, std::filesystem::path("-"));
}

TEST(PlayRequest, Refusals) {
    const struct {
        Args args;
        std::string message;
    } cases[] = {
        {{"play", "game.cue", "--mission"}, "Launch options require a value"},
        {{"play", "--record"}, "Launch options require a value"},
        {{"play", "--record", "a", "--record", "b"}, "Play accepts one --record DIRECTORY"},
        // The walk ends before the launch options are checked.
        {{"play", "--mission", "99", "--record", "a", "--record", "b"}, "Play accepts one --record DIRECTORY"},
        {{"play", "--mission", "99"}, "Mission must be 1–10 or training"},
        {{"play", "x.iso", "extra"}, "Play accepts one DISC"},
        {{"play", "--quick", "x.iso", "--mission", "1", "y.iso"}, "Play accepts one DISC"},
        {{"play", "x.iso", "--extra", "1"}, "Unknown launch option --extra"},
        {{"play", "x.iso", "-m", "1"}, "Unknown launch option -m"},
        {{"play", "-m", "1", "x.iso"}, "Unknown launch option -m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(parse_play(c.args).error(), c.message);
    }
}

}  // namespace
}  // namespace morvek_pc::window
