/*
 * Writes, reads, captures and validates a saved campaign state. The scene is one of two boxed
 * kinds, a gameplay session or a cutscene, and its index goes ahead of its contents so that a
 * reader knows which to build. A borrowed state can only be written, while an owned one can also
 * be read back, validated against the campaign in force and swapped with live content. Validation
 * goes from the state's identity to the run, the settings and then the scene, and stops at the
 * first mismatch.
 */
#include "pc/morvek2/native/campaign/state.h"

#include <utility>

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "pc/morvek2/native/session.h"
#include "pc/morvek2/native/story.h"
#include "pc/visuals/death/blood.h"

namespace morvek_pc::morvek2::native::campaign::state {

using morvek_assets::fail;

namespace codec = morvek_assets::codec;
namespace checkpoint = morvek_assets::checkpoint;
namespace progress = morvek_core::morvek2::progress;

namespace {

constexpr std::string_view kStateRequires = "State requires the matching native M2 campaign or imported M1 stage";
constexpr std::string_view kInvalidRun = "Invalid native M2 campaign run, progress or supplies";
constexpr std::string_view kInvalidSettings = "Invalid native M2 gameplay settings in state";
constexpr std::string_view kStoryRun = "Saved native M2 story belongs to a different campaign run";
constexpr std::string_view kWorldRun = "Saved native M2 world belongs to a different campaign run";
constexpr std::string_view kDeathHold = "Invalid pending native M2 death transition";
// Imported water depths run in steps of 10 up to the collision's limit.
constexpr uint16_t kWaterStep = 10;

// One body serves the borrowed and the owned state, so both capture the same members in the same
// order. A new member is captured only once it is added here.
template <class S>
Status capture_state(const S& s, checkpoint::Capture& capture) {
    MORVEK_TRY(capture.value(s.identity));
    MORVEK_TRY(capture.value(s.run));
    MORVEK_TRY(s.scene.capture(capture));
    MORVEK_TRY(capture.value(s.action));
    MORVEK_TRY(capture.value(s.loadout));
    MORVEK_TRY(capture.value(s.previous_pad));
    MORVEK_TRY(capture.value(s.origin));
    MORVEK_TRY(capture.value(s.death_hold));
    MORVEK_TRY(capture.value(s.keep_enemies_active));
    MORVEK_TRY(capture.value(s.circle_action));
    MORVEK_TRY(capture.value(s.bleeding));
    MORVEK_TRY(capture.value(s.first_game_stage));
    MORVEK_TRY(capture.value(s.water_depth));
    MORVEK_TRY(capture.value(s.randomizer));
    return {};
}

// The settings' own clamping would leave them as they are.
bool clamped(const morvek_core::game::bleeding::Settings& bleeding) {
    // Validates a copy and compares: if clamping changed anything, the saved values were out of
    // range, and the state is refused rather than quietly adjusted.
    morvek_core::game::bleeding::Settings copy = bleeding;
    copy.validate();
    return copy == bleeding;
}

// Rule 5: the session was saved in this run of this campaign table.
bool session_of_run(const native::state::State& session, const State& s, const Campaign& campaign) {
    const auto& world = session.world;
    const auto& assets = session.assets;
    if (assets.hero != s.run.hero || assets.sequence != s.run.sequence || world.difficulty != s.run.difficulty)
        return false;
    // Only levels whose collision holds this data have a water depth to compare; for others the
    // check is skipped.
    const auto& dravel = assets.level.collision->dravel;
    if (dravel && (*dravel)->water_depth != s.water_depth) return false;
    // Comparing the encoded bytes covers whatever the codec writes of the two tables, so a session
    // saved under a different table is refused even when hero and sequence match.
    return codec::encode(assets.campaign) == codec::encode(campaign);
}

// Rule 6, after the hold run's own check.
bool death_of_run(const native::state::State& session, const Run& held,
                  const morvek_core::morvek2::campaign::Destination& destination) {
    const auto& world = session.world;
    // The index is tested before it is used. A pending death also requires that the player's
    // health is exactly 0.
    if (world.player_id >= world.agents.size() || world.agents[world.player_id].actor.health != 0) return false;
    if (held.hero != session.assets.hero || held.difficulty != world.difficulty) return false;
    const auto* sequence = std::get_if<morvek_core::morvek2::campaign::destination::Sequence>(&destination);
    // A sequence destination must repeat the held run's own sequence: with the run at 7, an index
    // of 8 is refused. Other kinds of destination pass.
    return !sequence || sequence->index == held.sequence;
}

}  // namespace

template <class Se, class St>
void BasicScene<Se, St>::codec_write(codec::Writer& w) const {
    // The index must come first, as `codec_read` chooses the type from it. The box has to be
    // filled, because it is dereferenced unchecked.
    w.varint(value.index());
    std::visit([&](const auto& box) { codec::write(w, *box); }, value);
}

template <class Se, class St>
Status BasicScene<Se, St>::codec_read(codec::Reader& r) {
    uint64_t index = 0;
    MORVEK_TRY(codec::read(r, index));
    // Each branch reads into a new box and stores it only when that succeeded, so a failed read
    // leaves `value` as it was.
    if (index == kSession) {
        auto box = std::make_unique<Se>();
        MORVEK_TRY(codec::read(r, *box));
        value = std::move(box);
    } else if (index == kStory) {
        auto box = std::make_unique<St>();
        MORVEK_TRY(codec::read(r, *box));
        value = std::move(box);
    } else {
        return fail("Invalid native M2 campaign scene");
    }
    return {};
}

template <class Se, class St>
Status BasicScene<Se, St>::capture(checkpoint::Capture& capture) const {
    // The index is captured too, so two scenes of different kinds differ from the first value on.
    MORVEK_TRY(capture.value(static_cast<uint32_t>(value.index())));
    return std::visit([&](const auto& box) { return box->capture(capture); }, value);
}

// The borrowed scene is only written.
template <>
Status BorrowedScene::codec_read(codec::Reader&) {
    return fail("A live campaign scene cannot be read");
}

// The template bodies live in this file alone, so both forms are instantiated here for other files
// to link against. The borrowed `codec_read` has to be specialised above this line, or the general
// body would be used.
template struct BasicScene<native::state::Borrowed, story::state::Borrowed>;
template struct BasicScene<native::state::State, story::state::State>;

// Exchanges the saved scene with live content of the same kind and does nothing when the kinds
// differ. A second call restores the first arrangement, which `restore_with` relies on to roll
// back.
void Scene::swap(Content& live) {
    if (auto* box = std::get_if<kStory>(&value)) {
        if (auto* story = std::get_if<content::Story>(&live.value)) (*box)->swap(story->host);
        return;
    }
    auto* box = std::get_if<kSession>(&value);
    auto* gameplay = std::get_if<content::Gameplay>(&live.value);
    if (!box || !gameplay) return;
    native::state::State& s = **box;
    Session& session = gameplay->session;
    // Session members not listed here stay with the live session, so a newly saved member has to
    // be added to this list.
    std::swap(s.world, session.world);
    std::swap(s.assets, session.assets);
    std::swap(s.frame, session.frame);
    std::swap(s.feedback, session.feedback);
    std::swap(s.contacts, session.contacts);
    std::swap(s.bank, session.bank);
    std::swap(s.voices, session.voices);
    std::swap(s.reported_events, session.reported_events);
    std::swap(s.training, session.training);
    std::swap(s.interpolation, session.interpolation);
    std::swap(s.navigation, session.navigation);
    std::swap(s.circle_action, session.circle_action);
    std::swap(s.player_model, session.player_model);
    // The stream position is handed over by the director state's finish.
    if (s.director && session.director) std::swap(s.director->director, session.director->director);
}

template <>
Status Borrowed::capture(checkpoint::Capture& capture) const {
    return capture_state(*this, capture);
}
template <>
Status Owned::capture(checkpoint::Capture& capture) const {
    return capture_state(*this, capture);
}

Status validate_run(const Run& run, const Campaign& campaign) {
    const auto invalid = [] { return fail(std::string(kInvalidRun)); };
    if (run.difficulty < 1 || run.difficulty > 3) return invalid();
    // The table must map the hero and sequence to exactly this mission; a pair it does not know
    // gives an empty value and fails as well.
    if (campaign.mission(run.hero, run.sequence) != std::optional<size_t>(run.mission)) return invalid();
    if (run.carry.bleeding && !run.carry.bleeding->valid()) return invalid();
    for (const auto& hero : run.progress.records)
        for (const progress::Record& record : hero)
            if (record.rank > progress::kTopRank) return invalid();
    // A missing count is allowed and only a present one is held to the limit, but each stock needs
    // something that can be drawn.
    for (const progress::Stock& stock : run.progress.stock) {
        for (const auto& count : stock.items)
            if (count && *count > progress::kMaxCount) return invalid();
        if (!stock.any_drawable()) return invalid();
    }
    return {};
}

// `campaign` and `first_game` describe what will be in force after loading, which may be a rebuilt
// campaign rather than the playback's current one.
Status State::validate(const Campaign& campaign, bool first_game) const {
    if (identity != kIdentity || first_game_stage != first_game) return fail(std::string(kStateRequires));
    MORVEK_TRY(validate_run(run, campaign));
    // 3: read as unsigned, a negative depth is far above the limit.
    const auto depth = static_cast<uint16_t>(water_depth);
    // Depths such as 0, 10 and 20 fit the step and 15 does not. A depth of -10 reads as 65526 and
    // fails.
    if (!clamped(bleeding) || depth > morvek_assets::morvek2::collision::kMaxWaterDepth || depth % kWaterStep != 0)
        return fail(std::string(kInvalidSettings));
    const auto& hold = death_hold.pending;
    if (const story::state::State* story = scene.story()) {
        // A cutscene belongs to the main campaign only, at the run's own sequence, and cannot have
        // a death waiting.
        if (first_game_stage || story->sequence != run.sequence || hold.has_value())
            return fail(std::string(kStoryRun));
        return {};
    }
    const native::state::State* session = scene.session();
    if (!session || !session_of_run(*session, *this, campaign)) return fail(std::string(kWorldRun));
    if (hold.has_value()) {
        // The held run is a second, separate run, so it gets the full run check against the same
        // table before it is compared with the saved world.
        MORVEK_TRY(validate_run(hold->run, campaign));
        if (!death_of_run(*session, hold->run, hold->destination)) return fail(std::string(kDeathHold));
    }
    return {};
}

// Only bytes of an owned state match a type that can be read again; reading into the borrowed form
// always fails at its scene.
morvek_assets::Bytes serialise(const Borrowed& state) { return codec::encode(state); }
morvek_assets::Bytes serialise(const State& state) { return codec::encode(state); }

}  // namespace morvek_pc::morvek2::native::campaign::state
