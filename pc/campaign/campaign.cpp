/*
 * Runs the campaign as a state machine over `screen`: what a menu command does depends on the
 * screen showing, and a pad update counts only while playing. The shop opened by `inventory` leads
 * to `start_mission`, which builds the game from `options`, `starting_seed` and the chosen items;
 * `tick` then watches the game's outcome and picks the screen that follows. Progress and seed
 * carry over between missions, so they are brought up to date before `checkpoint` copies them into
 * `pending`. Second-game maps and randomizer rounds replace the same `game`, and a run keeps the
 * earlier options and seed for its end.
 */
#include "pc/campaign/campaign.h"

#include <algorithm>
#include <utility>

#include "assets/executable.h"
#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/script/language.h"

namespace morvek_pc::campaign {

using morvek_assets::fail;
using morvek_assets::game::Stage;
using morvek_assets::script::Language;
using morvek_core::ai::Difficulty;
using morvek_core::game::Game;
using morvek_core::progress::Progress;
using morvek_core::progress::inventory::Loadout;
using morvek_core::progress::save::Save;

namespace {

constexpr uint64_t kLastMission = morvek_core::progress::kLastMission;
constexpr uint64_t kMissions = kLastMission + 1;  // the training and missions 1 to 10
constexpr uint64_t kLayouts = 4;                  // random and layouts 1 to 3
// The launcher cycles the difficulty through 0 to 2, the same top value `start_randomizer` clamps
// to.
constexpr uint64_t kDifficulties = 3;

template <class State>
bool showing(const Screen& screen) {
    return std::holds_alternative<State>(screen);
}

// One step forward or back through `count` values, wrapping.
uint64_t wrap(uint64_t value, uint64_t count, bool forward) {
    // Adding `count` before subtracting keeps the unsigned value from dropping below zero: back
    // from 0 of 7 is (0 + 7 - 1) % 7 = 6, and forward from 6 is 0.
    return forward ? (value + 1) % count : (value + count - 1) % count;
}

}  // namespace

// The name is a static member of the alternative held, so a screen type added to the variant must
// define `report_name` or this does not compile.
std::string_view report_name(const Screen& screen) {
    return std::visit([](const auto& state) { return std::decay_t<decltype(state)>::report_name; }, screen);
}

Result<Campaign> Campaign::create(const session::Options& launch, const morvek_assets::game::GameAssets& assets,
                                  std::optional<Save> record) {
    session::Options options = launch;
    // The recorded language fills in only when the launch names none, and a number outside the
    // language table is ignored. This comes before the load below, which builds the game from
    // these options.
    if (!options.language && record && record->language < morvek_assets::script::kLanguages.size())
        options.language = morvek_assets::script::kLanguages[record->language];
    Campaign campaign;
    campaign.game = MORVEK_TRY(options.load(assets));
    // `progress` stays the default: a record's progress is taken only
    // when the player continues it.
    campaign.stages = MORVEK_TRY(assets.stages());
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    campaign.shop = MORVEK_TRY(morvek_assets::shop::Shop::load(main));
    campaign.screen = screen::Launcher{};
    campaign.cursor = record ? kContinueRow : kStartRow;
    campaign.options = options;
    campaign.saved = std::move(record);
    return campaign;
}

Result<Campaign> Campaign::resume(const session::Options& options, const morvek_assets::game::GameAssets& assets,
                                  std::optional<Save> record) {
    Campaign campaign = MORVEK_TRY(create(options, assets, std::move(record)));
    // Without a record the result is the same as from `create`, with default progress and seed.
    if (campaign.saved) campaign.carry_on(*campaign.saved);
    return campaign;
}

void Campaign::carry_on(const Save& record) {
    progress = record.progress;
    starting_seed = record.rng;
}

// Index of the hero's own stock and layouts in `progress`. A character other than 1 counts as 0,
// so the index stays within 0 and 1.
size_t Campaign::hero() const { return options.character == 1 ? 1 : 0; }

const Stage* Campaign::stage_of(uint64_t mission) const {
    // Compared as the mission loader compares them.
    const auto found = std::find_if(stages.begin(), stages.end(),
                                    [&](const Stage& s) { return uint32_t(s.mission) == uint32_t(mission); });
    // The pointer leads into `stages` and holds only while that vector is unchanged. Callers must
    // handle null, which means the mission is not in the table.
    return found == stages.end() ? nullptr : &*found;
}

// ---------------------------------------------------------------------------
// The update

Status Campaign::tick(uint16_t pad) {
    using morvek_core::game::events::Outcome;
    // On other screens an update succeeds without touching the game, so `finish_death` has to
    // switch to `Playing` before it calls this.
    if (!showing<screen::Playing>(screen)) return {};
    MORVEK_TRY(game.step(pad));
    const Outcome outcome = game.events.outcome;
    // The tile-mission mode takes over whatever the result.
    if (game.trial) {
        // Won or lost, the campaign only steps aside here: no progress, seed or checkpoint is
        // written.
        if (outcome != Outcome::Running) screen = screen::Frontend{};
        return {};
    }
    if (outcome == Outcome::Running) return {};
    if (outcome == Outcome::Complete) return mission_complete();
    // What remains is a lost mission. The next attempt starts from the random state this one ended
    // with, and the seed is set first because `checkpoint` stores it. A randomizer round leaves
    // the campaign's seed alone.
    if (!randomized) {
        starting_seed = game.random.seed;
        checkpoint(options);
    }
    screen = screen::GameOver{};
    return {};
}

Status Campaign::mission_complete() {
    // A reference into the running game, so it must be read before `game` is replaced.
    const auto& carried = game.player_actor().inventory;
    morvek_core::progress::Completion done;
    done.stage = game.assets.stage;
    done.character = uint8_t(hero());
    // A layout outside the byte stays outside the table, which refuses it.
    done.layout = uint8_t(std::min<uint32_t>(game.assets.layout, 0xFF));
    done.result = game.record();  // the clock capped at one hour less one second
    // The count comes from the destination, so the player's inventory must hold at least as many
    // entries as `done.carried`.
    std::copy_n(carried.begin(), done.carried.size(), done.carried.begin());
    done.language = options.language.value_or(Language::English);
    Report report;
    if (randomized) {
        // A randomizer round is scored against a fresh, temporary progress, which yields a report
        // while the campaign's own progress stays as it was.
        Progress round;
        report = MORVEK_TRY(round.complete(done, game.random));
    } else {
        // The order matters: `complete` updates the progress and is handed the generator, then the
        // seed is read from it, and `next_options` asks the updated progress for the next layout.
        // `options` itself still names the mission just won, which lets the results screen offer
        // it again.
        report = MORVEK_TRY(progress.complete(done, game.random));
        starting_seed = game.random.seed;
        checkpoint(next_options());
    }
    if (ending_available && !randomized && options.mission == kLastMission)
        screen = screen::Ending{std::move(report)};
    else
        screen = screen::Results{std::move(report)};
    return {};
}

// ---------------------------------------------------------------------------
// Between missions

void Campaign::checkpoint(const session::Options& next) {
    // Tile missions, level-studio maps and second-game maps carry their own
    // texture image; their progress is never stored.
    if (randomized || game.trial || game.assets.sandbox_vram) return;
    // A mission outside the table has no index to store, so an earlier pending checkpoint is left
    // in place.
    const Stage* stage = stage_of(next.mission);
    if (!stage) return;
    Save record;
    record.progress = progress;
    record.rng = starting_seed;
    record.difficulty = uint8_t(next.difficulty);
    record.language = next.language ? uint8_t(*next.language) : 0;
    record.character = uint8_t(next.character);
    // The record holds the place in the stage table, not the mission number; Continue looks it up
    // in `stages` again.
    record.mission = uint8_t(stage->index);
    record.layout = int8_t(int64_t(next.layout) - 1);  // a random layout is -1
    // Only the latest checkpoint is kept; one still waiting is overwritten.
    pending = std::move(record);
}

session::Options Campaign::next_options() const {
    session::Options next = options;
    // The training and the last mission are played again.
    if (options.mission == 0 || options.mission >= kLastMission) return next;
    // Works on a copy, so asking for the next mission does not move the campaign on. `checkpoint`
    // can store it while the results still show the current one.
    next.mission = options.mission + 1;
    // Without a stage the mission cannot start; its layout stays as it was.
    const Stage* stage = stage_of(next.mission);
    if (!stage) return next;
    const auto slot = progress.next_layout(hero(), stage->index);
    // Progress counts layouts from 0 and the options from 1, with 0 for random: slot 2 becomes
    // layout 3, and an empty slot becomes 0. If the lookup fails, the layout is left unchanged.
    if (slot.ok()) next.layout = *slot ? uint64_t(**slot) + 1 : 0;
    return next;
}

void Campaign::inventory() {
    // The checkpoint is taken from `options`, `progress` and `starting_seed` as they stand, so
    // callers set these before opening the shop.
    checkpoint(options);
    screen = screen::Inventory{Loadout::make(progress.stock[hero()], shop.limits, options.mission == 0)};
    cursor = 0;
}

// ---------------------------------------------------------------------------
// Commands

Result<bool> Campaign::action(Command command, const morvek_assets::game::GameAssets& assets) {
    // On the results screen Confirm moves on to the next mission, so Start is turned into Retry
    // there and reopens the shop for the same one.
    if (command == Command::Start) command = showing<screen::Results>(screen) ? Command::Retry : Command::Confirm;

    // A second-game map restarts itself and leaves for the launcher.
    if (sandbox && game.assets.sandbox_vram) {
        const bool held = showing<screen::DeathHold>(screen) || showing<screen::GameOver>(screen);
        if (command == Command::Retry || (command == Command::Confirm && held)) {
            // The map is built again from the kept sandbox. If that fails, the error returns
            // before `game` or `screen` changes.
            game = MORVEK_TRY(sandbox->load(assets, options));
            screen = screen::Playing{};
            return true;
        }
        // Confirm is swallowed on these screens; commands not handled in this block go on to the
        // ordinary screen handling below.
        if (command == Command::Confirm && (showing<screen::Frontend>(screen) || showing<screen::Ending>(screen) ||
                                            showing<screen::Playing>(screen)))
            return false;
        if (command == Command::Back) {
            // The campaign's mission is loaded before the sandbox is dropped, so a failed load
            // leaves the map in play.
            game = MORVEK_TRY(options.load(assets));
            sandbox.reset();
            screen = screen::Launcher{};
            cursor = kStartRow;
            return true;
        }
    }

    if (showing<screen::Launcher>(screen)) return launcher_action(command);

    // `shopping` points into `screen` and dangles once a case assigns another screen, so it must
    // not be used after that.
    if (auto* shopping = std::get_if<screen::Inventory>(&screen)) {
        switch (command) {
        case Command::Up: cursor = wrap(cursor, kShopRows, false); break;
        case Command::Down: cursor = wrap(cursor, kShopRows, true); break;
        case Command::Left:
        case Command::Right:
            // Keeps the row within `shop.order`, which maps the row shown to the item it stands
            // for.
            if (cursor < kShopRows) {
                const size_t item = shop.order[cursor];
                // A refused move changes nothing.
                if (command == Command::Left)
                    shopping->loadout.put_back(item);
                else
                    shopping->loadout.take(item);
            }
            break;
        // The one shop command that can return true, because it replaces `game`.
        case Command::Confirm: return start_mission(assets);
        case Command::Back:
            screen = screen::Launcher{};
            cursor = kStartRow;
            break;
        default: break;
        }
        return false;
    }

    if (showing<screen::Playing>(screen)) {
        if (command != Command::Back && command != Command::Retry) return false;
        // Taken before `inventory` records its checkpoint, so an abandoned mission also hands its
        // random state to the next attempt.
        starting_seed = game.random.seed;
        // Leaving the training goes straight to the launcher without a checkpoint; Retry, or Back
        // from another mission, opens the shop.
        if (command == Command::Back && options.mission == 0) {
            screen = screen::Launcher{};
            cursor = kContinueRow;
        } else {
            inventory();
        }
        return false;
    }

    if (const auto* hold = std::get_if<screen::DeathHold>(&screen)) {
        if (command == Command::Confirm || command == Command::Back || command == Command::Retry)
            MORVEK_TRY(finish_death(hold->seed));
        // The game was stepped, not rebuilt, so the shell keeps its view of the mission.
        return false;
    }

    if (showing<screen::Results>(screen)) {
        if (command == Command::Confirm) {
            if (options.mission == kLastMission) {
                screen = screen::Complete{};
            } else {
                // The options advance first, so the shop and its checkpoint belong to the next
                // mission.
                options = next_options();
                inventory();
            }
        } else if (command == Command::Back) {
            options = next_options();
            screen = screen::Launcher{};
            cursor = kContinueRow;
        } else if (command == Command::Retry) {
            // `options` is unchanged, so this replays the mission just won, and the shop's
            // checkpoint replaces one still pending for the next mission.
            inventory();
        }
        return false;
    }

    if (showing<screen::GameOver>(screen)) {
        if (command == Command::Confirm || command == Command::Retry) {
            inventory();
        } else if (command == Command::Back) {
            screen = screen::Launcher{};
            cursor = kContinueRow;
        }
        return false;
    }

    if (showing<screen::Complete>(screen) && (command == Command::Confirm || command == Command::Back)) {
        screen = screen::Launcher{};
        cursor = kContinueRow;
    }
    return false;
}

Result<bool> Campaign::launcher_action(Command command) {
    const bool forward = command == Command::Right;
    switch (command) {
    case Command::Up: cursor = wrap(cursor, kLauncherRows, false); return false;
    case Command::Down: cursor = wrap(cursor, kLauncherRows, true); return false;
    case Command::Left:
    case Command::Right:
        switch (cursor) {
        case kHeroRow: options.character = options.character == 0 ? 1 : 0; break;
        case kDifficultyRow:
            options.difficulty = Difficulty(wrap(uint64_t(options.difficulty), kDifficulties, forward));
            break;
        // Eleven values, 0 to 10: right from mission 10 leads to the training, and left from the
        // training to mission 10.
        case kMissionRow: options.mission = wrap(options.mission, kMissions, forward); break;
        case kLayoutRow: options.layout = wrap(options.layout, kLayouts, forward); break;
        case kLanguageRow: {
            // No language counts as the first.
            const uint64_t language = options.language ? uint64_t(*options.language) : 0;
            options.language = morvek_assets::script::kLanguages[wrap(
                language, morvek_assets::script::kLanguages.size(), forward)];
            break;
        }
        default: break;
        }
        return false;
    case Command::Confirm:
        if (cursor == kStartRow) {
            inventory();
        } else if (cursor == kContinueRow && saved) {
            // The saved stage number is the stage's place in the table.
            if (saved->mission >= stages.size()) return false;
            // Goes through 32 bits, the width in which `stage_of` compares mission numbers.
            options.mission = uint64_t(uint32_t(stages[saved->mission].mission));
            options.layout = uint64_t(int64_t(saved->layout) + 1);  // -1, a random layout, gives 0
            options.character = int16_t(saved->character);
            options.difficulty = Difficulty(saved->difficulty);
            // Must come before `inventory`, which builds the loadout from the progress and stores
            // both progress and seed.
            carry_on(*saved);
            inventory();
        }
        return false;
    default: return false;
    }
}

Result<bool> Campaign::start_mission(const morvek_assets::game::GameAssets& assets) {
    // A copy, because the next assignment destroys the `Inventory` screen that holds the loadout.
    // `std::get` throws on another screen, so this may be called only from the shop.
    const Loadout chosen = std::get<screen::Inventory>(screen).loadout;
    // A failure below leaves the player on the launcher.
    screen = screen::Launcher{};
    const Loadout finished = chosen.finish();
    session::Equipment equipment = finished.carried;
    Game next = MORVEK_TRY(options.load_equipped(assets, starting_seed, equipment));
    // A random layout is recorded as the one drawn.
    options.layout = uint64_t(next.assets.layout) + 1;
    // What was carried out comes back only with a won mission.
    progress.stock[hero()] = finished.stock;
    game = std::move(next);
    screen = screen::Playing{};
    return true;
}

Status Campaign::finish_death(uint32_t seed) {
    // Restored before the wait is read and the updates run, so draws made during the hold do not
    // affect how the death plays out.
    game.random.seed = seed;
    const auto count = game.death_wait_ticks();
    if (!count) {
        // With no countdown there is nothing to run; the game is over without another update.
        screen = screen::GameOver{};
        return {};
    }
    // Between 1 and 101 updates: a count of 40 gives 41, a negative one gives 1, and 500 is cut to
    // 100 and gives 101.
    const int32_t updates = std::clamp(*count, 0, kDeathUpdates) + 1;
    screen = screen::Playing{};
    // Runs with no buttons pressed and stops at the first update that leaves `Playing`; `tick`
    // records the seed and checkpoint of the defeat on the way.
    for (int32_t i = 0; i < updates && showing<screen::Playing>(screen); ++i) MORVEK_TRY(tick(0));
    if (showing<screen::Playing>(screen)) return fail("Death sequence did not finish its countdown");
    screen = screen::GameOver{};
    return {};
}

// ---------------------------------------------------------------------------
// Second-game maps and randomizer runs

Status Campaign::start_sandbox(morvek2::Sandbox map, const morvek_assets::game::GameAssets& assets) {
    // Loaded into a local first, so a map that fails leaves the campaign unchanged.
    Game next = MORVEK_TRY(map.load(assets, options));
    if (saved) {
        progress = saved->progress;
        starting_seed = saved->rng;
    }
    game = std::move(next);
    screen = screen::Playing{};
    randomized.reset();
    sandbox = std::move(map);
    // A checkpoint not yet stored is discarded together with the mode it came from.
    pending.reset();
    return {};
}

Status Campaign::start_randomizer(randomizer::generate::Run run, const morvek_assets::game::GameAssets& assets,
                                  const visuals::appearance::library::Library& library) {
    auto [next, plan] = MORVEK_TRY(run.load(assets, library));
    // A run going into its next round restores what came before its
    // first.
    const session::Options restore = randomized ? randomized->options : options;
    // Without this, a second round would save the first round's options as the campaign's own. The
    // values are copied here because `randomized` is overwritten below.
    const uint32_t seed = randomized ? randomized->seed : starting_seed;
    options.mission = plan.mission;
    options.layout = plan.layout;
    options.character = plan.character;
    // A planned difficulty above the highest is lowered to it: 5 becomes 2.
    options.difficulty = morvek_core::ai::Difficulty(std::min<uint8_t>(plan.difficulty, 2));
    // Reads the run's rules, so it must stay ahead of the move of `run` into `randomized`.
    options.language = randomizer::config::game_language(run.document.rules.language);
    game = std::move(next);
    sandbox.reset();
    randomized = Randomized{std::move(run), std::move(plan), restore, seed};
    screen = screen::Playing{};
    pending.reset();
    return {};
}

Status Campaign::end_randomizer(const morvek_assets::game::GameAssets& assets) {
    if (!randomized) return {};
    // The only step that can fail comes first; until it succeeds the run stays active and can be
    // ended again.
    Game next = MORVEK_TRY(randomized->options.load(assets));
    options = randomized->options;
    starting_seed = randomized->seed;
    game = std::move(next);
    // Dropped only after its options and seed have been copied back.
    randomized.reset();
    screen = screen::Launcher{};
    cursor = kStartRow;
    pending.reset();
    return {};
}

// The list must keep the order of `kContinueRow` to `kLanguageRow`, because `launcher_action` acts
// on the row's index and not on its text.
std::vector<std::string> launcher_rows(const Campaign& c) {
    using morvek_assets::format;
    const auto title = [&](uint64_t mission) -> std::string {
        const Stage* stage = c.stage_of(mission);
        return stage ? stage->title : std::string("not on this disc");
    };
    std::string resume = "Continue: no saved campaign";
    if (c.saved)
        resume = c.saved->mission < c.stages.size() ? "Continue: " + c.stages[c.saved->mission].title
                                                    : std::string("Continue: the saved stage is not on this disc");
    // An unset language shows as the first, matching how the language row steps from it.
    const uint64_t language = c.options.language ? uint64_t(*c.options.language) : 0;
    return {
        std::move(resume),
        "Start",
        format("Hero: {}", c.options.character == 1 ? "Quira" : "Vendaryo"),
        format("Difficulty: {}", enum_names(c.options.difficulty)[size_t(c.options.difficulty)]),
        c.options.mission == 0 ? format("Mission: training · {}", title(0))
                               : format("Mission: {} · {}", c.options.mission, title(c.options.mission)),
        c.options.layout == 0 ? std::string("Layout: random") : format("Layout: {}", c.options.layout),
        format("Language: {}", enum_names(Language{})[size_t(language)]),
    };
}

}  // namespace morvek_pc::campaign
