#include "pc/web_export/export.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "assets/audio/bank.h"
#include "assets/audio/catalog.h"
#include "assets/audio/stream.h"
#include "assets/cache.h"
#include "assets/executable.h"
#include "assets/format.h"
#include "assets/frontend/movie.h"
#include "core/game/game.h"
#include "pc/campaign/campaign.h"
#include "pc/frontend/frontend.h"
#include "pc/frontend/movie.h"
#include "pc/process/process.h"
#include "pc/session/options.h"
#include "pc/sheathing/sheathing.h"
#include "pc/startup/disc.h"
#include "pc/startup/supported_build.h"
#include "pc/storage/storage.h"
#include "pc/visuals/death/death.h"
#include "pc/web_export/assets.h"
#include "pc/web_export/walk.h"

namespace morvek_pc::web_export {

using morvek_assets::Bytes;
using morvek_assets::ByteSpan;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;
namespace disc = morvek_assets::disc;
namespace script = morvek_assets::script;

namespace {

// The five game files, read whole after the walk.
constexpr std::array<std::string_view, 5> kGameFiles = {"MORVEK/MAIN.EXE", "MORVEK/MENU.EXE", "MORVEK/ENDING.EXE",
                                                        "MORVEK/TRIAL.EXE", "MORVEK/DATA.VOL"};

session::Options first_mission(int16_t hero, std::optional<script::Language> language) {
    session::Options options;
    options.mission = 1;
    options.layout = 1;
    options.character = hero;
    options.difficulty = morvek_core::ai::Difficulty::Normal;
    options.language = language;
    return options;
}

Status system_error(const std::error_code& error) { return fail(error.message()); }

Status write_file(const std::filesystem::path& path, ByteSpan bytes) { return storage::atomic_write(path, bytes); }

Status write_text(const std::filesystem::path& path, const std::string& text) {
    return write_file(path, ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// "Web asset destination must be empty" for any first entry; a missing
// destination is fine.
Status empty_destination(const std::filesystem::path& destination) {
    std::error_code error;
    const auto status = std::filesystem::status(destination, error);
    if (status.type() == std::filesystem::file_type::not_found) return {};
    if (error) return system_error(error);
    std::filesystem::directory_iterator listing(destination, error);
    if (error) return system_error(error);
    if (listing != std::filesystem::directory_iterator()) return fail("Web asset destination must be empty");
    return {};
}

// One encoder run; "Encode {name}" for a failed exit.
Status encode(const std::string& program, std::vector<std::string> arguments, const std::string& name) {
    arguments.insert(arguments.begin(), program);
    process::Options options;
    options.errors = process::Errors::Inherit;
    process::Child child = MORVEK_TRY(process::Child::spawn(arguments, options));
    const process::Exit exit = MORVEK_TRY(child.wait());
    if (!exit.success()) return fail("Encode " + name);
    return {};
}

// The processor cores this process may run on: a program pinned to one core
// gains nothing from encoders side by side, only their starts.
unsigned usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Encoder runs side by side, one a core at most: each run is a process
// start and the encoder's own work, mostly on one core. A failed
// job stops the later jobs not yet started; the failure reported is the
// earliest job's, as a run one at a time would have met it.
class Encoders {
public:
    Encoders() : width_(std::clamp(usable_cores(), 1u, kMostEncoders)) {}
    ~Encoders() { (void)wait(); }
    Encoders(const Encoders&) = delete;
    Encoders& operator=(const Encoders&) = delete;

    unsigned width() const { return width_; }
    // Waits for a free place, then starts `job` as number `index`.
    void run(size_t index, std::function<Status()> job) {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return running_ < width_; });
        if (first_failure_ && first_failure_->first < index) return;
        ++running_;
        threads_.emplace_back([this, index, job = std::move(job)] {
            Status done = job();
            const std::lock_guard held(mutex_);
            if (!done.ok() && (!first_failure_ || index < first_failure_->first))
                first_failure_.emplace(index, std::move(done).take_error());
            --running_;
            freed_.notify_all();
        });
    }
    // Every started job ended; the earliest failure.
    Status wait() {
        for (std::thread& t : threads_) t.join();
        threads_.clear();
        if (first_failure_) return first_failure_->second;
        return {};
    }

private:
    static constexpr unsigned kMostEncoders = 16;
    const unsigned width_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    unsigned running_ = 0;
    std::optional<std::pair<size_t, morvek_assets::Error>> first_failure_;
    std::vector<std::thread> threads_;
};

// One stream's input as its encoder reads it: the bytes, and the options
// before its "-i".
struct Input {
    Bytes bytes;
    std::vector<std::string> reading;
};

// One stream to encode: its input, made and written to a file when its run
// starts; its output options, which take its input's number in the run.
struct Stream {
    std::string name;
    std::function<Result<Input>()> input;
    std::function<std::vector<std::string>(const std::string& input)> writing;
    uint64_t bytes = 0;  // the input's size, as told before it is made
    uint64_t cost = 0;   // its encode's work, in bytes of audio input
};

// A movie's byte of raw sectors costs the encoder about five times a byte
// of audio samples: its pictures go to VP9 as well as its sound to Opus.
constexpr uint64_t kMovieByteCost = 5;
// The most samples a streamed sector unpacks to: 18 sound groups of 224
// four-bit samples, as 16-bit words.
constexpr uint64_t kPcmPerSector = 18 * 224 * 2;

// An encoder run reads every stream of a batch and writes each output, so
// that the process starts once per batch, not once per stream. A batch
// holds at most this many: an input and an output file each, well within
// any process's open-file limit.
constexpr size_t kMostPerRun = 64;
// A batch's inputs are on the disk while it runs, so they are bounded: the
// runs side by side hold at most this much each (a longer stream runs
// alone).
constexpr uint64_t kMostRunBytes = uint64_t(64) << 20;

// The inputs, written beside the tree while the encoders read them.
constexpr std::string_view kInputFolder = ".encoding";

Status page_files(const disc::Disc& plain, std::string_view group, const std::vector<uint32_t>& pages,
                  const std::filesystem::path& destination, std::vector<std::string>& names) {
    for (size_t at = 0, i = 0; at < pages.size(); at += web_assets::kPagesPerFile, ++i) {
        const size_t count = std::min(web_assets::kPagesPerFile, pages.size() - at);
        const Bytes bundle = MORVEK_TRY(
            morvek_assets::cache::Cache::bundle(plain.source(), std::span(pages).subspan(at, count)));
        const std::string name = web_assets::page_file(group, i);
        MORVEK_TRY(write_file(destination / name, MORVEK_TRY(web_assets::gzip(bundle))));
        names.push_back(name);
    }
    std::cout << format("{}: {} pages, {:.1} MiB uncompressed", group, pages.size(),
                        double(pages.size()) * double(morvek_assets::cache::kPageSize) / 1048576.0)
              << '\n';
    return {};
}

// The streamed audio and the movies, encoded in as many runs as there are
// cores to run them (several streams a run), side by side, the costliest
// runs started first; each run writes its streams' inputs to files when it
// starts and removes them when it ends. Streams are numbered audio first,
// then the movies, and a failed run is reported by its first stream's name.
// The disc is read under `disc_lock`.
Status encodes(const disc::Disc& plain, const morvek_assets::executable::Executable& main,
               const std::filesystem::path& destination, const std::string& program, web_assets::Manifest& manifest) {
    namespace stream = morvek_assets::audio::stream;
    std::map<std::string, stream::Track> tracks;
    for (const uint8_t language : kWalkLanguages) {
        const auto catalog = MORVEK_TRY(morvek_assets::audio::catalog::Catalog::load(main, language));
        for (stream::Track& track : catalog.tracks()) tracks.emplace(web_assets::track_file(track), std::move(track));
    }
    const std::filesystem::path inputs = destination / kInputFolder;
    std::error_code error;
    std::filesystem::create_directories(inputs, error);
    if (error) return system_error(error);
    struct Removed {
        std::filesystem::path folder;
        ~Removed() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } removed{inputs};
    std::mutex disc_lock;
    std::vector<Stream> streams;
    for (const auto& [name, track] : tracks) {
        if (streams.size() % 25 == 0) std::cout << format("Audio {}/{}", streams.size(), tracks.size()) << '\n';
        const auto made = [&plain, &disc_lock, &track = track]() -> Result<Input> {
            morvek_assets::Result<stream::Clip> loaded = [&] {
                const std::lock_guard lock(disc_lock);
                return stream::Clip::load(plain, track);
            }();
            const stream::Clip clip = MORVEK_TRY(std::move(loaded));
            Input in;
            in.bytes.reserve(clip.frames.size() * 4);
            for (const auto& frame : clip.frames)
                for (const int16_t sample : frame) {
                    in.bytes.push_back(uint8_t(uint16_t(sample) & 0xFF));
                    in.bytes.push_back(uint8_t(uint16_t(sample) >> 8));
                }
            in.reading = {"-f", "s16le", "-ar", std::to_string(clip.rate), "-ac", "2"};
            return in;
        };
        const uint64_t pcm = uint64_t(track.end > track.start ? track.end - track.start : 0) * kPcmPerSector;
        streams.push_back(Stream{name, made,
                                 [](const std::string& n) {
                                     return std::vector<std::string>{"-map", n + ":a:0", "-c:a", "libopus",
                                                                     "-b:a", "128k"};
                                 },
                                 pcm, pcm});
        manifest.audio.push_back(name);
    }
    for (size_t index = 0; index < web_assets::kMovieCount; ++index) {
        const std::string_view path = web_assets::kMoviePaths[index];
        std::cout << "Movie " << path << '\n';
        const disc::Entry entry = MORVEK_TRY(plain.find(path));
        const uint64_t sectors = (uint64_t(entry.size) + disc::kBlockSize - 1) / disc::kBlockSize;
        // Whole raw sectors, as the movie player's input: the sync pattern,
        // mode 2, then the sector as read.
        const auto made = [&plain, &disc_lock, entry, sectors]() -> Result<Input> {
            Input in;
            in.bytes.assign(sectors * disc::kRawSectorSize, 0);
            for (uint64_t s = 0; s < sectors; ++s) {
                if (uint64_t(entry.extent) + s > UINT32_MAX) return fail("Invalid movie sector");
                morvek_assets::Result<disc::XaSector> read = [&] {
                    const std::lock_guard lock(disc_lock);
                    return plain.xa_sector(uint32_t(entry.extent + s));
                }();
                const disc::XaSector sector = MORVEK_TRY(std::move(read));
                uint8_t* at = in.bytes.data() + s * disc::kRawSectorSize;
                std::fill(at + 1, at + 11, uint8_t(0xFF));
                at[15] = 2;
                std::copy(sector.begin(), sector.end(), at + disc::kSectorHeaderSize);
            }
            in.reading = {"-f", "psxstr"};
            return in;
        };
        const std::string name = web_assets::movie_file(index);
        const uint64_t raw = sectors * disc::kRawSectorSize;
        streams.push_back(Stream{name, made,
                                 [](const std::string& n) {
                                     return std::vector<std::string>{
                                         "-map", n + ":v:0", "-map", n + ":a:0?", "-vf", "scale=320:240", "-c:v",
                                         "libvpx-vp9", "-crf", "15", "-b:v", "0", "-deadline", "good", "-cpu-used",
                                         "4", "-c:a", "libopus", "-b:a", "128k"};
                                 },
                                 raw, raw * kMovieByteCost});
        manifest.movies.push_back(name);
    }
    // The costliest stream first, each to the run with the least work so
    // far that has room (a new run where none has): a long movie keeps a
    // run to itself where there are cores enough, and the runs end close
    // together.
    Encoders encoders;
    std::vector<std::vector<size_t>> batches(std::min<size_t>(encoders.width(), streams.size()));
    std::vector<uint64_t> work(batches.size(), 0), held(batches.size(), 0);
    std::vector<size_t> by_cost(streams.size());
    for (size_t s = 0; s < streams.size(); ++s) by_cost[s] = s;
    std::stable_sort(by_cost.begin(), by_cost.end(),
                     [&](size_t a, size_t b) { return streams[a].cost > streams[b].cost; });
    for (const size_t s : by_cost) {
        size_t least = batches.size();
        for (size_t b = 0; b < batches.size(); ++b) {
            const bool room = batches[b].empty() || (batches[b].size() < kMostPerRun &&
                                                     held[b] + streams[s].bytes <= kMostRunBytes);
            if (room && (least == batches.size() || work[b] < work[least])) least = b;
        }
        if (least == batches.size()) {
            batches.emplace_back();
            work.push_back(0);
            held.push_back(0);
        }
        batches[least].push_back(s);
        work[least] += streams[s].cost;
        held[least] += streams[s].bytes;
    }
    std::vector<size_t> order(batches.size());
    for (size_t b = 0; b < batches.size(); ++b) {
        std::sort(batches[b].begin(), batches[b].end());
        order[b] = b;
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return work[a] > work[b]; });
    for (const size_t b : order) {
        if (batches[b].empty()) continue;
        encoders.run(batches[b].front(), [&, batch = batches[b]]() -> Status {
            std::vector<std::filesystem::path> files;
            struct Gone {
                std::vector<std::filesystem::path>& files;
                ~Gone() {
                    std::error_code ignored;
                    for (const auto& f : files) std::filesystem::remove(f, ignored);
                }
            } gone{files};
            std::vector<std::string> arguments = {"-hide_banner", "-loglevel", "error", "-nostdin"};
            for (const size_t s : batch) {
                const Input in = MORVEK_TRY(streams[s].input());
                files.push_back(inputs / format("{}.{}", s, s < tracks.size() ? "pcm" : "str"));
                MORVEK_TRY(write_file(files.back(), in.bytes));
                arguments.insert(arguments.end(), in.reading.begin(), in.reading.end());
                arguments.push_back("-i");
                arguments.push_back(files.back().string());
            }
            for (size_t n = 0; n < batch.size(); ++n) {
                const Stream& s = streams[batch[n]];
                const std::vector<std::string> writing = s.writing(std::to_string(n));
                arguments.insert(arguments.end(), writing.begin(), writing.end());
                arguments.push_back("-y");
                arguments.push_back((destination / s.name).string());
            }
            return encode(program, arguments, streams[batch.front()].name);
        });
    }
    return encoders.wait();
}

}  // namespace

