// The sound of an offline video export: a private mixer that renders
// exactly 1/60 s of the game's audio for every video frame into a raw
// stereo f32 file, so sound and picture stay frame-exact however slowly the
// frames are rendered. The application plays the same requests on `mixer`
// as on the live output.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "assets/audio/catalog.h"
#include "assets/audio/stream.h"
#include "assets/result.h"
#include "audio/mixer.h"
#include "pc/process/process.h"

namespace morvek_assets::disc {
class Disc;
}
namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_pc::campaign {
struct Campaign;
}

namespace morvek_pc::video::sound {

using morvek_assets::Result;
using morvek_assets::Status;

inline constexpr uint32_t kRate = 48'000;
inline constexpr uint32_t kStepsPerFrame = kRate / 60;                  // 800 sample pairs
inline constexpr size_t kFrameBytes = size_t(kStepsPerFrame) * 2 * 4;  // 6,400
inline constexpr size_t kBufferBytes = 8'192;

// A file behind a fixed buffer: appends copy into the buffer and write it
// out when full, so a steady stream of appends never allocates.
class Writer {
public:
    // Creates or truncates the file.
    static Result<Writer> create(const std::filesystem::path& path);

    Status append(std::span<const uint8_t> bytes);
    Status flush();

private:
    explicit Writer(process::Descriptor file) : file_(std::move(file)) {}

    process::Descriptor file_;
    std::array<uint8_t, kBufferBytes> buffer_{};
    size_t used_ = 0;
};

struct Sound {
    Writer file;
    morvek_audio::Mixer mixer;
    std::optional<morvek_assets::audio::catalog::Catalog> catalog;
    std::optional<morvek_assets::audio::stream::Track> request;  // the music last loaded
    uint64_t frames = 0;  // audio frames written

    static Result<Sound> create(const std::filesystem::path& path);

    // 800 mixer steps appended as 6,400 bytes; counted only when written.
    Status frame();
    Status flush();
    // A showcase clip starts: the game's bank with the effects stopped, the
    // catalog of the game's sound stage, then its music (or none).
    Status reload(const morvek_assets::disc::Disc& disc, const morvek_assets::game::GameAssets& assets,
                  const campaign::Campaign& campaign, bool music_on, uint8_t number);
    // None stops the music; a load failure keeps what plays.
    Status music(const morvek_assets::disc::Disc& disc, std::optional<morvek_assets::audio::stream::Track> next);
    // A level-studio or showcase clip's own music, looping; none or an
    // empty clip stops the music.
    void studio_music(std::shared_ptr<const morvek_assets::audio::stream::Clip> clip);
};

}  // namespace morvek_pc::video::sound
