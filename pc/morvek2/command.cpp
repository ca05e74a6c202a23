/*
 * Runs the command lines of the second game: inspecting its disc, playing it, rendering a picture
 * and replaying recorded input. Option pairs are collected before a disc is opened, and the disc
 * is checked to be the second game's before anything is loaded from it. From there a path builds a
 * sandbox, a native session or a campaign playback, which is captured to a file, replayed to
 * standard output or handed to the window. The first failure ends the command and travels up as
 * its Status.
 */
#include "pc/morvek2/command.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/layout.h"
#include "assets/morvek2/level.h"
#include "assets/parse.h"
#include "assets/utf8.h"
#include "core/game/game.h"
#include "pc/capture/frame.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/morvek2/themes.h"
#include "pc/morvek2_sandbox/sandbox.h"
#include "pc/morvek2/native/arguments.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/dravel_source.h"
#include "pc/morvek2/native/render/capture.h"
#include "pc/morvek2/native/render/story.h"
#include "pc/morvek2/native/replay.h"
#include "pc/morvek2/native/session.h"
#include "pc/morvek2/native/window/application.h"
#include "pc/settings/settings.h"
#include "pc/session/options.h"
#include "pc/session/replay.h"
#include "pc/settings/store.h"
#include "pc/source/disc_source.h"
#include "pc/source/which_game.h"
#include "pc/startup/disc.h"
#include "pc/startup/select.h"
#include "pc/startup/supported_build.h"
#include "pc/storage/storage.h"

