#include "pc/web_export/export.h"

#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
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
#include "pc/session/options.h"
#include "pc/sheathing/sheathing.h"
#include "pc/startup/disc.h"
#include "pc/startup/supported_build.h"
#include "pc/storage/storage.h"
#include "pc/visuals/death/death.h"
#include "pc/web_export/assets.h"
#include "pc/web_export/encode.h"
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

// The processor cores this process may run on: a program pinned to one core
// gains nothing from encoders side by side.
unsigned usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Encodes side by side on worker threads, one a core at most, the costliest
// waiting job first; a job may add jobs. A failure stops the others at their
// next frame; the failure reported is the earliest stream's of those that
// failed, as a run one at a time would have met it; a cancel asked by the
// user is "Export cancelled".
class Pool {
public:
    using Job = std::function<Status(const encode::Stop&)>;

    explicit Pool(const std::atomic<bool>* cancel) : stop_{cancel, &failed_} {
        const unsigned width = std::clamp(usable_cores(), 1u, kMostWorkers);
        for (unsigned i = 0; i < width; ++i) threads_.emplace_back([this] { work(); });
    }
    // Jobs still running (the listing failed) are stopped first.
    ~Pool() {
        if (!threads_.empty()) failed_.store(true, std::memory_order_relaxed);
        (void)wait();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // `stream` numbers the job's stream for the failure reported.
    void add(uint64_t cost, size_t stream, Job job) {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(Waiting{cost, order_++, stream, std::move(job)});
        std::push_heap(waiting_.begin(), waiting_.end());
        ready_.notify_one();
    }
    // Every job ended; the failure, if any.
    Status wait() {
        {
            std::unique_lock lock(mutex_);
            idle_.wait(lock, [&] { return waiting_.empty() && busy_ == 0; });
            closing_ = true;
        }
        ready_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
        if (failure_) return failure_->second;
        if (stop_()) return encode::stopped();
        return {};
    }

private:
    static constexpr unsigned kMostWorkers = 16;
    struct Waiting {
        uint64_t cost;
        uint64_t order;
        size_t stream;
        Job job;
        // The heap's top: the costliest, then the first added.
        bool operator<(const Waiting& o) const { return cost != o.cost ? cost < o.cost : order > o.order; }
    };

    void work() {
        for (;;) {
            Waiting next;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
                if (waiting_.empty()) return;
                std::pop_heap(waiting_.begin(), waiting_.end());
                next = std::move(waiting_.back());
                waiting_.pop_back();
                ++busy_;
            }
            Status done = stop_() ? Status(encode::stopped()) : next.job(stop_);
            const std::lock_guard lock(mutex_);
            if (!done.ok() && done.os_error() != ECANCELED &&
                (!failure_ || next.stream < failure_->first)) {
                failure_.emplace(next.stream, std::move(done).take_error());
                failed_.store(true, std::memory_order_relaxed);
            }
            --busy_;
            if (waiting_.empty() && busy_ == 0) idle_.notify_all();
        }
    }

    std::atomic<bool> failed_{false};
    const encode::Stop stop_;
    std::mutex mutex_;
    std::condition_variable ready_, idle_;
    std::vector<Waiting> waiting_;
    uint64_t order_ = 0;
    unsigned busy_ = 0;
    bool closing_ = false;
    std::optional<std::pair<size_t, morvek_assets::Error>> failure_;
    std::vector<std::thread> threads_;
};

