// The disc's full-motion movies in the front end: pictures from an ffmpeg
// child fed the movie's raw sectors, or from the in-process STR decoder, at
// 15 a second against the soundtrack decoded up front, with the caption
// track's texts and effect cues.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "assets/audio/stream.h"
#include "assets/disc.h"
#include "assets/font/font.h"
#include "assets/frontend/movie.h"
#include "assets/movie/stream.h"
#include "assets/result.h"
#include "assets/script/language.h"
#include "assets/texture/vram.h"
#include "pc/frontend/captions.h"
#include "pc/frontend/channel.h"
#include "pc/process/process.h"

namespace morvek_assets {
class AssetReader;
}
namespace morvek_pc::frontend::raster {
struct Canvas;
}

namespace morvek_pc::frontend::movie {

using morvek_assets::frontend::Movie;
using morvek_assets::script::Language;

inline constexpr uint32_t kWidth = 320;
inline constexpr uint32_t kHeight = 240;
inline constexpr size_t kPictureBytes = size_t(kWidth) * kHeight * 4;
inline constexpr double kPeriod = 1.0 / 15.0;
inline constexpr size_t kPictureQueue = 4;
// Present, whatever its value, to decode in process instead of with ffmpeg.
inline constexpr const char* kPortableVariable = "MORVEK_PORTABLE_MOVIES";
inline constexpr const char* kFfmpegVariable = "MORVEK_FFMPEG";

struct Entry {
    std::string_view path;  // on the disc
    uint32_t stop = 0;      // the first picture number not shown
};

// The five movies by number.
inline constexpr std::array<Entry, 5> kMovies = {{
    {"MORVEK/MOVIE/OPEN06.STR", 1879},
    {"MORVEK/MOVIE/TRAINING.STR", 247},
    {"MORVEK/MOVIE/ENDVEND.STR", 627},
    {"MORVEK/MOVIE/ENDQUI.STR", 627},
    {"MORVEK/MOVIE/ENDING.STR", 5295},
}};
constexpr const Entry& entry(Movie movie) { return kMovies[size_t(movie)]; }
// How many pictures the player shows.
constexpr uint32_t pictures_shown(Movie movie) { return entry(movie).stop - 1; }

// ffmpeg's arguments after the program.
std::vector<std::string> ffmpeg_arguments();

using Picture = std::shared_ptr<const morvek_assets::movie::Frame>;
using Clip = std::shared_ptr<const morvek_assets::audio::stream::Clip>;
using PictureMessage = std::variant<Picture, std::string>;
using SoundtrackMessage = std::variant<Clip, std::string>;

// A new reader of the user's disc with its own file handle, one per worker.
using DiscOpener = std::function<morvek_assets::Result<morvek_assets::disc::Disc>()>;

class Decoder {
public:
    static morvek_assets::Result<std::unique_ptr<Decoder>> external(const DiscOpener& open, Movie movie);
    // The in-process decoder.
    static morvek_assets::Result<std::unique_ptr<Decoder>> portable(const DiscOpener& open, Movie movie);
    // The movie's XA audio on channel 1 as one clip, sent once.
    static void audio_worker(morvek_assets::disc::Disc disc, channel::Sender<SoundtrackMessage> sender, Movie movie,
                             std::shared_ptr<std::atomic<bool>> stop);

    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    // Stops the workers and the child and waits for all of them.
    ~Decoder();

    std::optional<process::Child> child;
    std::optional<channel::Receiver<PictureMessage>> frames;
    std::optional<channel::Receiver<SoundtrackMessage>> soundtrack;
    std::vector<std::thread> threads;  // in start order
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

// One step of the movie clock.
struct Update {
    std::vector<int16_t> cues;
    Clip soundtrack;  // once per movie, with the first picture
    bool changed = false;
    bool finished = false;
};

class Player {
public:
    // ffmpeg unless the portable switch is present in the environment.
    static morvek_assets::Result<std::unique_ptr<Player>> create(const DiscOpener& open,
                                                                 const morvek_assets::AssetReader& assets, Movie movie,
                                                                 Language language);

    // Never blocks: takes what the decoders have delivered and is due.
    morvek_assets::Result<Update> advance(double seconds);
    // The picture, then the caption (the canvas is 320 x 240).
    void paint(raster::Canvas& canvas);
    // The caption language while playing; whether the shown track changed.
    morvek_assets::Result<bool> subtitles(const morvek_assets::AssetReader& assets, Language fallback,
                                          std::optional<Language> requested);

    Movie movie() const { return movie_; }
    uint32_t shown() const { return shown_; }
    bool started() const { return started_; }
    const morvek_assets::movie::Frame& picture() const { return *picture_; }
    const captions::Playback& captions() const { return captions_; }

private:
    Player() = default;

    std::unique_ptr<Decoder> decoder_;
    captions::Playback captions_;
    Picture picture_;
    morvek_assets::font::Font font_;
    morvek_assets::texture::Vram vram_;
    std::optional<Picture> pending_;
    Clip soundtrack_;
    double elapsed_ = 0;
    uint32_t shown_ = 0;
    bool started_ = false;
    Movie movie_ = Movie::Opening;
};

}  // namespace morvek_pc::frontend::movie
