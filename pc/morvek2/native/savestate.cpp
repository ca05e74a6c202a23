#include "pc/morvek2/native/savestate.h"

#include <memory>
#include <utility>
#include <variant>

#include "assets/codec.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/rewind/history.h"

namespace morvek_pc::morvek2::native::savestate {

using morvek_assets::fail;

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

}  // namespace morvek_pc::morvek2::native::savestate

namespace morvek_pc::rewind {

morvek_assets::Result<morvek2::native::savestate::State> Snapshot::decode() const {
    return morvek_assets::codec::decode<morvek2::native::savestate::State>(bytes);
}

}  // namespace morvek_pc::rewind