// Work in the encoders' common unit, a byte of 16-bit audio samples to
// Opus; a VP9 picture at 320 x 240 costs about as much as this many.
constexpr uint64_t kPictureCost = 20'000;
// The most samples a streamed sector unpacks to: 18 sound groups of 224
// four-bit samples, as 16-bit words.
constexpr uint64_t kPcmPerSector = 18 * 224 * 2;
// A segment of a movie's sound with its pre-roll, as 20 ms frames of
// stereo sound at 37,800 Hz.
constexpr uint64_t kSoundSegmentCost =
    (encode::kSoundSegmentFrames + encode::kSoundPreRollFrames) * (37'800 / 50 * 4);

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

// The streamed audio and the movies, encoded in process side by side while
// the walk and the page files go on: each track one job; each movie read
// from the disc and split into its parts (its pictures in segments, its
// sound decoded and then in segments), which join into its file when the
// last of them ends. Streams are numbered audio first, then the movies, and
// a failure is reported with its stream's file. The jobs read their own
// copy of the disc side by side: its reads are positioned reads of one
// opened image, which change nothing.
class Encodes {
public:
    static Result<std::unique_ptr<Encodes>> start(const std::filesystem::path& disc_path, ByteSpan main_executable,
                                                  const std::filesystem::path& destination,
                                                  web_assets::Manifest& manifest, const std::atomic<bool>* cancel) {
        namespace stream = morvek_assets::audio::stream;
        const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(main_executable));
        std::map<std::string, stream::Track> tracks;
        for (const uint8_t language : kWalkLanguages) {
            const auto catalog = MORVEK_TRY(morvek_assets::audio::catalog::Catalog::load(main, language));
            for (stream::Track& track : catalog.tracks())
                tracks.emplace(web_assets::track_file(track), std::move(track));
        }
        auto e = std::unique_ptr<Encodes>(
            new Encodes(MORVEK_TRY(source::platform::open_disc(disc_path)), destination, std::move(tracks), cancel));
        size_t number = 0;
        for (const auto& [name, track] : e->tracks_) {
            if (number % 25 == 0) e->lines_.push_back(format("Audio {}/{}", number, e->tracks_.size()));
            e->track(number++, name, track);
            manifest.audio.push_back(name);
        }
        for (size_t index = 0; index < web_assets::kMovieCount; ++index) {
            e->lines_.push_back("Movie " + std::string(web_assets::kMoviePaths[index]));
            MORVEK_TRY(e->movie(number++, index));
            manifest.movies.push_back(web_assets::movie_file(index));
        }
        return e;
    }

    // What was started, a line each, for the progress.
    const std::vector<std::string>& lines() const { return lines_; }
    // Every job ended; the failure, if any.
    Status wait() { return pool_.wait(); }

private:
    Encodes(disc::Disc disc, const std::filesystem::path& destination,
            std::map<std::string, morvek_assets::audio::stream::Track> tracks, const std::atomic<bool>* cancel)
        : disc_(std::move(disc)), destination_(destination), tracks_(std::move(tracks)), pool_(cancel) {}

    // "Encode {file}: {why}".
    static Status named(const std::string& name, Status done) {
        if (done.ok() || done.os_error() == ECANCELED) return done;
        return fail(format("Encode {}: {}", name, done.error()));
    }

    void track(size_t number, const std::string& name, const morvek_assets::audio::stream::Track& track) {
        namespace stream = morvek_assets::audio::stream;
        const uint64_t pcm = uint64_t(track.end > track.start ? track.end - track.start : 0) * kPcmPerSector;
        pool_.add(pcm, number, [this, name, &track](const encode::Stop& stop) -> Status {
            return named(name, [&]() -> Status {
                const stream::Clip clip = MORVEK_TRY(stream::Clip::load(disc_, track));
                std::vector<int16_t> samples;
                samples.reserve(clip.frames.size() * 2);
                for (const auto& frame : clip.frames) samples.insert(samples.end(), frame.begin(), frame.end());
                const Bytes made = MORVEK_TRY(encode::ogg_opus(samples, int(clip.rate), 2, stop));
                return write_file(destination_ / name, made);
            }());
        });
    }

    // What a movie's parts share while they run.
    struct Parts {
        explicit Parts(encode::Movie m) : movie(std::move(m)) {}
        encode::Movie movie;
        std::atomic<size_t> left{0};
    };

    Status movie(size_t number, size_t index) {
        const std::string_view path = web_assets::kMoviePaths[index];
        const disc::Entry entry = MORVEK_TRY(disc_.find(path));
        const uint64_t sectors = (uint64_t(entry.size) + disc::kBlockSize - 1) / disc::kBlockSize;
        const std::string name = web_assets::movie_file(index);
        // The movie's whole cost, so that the longest is read first and its
        // parts start before the tracks.
        const uint64_t cost = sectors * kPcmPerSector + sectors * kPictureCost;
        pool_.add(cost, number, [this, entry, sectors, name, path, number, cost](const encode::Stop& stop) -> Status {
            return named(name, [&]() -> Status {
                if (stop()) return encode::stopped();
                const Bytes bytes = MORVEK_TRY(raw(entry, sectors));
                auto movie = encode::Movie::open(bytes);
                if (!movie.ok()) return fail(format("{} ({})", movie.error(), path));
                auto parts = std::make_shared<Parts>(std::move(movie).value());
                const size_t segments = parts->movie.segments();
                const bool sound = parts->movie.has_sound();
                parts->left = segments + (sound ? 1 : 0);
                // The part that ends last writes the file.
                const auto ended = [this, name, parts](Status done) -> Status {
                    MORVEK_TRY(std::move(done));
                    if (parts->left.fetch_sub(1) != 1) return {};
                    const Bytes made = MORVEK_TRY(parts->movie.webm());
                    return write_file(destination_ / name, made);
                };
                // The sound decoded first, then its segments; its own part
                // ends after they are counted.
                if (sound)
                    pool_.add(cost, number, [this, name, parts, ended, number](const encode::Stop& s) -> Status {
                        Status decoded = parts->movie.decode_sound(s);
                        if (decoded.ok()) {
                            const size_t sounds = parts->movie.sound_segments();
                            parts->left.fetch_add(sounds);
                            for (size_t k = 0; k < sounds; ++k)
                                pool_.add(kSoundSegmentCost, number,
                                          [name, parts, ended, k](const encode::Stop& segment_stop) {
                                              return named(name, ended(parts->movie.sound(k, segment_stop)));
                                          });
                        }
                        return named(name, ended(std::move(decoded)));
                    });
                for (size_t k = 0; k < segments; ++k)
                    pool_.add(encode::kSegmentFrames * kPictureCost, number,
                              [name, parts, ended, k](const encode::Stop& s) {
                                  return named(name, ended(parts->movie.picture(k, s)));
                              });
                return {};
            }());
        });
        return {};
    }

    // A movie's whole raw sectors, as the movie reader takes them: the sync
    // pattern, mode 2, then the sector as read.
    Result<Bytes> raw(const disc::Entry& entry, uint64_t sectors) {
        Bytes bytes(sectors * disc::kRawSectorSize, 0);
        for (uint64_t s = 0; s < sectors; ++s) {
            if (uint64_t(entry.extent) + s > UINT32_MAX) return fail("Invalid movie sector");
            const disc::XaSector sector = MORVEK_TRY(disc_.xa_sector(uint32_t(entry.extent + s)));
            uint8_t* at = bytes.data() + s * disc::kRawSectorSize;
            std::fill(at + 1, at + 11, uint8_t(0xFF));
            at[15] = 2;
            std::copy(sector.begin(), sector.end(), at + disc::kSectorHeaderSize);
        }
        return bytes;
    }

    const disc::Disc disc_;
    const std::filesystem::path destination_;
    const std::map<std::string, morvek_assets::audio::stream::Track> tracks_;
    std::vector<std::string> lines_;
    // Last, so that its jobs end before what they use goes.
    Pool pool_;
};

}  // namespace

