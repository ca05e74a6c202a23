/*
 * Moves the playback into a stage of a randomizer run and back out again. The catalog resources
 * have to be loaded first; a plan worked out from the run then picks the stage, and its session,
 * campaign table and run are built in locals before the live ones are touched. The live position
 * is parked in `runtime.saved_campaign` and moved back when the run ends. Both exchanges raise
 * `generation`. Model overrides are synced separately, against the content that is live at the
 * time and the settings the run makes of the player's own.
 */
#include <algorithm>
#include <limits>
#include <utility>

#include "core/morvek2/items/inventory.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/settings/settings.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::campaign {

using morvek_assets::fail;
namespace generate = morvek_pc::randomizer::generate;
namespace inventory = morvek_core::morvek2::inventory;

namespace {

constexpr std::string_view kCatalogFirst = "Load the native randomizer catalog first";
constexpr std::string_view kMissingGameplay = "Missing native mission gameplay";
// The last catalog key of a second-game mission: hero 2, mission 10.
constexpr uint32_t kLastMissionKey = 32;

// The world's start record of a hosted main-game stage.
morvek_core::morvek2::world::Start hosted_start(const Loadout& loadout, size_t hero, uint32_t seed,
                                                uint8_t difficulty) {
    morvek_core::morvek2::world::Start start;
    start.inventory = inventory::Inventory::from_amounts(loadout);
    start.hero = hero;
    start.seed = seed;
    start.difficulty = difficulty;
    return start;
}

}  // namespace

Status Playback::prepare_randomizer(const std::optional<std::filesystem::path>& dravel_disc) {
    // Once a load has succeeded, later calls return here, so a different `dravel_disc` given then
    // has no effect. A failed load leaves `resources` empty and can be tried again.
    if (runtime.resources) return {};
    // 2 to 7.
    runtime.resources = MORVEK_TRY(native::randomizer::Resources::load(disc, dravel_disc));
    return {};
}

Status Playback::start_randomizer(const generate::Run& run) {
    // Checked here as well as in `start_planned`, because working out the plan already reads the
    // catalog.
    if (!runtime.resources) return fail(std::string(kCatalogFirst));
    const generate::Plan plan = MORVEK_TRY(run.plan(runtime.resources->catalog));
    return start_planned(run, plan);
}

