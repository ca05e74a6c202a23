/*
 * Decodes a movie on worker threads and shows it against a clock driven by the caller. A Decoder
 * owns the threads, the optional ffmpeg child and the receiving ends of two channels, one for
 * pictures and one for the whole soundtrack. Player::advance() polls both channels, holds the
 * clock until the first picture and the soundtrack are there, then moves one picture per period
 * and collects its caption cues. Player::paint() copies the current picture and puts the caption
 * over it. Workers watch a shared stop flag, which the Decoder's destructor sets before it joins
 * them.
 */
#include "pc/frontend/movie.h"

#include <cstdlib>
#include <cstring>

#include "assets/asset_reader.h"
#include "assets/executable.h"
#include "assets/format.h"
#include "pc/frontend/raster.h"

namespace morvek_pc::frontend::movie {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::disc::Disc;

namespace {

using Stop = std::shared_ptr<std::atomic<bool>>;

// Rounds up, so one byte past a full block takes another sector and size 0 takes none. The sum is
// made in 64 bits because a size near the 32-bit limit would wrap.
uint32_t sectors_of(uint32_t size) {
    return uint32_t((uint64_t(size) + morvek_assets::disc::kBlockSize - 1) / morvek_assets::disc::kBlockSize);
}

// Writes the file's sectors, rebuilt as raw Mode 2 sectors, into ffmpeg's
// input; any failure simply ends the feed, and closing the input tells
// ffmpeg the movie is over.
void feed(Disc disc, uint32_t first, uint32_t size, process::Descriptor input, Stop stop) {
    // One buffer serves the whole feed. The sync pattern and the mode byte are set once, and each
    // pass overwrites just the part after the header; the address bytes 12 to 14 stay zero.
    std::array<uint8_t, morvek_assets::disc::kRawSectorSize> sector{};
    sector[0] = 0x00;
    for (size_t i = 1; i <= 10; ++i) sector[i] = 0xFF;
    sector[11] = 0x00;
    sector[15] = 0x02;
    const uint32_t count = sectors_of(size);
    for (uint32_t i = 0; i < count; ++i) {
        // Checked for each sector so that closing the player doesn't wait for the rest of the
        // movie.
        if (stop->load()) break;
        const auto xa = disc.xa_sector(first + i);
        if (!xa.ok()) break;
        std::memcpy(sector.data() + morvek_assets::disc::kSectorHeaderSize, xa->data(), xa->size());
        if (!input.write_all(sector).ok()) break;
    }
    input.close();
}

// Reads ffmpeg's pictures, exactly the movie's number of them.
void read_pictures(process::Descriptor output, channel::Sender<PictureMessage> sender, Movie movie) {
    const Entry& e = entry(movie);
    // Numbers start at 1 and end before the stop number: a stop of 247 gives 246 pictures, the
    // same count as pictures_shown().
    for (uint32_t n = 1; n < e.stop; ++n) {
        auto frame = std::make_shared<morvek_assets::movie::Frame>();
        frame->pixels.assign(kPictureBytes, 0);
        frame->width = kWidth;
        frame->height = kHeight;
        frame->number = n;
        // The pipe carries no frame borders, so each picture is a fixed 320 x 240 x 4 = 307200
        // bytes. A different output size or pixel format from ffmpeg would shift every later
        // picture.
        const auto read = output.read_exact(frame->pixels);
        if (!read.ok()) {
            (void)sender.send(format("{} ended at frame {}: {}", e.path, n, read.error()));
            break;
        }
        // A failed send means the receiver is gone, which is how the destructor ends this loop.
        if (!sender.send(Picture(std::move(frame)))) break;
    }
    // ffmpeg may still have pictures past the stop number. With the read end closed its next write
    // fails instead of waiting on a full pipe.
    output.close();
}

// The in-process decoder: the STR frame numbers, pictures at or past the
// stop frame dropped.
void decode_pictures(Disc disc, morvek_assets::movie::Stream stream, channel::Sender<PictureMessage> sender,
                     Movie movie, Stop stop) {
    const uint32_t last = entry(movie).stop;
    while (!stop->load()) {
        auto next = stream.next(disc);
        if (!next.ok()) {
            (void)sender.send(next.error());
            return;
        }
        // An empty result is the end of the stream and sends no message. If the player still needs
        // pictures, it finds the channel closed and reports that as an error.
        if (!*next) return;
        Picture picture = std::move(**next);
        if (picture->number >= last) return;
        // The player's canvas copy assumes the fixed size, so a picture of another size is refused
        // here.
        if (picture->width != kWidth || picture->height != kHeight) {
            (void)sender.send(std::string("Unexpected movie dimensions"));
            return;
        }
        if (!sender.send(std::move(picture))) return;
    }
}

// Reads the whole track into one clip before anything is sent. When stopped early it returns what
// it has so far as a success, since nobody is left to play it.
Result<morvek_assets::audio::stream::Clip> decode_soundtrack(const Disc& disc, Movie movie, const Stop& stop) {
    namespace stream = morvek_assets::audio::stream;
    const morvek_assets::disc::Entry file = MORVEK_TRY(disc.find(entry(movie).path));
    stream::Track track;
    track.path = std::string(entry(movie).path);
    track.start = 0;
    // Track positions are sectors relative to the start of the file, so the end is the file's
    // length in sectors.
    track.end = sectors_of(file.size);
    track.repeat = false;
    track.channel = 1;
    stream::Stream audio = MORVEK_TRY(stream::Stream::open(disc, track));
    stream::Clip clip;
    clip.rate = stream::kFullRate;
    if (stop->load()) return clip;
    for (;;) {
        auto chunk = MORVEK_TRY(audio.next(disc));
        if (!chunk) break;
        // The rate set before the loop holds only if no chunk arrives; otherwise the last chunk's
        // rate stands for the whole clip.
        clip.rate = chunk->rate;
        clip.frames.insert(clip.frames.end(), chunk->frames.begin(), chunk->frames.end());
        if (stop->load()) break;
    }
    return clip;
}

// The environment variable replaces the program name, and the arguments stay the same. ffmpeg's
// error output is discarded, so a failed start is reported through the spawn error.
Result<process::Child> start_ffmpeg() {
    const char* chosen = std::getenv(kFfmpegVariable);
    std::vector<std::string> argv = {chosen ? std::string(chosen) : std::string("ffmpeg")};
    for (std::string& a : ffmpeg_arguments()) argv.push_back(std::move(a));
    auto child = process::Child::spawn(argv, process::Options{true, true, process::Errors::Discard, {}});
    if (!child.ok()) return fail(format("Start movie decoder: {}. Install FFmpeg or set MORVEK_FFMPEG.", child.error()));
    return child;
}

}  // namespace

// Reads the raw sectors from standard input and writes bare RGBA pictures to standard output. The
// -nostdin switch keeps ffmpeg from taking movie data as keyboard commands, -an drops the sound
// that audio_worker() decodes separately, and the scale filter gives read_pictures() its fixed
// picture size.
std::vector<std::string> ffmpeg_arguments() {
    return {"-hide_banner", "-loglevel", "error", "-nostdin", "-f",       "psxstr", "-i",       "pipe:0", "-map",
            "0:v:0",        "-an",       "-vf",   "scale=320:240", "-pix_fmt", "rgba", "-f", "rawvideo", "pipe:1"};
}

// Sends a single message, either the clip or the error text, and then ends.
void Decoder::audio_worker(Disc disc, channel::Sender<SoundtrackMessage> sender, Movie movie, Stop stop) {
    auto clip = decode_soundtrack(disc, movie, stop);
    if (!clip.ok()) {
        (void)sender.send(clip.error());
        return;
    }
    (void)sender.send(Clip(std::make_shared<const morvek_assets::audio::stream::Clip>(std::move(clip).value())));
}

// Does the steps that can return an error first, so an early return leaves no thread behind. The
// disc is opened twice because the feed and the soundtrack read at the same time from different
// places.
Result<std::unique_ptr<Decoder>> Decoder::external(const DiscOpener& open, Movie movie) {
    const Entry& e = entry(movie);
    Disc first = MORVEK_TRY(open());
    const morvek_assets::disc::Entry file = MORVEK_TRY(first.find(e.path));
    // Reads the first sector and drops it. feed() ends without a message on a read error, so an
    // unreadable movie has to be caught here.
    MORVEK_TRY(first.xa_sector(file.extent));
    Disc second = MORVEK_TRY(open());
    process::Child child = MORVEK_TRY(start_ffmpeg());

    auto decoder = std::make_unique<Decoder>();
    auto [pictures, frames] = channel::make<PictureMessage>(kPictureQueue);
    auto [sound, soundtrack] = channel::make<SoundtrackMessage>(0);
    decoder->frames.emplace(std::move(frames));
    decoder->soundtrack.emplace(std::move(soundtrack));
    // The pipe ends move out of the child into the threads that use them, while the child itself
    // stays with the decoder to be killed and waited for.
    process::Descriptor input = std::move(child.input);
    process::Descriptor output = std::move(child.output);
    decoder->child.emplace(std::move(child));
    decoder->threads.emplace_back(feed, std::move(first), file.extent, file.size, std::move(input), decoder->stop);
    decoder->threads.emplace_back(read_pictures, std::move(output), std::move(pictures), movie);
    decoder->threads.emplace_back(audio_worker, std::move(second), std::move(sound), movie, decoder->stop);
    return decoder;
}

// Like external(), but the pictures come from the STR decoder on one thread, so there is no child
// and no feed. The stream opened here travels to that thread together with the disc it was opened
// on.
Result<std::unique_ptr<Decoder>> Decoder::portable(const DiscOpener& open, Movie movie) {
    Disc first = MORVEK_TRY(open());
    morvek_assets::movie::Stream stream = MORVEK_TRY(morvek_assets::movie::Stream::open(first, entry(movie).path));
    Disc second = MORVEK_TRY(open());
    auto decoder = std::make_unique<Decoder>();
    auto [pictures, frames] = channel::make<PictureMessage>(kPictureQueue);
    decoder->frames.emplace(std::move(frames));
    decoder->threads.emplace_back(decode_pictures, std::move(first), std::move(stream), std::move(pictures), movie,
                                  decoder->stop);
    auto [sound, soundtrack] = channel::make<SoundtrackMessage>(0);
    decoder->soundtrack.emplace(std::move(soundtrack));
    decoder->threads.emplace_back(audio_worker, std::move(second), std::move(sound), movie, decoder->stop);
    return decoder;
}

// The order matters: raise the flag, wake whoever is blocked, then join. Joining first could wait
// forever on a worker stuck in a send or on a pipe.
Decoder::~Decoder() {
    stop->store(true);
    // A worker blocked on the full channel wakes with a failed send.
    frames.reset();
    // With the child dead its pipe ends close, so a feed or picture thread blocked on a pipe comes
    // back and can be joined.
    if (child) {
        (void)child->kill();
        child->input.close();
        (void)child->wait();
    }
    for (std::thread& t : threads)
        if (t.joinable()) t.join();
    soundtrack.reset();
}

Result<std::unique_ptr<Player>> Player::create(const DiscOpener& open, const morvek_assets::AssetReader& assets,
                                               Movie movie, Language language) {
    std::unique_ptr<Player> player(new Player());
    player->movie_ = movie;
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    player->font_ = MORVEK_TRY(morvek_assets::font::Font::load(assets, main, player->vram_));
    // Decoding starts before the captions load, so the queue can fill in the meantime.
    player->decoder_ = std::getenv(kPortableVariable) ? MORVEK_TRY(Decoder::portable(open, movie))
                                                      : MORVEK_TRY(Decoder::external(open, movie));
    auto captions = captions::Playback::load(assets, movie, language);
    if (!captions.ok()) {
        // Stops the workers before the caption error is handed back.
        player->decoder_.reset();
        return std::move(captions).take_error();
    }
    player->captions_ = std::move(captions).value();
    // A zeroed picture stands in until the first real one, so paint() and picture() have something
    // to read from the start.
    auto black = std::make_shared<morvek_assets::movie::Frame>();
    black->pixels.assign(kPictureBytes, 0);
    black->width = kWidth;
    black->height = kHeight;
    player->picture_ = std::move(black);
    return player;
}

// Takes the seconds since the last call. Time before the start is not counted, and a decoder error
// is returned as soon as a poll meets it.
Result<Update> Player::advance(double seconds) {
    Update update;
    const uint32_t total = pictures_shown(movie_);
    // One poll of the picture channel: a picture, nothing yet, or the error.
    const auto poll = [&]() -> Result<std::optional<Picture>> {
        std::optional<PictureMessage> message;
        switch (decoder_->frames->poll(message)) {
            case channel::Poll::Empty: return std::optional<Picture>();
            case channel::Poll::Closed: return fail("Movie decoder disconnected");
            case channel::Poll::Message: break;
        }
        if (auto* error = std::get_if<std::string>(&*message)) return fail(std::move(*error));
        return std::optional<Picture>(std::get<Picture>(std::move(*message)));
    };

    // Fetches one picture ahead even when none is due, which frees a place in the queue for the
    // decoder. Once the last picture is taken the channel is left alone, so its closing is not an
    // error.
    if (!pending_ && shown_ < total) {
        auto picture = MORVEK_TRY(poll());
        if (picture) pending_ = std::move(picture);
    }
    if (started_) {
        elapsed_ += seconds;
        if (elapsed_ < kPeriod) return update;
    } else {
        if (!soundtrack_) {
            std::optional<SoundtrackMessage> message;
            switch (decoder_->soundtrack->poll(message)) {
                case channel::Poll::Empty: break;
                case channel::Poll::Closed: return fail("Movie audio decoder disconnected");
                case channel::Poll::Message:
                    if (auto* error = std::get_if<std::string>(&*message)) return fail(std::move(*error));
                    soundtrack_ = std::get<Clip>(std::move(*message));
                    break;
            }
        }
        // Sound and picture start together, so whichever arrives first waits for the other.
        if (!pending_ || !soundtrack_) return update;
        started_ = true;
        update.soundtrack = std::move(soundtrack_);
        soundtrack_.reset();
        // A full period on the clock makes the first picture due in this same call.
        elapsed_ = kPeriod;
    }
    // Catches up after a slow step. With 0.14 seconds on the clock two pictures are taken and
    // about 0.007 seconds stay for the next call.
    while (elapsed_ >= kPeriod) {
        if (!pending_) {
            // Reached when the last picture has had its full period. The clock isn't lowered, so
            // later calls report the end again.
            if (shown_ >= total) {
                update.finished = true;
                break;
            }
            auto picture = MORVEK_TRY(poll());
            // The time owed stays on the clock, so a late decoder is caught up with when its
            // pictures arrive.
            if (!picture) break;
            pending_ = std::move(picture);
        }
        picture_ = std::move(*pending_);
        pending_.reset();
        ++shown_;
        elapsed_ -= kPeriod;
        update.changed = true;
        // Runs for each picture taken, including those passed over while catching up, so their
        // cues still reach the caller. After the first picture the call is frame(2).
        for (const int16_t cue : captions_.frame(shown_ + 1)) update.cues.push_back(cue);
    }
    return update;
}

void Player::paint(raster::Canvas& canvas) {
    const auto& pixels = picture_->pixels;
    // A canvas smaller than the picture skips the copy, which would otherwise write past its end.
    if (canvas.pixels.size() >= pixels.size()) std::memcpy(canvas.pixels.data(), pixels.data(), pixels.size());
    captions::paint(canvas, captions_.text(), font_, vram_);
}

// Hands over the count of pictures shown, so that the new track can be taken up at the current
// place.
Result<bool> Player::subtitles(const morvek_assets::AssetReader& assets, Language fallback,
                               std::optional<Language> requested) {
    return captions_.select(assets, movie_, fallback, requested, shown_);
}

}  // namespace morvek_pc::frontend::movie