namespace {

// Ctrl+C or a termination request while the command runs cancels the
// export at the encoders' next frame instead of killing the program with
// its files half written.
class Interrupts {
public:
    static inline std::atomic<bool> asked{false};
    Interrupts() {
        asked.store(false);
        struct sigaction action {};
        action.sa_handler = [](int) { asked.store(true, std::memory_order_relaxed); };
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &interrupt_);
        sigaction(SIGTERM, &action, &terminate_);
        // A program started in the background keeps ignoring what it was
        // told to ignore.
        if (interrupt_.sa_handler == SIG_IGN) sigaction(SIGINT, &interrupt_, nullptr);
        if (terminate_.sa_handler == SIG_IGN) sigaction(SIGTERM, &terminate_, nullptr);
    }
    ~Interrupts() {
        sigaction(SIGINT, &interrupt_, nullptr);
        sigaction(SIGTERM, &terminate_, nullptr);
    }
    Interrupts(const Interrupts&) = delete;
    Interrupts& operator=(const Interrupts&) = delete;

private:
    struct sigaction interrupt_ {};
    struct sigaction terminate_ {};
};
static_assert(std::atomic<bool>::is_always_lock_free);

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
    // The refresh has no encodes to stop: Ctrl+C ends it as any command.
    if (artwork_only) return export_tree(disc_path, destination, artwork_only, nullptr);
    const Interrupts interrupts;
    return export_tree(disc_path, destination, artwork_only, &Interrupts::asked);
}

