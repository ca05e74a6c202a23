#include "pc/morvek2/native/savestate.h"

#include "assets/codec.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/rewind/history.h"

namespace morvek_pc::morvek2::native::savestate {

morvek_assets::Status capture_rewind(const campaign::Playback&, const presentation::ContentDrawing&,
                                     const settings::Settings&, const preferences::Menu&,
                                     morvek_pc::rewind::capture::Recorder& recorder) {
    recorder.begin();
    return recorder.value(State{});
}

Outcome<std::optional<presentation::ContentDrawing>> restore_snapshot(campaign::Playback&, State state,
                                                                      settings::Settings&, preferences::Tools&,
                                                                      const presentation::ContentDrawing*, bool) {
    if (state.format != kFormat) return Failure{"This is not a native M2 JP savestate", false};
    return std::optional<presentation::ContentDrawing>();
}

}  // namespace morvek_pc::morvek2::native::savestate

namespace morvek_pc::rewind {

morvek_assets::Result<morvek2::native::savestate::State> Snapshot::decode() const {
    return morvek_assets::codec::decode<morvek2::native::savestate::State>(bytes);
}

}  // namespace morvek_pc::rewind
