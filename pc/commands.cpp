/*
 * Carries out the program's sub-commands. Each function takes the argument list, turns its tail
 * into options, opens the disc or files it names and hands the result to the module that plays,
 * captures, exports or compares. Main-game assets come by three roads: startup::select for play,
 * startup::open for commands such as demo, render and the previews, and the local opened() for
 * replay, audit and the retail tape work. The first failure ends a command through MORVEK_TRY, so
 * the order of steps decides which error the user sees. Several functions take iterators or spans
 * past the operands directly, so the caller must have checked the argument count beforehand.
 */
#include "pc/commands.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/game/game_assets.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/edition.h"
#include "assets/parse.h"
#include "assets/utf8.h"
#include "core/game/game.h"
#include "pc/capture/frame.h"
#include "pc/capture/materials.h"
#include "pc/capture/models.h"
#include "pc/capture/sprites.h"
#include "pc/cli.h"
#include "pc/demo/player.h"
#include "pc/diagnostics/inspect.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/morvek2/native/benchmark.h"
#include "pc/retail/check.h"
#include "pc/retail/tape.h"
#include "pc/session/audit.h"
#include "pc/session/options.h"
#include "pc/session/replay.h"
#include "pc/sheathing/imports.h"
#include "pc/source/disc_source.h"
#include "pc/startup/dialogs.h"
#include "pc/startup/disc.h"
#include "pc/startup/select.h"
#include "pc/startup/supported_build.h"
#include "pc/storage/storage.h"
#include "pc/asset_export/export.h"
#include "pc/asset_export/interface.h"
#include "pc/web_export/export.h"
#include "pc/window/host.h"
#include "pc/window/play_request.h"
#include "pc/window/retail/recorder.h"
#include "pc/window/run.h"

