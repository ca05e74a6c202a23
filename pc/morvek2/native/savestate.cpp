/*
 * Packs the running campaign, its settings, the tools' camera and the drawing's state into one
 * value, and puts such a value back. `snapshot` gathers the value; a slot save encodes it to
 * bytes, while a rewind save hands the same value to a recorder. Both ways back decode a `State`
 * and meet in `restore_snapshot`, which lets the playback rebuild its content and fits the
 * renderer and drawing to it in a callback. Live settings and tools are written after that has
 * succeeded, so their order at the end matters.
 */
#include "pc/morvek2/native/savestate.h"

#include <string>
#include <utility>
#include <variant>

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "pc/campaign_saves/catalog.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/renderer/renderer.h"
#include "pc/rewind/history.h"
#include "pc/savestate/container.h"
#include "pc/savestate/json.h"

namespace morvek_pc::morvek2::native::savestate {

namespace codec = morvek_assets::codec;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

template <class Campaign>
void BasicState<Campaign>::write(codec::Writer& w) const {
    // The fields carry no names or tags here, so their order is the format: `State::read` takes
    // them back in the same sequence. A field added or moved here needs the same change in
    // `capture` and in `read`.
    codec::write(w, format);
    codec::write(w, campaign);
    morvek_pc::savestate::json::serialize(w, settings);
    codec::write(w, tools_camera);
    codec::write(w, tools_edited);
    codec::write(w, presentation);
}

template <class Campaign>
Status BasicState<Campaign>::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.value(format));
    // The campaign splits itself into pieces for the recorder instead of arriving as one block,
    // and the presentation does the same at the end. The first piece that fails ends the capture
    // with its error.
    MORVEK_TRY(campaign.capture(capture));
    // A text's binary form is its length and bytes: the JSON field's form.
    MORVEK_TRY(capture.shared(codec::compact(codec::to_json(settings))));
    MORVEK_TRY(capture.value(tools_camera));
    MORVEK_TRY(capture.value(tools_edited));
    return presentation.capture(capture);
}

// The header declares these two forms `extern template`, so their member bodies have to be
// instantiated here, where the codec and JSON headers are included. A further campaign type would
// need a line in both places.
template struct BasicState<campaign::state::Borrowed>;
template struct BasicState<campaign::state::State>;

Result<State> State::read(codec::Reader& r) {
    return codec::guarded([&]() -> Result<State> {
        State s;
        // The text is read without being compared; `restore_snapshot` checks it against `kFormat`
        // before it uses the rest.
        MORVEK_TRY(codec::read(r, s.format));
        MORVEK_TRY(codec::read(r, s.campaign));
        s.settings =
            MORVEK_TRY(morvek_pc::savestate::json::deserialize<settings::Settings>(r, settings::read_recorded));
        MORVEK_TRY(codec::read(r, s.tools_camera));
        MORVEK_TRY(codec::read(r, s.tools_edited));
        MORVEK_TRY(codec::read(r, s.presentation));
        return s;
    });
}

namespace {

// The pointer leads into the content's own assets, so it is good only as long as the content is.
// Content that is neither gameplay nor a story scene gives null, which `restore_snapshot` turns
// into an error.
const morvek_assets::texture::Vram* image_of(const campaign::Content& content) {
    if (const auto* gameplay = std::get_if<campaign::content::Gameplay>(&content.value))
        return &*gameplay->session.assets.level.vram;
    if (const auto* story = std::get_if<campaign::content::Story>(&content.value)) return &*story->host.stage.vram;
    return nullptr;
}

// The saved choices a restore takes over; the graphics only when the saved
// graphics replace the live ones.
void apply_choices(settings::Settings& live, const settings::Settings& saved, bool saved_graphics) {
    // Copied field by field, not as a whole, so live settings not named here or in
    // `restore_playback_preferences` keep their present value. A new setting that should travel
    // with a save needs its own line.
    live.restore_playback_preferences(saved);
    live.walking = saved.walking;
    live.sheathing = saved.sheathing;
    live.dismemberment = saved.dismemberment;
    live.quick_shuriken_dodge = saved.quick_shuriken_dodge;
    live.strict_corpse_sight = saved.strict_corpse_sight;
    live.multi_target_attacks = saved.multi_target_attacks;
    live.attack_assist = saved.attack_assist;
    live.damage_escalation = saved.damage_escalation;
    live.behavior_profiles = saved.behavior_profiles;
    live.reinforcement_call = saved.reinforcement_call;
    live.reinforcement_limit = saved.reinforcement_limit;
    if (saved_graphics) {
        live.graphics = saved.graphics;
        live.retro = saved.retro;
    }
}

}  // namespace

