// Loading a saved campaign state into the running playback. Everything up
// to the exchange with the live content, or up to the new content's
// finishing step, is built in locals, so a failure leaves the playback as
// it was; the commit at the end only moves values in.
#include "pc/morvek2/native/campaign/restore.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "assets/game/game_assets.h"
#include "pc/morvek2/native/campaign/snapshot.h"
#include "pc/morvek2/native/campaign/state.h"
#include "pc/morvek2/native/dravel_source.h"
#include "pc/settings/settings.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::campaign {

using morvek_assets::fail;

namespace {

namespace m2 = morvek_core::morvek2;
namespace generate = morvek_pc::randomizer::generate;

constexpr std::string_view kRandomizerAgreement =
    "Start a native randomizer run before loading its state; end the run before loading a normal campaign state";

// The randomized campaign built for the state's first-game stop.
struct Rebuilt {
    // The table the state is validated against and, on success, the playback's new one. An empty
    // `source` beside it means the stop is a main campaign mission, so the playback's own source
    // is cleared too.
    Campaign campaign;
    std::optional<dravel::Source> source;
};

// The stop and what its stage source is opened with.
bool same_stop(const generate::Plan& a, const generate::Plan& b) {
    // Seed, difficulty and inventory are left out on purpose of the comparison: plans that differ
    // only in those do not cause a rebuild.
    return a.mission == b.mission && a.character == b.character && a.layout == b.layout;
}

// Steps 2 and 3: the state's randomizer run checked, and the campaign of its
// first-game stop when it is not the playback's. Both sides have a run or
// neither (step 1).
Result<std::optional<Rebuilt>> randomized(const Playback& playback, const state::State& state) {
    // An empty result, here and below, tells `restore_with` to keep the playback's own campaign
    // and source in force.
    if (!state.randomizer) return std::optional<Rebuilt>();
    if (!playback.runtime.resources) return fail("Missing native randomizer catalog");
    const randomizer::Resources& resources = *playback.runtime.resources;
    // The plan is worked out again from the saved run and compared with the saved plan, so a state
    // whose run gives another plan with this catalog is refused.
    const generate::Plan fresh = MORVEK_TRY(state.randomizer->run.plan(resources.catalog));
    MORVEK_TRY(restore::agrees(*state.randomizer, fresh, state.run));
    const generate::Plan& wanted = state.randomizer->plan;
    // Dereferenced without a check, which holds only because `restore_with` has already made sure
    // that both sides have a run or neither does.
    const generate::Plan& live = playback.runtime.randomizer->plan;
    // Main campaign missions share the catalog's one table, so going from key 5 to key 30 needs no
    // rebuild. Going from 5 to 104, or from 104 back to 5, does, because one side is an imported
    // stage.
    const bool stage = wanted.mission >= randomizer::kStageDestinations || live.mission >= randomizer::kStageDestinations;
    if (!stage || same_stop(wanted, live)) return std::optional<Rebuilt>();
    std::optional<dravel::Source> source =
        MORVEK_TRY(resources.source(wanted, state.randomizer->run.document.rules.language));
    if (!source) return std::optional<Rebuilt>(Rebuilt{resources.campaign, std::nullopt});
    // Only the stage's campaign table is kept of the session.
    const bool armour = wanted.inventory.size() > kArmour && wanted.inventory[kArmour] != 0;
    // Opened with the state's water depth, not the playback's, since the saved session's campaign
    // is later compared with the table built here.
    const Session built = MORVEK_TRY(
        source->session(playback.disc, restore::stage_start(wanted), armour, static_cast<uint16_t>(state.water_depth)));
    return std::optional<Rebuilt>(Rebuilt{built.assets.campaign, std::move(source)});
}

std::shared_ptr<const visuals::pack::Pack> custom_pack(const std::optional<models::Custom>& custom) {
    return custom ? custom->pack : nullptr;
}

}  // namespace

namespace restore {

Status agrees(const randomizer::Active& saved, const generate::Plan& fresh, const Run& run) {
    const generate::Plan& plan = saved.plan;
    // Keys of imported stages do not encode a hero and mission, so only lower keys are compared
    // with the run: hero 1 in mission 4 must have key 15.
    const bool own_stop = plan.mission >= randomizer::kStageDestinations ||
                          plan.mission == run.hero * randomizer::kMissionsPerHero + run.mission;
    if (!(fresh == plan) || plan.character < 0 || !own_stop) return fail("Invalid native randomizer state");
    return {};
}

m2::world::Start stage_start(const generate::Plan& plan) {
    m2::inventory::Amounts amounts{};
    // Copies no more than the shorter of the two holds; counts the plan does not give stay 0. The
    // negative hero clamped below does not arise in a restore, where `agrees` has refused it
    // first.
    std::copy_n(plan.inventory.begin(), std::min(plan.inventory.size(), amounts.size()), amounts.begin());
    return m2::world::Start{.inventory = m2::inventory::Inventory::from_amounts(amounts),
                            .hero = static_cast<size_t>(std::max<int16_t>(plan.character, 0)),
                            .seed = plan.seed,
                            .difficulty = static_cast<uint8_t>(plan.difficulty + 1)};
}

Result<std::shared_ptr<const Clip>> dialogue(const Content& live, const story::Story& restored, const DiscInput& disc) {
    const auto* playing = std::get_if<content::Story>(&live.value);
    // The clip already loaded is shared when the tracks match, which spares a read from the disc.
    if (playing && playing->host.resources.audio == restored.resources.audio) return playing->dialogue;
    if (!restored.resources.audio) return std::shared_ptr<const Clip>();
    return reload_clip(disc, *restored.resources.audio);
}

}  // namespace restore