Status Playback::start_planned(const generate::Run& round, const generate::Plan& plan) {
    if (!runtime.resources) return fail(std::string(kCatalogFirst));
    const native::randomizer::Resources& resources = *runtime.resources;
    // An empty source means the plan names a mission of the main campaign; a filled one hosts an
    // imported stage. The rest of the method branches on this.
    std::optional<native::dravel::Source> source = MORVEK_TRY(resources.source(plan, round.document.rules.language));
    // `entries` has a fixed size and the copy below does no bounds check, so the sizes must match
    // exactly.
    if (plan.inventory.size() != native::randomizer::kLoadoutEntries) return fail("Invalid native loadout");
    Loadout entries{};
    std::copy(plan.inventory.begin(), plan.inventory.end(), entries.begin());
    const bool armour = entries[native::randomizer::kArmour] != 0;
    // Plans count difficulty from 0 while a campaign run counts from 1: a planned 2 becomes 3, the
    // highest that `validate_run` accepts.
    const auto difficulty = uint8_t(plan.difficulty + 1);
    // Any negative character becomes the largest `size_t` instead of wrapping to different values.
    const size_t character = plan.character < 0 ? std::numeric_limits<size_t>::max() : size_t(plan.character);

    Campaign table;
    Run fresh;
    Session session;
    if (!source) {
        // The key packs hero and mission as hero × 11 + mission, so key 25 gives hero 2 and
        // mission 3. Keys above 32 are not looked up at all and end in the missing gameplay
        // message.
        const size_t hero = plan.mission / native::randomizer::kMissionsPerHero;
        const size_t mission = plan.mission % native::randomizer::kMissionsPerHero;
        const std::optional<size_t> first =
            plan.mission <= kLastMissionKey ? resources.campaign.first_gameplay(hero, mission) : std::nullopt;
        if (!first) return fail(std::string(kMissingGameplay));
        table = resources.campaign;
        fresh = MORVEK_TRY(Run::create(table, hero, *first, difficulty, plan.seed));
        MORVEK_TRY(fresh.prepare_area(table));
        // Set before the session is built, because `for_run` is handed this run along with what it
        // carries.
        fresh.carry.inventory = entries;
        fresh.carry.alternate = armour;
        session = MORVEK_TRY(Session::for_run(disc, fresh));
    } else {
        session = MORVEK_TRY(source->session(disc, hosted_start(entries, character, plan.seed, difficulty), armour,
                                             uint16_t(water_depth)));
        table = session.assets.campaign;
        // The hosted session brings its own campaign table, and the run starts at that table's
        // sequence 0.
        fresh = MORVEK_TRY(Run::create(table, character, 0, difficulty, plan.seed));
    }
    MORVEK_TRY(fresh.prepare_area(session.assets.campaign));
    // Written after `prepare_area`, so the plan's counts stand whatever that step left in the
    // carry.
    fresh.carry.inventory = entries;
    if (source) MORVEK_TRY(fresh.restore_area(session.world, session.assets, true));
    const morvek_core::morvek2::actor::Actor* player = session.world.player();
    // Validation keeps a planned health within 999.
    const int16_t health = plan.health ? int16_t(*plan.health) : player ? player->health : int16_t(0);
    native::randomizer::Active active{.run = round, .plan = plan, .player_health = health};
    // The last step that can fail. It works on the local session, so an error up to here leaves
    // the live campaign, run and content in place.
    MORVEK_TRY(resources.apply(session, disc, active));

    // A run started during another keeps the position the first saved.
    if (!runtime.saved_campaign)
        runtime.saved_campaign = SavedCampaign{.campaign = std::move(campaign),
                                               .run = std::move(run),
                                               .content = std::move(content),
                                               .dravel = std::move(dravel),
                                               .loadout = loadout,
                                               .origin = origin,
                                               .hold = std::move(hold),
                                               .keep_enemies_active = keep_enemies_active,
                                               .previous_pad = previous_pad,
                                               .action = std::move(action)};
    content.value = content::Gameplay{std::move(session)};
    campaign = std::move(table);
    run = std::move(fresh);
    dravel = std::move(source);
    loadout.reset();
    origin = Origin::Sequence;
    // Drops a death transition still waiting from the earlier content, which would otherwise carry
    // over into the new stage.
    hold.pending.reset();
    action.reset();
    previous_pad = 0;
    runtime.randomizer = std::move(active);
    ++generation;
    return {};
}

void Playback::end_randomizer() {
    if (!runtime.saved_campaign) return;
    SavedCampaign saved = std::move(*runtime.saved_campaign);
    // Emptying the slot matters for the next run: `start_planned` saves the position only when
    // nothing is stored there.
    runtime.saved_campaign.reset();
    campaign = std::move(saved.campaign);
    run = std::move(saved.run);
    content = std::move(saved.content);
    dravel = std::move(saved.dravel);
    loadout = saved.loadout;
    origin = saved.origin;
    hold = std::move(saved.hold);
    keep_enemies_active = saved.keep_enemies_active;
    action = std::move(saved.action);
    previous_pad = saved.previous_pad;
    runtime.randomizer.reset();
    ++generation;
}

// True means the models of the live content changed. False covers no active run, nothing to
// change, and content that is neither gameplay nor a cutscene.
Result<bool> Playback::randomizer_models(const settings::Settings& live,
                                         const std::shared_ptr<const visuals::pack::Pack>& pack) {
    if (!runtime.randomizer) return false;
    const settings::Settings wanted = runtime.randomizer->settings(live);
    if (!runtime.resources) return fail(std::string(kCatalogFirst));
    const native::randomizer::Resources& resources = *runtime.resources;
    if (auto* gameplay = std::get_if<content::Gameplay>(&content.value)) {
        Session& session = gameplay->session;
        if (!MORVEK_TRY(models::Override::sync_optional(session, resources.donor.get(), resources.library, pack, wanted)))
            return false;
        // Needed only after an actual change, so an unchanged sync returns before it and leaves
        // interpolation alone.
        MORVEK_TRY(session.reset_interpolation());
        return true;
    }
    if (auto* story = std::get_if<content::Story>(&content.value))
        return models::story::Override::sync(story->host, run.hero, resources.library, pack, wanted);
    return false;
}

}  // namespace morvek_pc::morvek2::native::campaign
