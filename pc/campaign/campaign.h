// The main game's play-through: the running mission and everything between
// missions (the launcher, the item shop, the result screens and the death
// hold), the progress it builds and the checkpoint waiting to be stored.
// Every main-game update runs through `tick`; every menu command through
// `action`. The campaign touches no file and no screen: the shell stores
// `pending`, draws the screens from this state and plays the ending.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/game/stage.h"
#include "assets/result.h"
#include "assets/shop/shop.h"
#include "core/game/game.h"
#include "core/progress/inventory.h"
#include "core/progress/progress.h"
#include "core/progress/save.h"
#include "pc/controls/menu_command.h"
#include "pc/morvek2_sandbox/sandbox.h"
#include "pc/randomizer/generate.h"
#include "pc/session/options.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_pc::visuals::appearance::library {
class Library;
}

namespace morvek_pc::campaign {

using morvek_assets::Result;
using morvek_assets::Status;

// What the result screens show of a won mission.
using Report = morvek_core::progress::Outcome;

// The launcher's rows; rows from 7 up belong to the quick launcher's menu,
// which shares the cursor.
inline constexpr uint64_t kLauncherRows = 7;
inline constexpr uint64_t kContinueRow = 0;
inline constexpr uint64_t kStartRow = 1;
inline constexpr uint64_t kHeroRow = 2;
inline constexpr uint64_t kDifficultyRow = 3;
inline constexpr uint64_t kMissionRow = 4;
inline constexpr uint64_t kLayoutRow = 5;
inline constexpr uint64_t kLanguageRow = 6;
inline constexpr uint64_t kShopRows = morvek_assets::shop::kShopRows;

// The updates a held death scene may still run: the defeat's count, at most
// this, and one more.
inline constexpr int32_t kDeathUpdates = 100;

namespace screen {
// No campaign screen: the title, a tile mission or another mode shows.
struct Frontend {
    static constexpr std::string_view variant_name = "Frontend";
    static constexpr std::string_view report_name = "frontend";
    MORVEK_NO_FIELDS()
    bool operator==(const Frontend&) const = default;
};
// The last mission won with the ending available; the shell plays it and
// then shows the results of the same report.
struct Ending {
    static constexpr std::string_view variant_name = "Ending";
    static constexpr std::string_view report_name = "ending";
    Report report;
    MORVEK_FIELDS(report)
    bool operator==(const Ending&) const = default;
};
struct Launcher {
    static constexpr std::string_view variant_name = "Launcher";
    static constexpr std::string_view report_name = "launcher";
    MORVEK_NO_FIELDS()
    bool operator==(const Launcher&) const = default;
};
// The item shop before a mission.
struct Inventory {
    static constexpr std::string_view variant_name = "Inventory";
    static constexpr std::string_view report_name = "inventory";
    morvek_core::progress::inventory::Loadout loadout;
    MORVEK_FIELDS(loadout)
    bool operator==(const Inventory&) const = default;
};
// The only state in which `tick` advances the game.
struct Playing {
    static constexpr std::string_view variant_name = "Playing";
    static constexpr std::string_view report_name = "playing";
    MORVEK_NO_FIELDS()
    bool operator==(const Playing&) const = default;
};
// The hero has died and the shell holds the scene; `seed` is the game's
// random state when the hold began, put back when it ends.
struct DeathHold {
    static constexpr std::string_view variant_name = "DeathHold";
    static constexpr std::string_view report_name = "death-hold";
    uint32_t seed = 0;
    MORVEK_FIELDS(seed)
    bool operator==(const DeathHold&) const = default;
};
struct Results {
    static constexpr std::string_view variant_name = "Results";
    static constexpr std::string_view report_name = "results";
    Report report;
    MORVEK_FIELDS(report)
    bool operator==(const Results&) const = default;
};
struct GameOver {
    static constexpr std::string_view variant_name = "GameOver";
    static constexpr std::string_view report_name = "game_over";
    MORVEK_NO_FIELDS()
    bool operator==(const GameOver&) const = default;
};
// Every mission won without the ending.
struct Complete {
    static constexpr std::string_view variant_name = "Complete";
    static constexpr std::string_view report_name = "complete";
    MORVEK_NO_FIELDS()
    bool operator==(const Complete&) const = default;
};
}  // namespace screen

using Screen = std::variant<screen::Frontend, screen::Ending, screen::Launcher, screen::Inventory, screen::Playing,
                            screen::DeathHold, screen::Results, screen::GameOver, screen::Complete>;

// The name diagnostic reports show for a screen.
std::string_view report_name(const Screen& screen);

// The randomizer run the campaign plays, with what to restore when it ends.
struct Randomized {
    randomizer::generate::Run run;
    randomizer::generate::Plan plan;  // of the round being played
    session::Options options;         // the campaign's from before the run
    uint32_t seed = 0;                // the campaign's starting seed from before the run