Result<Borrowed> snapshot(const campaign::Playback& playback, const presentation::ContentDrawing& drawing,
                          const settings::Settings& settings, const tools::Tools& tools) {
    // An empty result means the drawing has no state to give, and the save ends here with the
    // message to start a mission or cutscene.
    std::optional<render::state::State> presentation = drawing.capture_state();
    if (!presentation) return fail(kNothingToSave);
    // The kind check, then the motion's own.
    MORVEK_TRY(presentation->validate(playback.content.kind()));
    // The campaign part borrows from `playback`, so this value must not outlive it or be kept
    // across a step. Both callers use it up before they return.
    return Borrowed{.format = std::string(kFormat),
                    .campaign = MORVEK_TRY(playback.snapshot()),
                    .settings = settings,
                    .tools_camera = tools.camera,
                    .tools_edited = tools.debug.actors_edited,
                    .presentation = std::move(*presentation)};
}

Result<std::vector<uint8_t>> capture(const campaign::Playback& playback, const presentation::ContentDrawing& drawing,
                                     const settings::Settings& settings, const tools::Tools& tools) {
    const Borrowed state = MORVEK_TRY(snapshot(playback, drawing, settings, tools));
    return morvek_pc::savestate::encode(state);
}

Outcome<presentation::ContentDrawing> restore(campaign::Playback& playback, std::span<const uint8_t> bytes,
                                              settings::Settings& settings, tools::Tools& tools,
                                              renderer::Renderer& renderer) {
    Result<State> decoded = morvek_pc::savestate::decode<State>(bytes);
    if (!decoded.ok()) {
        // A payload that checks out but lacks this game's opening text is
        // the other game's.
        if (morvek_pc::savestate::unwrap(bytes).ok() && !morvek_pc::savestate::holds_second_game_state(bytes))
            return Failure{morvek_pc::savestate::kNotSecondGameState, false};
        return Failure{decoded.error(), false};
    }
    // Passing no current drawing rules out the branch that keeps one, so success comes with a
    // freshly made drawing and the dereference at the end has a value to move. The final `false`
    // keeps the live graphics.
    Outcome<std::optional<presentation::ContentDrawing>> restored =
        restore_snapshot(playback, std::move(decoded).value(), settings, tools, renderer, nullptr, false);
    if (!restored.ok()) return restored.failure();
    return std::move(*restored.value());
}

morvek_assets::Status capture_rewind(const campaign::Playback& playback, const presentation::ContentDrawing& drawing,
                                     const settings::Settings& settings, const preferences::Menu& menu,
                                     morvek_pc::rewind::capture::Recorder& recorder) {
    const Borrowed state = MORVEK_TRY(snapshot(playback, drawing, settings, menu.tools));
    // The frame is opened after the snapshot has succeeded, so a refused snapshot returns without
    // having begun a frame in the recorder.
    recorder.begin();
    return state.capture(recorder);
}

