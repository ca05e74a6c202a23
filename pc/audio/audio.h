// The audio engine of a graphical run: the sound catalogue and banks of the
// disc, the music and effect voices and the output stream they play on.
#pragma once

#include <cstdint>
#include <filesystem>

#include "assets/result.h"
#include "pc/frontend/frontend.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::audio {

using morvek_assets::Result;

class Audio {
public:
    // Starts the engine and its output stream.
    static Result<Audio> create(const std::filesystem::path& disc_path, const morvek_assets::game::GameAssets& assets,
                                const morvek_core::game::Game& game);

    // Forwards finished asynchronous loads to the output; once per frame.
    void poll();
    // The engine's master volume (percent), sent to the output stream.
    void master_volume(uint16_t percent);
    // The music and effect levels (0-127) and the stereo switch.
    void preferences(const frontend::Preferences& preferences);

private:
    Audio() = default;
};

}  // namespace morvek_pc::audio