Status read_whole(const disc::Disc& disc, std::string_view path) {
    const disc::DiscFile file = MORVEK_TRY(disc.file(path));
    MORVEK_TRY(file.read(0, file.len()));
    return {};
}

Result<Recording> walk(const std::filesystem::path& disc_path, artwork::Identities& identities, bool full) {
    auto pages = std::make_shared<source::platform::PageSet>();
    auto disc = MORVEK_TRY(source::platform::open_disc_recording(disc_path, pages));
    auto profile = MORVEK_TRY(startup::supported_build());
    Recording recording{pages, MORVEK_TRY(morvek_assets::game::GameAssets::open(std::move(disc), std::move(profile)))};
    const auto& assets = recording.assets;

    const campaign::Campaign campaign =
        MORVEK_TRY(campaign::Campaign::create(first_mission(0, std::nullopt), assets, std::nullopt));
    MORVEK_TRY(sheathing::preload(assets));
    if (full) MORVEK_TRY(visuals::death::Deaths::load(assets));
    const frontend::Preferences preferences{
        .control_scheme = 0, .stereo = true, .rumble = true, .auto_save = true, .music = 96, .effects = 96};
    frontend::Frontend front = MORVEK_TRY(frontend::Frontend::create(assets, disc_path, campaign, preferences));
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main));
    for (const uint8_t language : kWalkLanguages) {
        MORVEK_TRY(front.language(assets, language));
        for (const auto& [identity, image] : front.artwork_images()) identities.insert(identity);
        MORVEK_TRY(artwork::include_briefings(assets, language, identities));
        if (!full) continue;
        const auto spoken = script::Language(language);
        for (const int16_t hero : {int16_t(0), int16_t(1)}) {
            const morvek_core::game::Game game = MORVEK_TRY(first_mission(hero, spoken).load(assets));
            const auto& player = game.player_actor();
            MORVEK_TRY(morvek_assets::audio::bank::Bank::load(assets, main, uint32_t(game.assets.stage.index),
                                                               uint16_t(player.kind), language));
        }
        for (size_t index = 0; index < web_assets::kMovieCount; ++index) {
            const auto movie = morvek_assets::frontend::Movie(index);
            if (const auto name = morvek_assets::frontend::subtitles(movie, spoken)) MORVEK_TRY(assets.asset(*name));
            if (const auto name = morvek_assets::frontend::voices(movie, spoken)) MORVEK_TRY(assets.asset(*name));
        }
    }
    return recording;
}

