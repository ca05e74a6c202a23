#include "pc/morvek2/native/savestate.h"

#include <memory>
#include <utility>
#include <variant>

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "pc/campaign_saves.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/morvek2/native/preferences.h"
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
    MORVEK_TRY(campaign.capture(capture));
    MORVEK_TRY(capture.shared(codec::compact(codec::to_json(settings))));
    MORVEK_TRY(capture.value(tools_camera));
    MORVEK_TRY(capture.value(tools_edited));
    return presentation.capture(capture);
}

template struct BasicState<campaign::state::Borrowed>;
template struct BasicState<campaign::state::State>;

Result<State> State::read(codec::Reader& r) {
    return codec::guarded([&]() -> Result<State> {
        State s;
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

// The campaign as it stands, borrowed: only a gameplay session or a 3-D
// cutscene can be saved.
morvek_assets::Result<campaign::state::Borrowed> borrow(const campaign::Playback& playback) {
    campaign::state::BorrowedScene scene;
    if (const auto* gameplay = std::get_if<campaign::content::Gameplay>(&playback.content.value))
        scene.value = std::make_unique<native::state::Borrowed>(native::state::snapshot(gameplay->session));
    else if (const auto* story = std::get_if<campaign::content::Story>(&playback.content.value))
        scene.value = std::make_unique<story::state::Borrowed>(story::state::snapshot(story->host));
    else
        return fail("Start a mission or 3D cutscene before saving a state");
    return campaign::state::Borrowed{
        .identity = std::string(campaign::state::kIdentity),
        .run = playback.run,
        .scene = std::move(scene),
        .action = playback.action,
        .loadout = playback.loadout,
        .previous_pad = playback.previous_pad,
        .origin = playback.origin,
        .death_hold = playback.hold,
        .keep_enemies_active = playback.keep_enemies_active,
        .circle_action = playback.circle_action,
        .bleeding = playback.bleeding,
        .first_game_stage = playback.dravel.has_value(),
        .water_depth = playback.water_depth,
        .randomizer = playback.runtime.randomizer,
    };
}

// The drawing of restored content: none when the current one of the same
// kind may be kept.
presentation::ContentDrawing drawing_for(const campaign::Content& content) {
    if (std::holds_alternative<campaign::content::Gameplay>(content.value)) return {render::Drawing{}};
    if (std::holds_alternative<campaign::content::Story>(content.value)) return {render::story::Drawing{}};
    return {presentation::Screen{}};
}

}  // namespace

morvek_assets::Status capture_rewind(const campaign::Playback& playback, const presentation::ContentDrawing&,
                                     const settings::Settings&, const preferences::Menu&,
                                     morvek_pc::rewind::capture::Recorder& recorder) {
    const campaign::state::Borrowed state = MORVEK_TRY(borrow(playback));
    recorder.begin();
    MORVEK_TRY(recorder.value(std::string(kFormat)));
    return state.capture(recorder);
}

Outcome<std::optional<presentation::ContentDrawing>> restore_snapshot(campaign::Playback& playback, State state,
                                                                      settings::Settings&, preferences::Tools&,
                                                                      renderer::Renderer&,
                                                                      const presentation::ContentDrawing* current,
                                                                      bool) {
    if (state.format != kFormat) return Failure{"This is not a native M2 JP savestate", false};
    using Drawn = morvek_assets::Result<std::optional<presentation::ContentDrawing>>;
    Drawn drawn = playback.restore_snapshot_with(
        std::move(state.campaign), [&](campaign::Content& content, bool reused) -> Drawn {
            presentation::ContentDrawing fresh = drawing_for(content);
            if (reused && current != nullptr && current->drawing.index() == fresh.drawing.index())
                return std::optional<presentation::ContentDrawing>();
            return std::optional<presentation::ContentDrawing>(std::move(fresh));
        });
    if (!drawn.ok()) return Failure{drawn.error(), false};
    return std::move(drawn).value();
}

Result<Borrowed> snapshot(const campaign::Playback& playback, const presentation::ContentDrawing&,
                          const settings::Settings& settings, const preferences::Tools& tools) {
    Borrowed state{.campaign = MORVEK_TRY(borrow(playback))};
    state.settings = settings;
    state.tools_camera = tools.camera;
    state.tools_edited = tools.edited;
    return state;
}

Result<std::vector<uint8_t>> capture(const campaign::Playback& playback, const presentation::ContentDrawing& drawing,
                                     const settings::Settings& settings, const preferences::Tools& tools) {
    const Borrowed state = MORVEK_TRY(snapshot(playback, drawing, settings, tools));
    return morvek_pc::savestate::encode(state);
}

Outcome<presentation::ContentDrawing> restore(campaign::Playback& playback, std::span<const uint8_t> bytes,
                                              settings::Settings& settings, preferences::Tools& tools,
                                              renderer::Renderer& renderer) {
    State state = MORVEK_TRY(morvek_pc::savestate::decode<State>(bytes));
    Outcome<std::optional<presentation::ContentDrawing>> restored =
        restore_snapshot(playback, std::move(state), settings, tools, renderer, nullptr, false);
    if (!restored.ok()) return restored.failure();
    return std::move(*restored.value());
}

Outcome<> restore_recorded(campaign::Playback& playback, const morvek_pc::rewind::Snapshot& frame,
                           settings::Settings& settings, preferences::Tools& tools, renderer::Renderer& renderer,
                           presentation::ContentDrawing& slot, bool saved_graphics) {
    State state = MORVEK_TRY(frame.decode());
    Outcome<std::optional<presentation::ContentDrawing>> restored =
        restore_snapshot(playback, std::move(state), settings, tools, renderer, &slot, saved_graphics);
    if (!restored.ok()) return restored.failure();
    if (restored.value()) slot = std::move(*restored.value());
    return {};
}

Result<std::filesystem::path> path(uint32_t slot) {
    if (slot >= kSlots) return fail(kInvalidSlot);
    const std::filesystem::path folder = MORVEK_TRY(campaign_saves::state_directory(true));
    return folder / ("m2-jp-slot-" + std::to_string(slot + 1) + ".mstate");
}

}  // namespace morvek_pc::morvek2::native::savestate

namespace morvek_pc::rewind {

morvek_assets::Result<morvek2::native::savestate::State> Snapshot::decode() const {
    morvek_assets::codec::Reader r(bytes);
    morvek2::native::savestate::State state = MORVEK_TRY(morvek2::native::savestate::State::read(r));
    if (!r.at_end()) return morvek_assets::codec::trailing_bytes(r.remaining());
    return state;
}

}  // namespace morvek_pc::rewind