Outcome<std::optional<presentation::ContentDrawing>> restore_snapshot(campaign::Playback& playback, State state,
                                                                      settings::Settings& settings,
                                                                      tools::Tools& tools,
                                                                      renderer::Renderer& renderer,
                                                                      presentation::ContentDrawing* current,
                                                                      bool saved_graphics) {
    // Checked before the playback or renderer is involved, so the failure asks for no rebuild.
    if (state.format != kFormat) return Failure{kNotNative, false};
    // Validation comes before the graphics are worked out, because with `saved_graphics` they are
    // derived from these settings.
    state.settings.validate();
    const settings::Graphics graphics = preferences::graphics(saved_graphics ? state.settings : settings);
    // Once the renderer was reconfigured or reloaded, a failure leaves it
    // out of step with the current drawing.
    bool touched = false;
    using Drawn = Result<std::optional<presentation::ContentDrawing>>;
    // Moved into a local that the callback can consume. The campaign is moved out in the next
    // statement, while the settings and the tools' values stay in `state` and are read again after
    // the restore.
    render::state::State presentation = std::move(state.presentation);
    Drawn drawn = playback.restore_snapshot_with(
        std::move(state.campaign), [&](campaign::Content& content, bool reused) -> Drawn {
            // A drawing state of the wrong kind is refused while `touched` is still false, so the
            // caller learns that its drawing needs no rebuild.
            MORVEK_TRY(presentation.validate(content.kind()));
            touched = true;
            // The current drawing is kept only if the playback reused its content, a drawing was
            // passed in, it matches that content and the graphics are unchanged. The empty
            // optional tells the caller to go on with the drawing it has.
            if (reused && current != nullptr && current->matches(content) && renderer.graphics == graphics) {
                MORVEK_TRY(current->restore_state(std::move(presentation), content, renderer));
                return std::optional<presentation::ContentDrawing>();
            }
            // The renderer gets its graphics and then the content's image before the new drawing
            // is created on it; the saved state goes in last, once there is a drawing to hold it.
            renderer.configure(graphics);
            const morvek_assets::texture::Vram* image = image_of(content);
            if (image == nullptr) return fail(kNothingToSave);
            MORVEK_TRY(renderer.reset_vram(*image));
            presentation::ContentDrawing fresh = MORVEK_TRY(presentation::ContentDrawing::create(content, graphics,
                                                                                                  renderer));
            MORVEK_TRY(fresh.restore_state(std::move(presentation), content, renderer));
            return std::optional<presentation::ContentDrawing>(std::move(fresh));
        });
    // The flag separates the two kinds of failure: a refused presentation gives false, while a
    // failed image reload, which comes after the flag is set, gives true.
    if (!drawn.ok()) return Failure{drawn.error(), touched};
    apply_choices(settings, state.settings, saved_graphics);
    // These values are read back from the restored playback and not from the saved settings, so
    // the settings agree with what the campaign now runs with. While a randomizer is active, the
    // live `keep_enemies_active` is left alone.
    settings.wait_after_death = playback.hold.wait_after_death;
    settings.live_death_scene = playback.hold.live_death_scene;
    if (!playback.runtime.randomizer) settings.keep_enemies_active = playback.keep_enemies_active;
    settings.circle_action = playback.circle_action;
    settings.bleeding = playback.bleeding;
    tools.restore_checkpoint(playback.content, playback.generation, state.tools_camera, state.tools_edited);
    return std::move(drawn).value();
}

Outcome<> restore_recorded(campaign::Playback& playback, const morvek_pc::rewind::Snapshot& frame,
                           settings::Settings& settings, tools::Tools& tools, renderer::Renderer& renderer,
                           presentation::ContentDrawing& slot, bool saved_graphics) {
    // A frame that does not decode leaves through the `Error` constructor of `Outcome`, which sets
    // `rebuild` to false; nothing live has been changed yet.
    State state = MORVEK_TRY(frame.decode<State>());
    Outcome<std::optional<presentation::ContentDrawing>> restored =
        restore_snapshot(playback, std::move(state), settings, tools, renderer, &slot, saved_graphics);
    if (!restored.ok()) return restored.failure();
    // An empty value means `slot` itself was brought to the saved state in place, so it must not
    // be replaced.
    if (restored.value()) slot = std::move(*restored.value());
    return {};
}

Result<std::filesystem::path> path(uint32_t slot) {
    // Slots count from 0 in code and from 1 in file names: slot 0 gives "m2-jp-slot-1.mstate",
    // slot 4 gives "m2-jp-slot-5.mstate", and 5 is refused.
    if (slot >= kSlots) return fail(kInvalidSlot);
    const std::filesystem::path folder = MORVEK_TRY(campaign_saves::state_directory(campaign_saves::Game::Second));
    return folder / ("m2-jp-slot-" + std::to_string(slot + 1) + ".mstate");
}

}  // namespace morvek_pc::morvek2::native::savestate