namespace morvek_pc::morvek2 {

namespace {

namespace arguments = native::arguments;
using Loadout = native::campaign::Loadout;
using Options = NativeOptions;

inline constexpr std::string_view kRequireValue = "Native JP options require a value";
inline constexpr std::string_view kInvalidOption = "Invalid native JP option";
inline constexpr std::string_view kUseLoadout = "Use --loadout ITEM:COUNT,ITEM:COUNT";
inline constexpr std::string_view kItemRange = "Native JP inventory item must be 0–20";
inline constexpr std::string_view kMenuAlone = "Use --menu with play-m2-jp, without --sequence or --loadout";
inline constexpr std::string_view kNeedDravel = "--stage, --hero, --layout and --water-depth require --dravel CUE";
inline constexpr std::string_view kDravelRanges =
    "Use --dravel CUE with --stage 0–10, --hero 0–2 and --layout 1–3, without --menu or --sequence";
inline constexpr std::string_view kMissingSequence = "Missing Morvek 2 sequence";
inline constexpr uint64_t kLastItem = 20;
inline constexpr uint8_t kDifficulty = 2;  // the campaign's normal difficulty, as the hosted game's Normal
inline constexpr std::string_view kReplayAlone = "replay-m2 replays one area: use --sequence ID, without --menu or --dravel";

// Reads a button mask as hexadecimal with or without the prefix: "0x10" and "10" both give 16.
Result<uint16_t> buttons(std::string_view text) {
    while (text.starts_with("0x")) text.remove_prefix(2);
    return morvek_assets::parse_int<uint16_t>(text, 16);
}

// Splits the text at commas and each part at its first colon: "1:5,20:2" appends (1, 5) and (20,
// 2). An empty part, as after a trailing comma, has no colon and fails with the usage text.
// Entries ahead of a bad one have already been appended, so the list is of use only when the call
// succeeds.
Status add_loadout(std::string_view text, std::vector<std::pair<uint64_t, uint8_t>>& entries) {
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string_view part =
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        const size_t colon = part.find(':');
        if (colon == std::string_view::npos) return fail(std::string(kUseLoadout));
        const uint64_t item = MORVEK_TRY(arguments::number<uint64_t>(part.substr(0, colon)));
        const uint8_t count = MORVEK_TRY(arguments::number<uint8_t>(part.substr(colon + 1)));
        // This check is what lets inventory() index its 21 counts with the item directly.
        if (item > kLastItem) return fail(std::string(kItemRange));
        entries.emplace_back(item, count);
        if (comma == std::string_view::npos) return {};
        start = comma + 1;
    }
}

// Stores one option in `o`. A repeated option overwrites the earlier value, except --loadout,
// which adds to the entries so far. Only the form of a value is checked here; ranges that depend
// on other options are left to native_options, which sees them all together.
Status read_option(const std::string& name, const std::string& value, Options& o) {
    if (name == "--hero") {
        o.hero = MORVEK_TRY(arguments::number<uint64_t>(value));
    } else if (name == "--stage") {
        o.stage = MORVEK_TRY(arguments::number<uint64_t>(value));
    } else if (name == "--layout") {
        o.layout = MORVEK_TRY(arguments::number<uint64_t>(value));
    } else if (name == arguments::kSequence) {
        o.sequence = MORVEK_TRY(arguments::number<uint64_t>(value));
    } else if (name == "--seed") {
        o.seed = MORVEK_TRY(arguments::number<uint32_t>(value));
    } else if (name == "--ticks") {
        o.ticks = MORVEK_TRY(arguments::number<uint32_t>(value));
    } else if (name == "--buttons") {
        o.buttons = MORVEK_TRY(buttons(value));
    } else if (name == "--water-depth") {
        // Read as a signed 16-bit number, so negative depths are accepted. They are cast to
        // uint16_t when passed on, which keeps the bits: -1 becomes 65535.
        o.water_depth = MORVEK_TRY(morvek_assets::parse_int<int16_t>(value));
    } else if (name == "--dravel") {
        o.dravel = std::filesystem::path(value);
    } else if (name == "--loadout") {
        MORVEK_TRY(add_loadout(value, o.loadout));
    } else {
        return fail("Unknown native JP option " + name);
    }
    return {};
}

// 21 counts: count 0 is 255, each entry sets its item's count.
Loadout inventory(const Options& o) {
    Loadout counts{};
    counts[0] = 255;
    // Entries apply in the order given, so the last one for an item wins, and an entry for item 0
    // replaces the 255.
    for (const auto& [item, count] : o.loadout) counts[size_t(item)] = count;
    return counts;
}

// The settings a command runs with; `first_run`: no file was found, so the
// window's renderer chooses the look.
struct LoadedSettings {
    settings::Settings settings;
    bool first_run = false;
};

// A render takes the default settings unless MORVEK_SETTINGS is set, so its picture does not
// depend on what the player has stored. Playing goes through the store in either case. With the
// defaults first_run stays false.
Result<LoadedSettings> load_settings(bool render) {
    if (render && std::getenv("MORVEK_SETTINGS") == nullptr) return LoadedSettings{};
    settings::store::Store store = MORVEK_TRY(settings::store::Store::make());
    settings::Settings loaded = MORVEK_TRY(store.load());
    return LoadedSettings{std::move(loaded), store.take_first_run()};
}

// The main game's disc given for the second game's is refused by its path,
// before any of its files is read.
Status second_game_disc(const std::filesystem::path& path, const morvek_assets::disc::Disc& disc) {
    const Status second = source::platform::second_game_disc(disc);
    if (!second.ok()) return fail(startup::naming(path, second.error()));
    return {};
}

// Opens the disc, checks that it is the second game's and only then fetches the build profile.
// Failures of the first two steps are reported with the path; one from the profile passes through
// as it is. The disc is moved into the result, which owns it from then on.
Result<morvek_assets::morvek2::DiscInput> open_disc(const std::filesystem::path& path) {
    auto opened = source::platform::open_disc(path);
    if (!opened.ok()) return fail(startup::naming(path, opened.error()));
    morvek_assets::disc::Disc disc = std::move(*opened);
    MORVEK_TRY(second_game_disc(path, disc));
    morvek_assets::morvek2::BuildProfile profile = MORVEK_TRY(startup::morvek2_supported_build());
    return morvek_assets::morvek2::DiscInput{std::move(disc), std::move(profile)};
}

// The session stepped with the buttons, then captured.
Status capture_session(native::Session session, const Options& o, const settings::Settings& s,
                       const std::filesystem::path& output) {
    // With 0 ticks the session is captured just as it was loaded. The same buttons are held on
    // each step, and a failing step ends the command before a picture is written.
    for (uint32_t t = 0; t < o.ticks; ++t) MORVEK_TRY(session.step(o.buttons));
    return native::render::capture(session, s, output.string());
}

// Items 0 to 19 are counts of the player's inventory, item 20 its own.
void write_inventory(native::Session& session, const Options& o) {
    morvek_core::morvek2::actor::Actor* player = session.world.player();
    // A world without a player takes no loadout, and that is not an error.
    if (player == nullptr) return;
    // Only the items named are written; the others keep what the session loaded with. This differs
    // from inventory(), which builds a whole table.
    for (const auto& [item, count] : o.loadout) {
        if (item == kLastItem) player->inventory.resurrections = count;
        else player->inventory.set_amount(morvek_core::morvek2::inventory::Item{uint8_t(item)}, count);
    }
}

Status render_sequence(const morvek_assets::morvek2::DiscInput& disc, const Options& o, const settings::Settings& s,
                       const std::filesystem::path& output) {
    const auto campaign = MORVEK_TRY(morvek_assets::morvek2::campaign::Campaign::load(disc));
    // Compared while still 64 bits wide, so the narrowing to size_t below cannot turn a huge
    // number into a valid index.
    if (o.sequence >= campaign.sequences.size()) return fail(std::string(kMissingSequence));
    const auto& sequence = campaign.sequences[size_t(o.sequence)];
    // A story sequence has no session to step, so it goes to its own capture, which receives the
    // ticks and seed but neither the buttons nor the loadout.
    if (std::holds_alternative<morvek_assets::morvek2::campaign::kind::Story>(sequence.kind))
        return native::render::story::capture(disc, o.sequence, sequence.value, o.ticks, o.seed, s, output);
    native::Session session = MORVEK_TRY(native::Session::load(disc, size_t(o.sequence), o.seed));
    write_inventory(session, o);
    return capture_session(std::move(session), o, s, output);
}

// Plays from a campaign sequence or from the menu. The campaign is read first to check the
// sequence number, while `disc` is still whole; the playback then takes the disc over.
Status play_sequence(morvek_assets::morvek2::DiscInput disc, const std::filesystem::path& disc_path,
                     const Options& o, LoadedSettings s) {
    const auto campaign = MORVEK_TRY(morvek_assets::morvek2::campaign::Campaign::load(disc));
    // The menu starts without a sequence, so its number is not checked there.
    if (!o.menu && o.sequence >= campaign.sequences.size()) return fail(std::string(kMissingSequence));
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(disc_path, error);
    // The disc is remembered only once its campaign has loaded and the sequence exists. If the
    // full path cannot be resolved, the path as typed is remembered instead.
    MORVEK_TRY(discs::remember(error ? disc_path : canonical));
    std::optional<Loadout> loadout;
    // Without --loadout the playback gets no table at all, which is not the same as the table
    // inventory() makes from no entries: 255 for item 0 and 0 for the rest.
    if (!o.loadout.empty()) loadout = inventory(o);
    native::campaign::Playback playback =
        o.menu ? MORVEK_TRY(native::campaign::Playback::menu(std::move(disc), kDifficulty, o.seed, std::nullopt))
               : MORVEK_TRY(native::campaign::Playback::load(std::move(disc), size_t(o.sequence), kDifficulty, o.seed,
                                                             loadout, std::nullopt));
    return native::window::run_options(std::move(playback), std::move(s.settings), std::nullopt, s.first_run);
}

// Runs a stage of the main game's disc with the second game's disc beside it, either captured or
// played. Both ways share the opened source; `disc` is only lent to the render session but is
// moved into the playback, so it must not be used after that.
Status dravel(morvek_assets::morvek2::DiscInput disc, const Options& o, LoadedSettings s, bool render,
              const std::filesystem::path& output) {
    // The source distinguishes only hero 1 from the others: heroes 0 and 2 both pass 0 here, while
    // the full number goes to the session or playback below.
    native::dravel::Source source = MORVEK_TRY(native::dravel::Source::open(
        *o.dravel, o.stage, uint16_t(o.hero == 1 ? 1 : 0), o.layout, morvek_assets::script::Language::Japanese));
    const Loadout counts = inventory(o);
    if (render) {
        morvek_core::morvek2::world::Start start;
        start.hero = size_t(o.hero);
        start.seed = o.seed;
        // A render starts from the full table even without --loadout, so item 0 then has 255 and
        // the others 0. Playing passes nothing in that case.
        start.inventory = morvek_core::morvek2::inventory::Inventory::from_amounts(counts);
        native::Session session = MORVEK_TRY(source.session(disc, start, o.hero == 1, uint16_t(o.water_depth)));
        return capture_session(std::move(session), o, s.settings, output);
    }
    native::campaign::Playback playback = MORVEK_TRY(native::campaign::Playback::dravel_stage(
        std::move(disc), std::move(source), size_t(o.hero), kDifficulty, o.seed,
        o.loadout.empty() ? std::nullopt : std::optional<Loadout>(counts), uint16_t(o.water_depth)));
    return native::window::run_options(std::move(playback), std::move(s.settings), std::nullopt, s.first_run);
}

}  // namespace

