#include "pc/audio/audio.h"

namespace morvek_pc::audio {

Result<Audio> Audio::create(const std::filesystem::path&, const morvek_assets::game::GameAssets&,
                            const morvek_core::game::Game&) {
    return morvek_assets::fail("Audio is not available in this build");
}

void Audio::poll() {}
void Audio::master_volume(uint16_t) {}
void Audio::preferences(const frontend::Preferences&) {}

}  // namespace morvek_pc::audio