Status export_tree(const std::filesystem::path& disc_path, const std::filesystem::path& destination,
                   bool artwork_only, const std::atomic<bool>* cancel) {
    // The disc verified.
    const auto verified = MORVEK_TRY(startup::open(disc_path));
    // The refresh instead.
    if (artwork_only) return artwork::update(disc_path, destination);
    // 3, 4. The destination.
    MORVEK_TRY(empty_destination(destination));
    for (const char* folder : {"pages", "audio", "movies"}) {
        std::error_code error;
        std::filesystem::create_directories(destination / folder, error);
        if (error) return system_error(error);
    }
    // The encodes, started first: they need only the disc, and run
    // beside the walk and the page files.
    web_assets::Manifest manifest;
    auto encodes = MORVEK_TRY(Encodes::start(disc_path, verified.main, destination, manifest, cancel));
    // 5, 6. The recorded walk.
    artwork::Identities identities;
    const Recording recording = MORVEK_TRY(walk(disc_path, identities, true));
    // The boot set.
    const std::vector<uint32_t> boot = MORVEK_TRY(recording.pages->pages());
    // 8, 9. The game files whole; the rest of their pages.
    for (const std::string_view path : kGameFiles) MORVEK_TRY(read_whole(recording.assets.disc, path));
    const std::set<uint32_t> boot_set(boot.begin(), boot.end());
    std::vector<uint32_t> game;
    for (const uint32_t page : MORVEK_TRY(recording.pages->pages()))
        if (!boot_set.contains(page)) game.push_back(page);
    // The plain disc.
    const disc::Disc plain = MORVEK_TRY(source::platform::open_disc(disc_path));
    manifest.version = 1;
    manifest.length = plain.source().len();
    manifest.format = std::string(disc::name(plain.format()));
    manifest.start_sector = plain.start();
    // The artwork.
    manifest.artwork = MORVEK_TRY(artwork::configured(destination, identities));
    // The page files, unless the export was cancelled during the walk.
    if (cancel && cancel->load(std::memory_order_relaxed)) return encode::stopped();
    MORVEK_TRY(page_files(plain, "boot", boot, destination, manifest.boot));
    MORVEK_TRY(page_files(plain, "game", game, destination, manifest.game));
    // The encodes' end.
    for (const std::string& line : encodes->lines()) std::cout << line << '\n';
    MORVEK_TRY(encodes->wait());
    MORVEK_TRY(write_text(destination / "manifest.json", manifest.write()));
    std::cout << "Prepared browser assets in " << destination.string() << '\n';
    return {};
}

}  // namespace morvek_pc::web_export