// ---- play-m2, render-m2 and inspect-m2 ---------------------------------------

namespace sandbox_command {

using morvek_assets::format;
using morvek_assets::morvek2::DiscInput;
using morvek_assets::morvek2::edition::Edition;
using morvek_assets::morvek2::layout::Layout;
using morvek_assets::morvek2::level::Level;

// One element for each printed line. Neighbouring literals without a comma between them join into
// one line, so the commas decide where lines end.
inline constexpr std::array<std::string_view, 5> kUsageLines = {
    "morvek-pc inspect-m2 MORVEK2.cue",
    "morvek-pc play-m2 DRAVEL.cue MORVEK2.cue [--map ID] [--sequence ID] [--mode native|sandbox] "
    "[--difficulty easy|normal|hard]",
    "morvek-pc render-m2 DRAVEL.cue MORVEK2.cue OUTPUT.png [OPTIONS]",
    "Japan play defaults to native JP actors, AI, voices, swimming and campaign progression. The selected "
    "sequence determines the original character. F1 opens settings; F6 returns to the launcher. Original "
    "HUD/equipment presentation and some effects are still in development.",
    "Europe and render-m2 use the Dravel scenery sandbox. Japan can opt in with --mode sandbox. Sandbox options: "
    "--guards sword|spear|archer, --character vendaryo|quira, --music off|1..8. Map 7 is empty.",
};

inline constexpr std::string_view kNeedValue = "Sandbox options require a value";
inline constexpr std::string_view kInvalidOption = "Invalid sandbox option";
inline constexpr std::string_view kModeWords = "--mode needs native or sandbox";
inline constexpr std::string_view kGuardWords = "--guards needs sword, spear or archer";
inline constexpr std::string_view kMusicWords = "--music needs off or a theme number from 1 to 8";
inline constexpr std::string_view kNativeNeeds = "Native mode requires play-m2 and a Japanese disc";
inline constexpr std::string_view kNativeOverrides =
    "Guard, character and theme overrides require --mode sandbox; native JP uses the selected sequence's cast "
    "and audio";
inline constexpr std::string_view kNoMission =
    "No Japanese mission in that area; select a different --map or --sequence";

// The main-game guard kinds the --guards words name.
inline constexpr int16_t kSwordGuard = 16;
// The numbers do not follow the order of the words in the usage text: archer is 17 and spear 18.
inline constexpr int16_t kArcherGuard = 17;
inline constexpr int16_t kSpearGuard = 18;

// How play-m2 runs. When no --mode is given the choice stays empty, and command() settles it from
// the disc's edition.
enum class Mode : uint8_t { Native, Sandbox };

// What the option pairs asked for, before anything is checked against a disc. An empty optional
// means the option was not given, or for the theme that none is forced. The pairs in `passed` are
// not interpreted here; session::Options::parse reads them later, so a bad value among them is
// reported only then.
struct Choices {
    std::optional<uint64_t> map;
    std::optional<uint64_t> sequence;
    std::optional<Mode> mode;
    std::optional<int16_t> guards;
    std::optional<uint64_t> theme;  // 0 to 7
    bool music_given = false;       // a theme number, not off or retail
    bool character_given = false;
    bool difficulty_given = false;
    std::vector<std::string> passed;  // option, value, in order
};

// The number a --map or --sequence value names, with the parser's texts.
Result<uint64_t> number(const std::string& value) { return morvek_assets::parse_int<uint64_t>(value); }

// Stores one sandbox option in `c`. The value is tested for valid UTF-8 before the name, and an
// unreadable name is shown in a lossy form so that the message itself stays valid text. Later
// options override earlier ones, apart from those collected in `passed`, which keeps each pair.
Status read_pair(const std::string& name, const std::string& value, Choices& c) {
    if (!morvek_assets::utf8::valid(value)) return fail(std::string(kInvalidOption));
    if (!morvek_assets::utf8::valid(name)) return fail("Unknown sandbox option " + morvek_assets::utf8::lossy(name));
    if (name == "--map") {
        c.map = MORVEK_TRY(number(value));
    } else if (name == "--sequence") {
        c.sequence = MORVEK_TRY(number(value));
    } else if (name == "--mode") {
        if (value == "native") c.mode = Mode::Native;
        else if (value == "sandbox") c.mode = Mode::Sandbox;
        else return fail(std::string(kModeWords));
    } else if (name == "--guards") {
        if (value == "sword") c.guards = kSwordGuard;
        else if (value == "spear") c.guards = kSpearGuard;
        else if (value == "archer") c.guards = kArcherGuard;
        else return fail(std::string(kGuardWords));
    } else if (name == "--music") {
        // Both words undo an earlier number: "--music 3 --music off" ends with no theme and
        // music_given false, so native mode accepts it.
        if (value == "off" || value == "retail") {
            c.theme.reset();
            c.music_given = false;
        } else {
            const auto theme = morvek_assets::parse_int<uint64_t>(value);
            // Words that are not numbers get the --music text too, not the parser's. The theme is
            // stored counted from 0, so "8" becomes 7.
            if (!theme.ok() || *theme < 1 || *theme > kThemeNames.size()) return fail(std::string(kMusicWords));
            c.theme = *theme - 1;
            c.music_given = true;
        }
    } else if (name == "--character" || name == "--difficulty" || name == "--language") {
        // The flags only ever turn on, so a later option of another kind does not clear them.
        // --language sets neither, which lets native mode accept it while refusing --character.
        c.character_given = c.character_given || name == "--character";
        c.difficulty_given = c.difficulty_given || name == "--difficulty";
        c.passed.push_back(name);
        c.passed.push_back(value);
    } else {
        return fail("Unknown sandbox option " + name);
    }
    return {};
}

// Reads the options from index `first` on, two arguments at a time. Pairs are handled as they
// come, so a bad value early in the line is reported before a missing value at its end.
Result<Choices> read_options(const Args& args, size_t first) {
    Choices c;
    for (size_t i = first; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return fail(std::string(kNeedValue));
        MORVEK_TRY(read_pair(args[i], args[i + 1], c));
    }
    return c;
}

// Does for the sandbox commands what open_disc does for the JP ones, but takes the build profile
// from `parts`. A disc of the wrong game is refused before the profile is asked for.
Result<DiscInput> open_second(const std::filesystem::path& path, const CommandParts& parts) {
    auto opened = source::platform::open_disc_recording(path, nullptr);
    if (!opened.ok()) return fail(startup::naming(path, opened.error()));
    morvek_assets::disc::Disc disc = std::move(*opened);
    MORVEK_TRY(second_game_disc(path, disc));
    return DiscInput{std::move(disc), MORVEK_TRY(parts.morvek2_profile())};
}

// The map line's counts: terrain chunks, static props, unported effects.
struct Counts {
    size_t chunks = 0;
    size_t statics = 0;
    size_t unported = 0;
};
Counts counts(const Level& level) {
    return {level.scenery->size(), level.objects.static_model_count(), level.objects.unrendered_count()};
}

// Writes the bytes as they are, so a percent sign in the text has no meaning, and flushes at once:
// each line is out before the next map is loaded.
void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Loads each map in its base variant to count its contents, then lists the sequences. Lines are
// printed as the work goes on, so when a map fails to load, the lines of those before it have
// already been written.
Status inspect(const std::filesystem::path& path, const CommandParts& parts) {
    const DiscInput input = MORVEK_TRY(open_second(path, parts));
    for (const uint32_t map : MORVEK_TRY(Level::available(input))) {
        const Level level =
            MORVEK_TRY(Level::load_variant(input, map, morvek_assets::morvek2::level::Variant::Base, std::nullopt));
        const Counts n = counts(level);
        print(format("map {}: {} terrain chunks, {} static props, {} unported effects\n", map, n.chunks, n.statics,
                     n.unported));
    }
    for (const Layout& layout : MORVEK_TRY(Layout::available(input)))
        print(format("sequence {}: map {}, start [{}, {}, {}], {} actor placements\n", layout.sequence, layout.map,
                     layout.start[0], layout.start[1], layout.start[2], layout.actors.size()));
    return {};
}

// Starts the window on a native sequence. The second disc is opened by the caller only to check it
// and look up the sequence; the window receives its path and the sequence number, together with
// the main game's assets.
Status play_native(const Args& args, const DiscInput& input, const Choices& c, const CommandParts& parts) {
    if (c.guards || c.music_given || c.character_given) return fail(std::string(kNativeOverrides));
    std::optional<uint64_t> sequence = c.sequence;
    // An explicit --sequence wins and --map is then not looked at. Otherwise the first layout on
    // the wanted map is taken, or the first of all when no map was named.
    if (!sequence)
        for (const Layout& layout : MORVEK_TRY(Layout::available(input)))
            if (!c.map || layout.map == *c.map) {
                sequence = layout.sequence;
                break;
            }
    if (!sequence) return fail(std::string(kNoMission));
    const session::Options options = MORVEK_TRY(session::Options::parse(c.passed));
    const std::filesystem::path main_path = args[1];
    morvek_assets::game::GameAssets assets = MORVEK_TRY(parts.open_main(main_path));
    WindowStart start;
    start.morvek2 = std::make_pair(std::filesystem::path(args[2]), *sequence);
    // Passed on only when the player asked for one, so that the parser's default is not mistaken
    // for a choice.
    if (c.difficulty_given) start.difficulty = options.difficulty;
    return parts.run_window(std::move(assets), options, main_path, std::move(start));
}

// Opens the second game's scenery for the main game's engine, then plays it in the window or
// renders one frame. The sandbox is read before the main disc is opened, so a bad map or sequence
// is reported first.
Status sandbox(const Args& args, const DiscInput& input, const Choices& c, bool render,
               const CommandParts& parts) {
    const session::Options options = MORVEK_TRY(session::Options::parse(c.passed));
    const std::filesystem::path second = args[2];
    std::optional<uint32_t> map;
    if (c.map) {
        // Without this check 4294967296 would narrow to 0 and open map 0.
        if (*c.map > UINT32_MAX) return fail(std::string(morvek_assets::kParseTooLarge));
        map = uint32_t(*c.map);
    }
    Sandbox opened = MORVEK_TRY(Sandbox::read(input, second.string(), map,
                                              c.sequence ? std::optional<size_t>(size_t(*c.sequence)) : std::nullopt,
                                              c.guards));
    opened.music.theme = c.theme;
    if (!render) {
        std::error_code error;
        const std::filesystem::path canonical = std::filesystem::canonical(second, error);
        // Here a path that cannot be resolved ends the command, unlike in play_sequence, which
        // falls back to the path as typed.
        if (error) return fail(second.string() + ": " + error.message());
        MORVEK_TRY(discs::remember(canonical));
    }
    const Counts n = counts(opened.level);
    std::fprintf(stderr, "%s",
                 format("Morvek 2 map {}: {} terrain chunks, {} static props; {} procedural effects not imported\n",
                        opened.level.index, n.chunks, n.statics, n.unported)
                     .c_str());
    std::fflush(stderr);
    const std::filesystem::path main_path = args[1];
    morvek_assets::game::GameAssets assets = MORVEK_TRY(parts.open_main(main_path));
    if (!render) {
        WindowStart start;
        // The window takes the sandbox over, so `opened` is empty of use after this; the counts
        // and the level's index were printed before for that reason.
        start.sandbox = std::move(opened);
        return parts.run_window(std::move(assets), options, main_path, std::move(start));
    }
    morvek_core::game::Game game = MORVEK_TRY(opened.load(assets, options));
    // The game runs a fixed number of updates with no buttons held before the picture is taken.
    // args[3] exists, as command() requires four arguments for a render.
    for (uint32_t update = 0; update < capture::kRenderUpdates; ++update) MORVEK_TRY(game.step(0));
    return capture::frame(game, std::filesystem::path(args[3]), assets);
}

}  // namespace sandbox_command

