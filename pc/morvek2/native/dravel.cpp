#include "pc/morvek2/native/dravel.h"

namespace morvek_pc::morvek2::native::dravel {

morvek_assets::Result<Audio> Audio::create(const Source&, const morvek_core::game::Game&) { return Audio{}; }

morvek_assets::Status Audio::step(const morvek_core::morvek2::world::dravel::Director&,
                                  const std::optional<Hearing>&) {
    return {};
}

// The stage's audio holds no music yet: nothing to bring in step.
void Audio::synchronize(::morvek_pc::audio::output::Output*, bool, bool) {}

}  // namespace morvek_pc::morvek2::native::dravel