    MORVEK_FIELDS(run, plan, options, seed)
    bool operator==(const Randomized&) const = default;
};

struct Campaign;
// The launcher's seven rows as a text menu shows them, in row order: what
// Continue resumes, Start, then each launch option with its value.
std::vector<std::string> launcher_rows(const Campaign& campaign);

struct Campaign {
    morvek_core::game::Game game;
    std::optional<morvek2::Sandbox> sandbox;
    std::vector<morvek_assets::game::Stage> stages;  // the stage table, in table order
    std::optional<Randomized> randomized;
    Screen screen = screen::Launcher{};
    session::Options options;
    morvek_core::progress::Progress progress;
    uint64_t cursor = 0;  // launcher row, or item-shop row
    morvek_assets::shop::Shop shop;
    std::optional<morvek_core::progress::save::Save> saved;  // last read from or stored to the progress file
    std::optional<morvek_core::progress::save::Save> pending;  // a checkpoint the shell has not stored yet
    uint32_t starting_seed = session::kDefaultSeed;  // the next mission's game starts from it
    bool ending_available = false;  // set by the shell while the title front end drives the campaign
    bool use_launcher = true;       // home is the quick launcher, not the title

    MORVEK_FIELDS(game, sandbox, stages, randomized, screen, options, progress, cursor, shop, saved, pending,
                  starting_seed, ending_available, use_launcher)
    bool operator==(const Campaign&) const = default;

    // The campaign of the launch options, on the launcher: on row 0 with a
    // record from the progress file, on row 1 without. Its game is the
    // options' mission built as `Options::load` builds it; the record's
    // progress is taken only when the player continues it.
    static Result<Campaign> create(const session::Options& options, const morvek_assets::game::GameAssets& assets,
                                   std::optional<morvek_core::progress::save::Save> record);
    // The campaign a progress file holds, carried on: as `create`, with the
    // record's progress and seed taken at once, so that the next save point
    // stores what the player has rather than a fresh campaign over it.
    static Result<Campaign> resume(const session::Options& options, const morvek_assets::game::GameAssets& assets,
                                   std::optional<morvek_core::progress::save::Save> record);
    // Takes a progress record's progress and the seed its next mission starts from.
    void carry_on(const morvek_core::progress::save::Save& record);

    // One fixed update: the game advances only while playing, and a mission
    // that ends moves the campaign to its next screen.
    Status tick(uint16_t pad);
    // Applies a menu command; true when `game` was replaced by a newly built
    // game, so the shell rebuilds its view of the mission.
    Result<bool> action(Command command, const morvek_assets::game::GameAssets& assets);
    // Records a checkpoint for the current options and opens the item shop.
    void inventory();
    // Records a pending checkpoint for the options, outside a randomizer run
    // and only for missions of the stage table.
    void checkpoint(const session::Options& next);
    // The options of the mission after the current one.
    session::Options next_options() const;

    // Plays a second-game map; a sandbox that does not load is dropped.
    Status start_sandbox(morvek2::Sandbox map, const morvek_assets::game::GameAssets& assets);
    // Starts a randomizer run, or its next round; a run that does not load is
    // dropped and the campaign is unchanged.
    Status start_randomizer(randomizer::generate::Run run, const morvek_assets::game::GameAssets& assets,
                            const visuals::appearance::library::Library& library);
    // Leaves the randomizer run for the options and seed from before it.
    Status end_randomizer(const morvek_assets::game::GameAssets& assets);

private:
    friend std::vector<std::string> launcher_rows(const Campaign& campaign);
    Result<bool> launcher_action(Command command);
    Result<bool> start_mission(const morvek_assets::game::GameAssets& assets);
    Status finish_death(uint32_t seed);
    Status mission_complete();
    size_t hero() const;
    const morvek_assets::game::Stage* stage_of(uint64_t mission) const;
};
MORVEK_CODEC_COMPILED(Campaign)

// Whether the campaign shows screen S.
template <class S>
bool on(const Campaign& c) {
    return std::holds_alternative<S>(c.screen);
}

}  // namespace morvek_pc::campaign