// Turns the arguments of a JP command into options: the command name and paths are skipped, --menu
// is taken out, the rest is read in pairs, and last the combinations are checked. It reads no
// disc, so whether a sequence exists is left to the callers.
Result<NativeOptions> native_options(const Args& args) {
    const bool render = !args.empty() && args[0] == "render-m2-jp";
    // The render form has an output path more. Limiting the count to the arguments present keeps
    // the iterator below within the list when a path is missing.
    const size_t positional = std::min(args.size(), size_t(render ? 3 : 2));
    Options o;
    const Args rest(args.begin() + std::ptrdiff_t(positional), args.end());
    const Args kept = arguments::without_menu(rest);
    // --menu has no value and would shift the pairs after it, so it is removed first; a shorter
    // list shows that it was there.
    o.menu = kept.size() != rest.size();
    std::vector<arguments::Option> pairs;
    for (size_t i = 0; i < kept.size(); i += 2) {
        if (i + 1 >= kept.size()) return fail(std::string(kRequireValue));
        if (!morvek_assets::utf8::valid(kept[i]) || !morvek_assets::utf8::valid(kept[i + 1]))
            return fail(std::string(kInvalidOption));
        pairs.emplace_back(kept[i], kept[i + 1]);
    }
    // The pairs have all been formed by now, so a missing value at the end is reported before a
    // bad number at the start.
    for (const auto& [name, value] : pairs) MORVEK_TRY(read_option(name, value, o));
    // Whether an option was given is kept apart from its value, because a number equal to the
    // default looks the same either way.
    o.sequence_given = arguments::has_sequence(pairs);
    o.stage_given = arguments::has_stage_option(pairs);
    if (o.menu && (render || !o.loadout.empty() || o.sequence_given)) return fail(std::string(kMenuAlone));
    if (o.dravel) {
        // Stage, hero and layout are held to their ranges only with --dravel. Without it the
        // options that belong to a stage are refused altogether, whatever their values.
        if (o.stage > 10 || o.hero > 2 || o.layout < 1 || o.layout > 3 || o.menu || o.sequence_given)
            return fail(std::string(kDravelRanges));
    } else if (o.stage_given) {
        return fail(std::string(kNeedDravel));
    }
    return o;
}