Status export_tree(const std::filesystem::path& disc_path, const std::filesystem::path& destination,
                   bool artwork_only) {
    // 1. The disc verified.
    MORVEK_TRY(startup::open(disc_path));
    // 2. The refresh instead.
    if (artwork_only) return artwork::update(disc_path, destination);
    // 3, 4. The destination.
    MORVEK_TRY(empty_destination(destination));
    for (const char* folder : {"pages", "audio", "movies"}) {
        std::error_code error;
        std::filesystem::create_directories(destination / folder, error);
        if (error) return system_error(error);
    }
    // 5, 6. The recorded walk.
    artwork::Identities identities;
    const Recording recording = MORVEK_TRY(walk(disc_path, identities, true));
    // 7. The boot set.
    const std::vector<uint32_t> boot = MORVEK_TRY(recording.pages->pages());
    // 8, 9. The game files whole; the rest of their pages.
    for (const std::string_view path : kGameFiles) MORVEK_TRY(read_whole(recording.assets.disc, path));
    const std::set<uint32_t> boot_set(boot.begin(), boot.end());
    std::vector<uint32_t> game;
    for (const uint32_t page : MORVEK_TRY(recording.pages->pages()))
        if (!boot_set.contains(page)) game.push_back(page);
    // 10. The plain disc.
    const disc::Disc plain = MORVEK_TRY(source::platform::open_disc(disc_path));
    web_assets::Manifest manifest;
    manifest.version = 1;
    manifest.length = plain.source().len();
    manifest.format = std::string(disc::name(plain.format()));
    manifest.start_sector = plain.start();
    // 11. The artwork.
    manifest.artwork = MORVEK_TRY(artwork::configured(destination, identities));
    // 12. The page files.
    MORVEK_TRY(page_files(plain, "boot", boot, destination, manifest.boot));
    MORVEK_TRY(page_files(plain, "game", game, destination, manifest.game));
    // 13, 14. The encodes.
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(recording.assets.main));
    const char* variable = std::getenv(frontend::movie::kFfmpegVariable);
    const std::string program = variable ? variable : "ffmpeg";
    MORVEK_TRY(encodes(plain, main, destination, program, manifest));
    MORVEK_TRY(write_text(destination / "manifest.json", manifest.write()));
    std::cout << "Prepared browser assets in " << destination.string() << '\n';
    return {};
}

}  // namespace morvek_pc::web_export