namespace morvek_pc::commands {

namespace {

// The launch options of a command that dresses the heroes, and the outfit
// byte of its equipment (0 normal, 1 armour, 0xFF alternate).
struct Outfitted {
    // Parsed from the pairs that are left once the --outfit pairs are taken out.
    session::Options options;
    uint8_t outfit = 0;
};

// `--outfit` pairs among the launch option pairs.
morvek_assets::Result<Outfitted> outfitted(std::span<const std::string> pairs) {
    // Splits the list in two: --outfit pairs set the byte, the rest go on in their order to the
    // launch option parser. When --outfit is given twice, the later value stands.
    Outfitted out;
    std::vector<std::string> launch;
    for (size_t i = 0; i < pairs.size(); i += 2) {
        if (pairs[i] == "--outfit") {
            // A trailing --outfit with no value reads as an empty string, which matches none of
            // the three words and so gets the same message as a wrong word.
            const std::string value = i + 1 < pairs.size() ? pairs[i + 1] : std::string();
            if (value == "normal")
                out.outfit = 0;
            else if (value == "armour")
                out.outfit = 1;
            else if (value == "alternate")
                out.outfit = 0xFF;
            else
                return fail("--outfit requires normal, armour or alternate");
            continue;
        }
        launch.push_back(pairs[i]);
        // An option left without its value at the end is still passed on alone, so the parser gets
        // to judge it and it is not silently dropped here.
        if (i + 1 < pairs.size()) launch.push_back(pairs[i + 1]);
    }
    // The character is known only after the launch options are parsed, and it may stand after
    // --outfit in the list, so the alternate outfit can be tested only from here on.
    out.options = MORVEK_TRY(session::Options::parse(launch));
    if (out.outfit == 0xFF && out.options.character != 1)
        return fail("The alternate outfit is only available for Quira");
    return out;
}

// The mission of the options with seed 1 and nothing equipped but the
// outfit.
morvek_assets::Result<morvek_core::game::Game> outfitted_game(const morvek_assets::game::GameAssets& assets,
                                                              const Outfitted& chosen) {
    // The braces zero every slot, so the outfit byte is the only one that can differ from zero.
    session::Equipment equipment{};
    equipment[session::kOutfitByte] = chosen.outfit;
    return chosen.options.load_equipped(assets, session::kDefaultSeed, equipment);
}

// The main game's assets of a disc opened without verifying its contents
// and without recording its pages. A failure of the disc names it; a
// profile without digests is the program's, said as start-up says it.
morvek_assets::Result<morvek_assets::game::GameAssets> opened(const std::filesystem::path& path) {
    // The profile is moved into the assets further down, so both texts that depend on it, the
    // user's message and the plain error to recognise, are made first.
    auto profile = MORVEK_TRY(startup::supported_build());
    const std::optional<std::string> unconfigured =
        startup::configured(profile) ? std::nullopt : std::optional(startup::unconfigured_message(profile, path));
    const std::string not_configured = profile.not_configured().message;
    // The lambda gives MORVEK_TRY a function of its own to return from. A failure to open the disc
    // and a failure to open the assets both end up in one result, which is then worded in one
    // place.
    auto assets = [&]() -> morvek_assets::Result<morvek_assets::game::GameAssets> {
        auto disc = MORVEK_TRY(source::platform::open_disc_recording(path, nullptr));
        return morvek_assets::game::GameAssets::open(std::move(disc), std::move(profile));
    }();
    if (assets.ok()) return assets;
    // Errors are told apart by their text: only the exact not-configured message is replaced by
    // the start-up wording, and any other error gets the disc's path.
    if (unconfigured && assets.error() == not_configured) return fail(*unconfigured);
    return fail(startup::naming(path, assets.error()));
}

// The pieces between commas, empty ones kept.
std::vector<std::string> split_commas(const std::string& text) {
    // "a,,b" gives "a", "" and "b", and "a," gives "a" and "". An empty text gives one empty
    // piece, so the list never comes back empty.
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
        out.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    out.push_back(text.substr(start));
    return out;
}

// A recording that cannot be read at all is refused by its path before the
// comparison starts.
Status readable(const std::filesystem::path& recording) {
    // One byte is enough to bring out a failure to open or read, without loading the recording.
    const auto first = storage::read_prefix(recording, 1);
    if (!first.ok()) return fail(startup::naming(recording, first.error()));
    return {};
}

}  // namespace

Status play(const Args& args, startup::Dialogs& dialogs) {
    window::PlayRequest request = MORVEK_TRY(window::parse_play(args));
    // The second-game discs are connected before the main disc is chosen, so a bad one ends the
    // command before select() can use the dialogs.
    for (const std::filesystem::path& disc : request.morvek2_discs) MORVEK_TRY(morvek2::discs::connect(disc));
    auto selection = MORVEK_TRY(startup::select(request.disc, dialogs));
    // No selection is not an error: the command ends successfully without opening a window.
    if (!selection) return {};
    // Only the assets are moved out of the selection; its path is a separate member and can still
    // be read in the same call.
    return window::run(std::move(selection->assets), std::move(request.options), selection->path,
                       std::move(request.record), std::nullopt, std::move(request.startup));
}

Status demo(const Args& args) {
    // The listing needs no disc, so it is settled before anything is opened. --studio counts
    // wherever it stands among the arguments.
    if (args.at(1) == "--list") {
        bool studio = false;
        for (const std::string& argument : args) studio = studio || argument == "--studio";
        return demo::Player::list(studio);
    }
    // at(1) has already shown that there are two arguments, so this range is at worst empty.
    const std::vector<std::string> rest(args.begin() + 2, args.end());
    demo::Player player = MORVEK_TRY(demo::Player::parse(rest));
    const std::filesystem::path disc(args.at(1));
    auto assets = MORVEK_TRY(startup::open(disc));
    return window::run(std::move(assets), session::Options{}, disc, std::nullopt, std::move(player),
                       window::Startup{});
}
// Requires the command and the disc to be present, because the range from the third argument is
// taken before at(1) is reached. The options are parsed before the disc is opened, so a mistyped
// one fails without touching the disc.
Status benchmark(const Args& args) {
    const std::vector<std::string> rest(args.begin() + 2, args.end());
    window::benchmark::Options request = MORVEK_TRY(window::benchmark::Options::parse(rest));
    const std::filesystem::path disc(args.at(1));
    // The Japanese second-game disc has its own scenes; every other disc
    // takes the main game's road.
    {
        // The block limits the life of this first opening: unless the disc is handed to the second
        // game's benchmark, it is released before startup::open opens the same path again.
        morvek_assets::disc::Disc opened = MORVEK_TRY(source::platform::open_disc(disc));
        // The result is kept and not passed to MORVEK_TRY, because a disc whose edition can't be
        // detected is no failure here; it goes on to the main game.
        const morvek_assets::Result<morvek_assets::morvek2::edition::Edition> edition =
            morvek_assets::morvek2::edition::detect(opened);
        if (edition.ok() && edition.value() == morvek_assets::morvek2::edition::Edition::Japan) {
            morvek_assets::morvek2::BuildProfile profile = MORVEK_TRY(startup::morvek2_supported_build());
            return morvek2::native::benchmark::command(
                morvek_assets::morvek2::DiscInput{std::move(opened), std::move(profile)}, std::move(request));
        }
    }
    auto assets = MORVEK_TRY(startup::open(disc));
    window::Startup startup;
    // The main game's benchmark runs inside the ordinary window loop; the request travels in the
    // start-up settings.
    startup.benchmark = std::move(request);
    return window::run(std::move(assets), session::Options{}, disc, std::nullopt, std::nullopt, std::move(startup));
}
Status replay(const Args& args) {
    std::optional<std::filesystem::path> capture;
    std::vector<std::string> launch;
    // Options come in pairs from the fourth argument, so --capture is recognised only in a name
    // position; the same word as another option's value is passed on with its option.
    for (size_t i = 3; i < args.size(); i += 2) {
        if (args[i] == "--capture") {
            // Refuses a second --capture as well as one without a path.
            if (capture || i + 1 >= args.size()) return fail("Replay accepts one --capture OUTPUT.png");
            capture = args[i + 1];
            continue;
        }
        launch.push_back(args[i]);
        if (i + 1 < args.size()) launch.push_back(args[i + 1]);
    }
    const auto options = MORVEK_TRY(session::Options::parse(launch));
    const auto assets = MORVEK_TRY(opened(std::filesystem::path(args.at(1))));
    // The flag tells replay whether any launch options were given. --capture was taken out above,
    // so it alone does not set it.
    const auto game =
        MORVEK_TRY(session::replay(assets, options, std::filesystem::path(args.at(2)), !launch.empty(), std::cout));
    if (const auto ended = session::ended_line(game)) {
        // Standard output is flushed before the line goes to stderr, so the two keep their order
        // when both reach the same terminal.
        std::cout.flush();
        startup::print_line(stderr, *ended);
    }
    if (capture) {
        std::cout.flush();
        return capture::frame(game, *capture, assets);
    }
    return {};
}
Status audit(const Args& args) {
    const auto assets = MORVEK_TRY(opened(std::filesystem::path(args.at(1))));
    // The status is held until the output is flushed, so whatever the audit wrote is pushed out
    // when it fails too.
    const Status status = session::audit(assets, std::cout);
    std::cout.flush();
    return status;
}
Status inspect_report(const Args& args) {
    const std::filesystem::path report(args.at(1));
    // Put before both the read error and the parse error, so each names the report it is about.
    const std::string named = report.string() + ": ";
    // The read stops at the limit, so an oversized file is not loaded whole.
    const morvek_assets::Bytes bytes =
        MORVEK_TRY_CONTEXT(named, storage::read_prefix(report, diagnostics::kInspectReadLimit));
    const std::string text = MORVEK_TRY_CONTEXT(named, diagnostics::inspect(bytes));
    std::cout << text;
    std::cout.flush();
    return {};
}
Status import_m2_moves(const Args& args) {
    const std::filesystem::path source(args.at(1));
    auto read = sheathing::imports::from_path(source);
    if (!read.ok()) return fail(startup::naming(source, read.error()));
    const auto moves = std::move(read).value();
    // The moves are encoded in full before the output path is touched, so a failed encoding leaves
    // an existing file as it was. The success message comes only after the write.
    const morvek_assets::Bytes bytes = MORVEK_TRY(sheathing::imports::encode(moves));
    MORVEK_TRY(storage::atomic_write(std::filesystem::path(args.at(2)), bytes));
    std::cout << "Exported Brennomar moves for personal use. Import the .m2moves file under F1 > Movement.\n";
    std::cout.flush();
    return {};
}
Status render(const Args& args) {
    // Takes the arguments after the disc and the output path, so both must be present.
    const std::vector<std::string> launch(args.begin() + 3, args.end());
    const auto options = MORVEK_TRY(session::Options::parse(launch));
    const auto assets = MORVEK_TRY(startup::open(std::filesystem::path(args.at(1))));
    return capture::render(assets, std::filesystem::path(args.at(2)), options);
}
Status export_assets(const Args& args) {
    // The outfit and launch options are checked before the disc is opened. subspan(3) requires at
    // least three arguments.
    const auto chosen = MORVEK_TRY(outfitted(std::span<const std::string>(args).subspan(3)));
    const auto assets = MORVEK_TRY(startup::open(std::filesystem::path(args.at(1))));
    const auto game = MORVEK_TRY(outfitted_game(assets, chosen));
    return visuals::exports::write(game, std::filesystem::path(args.at(2)));
}
Status export_interface(const Args& args) {
    // The interface export works from the assets alone, so no mission is loaded.
    const auto assets = MORVEK_TRY(startup::open(std::filesystem::path(args.at(1))));
    return visuals::exports::interface::write(assets, std::filesystem::path(args.at(2)));
}
Status preview_materials(const Args& args) {
    uint32_t ticks = 0;
    std::vector<std::string> launch;
    // The first four arguments are the command, disc, output and texture list. --ticks pairs are
    // taken out here and the last one given wins; other pairs go to the launch parser.
    for (size_t i = 4; i < args.size(); i += 2) {
        if (args[i] != "--ticks") {
            launch.push_back(args[i]);
            if (i + 1 < args.size()) launch.push_back(args[i + 1]);
            continue;
        }
        // A missing value becomes an empty string and goes through the same check as a malformed
        // or too large one, so all of them share one message.
        const auto value = morvek_assets::parse_int<uint32_t>(i + 1 < args.size() ? args[i + 1] : std::string());
        if (!value || *value > capture::materials::kMaxTicks) return fail("--ticks requires 0–108000");
        ticks = *value;
    }
    const auto options = MORVEK_TRY(session::Options::parse(launch));
    const auto assets = MORVEK_TRY(startup::open(std::filesystem::path(args.at(1))));
    // The list is checked before it is split, so the renderer is handed only valid UTF-8
    // identities.
    if (!morvek_assets::utf8::valid(args.at(3))) return fail("Texture identities must be UTF-8");
    return capture::materials::render(assets, std::filesystem::path(args.at(2)), split_commas(args.at(3)), options,
                                      ticks);
}
Status preview_models(const Args& args) {
    std::optional<std::string> background;
    std::vector<std::string> pairs;
    // --background is held back here; --outfit stays among the pairs, since outfitted() takes it
    // out next.
    for (size_t i = 4; i < args.size(); i += 2) {
        if (args[i] == "--background") {
            // A missing value is stored as an empty string and not as nothing, so the check below
            // can tell it from an absent option and refuse it.
            background = i + 1 < args.size() ? args[i + 1] : std::string();
            continue;
        }
        pairs.push_back(args[i]);
        if (i + 1 < args.size()) pairs.push_back(args[i + 1]);
    }
    const auto chosen = MORVEK_TRY(outfitted(pairs));
    const auto assets = MORVEK_TRY(startup::open(std::filesystem::path(args.at(1))));
    const auto game = MORVEK_TRY(outfitted_game(assets, chosen));
    if (!morvek_assets::utf8::valid(args.at(3))) return fail("Model identities must be UTF-8");
    if (background && *background != "black" && *background != "grey")
        return fail("--background requires black or grey");
    // Comparing an empty optional with "grey" gives false, so leaving --background out means the
    // same as asking for black.
    return capture::models::render(game, std::filesystem::path(args.at(2)), split_commas(args.at(3)),
                                   background == "grey");
}
Status preview_sprites(const Args& args) {
    const std::vector<std::string> launch(args.begin() + 4, args.end());
    const auto options = MORVEK_TRY(session::Options::parse(launch));
    const auto assets = MORVEK_TRY(startup::open(std::filesystem::path(args.at(1))));
    // Sprites need a loaded mission, but this preview uses the plain load and has no outfit
    // handling of its own.
    const morvek_core::game::Game game = MORVEK_TRY(options.load(assets));
    if (!morvek_assets::utf8::valid(args.at(3))) return fail("Sprite indices must be UTF-8");
    return capture::sprites::render(game, std::filesystem::path(args.at(2)), split_commas(args.at(3)));
}
Status prepare_web(const Args& args) {
    // Only the presence of a fourth argument sets the last flag; its text is not looked at here.
    return web_export::export_tree(std::filesystem::path(args.at(1)), std::filesystem::path(args.at(2)),
                                   args.size() == 4);
}
Status check_retail(const Args& args) {
    retail::Coverage coverage = retail::Coverage::CompleteMissions;
    uint64_t limit = 0;
    // Three arguments compare complete missions. A fourth is either --scenario or a number: 500,
    // say, selects Prefix with limit 500. In the other two modes the limit stays 0.
    if (args.size() == 4) {
        const std::string word = morvek_assets::utf8::lossy(args[3]);
        if (word == "--scenario") {
            coverage = retail::Coverage::Scenario;
        } else {
            limit = MORVEK_TRY(morvek_assets::parse_int<uint64_t>(word));
            coverage = retail::Coverage::Prefix;
        }
    }
    const std::filesystem::path disc_path(args.at(1));
    auto opened_disc = source::platform::open_disc_recording(disc_path, nullptr);
    if (!opened_disc.ok()) return fail(startup::naming(disc_path, opened_disc.error()));
    auto disc = std::move(*opened_disc);
    const std::filesystem::path recording(args.at(2));
    MORVEK_TRY(readable(recording));
    // The second game is recognised by its executable on the disc. It is tested before the main
    // game's profile is fetched, so that check does not depend on the profile.
    if (disc.find(morvek_assets::morvek2::edition::kExecutablePath).ok())
        return retail::morvek2::check(disc, recording, coverage, limit);
    auto profile = MORVEK_TRY(startup::supported_build());
    const auto assets = MORVEK_TRY(morvek_assets::game::GameAssets::open(std::move(disc), std::move(profile)));
    return retail::check(assets, recording, coverage, limit, std::nullopt);
}
Status prepare_retail(const Args& args) {
    // The sixth argument can only be --scenario, and anything else is answered with the usage text
    // before the disc is opened.
    if (args.size() == 6 && args[5] != "--scenario") return fail(cli::usage(args[0]));
    const auto assets = MORVEK_TRY(opened(std::filesystem::path(args.at(1))));
    const auto coverage = args.size() == 6 ? retail::Coverage::Scenario : retail::Coverage::CompleteMissions;
    MORVEK_TRY(readable(std::filesystem::path(args.at(2))));
    // The same comparison as check_retail, but with two output paths for the export and no limit
    // on the coverage.
    return retail::check(assets, std::filesystem::path(args.at(2)), coverage, 0,
                         retail::Export{std::filesystem::path(args.at(3)), std::filesystem::path(args.at(4))});
}
Status record_retail(const Args& args) {
    const std::filesystem::path disc_path(args.at(1));
    const auto assets = MORVEK_TRY(opened(disc_path));
    const std::filesystem::path tape_path(args.at(2));
    const auto tape = MORVEK_TRY_CONTEXT(tape_path.string() + ": ", retail::tape::Tape::open(tape_path));
    uint64_t start = 0;
    std::optional<uint64_t> end;
    // Both bounds are optional. Without the fifth argument the start is 0; without the sixth the
    // end stays empty, which keeps "no end given" apart from an end of 0.
    if (args.size() >= 5) start = MORVEK_TRY(morvek_assets::parse_int<uint64_t>(morvek_assets::utf8::lossy(args[4])));
    if (args.size() >= 6) end = MORVEK_TRY(morvek_assets::parse_int<uint64_t>(morvek_assets::utf8::lossy(args[5])));
    return window::retail::record(assets, disc_path, tape, std::filesystem::path(args.at(3)), start, end);
}

}  // namespace morvek_pc::commands