std::string usage_text() {
    std::string out;
    for (const std::string_view line : sandbox_command::kUsageLines) {
        // The break goes before each line but the first, so the text ends without one and
        // help_text adds its own.
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

// The usage followed by the themes, numbered from 1 as --music expects them.
std::string help_text() {
    std::string out = usage_text() + "\nSandbox music (repeats the selected theme):\n";
    for (size_t theme = 0; theme < kThemeNames.size(); ++theme)
        out += morvek_assets::format("  {}: {}\n", theme + 1, kThemeNames[theme]);
    return out;
}

// Picks the sandbox command from its name, options and disc. The options are read first, then the
// second disc is opened, since its edition decides whether play-m2 runs native or as a sandbox.
Status command(const Args& args, const CommandParts& parts) {
    namespace sc = sandbox_command;
    // The command name alone prints the help and succeeds, while too few paths further down fail
    // with the usage.
    if (args.size() <= 1 || args[1] == "--help") {
        sc::print(help_text());
        return {};
    }
    const std::string& name = args[0];
    if (name == "inspect-m2" && args.size() == 2) return sc::inspect(args[1], parts);
    const bool render = name == "render-m2";
    const size_t positional = render ? 3 : 2;
    // The name counts as well: play-m2 needs three arguments with its two discs, render-m2 four
    // with the output. The indexing of `args` in the functions called below depends on this.
    if (args.size() < positional + 1) return fail(usage_text());
    const sc::Choices choices = MORVEK_TRY(sc::read_options(args, positional + 1));
    const morvek_assets::morvek2::DiscInput input = MORVEK_TRY(sc::open_second(args[2], parts));
    const sc::Edition edition = MORVEK_TRY(morvek_assets::morvek2::edition::detect(input.disc));
    const bool japan = edition == sc::Edition::Japan;
    // Without --mode, play-m2 on a Japanese disc is native, and a render or another edition is a
    // sandbox. An explicit native is kept even where it cannot run, so that the next line can
    // refuse it with a reason.
    const bool native = choices.mode == sc::Mode::Native || (!choices.mode && !render && japan);
    if (native && (render || !japan)) return fail(std::string(sc::kNativeNeeds));
    if (native) return sc::play_native(args, input, choices, parts);
    return sc::sandbox(args, input, choices, render, parts);
}

// Runs play-m2-jp and render-m2-jp. The options are checked first, then the disc is opened, then
// the settings are loaded, so each failure is reported before the slower or later steps begin.
Status native_command(const Args& args) {
    if (args.empty()) return fail(std::string(kRequireValue));
    const bool render = args[0] == "render-m2-jp";
    const size_t positional = render ? 3 : 2;
    if (args.size() < positional) return fail(std::string(kRequireValue));
    const Options o = MORVEK_TRY(native_options(args));
    const std::filesystem::path disc_path = args[1];
    const std::filesystem::path output = render ? std::filesystem::path(args[2]) : std::filesystem::path();
    morvek_assets::morvek2::DiscInput disc = MORVEK_TRY(open_disc(disc_path));
    LoadedSettings s = MORVEK_TRY(load_settings(render));
    // Comes before the render test because dravel() handles both playing and rendering. The
    // sequence paths below are for the campaign on the second disc alone.
    if (o.dravel) return dravel(std::move(disc), o, std::move(s), render, output);
    if (render) return render_sequence(disc, o, s.settings, output);
    return play_sequence(std::move(disc), disc_path, o, std::move(s));
}

// Replays a recorded input on one sequence and writes the result to standard output, with no
// window and no stored settings. The input file is read and parsed before the disc is opened, so a
// mistake in it shows up early.
Status replay_command(const Args& args) {
    if (args.size() < 3) return fail(std::string(kReplayUsage));
    // The options as play-m2-jp reads them, after the disc and the input.
    Args options{"play-m2-jp", args[1]};
    // "replay-m2 DISC INPUT --sequence 3" becomes "play-m2-jp DISC --sequence 3". The input path
    // must be left out, or it would be read as an option name.
    options.insert(options.end(), args.begin() + 3, args.end());
    const Options o = MORVEK_TRY(native_options(options));
    if (o.menu || o.dravel) return fail(std::string(kReplayAlone));
    const std::filesystem::path input = args[2];
    const morvek_assets::Bytes bytes = MORVEK_TRY(session::read_input(input));
    const auto runs = session::parse_inputs({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (!runs.ok()) return fail(input.string() + ":" + runs.error());
    morvek_assets::morvek2::DiscInput disc = MORVEK_TRY(open_disc(args[1]));
    const auto campaign = MORVEK_TRY(morvek_assets::morvek2::campaign::Campaign::load(disc));
    // Checked here, while the disc can still be read, because the playback takes it over below.
    if (o.sequence >= campaign.sequences.size()) return fail(std::string(kMissingSequence));
    std::optional<Loadout> loadout;
    if (!o.loadout.empty()) loadout = inventory(o);
    native::campaign::Playback playback = MORVEK_TRY(
        native::campaign::Playback::load(std::move(disc), size_t(o.sequence), kDifficulty, o.seed, loadout, std::nullopt));
    const Status played = native::replay::play(playback, *runs, std::cout);
    // Flushed before the status is returned, so that what a failed replay wrote up to that point
    // is not held back.
    std::cout.flush();
    return played;
}

}  // namespace morvek_pc::morvek2