// Checks the state, then either swaps it into the live scene or builds new content from it, and
// last commits the remaining members. `finish` runs on the restored content before the commit; its
// second argument tells whether the live scene was reused. `runtime.saved_campaign` is not
// touched, so ending a restored run still returns to the position saved before it.
Status Playback::restore_with(state::State&& state, const Finish& finish) {
    if (runtime.randomizer.has_value() != state.randomizer.has_value()) return fail(std::string(kRandomizerAgreement));
    std::optional<Rebuilt> rebuilt = MORVEK_TRY(randomized(*this, state));
    // `in_force` and `source` may point into `rebuilt`, so its members must not be moved out until
    // the scene has been restored.
    const Campaign& in_force = rebuilt ? rebuilt->campaign : campaign;
    const dravel::Source* source = rebuilt ? (rebuilt->source ? &*rebuilt->source : nullptr)
                                           : (dravel ? &*dravel : nullptr);
    MORVEK_TRY(state.validate(in_force, source != nullptr));
    // These pointers aim at the objects inside the scene's boxes. They stay usable after `swap`,
    // which exchanges the contents and not the boxes.
    story::state::State* const saved_story = state.scene.story() ? std::get<1>(state.scene.value).get() : nullptr;
    native::state::State* const saved_session =
        state.scene.session() ? std::get<0>(state.scene.value).get() : nullptr;
    bool reused = false;
    // Reuse is considered only while the campaign stays the same and the saved and live scenes are
    // of the same kind.
    if (!rebuilt) {
        if (auto* live = std::get_if<content::Story>(&content.value); live && saved_story)
            reused = MORVEK_TRY(saved_story->reusable(live->host));
        else if (auto* live = std::get_if<content::Gameplay>(&content.value); live && saved_session)
            reused = MORVEK_TRY(saved_session->reusable(live->session));
    }
    if (reused) {
        // 5.1 to 5.4.
        state.scene.swap(content);
        Session* const live = saved_session ? &std::get<content::Gameplay>(content.value).session : nullptr;
        if (live) saved_session->exchange_equal_assets(*live);
        if (Status finished = finish(content, true); !finished.ok()) {
            // Undoes both exchanges in reverse order, so the live scene is back in place before
            // the error is returned.
            if (live) saved_session->exchange_equal_assets(*live);
            state.scene.swap(content);
            return finished;
        }
        // Done only once `finish` has succeeded, because the rollback above does not undo it.
        if (saved_session) saved_session->finish_reuse(std::get<content::Gameplay>(content.value).session);
    } else {
        Content fresh;
        if (saved_story) {
            story::Story host = MORVEK_TRY(std::move(*saved_story).restore(disc, in_force));
            // Has to run while `content` is still the old scene, whose clip it may share, and
            // before `host` is moved away.
            std::shared_ptr<const Clip> clip = MORVEK_TRY(restore::dialogue(content, host, disc));
            fresh.value = content::Story{std::move(clip), std::move(host)};
        } else if (saved_session) {
            fresh.value = content::Gameplay{MORVEK_TRY(std::move(*saved_session).restore(source))};
        } else {
            // A scene index the reader refuses; an empty box, never read.
            return fail("Saved native M2 scene cannot be restored");
        }
        // Finished while still a local, so a failure here leaves the live content alone.
        MORVEK_TRY(finish(fresh, false));
        content = std::move(fresh);
    }
    // Nothing from here on can return an error, so the members change together.
    run = std::move(state.run);
    action = std::move(state.action);
    loadout = state.loadout;
    previous_pad = state.previous_pad;
    origin = state.origin;
    hold = std::move(state.death_hold);
    keep_enemies_active = state.keep_enemies_active;
    circle_action = state.circle_action;
    bleeding = state.bleeding;
    water_depth = state.water_depth;
    runtime.randomizer = std::move(state.randomizer);
    // Table and source are replaced as a pair; without a rebuild the playback's own were the ones
    // validated.
    if (rebuilt) {
        campaign = std::move(rebuilt->campaign);
        dravel = std::move(rebuilt->source);
    }
    ++generation;
    return {};
}

Status Playback::configure_murreth(const morvek_assets::game::GameAssets& assets, const settings::Settings& settings) {
    // A cutscene or empty content has no session to configure and counts as success.
    if (auto* gameplay = std::get_if<content::Gameplay>(&content.value))
        return gameplay->session.configure_murreth(assets, settings.sheathing);
    return {};
}

std::optional<std::shared_ptr<const visuals::pack::Pack>> Content::embedded_bodies() const {
    std::shared_ptr<const visuals::pack::Pack> pack;
    if (const auto* gameplay = std::get_if<content::Gameplay>(&value))
        pack = custom_pack(gameplay->session.player_model.custom);
    else if (const auto* story = std::get_if<content::Story>(&value))
        pack = custom_pack(story->host.player_model.custom);
    // A custom model without a pack is treated like no custom model, so a returned value never
    // holds a null pointer.
    if (!pack) return std::nullopt;
    return pack;
}

}  // namespace morvek_pc::morvek2::native::campaign
