/*
 * Creates playbacks from a disc and replaces their content as the run reaches new sequences.
 * Playback::create leaves the content empty, and title, menu and load each follow it with a first
 * screen or area. load_current picks the loader by the kind of the sequence the run stands at.
 * Content is assigned only after what it is made of has loaded, and generation goes up with each
 * assignment, so a changed number means new content. The run itself may already have changed when
 * a loader fails.
 */
#include <algorithm>
#include <utility>

#include "assets/morvek2/frontend.h"
#include "pc/morvek2/native/campaign/playback.h"

namespace morvek_pc::morvek2::native::campaign {

using morvek_assets::fail;
namespace table = morvek_assets::morvek2::campaign;

namespace {

// Hosted first-game stages open the equipment screen at this level.
constexpr uint16_t kDravelEquipment = 8;

// Taken from the first entry of the first hero. Sequence 0 is a valid start, so absence is told by
// the empty optional and not by the number.
Result<size_t> training_start(const Campaign& campaign) {
    const std::optional<size_t> start = campaign.starts[0][0];
    if (!start) return fail("Missing Japanese training mission");
    return *start;
}

// The default inventory of an area whose level is 0 or 1.
morvek_core::morvek2::progress::Inventory default_inventory(uint16_t level) {
    // Zeroed first, so level 0 ends with the single item in slot 0, and level 1 with slots 0, 1
    // and 4 at 1, 1 and 5.
    morvek_core::morvek2::progress::Inventory counts{};
    counts[0] = 1;  // the grappling hook
    if (level == 1) {
        counts[1] = 1;  // a shuriken
        counts[4] = 5;  // grenades
    }
    return counts;
}

// The results screen an area leads to, past the stories, movies and
// introductions between: its sheets are read before the area is played, so
// that a disc without them is refused now rather than once the area is won.
Status check_results(const DiscInput& disc, const Campaign& campaign, size_t sequence) {
    // The walk starts after the area itself, whose own kind is not looked at.
    std::optional<size_t> next = campaign.sequences[sequence].next;
    // The step count is capped at the table's size, so links that form a loop still end the walk.
    // A link beyond the table ends it too, and counts as success.
    for (size_t steps = 0; next && *next < campaign.sequences.size() && steps < campaign.sequences.size(); ++steps) {
        const table::Sequence& at = campaign.sequences[*next];
        if (std::holds_alternative<table::kind::Results>(at.kind)) {
            // What is loaded here is dropped at once; only whether it can be read matters.
            MORVEK_TRY_CONTEXT("The area's results screen cannot be shown: ",
                               morvek_assets::morvek2::frontend::Results::load(disc));
            return {};
        }
        // Another playable area comes before any results, and its own load repeats this check from
        // there.
        if (at.gameplay()) return {};
        next = at.next;
    }
    return {};
}

}  // namespace

Result<Playback> Playback::create(DiscInput disc, bool load_sequence, size_t sequence, uint8_t difficulty,
                                  uint32_t seed, std::optional<Loadout> loadout,
                                  std::optional<native::save::SaveFile> save) {
    // 1 to 3.
    Campaign campaign = MORVEK_TRY(Campaign::load(disc));
    // Looked up even when a sequence is given, so a campaign without the training mission is
    // refused in either case.
    const size_t training = MORVEK_TRY(training_start(campaign));
    // The sequence argument counts only with load_sequence set; otherwise it is ignored.
    const size_t start = load_sequence ? sequence : training;
    // Heroes in order: a sequence shared by two campaigns is the first's.
    std::optional<size_t> hero;
    for (size_t h = 0; h < table::kHeroes && !hero; ++h)
        if (campaign.mission(h, start)) hero = h;
    if (!hero) return fail("Sequence is not part of a Japanese Morvek 2 campaign");
    Run run = MORVEK_TRY(Run::create(campaign, *hero, start, difficulty, seed));
    // Stored progress replaces the new run's, and a save that cannot be read fails the whole
    // creation.
    if (save) run.progress = MORVEK_TRY(save->load());
    // The campaign, disc and save are moved only here, after the last step that reads them.
    Playback playback{.campaign = std::move(campaign),
                      .run = std::move(run),
                      .runtime = {},
                      .hold = {},
                      .disc = std::move(disc),
                      .save = std::move(save),
                      .dravel = std::nullopt,
                      .action = std::nullopt,
                      .content = {},
                      .generation = 0,
                      .loadout = std::move(loadout),
                      .bleeding = {},
                      .previous_pad = 0,
                      .water_depth = 4000,
                      .keep_enemies_active = false,
                      .origin = Origin::Sequence,
                      .circle_action = morvek_core::input::CircleAction::Moveset};
    return playback;
}

Result<Playback> Playback::title(DiscInput disc, uint8_t difficulty, uint32_t seed,
                                 std::optional<native::save::SaveFile> save) {
    // With load_sequence false the 0 is ignored, and the run waits at the training start behind
    // the title.
    Playback playback = MORVEK_TRY(create(std::move(disc), false, 0, difficulty, seed, std::nullopt, std::move(save)));
    MORVEK_TRY(playback.show_title());
    return playback;
}

Result<Playback> Playback::menu(DiscInput disc, uint8_t difficulty, uint32_t seed,
                                std::optional<native::save::SaveFile> save) {
    Playback playback = MORVEK_TRY(create(std::move(disc), false, 0, difficulty, seed, std::nullopt, std::move(save)));
    // create leaves the origin at Sequence, which select_mission turns into Menu.
    MORVEK_TRY(playback.select_mission());
    return playback;
}

Result<Playback> Playback::load(DiscInput disc, size_t sequence, uint8_t difficulty, uint32_t seed,
                                std::optional<Loadout> loadout, std::optional<native::save::SaveFile> save) {
    Playback playback =
        MORVEK_TRY(create(std::move(disc), true, sequence, difficulty, seed, std::move(loadout), std::move(save)));
    MORVEK_TRY(playback.load_current());
    return playback;
}

Status Playback::show_title() {
    // Read before anything is assigned, so on failure the old content, origin and hold all stay.
    title::Title screen = MORVEK_TRY(title::Title::load(disc));
    content.value = content::Title{std::move(screen)};
    origin = Origin::Title;
    ++generation;
    hold.pending.reset();
    return {};
}

Status Playback::select_mission() {
    hold.pending.reset();
    // A playback that came through the title keeps that origin, and the screen below is told which
    // of the two it is.
    if (origin == Origin::Sequence) origin = Origin::Menu;
    // Without this, the next area that asks for equipment would take the old loadout and not offer
    // a choice.
    loadout.reset();
    selection::Selection screen = MORVEK_TRY(selection::Selection::load(disc, run.progress, origin == Origin::Menu));
    content.value = content::MissionSelection{std::move(screen)};
    ++generation;
    return {};
}

Status Playback::select_campaign(campaign_saves::Catalog& catalog, uint64_t slot) {
    // Everything read before anything changes.
    const native::save::SaveFile file{MORVEK_TRY(catalog.path(slot))};
    const morvek_core::morvek2::progress::Progress progress = MORVEK_TRY(file.load());
    title::Title screen = MORVEK_TRY(title::Title::load(disc));
    Campaign table = MORVEK_TRY(Campaign::load(disc));
    // The run starts over with hero 0 at the training mission; only the difficulty and the seed
    // carry over from the old run.
    const size_t training = MORVEK_TRY(training_start(table));
    Run fresh = MORVEK_TRY(Run::create(table, 0, training, run.difficulty, run.random.seed));
    fresh.progress = progress;
    // The last step that can fail. From here on there are only assignments and resets, so the
    // playback never holds a mix of two campaigns.
    MORVEK_TRY(catalog.select(slot));
    campaign = std::move(table);
    run = std::move(fresh);
    save = file;
    // With the stage source and the randomizer gone, later areas are built by Session::for_run
    // from the campaign just loaded.
    dravel.reset();
    runtime.resources.reset();
    runtime.saved_campaign.reset();
    runtime.randomizer.reset();
    content.value = content::Title{std::move(screen)};
    ++generation;
    action.reset();
    loadout.reset();
    previous_pad = 0;
    origin = Origin::Title;
    hold.pending.reset();
    return {};
}

Status Playback::load_current() {
    hold.pending.reset();
    if (run.sequence >= campaign.sequences.size()) return fail("Missing Morvek 2 campaign sequence");
    const table::Sequence& sequence = campaign.sequences[run.sequence];
    // What the value means depends on the kind: an event for a story, a level for a playable area.
    const uint16_t p = sequence.value;
    if (std::holds_alternative<table::kind::Story>(sequence.kind)) return load_story(p);
    if (std::holds_alternative<table::kind::Movie>(sequence.kind)) {
        film::Movie movie = MORVEK_TRY(film::Movie::load(disc, p));
        content.value = content::Movie{std::move(movie)};
        ++generation;
        return {};
    }
    // Progress is saved on entering results only, and never during a
    // randomizer run.
    if (std::holds_alternative<table::kind::Results>(sequence.kind)) {
        // This comes before the write below, which stores the run's progress as it stands after
        // entering the results.
        const morvek_core::morvek2::progress::Results record = MORVEK_TRY(run.enter_results(campaign));
        results::Results screen = MORVEK_TRY(results::Results::load(disc, record));
        content.value = content::Results{std::move(screen)};
        ++generation;
        // The screen is already in place here, so a failed write returns its error with the
        // results showing.
        if (!runtime.randomizer && save) return save->write(run.progress);
        return {};
    }
    if (std::holds_alternative<table::kind::Introduction>(sequence.kind)) {
        film::Introduction introduction = MORVEK_TRY(film::Introduction::load(disc, p));
        content.value = content::Introduction{std::move(introduction)};
        ++generation;
        return {};
    }
    // Whatever matched none of the kinds above is loaded as a playable area.
    return load_gameplay(p);
}

Status Playback::load_story(uint16_t event) {
    native::story::Story host = MORVEK_TRY(native::story::Story::load(disc, run.sequence, event, run.random.seed));
    // The story goes on from the run's current random state, not from the bare seed it was loaded
    // with.
    host.playback.random = run.random;
    // One step runs before the story becomes content, so a script that fails at once leaves the
    // old content showing.
    MORVEK_TRY(host.step(true));
    // Stays null when the story has no audio, which the inspection window reports as absent.
    std::shared_ptr<const Clip> dialogue;
    if (host.resources.audio)
        dialogue = std::make_shared<const Clip>(MORVEK_TRY(Clip::load(disc.disc, *host.resources.audio)));
    content.value = content::Story{std::move(dialogue), std::move(host)};
    ++generation;
    return {};
}

Status Playback::load_gameplay(uint16_t level) {
    // 1 and 2. A randomizer run's carry survives the area's preparation.
    const morvek_core::morvek2::campaign::Carry carried = run.carry;
    // The result is held back unchecked so that a randomizer run gets its carry back even when the
    // preparation failed.
    Result<bool> prepared = run.prepare_area(campaign);
    if (runtime.randomizer) run.carry = carried;
    const bool choose = MORVEK_TRY(std::move(prepared));
    if (runtime.randomizer) {
        // The carry holds health in one byte, so the value is clamped before it is narrowed: 300
        // becomes 255, where a bare cast would give 44.
        run.carry.health = uint8_t(std::clamp<int32_t>(runtime.randomizer->player_health, 0, 255));
    } else if (choose) {
        // A given loadout replaces the choice. Its armour entry is a flag: it moves to
        // carry.alternate, and its slot in the inventory is then cleared, so armour 1 becomes
        // alternate true with count 0.
        if (loadout) {
            run.carry.inventory = *loadout;
            run.carry.alternate = (*loadout)[kArmour] != 0;
            run.carry.inventory[kArmour] = 0;
        } else if (level > 1) {
            // A hosted stage asks for the screen by the fixed level, whatever its own is.
            const uint16_t parameter = dravel ? kDravelEquipment : level;
            equipment::Selection screen = MORVEK_TRY(
                equipment::Selection::load(disc, run.hero, parameter, run.progress.stock[run.hero]));
            // The function ends with the equipment screen as content; no session has been built
            // yet, though the run is already prepared.
            content.value = content::Equipment{std::move(screen)};
            ++generation;
            return {};
        } else {
            run.carry.inventory = default_inventory(level);
            run.carry.alternate = false;
        }
    }
    Session session;
    if (!dravel) {
        MORVEK_TRY(check_results(disc, campaign, run.sequence));
        session = MORVEK_TRY(Session::for_run(disc, run));
    } else {
        morvek_core::morvek2::world::Start start;
        start.inventory = morvek_core::morvek2::inventory::Inventory::from_amounts(run.carry.inventory);
        start.hero = run.hero;
        start.seed = run.random.seed;
        start.difficulty = run.difficulty;
        // The depth is kept signed in the playback, and the cast restores the unsigned value the
        // source takes: a stored -1 is 65535 again.
        session = MORVEK_TRY(dravel->session(disc, start, run.carry.alternate, uint16_t(water_depth)));
        MORVEK_TRY(run.restore_area(session.world, session.assets, true));
    }
    // Each area gets a new session, so the playback's bleeding setting has to be handed over every
    // time.
    session.world.set_bleeding(bleeding);
    if (runtime.randomizer) {
        // Checked before the session becomes content, so a randomizer run without its resources
        // never shows an unchanged area.
        if (!runtime.resources) return fail("Missing native randomizer resources");
        MORVEK_TRY(runtime.resources->apply(session, disc, *runtime.randomizer));
    }
    content.value = content::Gameplay{std::move(session)};
    ++generation;
    return {};
}

}  // namespace morvek_pc::morvek2::native::campaign
