/*
 * Renders the soundtrack one video frame at a time: `Sound::frame` steps the mixer, turns the
 * samples into bytes and passes them to `Writer`, which collects them in a fixed buffer in front
 * of the file. Between frames, `reload`, `music` and `studio_music` change what the mixer plays.
 * `request` remembers the disc track loaded last, so a reload asking for it again does not restart
 * it. `Writer` has no destructor that flushes, so `flush` must follow the last frame or the
 * buffered tail never reaches the file.
 */
#include "pc/video/sound.h"

#include <fcntl.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "assets/disc.h"
#include "assets/executable.h"
#include "assets/game/game_assets.h"
#include "assets/os_error.h"
#include "pc/audio/audio.h"
#include "pc/campaign/campaign.h"
#include "pc/campaign/sound.h"

namespace morvek_pc::video::sound {

using morvek_assets::audio::catalog::Catalog;
using morvek_assets::audio::stream::Clip;
using morvek_assets::audio::stream::Track;

// --- Writer ------------------------------------------------------------------------

Result<Writer> Writer::create(const std::filesystem::path& path) {
    // O_CLOEXEC keeps the descriptor out of programs the process starts while the file is open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return morvek_assets::os_fail(errno);
    return Writer(process::Descriptor(fd));
}

// Input may straddle the buffer's end. With 6,400 bytes held, a second 6,400-byte frame first
// copies 1,792, flushes the full 8,192, then buffers the remaining 4,608. A buffer filled exactly
// is written only by the next append or flush.
Status Writer::append(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        if (used_ == buffer_.size()) MORVEK_TRY(flush());
        const size_t n = std::min(bytes.size(), buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, bytes.data(), n);
        used_ += n;
        bytes = bytes.subspan(n);
    }
    return {};
}

Status Writer::flush() {
    if (used_ == 0) return {};
    // Bytes that could not be written stay buffered for the next try.
    MORVEK_TRY(file_.write_all({buffer_.data(), used_}));
    used_ = 0;
    return {};
}

// --- Sound -------------------------------------------------------------------------

Result<Sound> Sound::create(const std::filesystem::path& path) {
    Writer file = MORVEK_TRY(Writer::create(path));
    return Sound{std::move(file), morvek_audio::Mixer::make(kRate), std::nullopt, std::nullopt, 0};
}

Status Sound::frame() {
    std::array<uint8_t, kFrameBytes> bytes;
    for (uint32_t i = 0; i < kStepsPerFrame; ++i) {
        const morvek_audio::Stereo pair = mixer.frame();
        for (size_t c = 0; c < 2; ++c) {
            const uint32_t word = std::bit_cast<uint32_t>(pair[c]);
            // Step i, channel c starts at byte (i * 2 + c) * 4, so the last sample, step 799
            // channel 1, starts at 6,396. Low byte first makes the file little-endian on any host:
            // 1.0 is 0x3F800000 and becomes 00 00 80 3F.
            uint8_t* out = bytes.data() + (size_t(i) * 2 + c) * 4;
            out[0] = uint8_t(word);
            out[1] = uint8_t(word >> 8);
            out[2] = uint8_t(word >> 16);
            out[3] = uint8_t(word >> 24);
        }
    }
    MORVEK_TRY(file.append(bytes));
    ++frames;
    return {};
}

Status Sound::flush() { return file.flush(); }

Status Sound::reload(const morvek_assets::disc::Disc& disc, const morvek_assets::game::GameAssets& assets,
                     const campaign::Campaign& campaign, bool music_on, uint8_t number) {
    // The bank, the effects stopped.
    audio::Bank bank = MORVEK_TRY(audio::game_bank(assets, campaign));
    // The bank is swapped only once it has been built, so a failure above leaves the mixer as it
    // was.
    mixer.set_bank(std::make_shared<const audio::Bank>(std::move(bank)));
    mixer.clear_effects();
    // The catalog of the game's sound stage.
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main));
    catalog = MORVEK_TRY(Catalog::load(main, campaign::sound_stage(campaign)));
    // Music off: silence only what a request started.
    if (!music_on) {
        // `studio_music` clears `request`, so a clip it started plays on here.
        if (request) return music(disc, std::nullopt);
        return {};
    }
    // The number's entry; the same request keeps playing.
    std::optional<Track> entry = catalog->music(number);
    if (!entry) return music(disc, std::nullopt);
    if (request && *request == *entry) return {};
    return music(disc, std::move(entry));
}

Status Sound::music(const morvek_assets::disc::Disc& disc, std::optional<Track> next) {
    if (!next) {
        mixer.music_clip(nullptr, false);
        request.reset();
        return {};
    }
    Clip clip = MORVEK_TRY(Clip::load(disc, *next));
    // An empty clip leaves the channel empty.
    mixer.music_clip(std::make_shared<const Clip>(std::move(clip)), next->repeat);
    // Set last, after `repeat` was read from `next` and the load succeeded; a failed load leaves
    // the old request and its music paired.
    request = std::move(next);
    return {};
}

void Sound::studio_music(std::shared_ptr<const Clip> clip) {
    // Forgetting the disc track makes a later reload load it afresh instead of taking it for still
    // playing.
    request.reset();
    mixer.music_clip(std::move(clip), true);
}

}  // namespace morvek_pc::video::sound
