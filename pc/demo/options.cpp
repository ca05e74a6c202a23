// The `demo` sub-command's options, its listing and the benchmark's player.
#include <cstdio>
#include <string_view>

#include "assets/format.h"
#include "assets/utf8.h"
#include "pc/demo/player.h"
#include "pc/storage/storage.h"

namespace morvek_pc::demo {

namespace {

using morvek_assets::fail;
using morvek_assets::format;

// A user catalog is a small text; this keeps a mistaken file from being read whole.
constexpr uint64_t kCatalogLimit = uint64_t{16} << 20;

// A whole number of seconds, 2 to 120, a leading "+" allowed.
std::optional<uint16_t> clip_seconds(std::string_view text) {
    // Only one sign is stripped, so "++5" fails the digit test below.
    if (text.starts_with('+')) text.remove_prefix(1);
    // Three digits at most keep the sum within 999, so it cannot overflow 16 bits. The sign is
    // already gone, so "+120" passes, while "0005" is refused for its length.
    if (text.empty() || text.size() > 3) return std::nullopt;
    uint16_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = uint16_t(value * 10 + (c - '0'));
    }
    if (value < 2 || value > 120) return std::nullopt;
    return value;
}

// Reads and parses a catalog from disk, then makes its recording paths independent of the working
// directory. Read errors get a prefix here; parse errors are passed on as they are.
morvek_assets::Result<std::vector<catalog::Clip>> user_catalog(const std::filesystem::path& file) {
    auto bytes = storage::read(file, kCatalogLimit);
    if (!bytes.ok()) return fail(format("Demo catalog: {}", bytes.error()));
    std::vector<catalog::Clip> clips = MORVEK_TRY(catalog::parse(*bytes));
    const std::filesystem::path folder = file.parent_path();
    // Joining with operator/ leaves an absolute recording path as it is, since an absolute right
    // side replaces the folder.
    for (catalog::Clip& clip : clips)
        if (clip.recording) clip.recording->path = folder / clip.recording->path;
    return clips;
}

}  // namespace

// Works in two stages: the loop only gathers options into locals, then the combinations are
// checked and the selection resolved. This lets --clips and --duration apply to the final catalog
// even when they come before --catalog or --studio.
morvek_assets::Result<Player> Player::parse(std::span<const std::string> arguments) {
    // The default set. Each --catalog or --studio replaces it whole, so the last one given wins.
    std::vector<catalog::Clip> clips = MORVEK_TRY(catalog::builtin());
    std::optional<std::string> ids;
    std::optional<uint16_t> duration;
    std::optional<std::filesystem::path> video;
    bool loop = false, exit = false, clean = false, mute = false, sound = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Only a peek at the next argument; a branch that uses it must also advance i, or the
        // value would be read as an option.
        const std::string* value = i + 1 < arguments.size() ? &arguments[i + 1] : nullptr;
        // Consumed values skip this check, which is why --clips tests its own.
        if (!morvek_assets::utf8::valid(argument)) return fail("Invalid demo option");
        if (argument == "--clips") {
            if (!value) return fail("--clips needs comma-separated clip IDs");
            if (!morvek_assets::utf8::valid(*value)) return fail("Invalid clip IDs");
            ids = *value;
            ++i;
        } else if (argument == "--loop") {
            loop = true;
        } else if (argument == "--exit") {
            exit = true;
        } else if (argument == "--clean") {
            clean = true;
        } else if (argument == "--mute") {
            mute = true;
        } else if (argument == "--duration") {
            // A missing value and an unusable one both become nullopt and share one message.
            const std::optional<uint16_t> seconds = value ? clip_seconds(*value) : std::nullopt;
            if (!seconds) return fail("--duration needs 2–120 seconds per clip");
            duration = seconds;
            ++i;
        } else if (argument == "--catalog") {
            if (!value) return fail("--catalog needs a JSON filename");
            clips = MORVEK_TRY(user_catalog(*value));
            ++i;
        } else if (argument == "--studio") {
            clips = MORVEK_TRY(catalog::builtin(catalog::Builtin::Studio));
        } else if (argument == "--video") {
            if (!value) return fail("--video needs OUTPUT.mp4");
            // A second output is refused, whereas a repeated --clips or --duration overrides the
            // earlier one.
            if (video) return fail("Choose one --video OUTPUT.mp4");
            video = std::filesystem::path(*value);
            ++i;
        } else if (argument == "--sound") {
            sound = true;
        } else {
            return fail(format("Unknown demo option {}", argument));
        }
    }
    // Conflicts are tested after the loop so that the order of the options does not matter.
    if (loop && exit) return fail("Choose --loop or --exit, not both");
    if (video && loop) return fail("Video exports play the selected clips once; omit --loop");
    if (sound && (!video || mute)) return fail("--sound needs --video and cannot be combined with --mute");
    if (duration)
        for (catalog::Clip& clip : clips) clip.seconds = *duration;
    std::vector<size_t> order;
    if (ids) {
        std::string_view rest = *ids;
        // Resolves each piece to an index into clips, with clips.size() meaning not found. For "a,
        // b" the pieces are "a" and "b" after trimming. Order and repeats are kept, so "b,a,b"
        // plays three entries; a trailing comma yields an empty piece, which is looked up like any
        // other.
        while (true) {
            const size_t comma = rest.find(',');
            const std::string_view piece = morvek_assets::utf8::trim(rest.substr(0, comma));
            size_t found = clips.size();
            for (size_t c = 0; c < clips.size() && found == clips.size(); ++c)
                if (clips[c].id == piece) found = c;
            if (found == clips.size()) return fail(format("Unknown demo clip '{}'; use demo --list", piece));
            order.push_back(found);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    // The clips are moved out here, so durations and indices must be settled first; later code
    // uses player.clips.
    Player player = create(std::move(clips));
    if (ids) {
        player.order = std::move(order);
        // The picker's ticks mirror the selection, one per clip however often it is repeated in
        // the order.
        player.checked.assign(player.clips.size(), false);
        for (const size_t c : player.order) player.checked[c] = true;
    }
    player.captions = !clean;
    player.transport = !clean && !video;
    player.loop = loop;
    player.exit = exit;
    // An export mutes the player even when --sound is given; that request travels separately in
    // player.sound.
    player.muted = mute || video.has_value();
    player.sound = sound;
    player.video = std::move(video);
    return player;
}

morvek_assets::Status Player::list(bool studio) {
    const std::vector<catalog::Clip> clips =
        MORVEK_TRY(catalog::builtin(studio ? catalog::Builtin::Studio : catalog::Builtin::Showcase));
    // The text is built completely before output, so a catalog that fails to parse prints nothing.
    std::string out;
    for (const catalog::Clip& clip : clips)
        out += format("{:<18} {:>2}s  Mission {:>2}  {}\n    {}\n", clip.id, clip.seconds, clip.mission, clip.title,
                      clip.description);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return {};
}

morvek_assets::Result<Player> Player::benchmark(uint16_t seconds) {
    std::vector<catalog::Clip> clips = MORVEK_TRY(catalog::builtin(catalog::Builtin::Benchmark));
    // Replaces every catalog length with the caller's value as given; the limits in clip_seconds
    // apply only to --duration.
    for (catalog::Clip& clip : clips) clip.seconds = seconds;
    Player player = create(std::move(clips));
    player.captions = false;
    player.transport = false;
    player.muted = true;
    return player;
}

}  // namespace morvek_pc::demo
