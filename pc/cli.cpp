/*
 * Turns the program's arguments into one handler call and its result into an exit status. main
 * collects the arguments, main_with reports failures, and run_with does the choosing: it supplies
 * a missing "play", splits "--name=value" words, answers version and help requests, then tries the
 * second game's commands, play and finally the command table. Handlers are passed in as a table of
 * function pointers, so the dispatcher itself does not depend on the real ones. The usage lines
 * are shared data: help, error texts and the test for a disc argument all read them, so their
 * wording affects behaviour too.
 */
#include "pc/cli.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <utility>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/utf8.h"
#include "pc/commands.h"
#include "pc/morvek2/command.h"
#include "pc/process/process.h"
#include "pc/session/options.h"
#include "pc/source/disc_names.h"
#include "pc/startup/dialogs.h"
#include "pc/startup/disc.h"
#include "pc/startup/profile.h"
#include "pc/startup/supported_build.h"
#include "pc/storage/storage.h"
#include "pc/window/run.h"

namespace morvek_pc {

namespace cli {

namespace {

// The largest size_t: no argument count exceeds it, so accepts() sets no upper limit and the
// handler judges the remaining words.
constexpr size_t kAny = static_cast<size_t>(-1);

// The limits count the sub-command's own name, so "verify DISC" is exactly 2. play and the second
// game's play, render and inspect commands are absent because run_with hands them over before it
// searches this table.
const std::array kCommands = {
    Command{"benchmark", commands::benchmark, 2, kAny},
    Command{"demo", commands::demo, 2, kAny},
    Command{"replay", commands::replay, 3, kAny},
    Command{"replay-m2", morvek2::replay_command, 3, kAny},
    Command{"check-retail", commands::check_retail, 3, 4},
    Command{"prepare-retail", commands::prepare_retail, 5, 6},
    Command{"record-retail", commands::record_retail, 4, 6},
    Command{"inspect-report", commands::inspect_report, 2, 2},
    Command{"import-m2-moves", commands::import_m2_moves, 3, 3},
    Command{"verify", startup::verify, 2, 2},
    Command{"profile", startup::profile::command, 2, 3},
    Command{"inspect", startup::inspect, 2, 3},
    Command{"audit", commands::audit, 2, 2},
    Command{"render", commands::render, 3, kAny},
    Command{"export-assets", commands::export_assets, 3, kAny},
    Command{"export-interface", commands::export_interface, 3, 3},
    Command{"preview-materials", commands::preview_materials, 4, kAny},
    Command{"preview-models", commands::preview_models, 4, kAny},
    Command{"preview-sprites", commands::preview_sprites, 4, kAny},
    Command{"prepare-web", commands::prepare_web, 3, 4},
};

// The word after "morvek-pc " is matched by code, so it must equal the sub-command's name. A
// command added to kCommands without a line here would fail with an empty usage text and could
// have its name taken for a disc folder. A sub-command may have several lines, as demo does.
const auto kUsageLines = std::to_array<std::string_view>({
    "morvek-pc play [DISC] [OPTIONS] [--quick] [--morvek2 DISC]... [--record DIRECTORY]",
    "morvek-pc benchmark DISC [--preset NAME | --auto 30|60|120] [--size WIDTHxHEIGHT] [--seconds 2..120] "
    "[--output REPORT.json] [--offscreen]",
    "morvek-pc demo DISC [--clips moon,shadows,motion] [--loop | --exit] [--clean] [--mute] [--duration SECONDS] "
    "[--catalog FILE | --studio] [--video OUTPUT.mp4] [--sound]",
    "morvek-pc demo --list",
    "morvek-pc replay DISC INPUT.txt [OPTIONS] [--capture OUTPUT.png]",
    morvek2::kReplayUsage,
    "morvek-pc check-retail DISC UPDATES.ram.gz [UPDATE_LIMIT | --scenario]",
    "morvek-pc prepare-retail DISC UPDATES.ram.gz ARCHIVE.json REPLAY.json [--scenario]",
    "morvek-pc record-retail DISC REPLAY.json VIDEO.mp4 [START_FRAME [END_FRAME]]",
    "morvek-pc inspect-report REPORT.json",
    "morvek-pc import-m2-moves MORVEK2.cue OUTPUT.m2moves",
    "morvek-pc inspect-m2 MORVEK2.cue",
    "morvek-pc play-m2 DRAVEL.cue MORVEK2.cue [--map ID | --sequence ID] [--guards sword|spear|archer]",
    "morvek-pc render-m2 DRAVEL.cue MORVEK2.cue OUTPUT.png [OPTIONS]",
    "morvek-pc play-m2-jp MORVEK2.cue [--menu | --sequence ID] [--seed N] [--loadout 4:20]",
    "morvek-pc render-m2-jp MORVEK2.cue OUTPUT.png [--sequence ID] [--ticks N] [--buttons HEX]",
    "morvek-pc verify DISC",
    "morvek-pc profile DISC [--save]",
    "morvek-pc inspect DISC [ASSET]",
    "morvek-pc audit DISC",
    "morvek-pc render DISC OUTPUT.png [OPTIONS]",
    "morvek-pc export-assets DISC DIRECTORY [OPTIONS]",
    "morvek-pc export-interface DISC DIRECTORY",
    "morvek-pc preview-materials DISC DIRECTORY TEXTURE_IDS [OPTIONS]",
    "morvek-pc preview-models DISC DIRECTORY MODEL_IDS [OPTIONS] [--outfit normal|armour|alternate] "
    "[--background black|grey]",
    "morvek-pc preview-sprites DISC DIRECTORY SPRITE_INDICES [OPTIONS]",
    "morvek-pc prepare-web DISC DIRECTORY [--artwork]",
});

// The count is checked first, which makes the indexed reads below valid. For the other commands
// the count is the whole test, and the words themselves are left to the handler.
bool accepts(const Command& c, const Args& args) {
    if (args.size() < c.min_args || args.size() > c.max_args) return false;
    // prepare-web takes a fourth argument only when it is --artwork.
    if (c.name == "prepare-web" && args.size() == 4) return args[3] == "--artwork";
    // profile takes a third only when it is --save.
    if (c.name == "profile" && args.size() == 3) return args[2] == "--save";
    return true;
}

// play-m2, render-m2 and inspect-m2 over the installed profiles and the
// program's main window: put together here, above both.
Status morvek2_command(const Args& args) {
    // The second game's code receives these functions as callbacks, so it can check a build, open
    // the main disc and start the window through this layer. The lambdas capture nothing and so
    // hold no reference to this call's locals.
    morvek2::CommandParts parts;
    parts.morvek2_profile = [] { return startup::morvek2_supported_build(); };
    parts.open_main = [](const std::filesystem::path& path) { return startup::open(path); };
    parts.run_window = [](morvek_assets::game::GameAssets&& assets, const session::Options& options,
                          const std::filesystem::path& path, morvek2::WindowStart&& start) {
        // Moves the sandbox and the second game's state out of start, which must not be used for
        // them afterwards.
        window::Startup startup;
        startup.sandbox = std::move(start.sandbox);
        startup.morvek2 = std::move(start.morvek2);
        startup.difficulty = start.difficulty;
        return window::run(std::move(assets), options, path, std::nullopt, std::nullopt, std::move(startup));
    };
    return morvek2::command(args, parts);
}

// Writes by length, so a percent sign in the text is not read as a format. The flush makes the
// text appear before anything a later step sends to another stream.
void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

std::span<const Command> commands() { return kCommands; }

// The result owns nothing: it holds a view of the static kCommands and a pointer to the dialogs
// object, which must outlive it.
Handlers default_handlers() {
    return Handlers{kCommands, commands::play, morvek2::native_command, morvek2_command, &startup::native_dialogs()};
}

bool disc_argument(const std::string& argument) {
    // A sub-command's own word is the sub-command, whatever the working
    // folder holds: `./play` names a folder so called.
    const std::string own = "morvek-pc " + argument;
    // The name must match as a whole word: "play" matches its usage line, while "pla" does not and
    // goes on to the path tests.
    for (std::string_view line : kUsageLines)
        if (line == own || line.starts_with(own + " ")) return false;
    // Trailing slashes go first because lstat follows a symbolic link written as "link/", which
    // would make it count as a folder. A lone "/" is kept.
    std::string_view path = argument;
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);

    struct stat st{};
    // A folder counts only as itself: a symbolic link to one does not.
    if (!path.empty() && lstat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    // Decides by name alone, so a mistyped "gmae.cue" is still sent to play as a disc instead of
    // being reported as an unknown command.
    const auto extension = source::platform::extension(std::string(path));
    if (!extension) return false;
    for (std::string_view e : source::platform::disc_extensions())
        if (*extension == e) return true;
    return false;
}

// Expects the arguments as the user gave them, before run_with inserts "play". "game.cue --quick"
// counts as graphical, but "play game.cue" does not, since play counts only when alone.
bool graphical(const Args& args) {
    if (args.empty()) return true;
    if (disc_argument(args[0])) return true;
    return args.size() == 1 && args[0] == "play";
}

std::string version_line() { return morvek_assets::format("morvek-pc {} ({})", program_version(), build_identifier()); }

// The literals below join into one string, so a line ends only where "\n" is written and a space
// must be kept at each join.
std::string help_text() {
    std::string out;
    for (auto line : kUsageLines) {
        out += line;
        out += '\n';
    }
    out += "\n";
    out +=
        "Started without arguments, morvek-pc reuses the last verified disc or lets you choose one; you can also "
        "drag a .cue file onto the executable.\n\n"
        "play, demo, benchmark and the second game's commands say more of their options, and every other "
        "command its own usage: see `morvek-pc SUB --help`.\n\n"
        "DISC is the supported disc's .cue with its .bin files beside it, a folder holding the CUE/BIN files, a "
        "ZIP, TAR, TAR.GZ, TAR.XZ or TAR.ZST archive of them (unpacked once into a local cache), or a raw .bin or "
        ".iso image. Native play verifies the executables and the base artwork with SHA-256. profile DISC prints the "
        "sizes and SHA-256 digests of a disc's game files; with --save it records them for your own copy in "
        "supported-build.json or morvek2-supported-build.json of your configuration folder, which play and verify "
        "read where the program holds no digests and a new build leaves alone.\n\n"
        "OPTIONS: --character vendaryo|quira --mission 1..10|training --layout 1..3|random --difficulty "
        "easy|normal|hard --language english|french|italian|japanese\n\n"
        "In the game F6 opens the quick launcher and F1 the settings. replay runs a mission without a window from "
        "INPUT.txt (lines of a tick count and hexadecimal buttons; lines from # on are comments) and prints the "
        "game state after every tick as CSV; when the mission ends it stops there and says on the error stream how it "
        "ended (Complete or GameOver). play --record DIRECTORY writes an input file of that form for every "
        "mission played.\n\n"
        "inspect lists the disc's stages, or prints the size of one ASSET of the data volume; audit loads every "
        "mission for both characters and samples every animation; render captures the selected mission after 30 "
        "ticks. An explicit MORVEK_SETTINGS applies its visual settings to render, replay and record-retail "
        "captures.\n";
    return out;
}

// This text and the demo, benchmark and native ones repeat their usage lines by hand. A changed
// option has to be edited both here and in kUsageLines.
std::string play_help() {
    return "morvek-pc play [DISC] [OPTIONS] [--quick] [--morvek2 DISC]... [--record DIRECTORY]\n"
           "DISC may be a CUE, a disc folder, a ZIP or a compressed TAR, before the options or among them. --morvek2 can be repeated to connect both "
           "the European and the Japanese Morvek 2 disc; their paths are remembered, and F6 selects missions of "
           "the main game or either imported edition's areas.\n"
           "Without DISC the last verified disc is reused if available, else a file picker opens. The BIN files "
           "must stay beside the CUE. Only Kelvash Dravel VKRM-662.07 is supported; its executables and base "
           "artwork are verified with SHA-256.\n"
           "F1: settings and benchmarks.\n";
}

std::string demo_help() {
    return "morvek-pc demo DISC [--clips moon,shadows,motion] [--loop | --exit] [--clean] [--mute] "
           "[--duration SECONDS] [--catalog FILE | --studio] [--video OUTPUT.mp4] [--sound]\n"
           "--video renders the clips offline to an MP4 file at 3840x2160 and exactly 60 frames per second, one "
           "chapter per clip; the video is silent unless --sound is given.\n"
           "Keys: Space, P or F3 pause and resume; Left and Right go to the previous and next clip; Home restarts "
           "the clip; Tab opens the clip picker; H shows or hides the captions; V the transport bar; Escape "
           "exits.\n";
}

std::string benchmark_help() {
    return "morvek-pc benchmark DISC [--preset NAME | --auto 30|60|120] [--size WIDTHxHEIGHT] [--seconds 2..120] "
           "[--output REPORT.json] [--offscreen]\n"
           "The benchmark plays a fixed set of scenes for the given number of seconds each (8 by default) with "
           "one visual preset, or tunes the settings automatically toward a target frame rate with --auto, and "
           "measures frame times; --output writes the report as JSON. A Japanese Morvek 2 disc runs the second "
           "game's fixed benchmark instead.\n";
}

std::string native_help() {
    return "morvek-pc play-m2-jp MORVEK2.cue [--menu | --sequence ID] [--seed N] [--loadout 4:20]\n"
           "morvek-pc render-m2-jp MORVEK2.cue OUTPUT.png [--sequence ID] [--ticks N] [--buttons HEX]\n"
           "Experimental M1 stage mode: --dravel DRAVEL.cue --stage 0 --hero 0 --layout 1\n"
           "In this mode a Kelvash Dravel stage (0 to 10) with one of its enemy layouts (1 to 3) is converted and "
           "played on the Morvek 2 engine, with the given hero (0 or 1).\n"
           "Open water on the converted stage is 4000 game units deep by default; --water-depth 0–16000 in "
           "multiples of 10, 0 disables it.\n";
}

// The space that ends the prefix keeps "play" from also matching "play-m2". A name without a
// matching line gives an empty string.
std::string usage(std::string_view name) {
    std::string out;
    const std::string prefix = "morvek-pc " + std::string(name) + " ";
    for (std::string_view line : kUsageLines)
        if (line.starts_with(prefix)) {
            // The seven spaces are as wide as "Usage: ", so the two lines of demo start in the
            // same column.
            out += out.empty() ? "Usage: " : "\n       ";
            out += line;
        }
    return out;
}

// The name comes straight from the command line and may hold bytes that are not valid UTF-8, so it
// goes through the lossy conversion before it joins the message.
std::string unknown_command(std::string_view name) {
    std::string out = "Unknown command '" + morvek_assets::utf8::lossy(name) + "'. The commands are:";
    for (std::string_view line : kUsageLines) {
        out += "\n  ";
        out += line;
    }
    return out;
}

namespace {

bool help_flag(const std::string& argument) { return argument == "--help" || argument == "-h"; }

// The words that stand alone, in every sub-command that reads them.
constexpr auto kFlags = std::to_array<std::string_view>({"--artwork", "--clean", "--exit", "--help", "--list",
                                                          "--loop", "--menu", "--mute", "--offscreen", "--quick",
                                                          "--save", "--scenario", "--sound", "--studio"});

// "--name=value" is "--name value", for every sub-command's options; the
// sub-command's name itself stays as it is.
Result<Args> split_option_values(Args args) {
    // Starts at 1 to leave the name alone. The list grows while it is walked: {"render",
    // "--mission=3"} becomes {"render", "--mission", "3"}.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        const size_t equals = word.find('=');
        // Words without the dashes pass unchanged, so a path may contain "=". An equals sign at
        // position 2 means "--=...", which has no name to split off.
        if (!word.starts_with("--") || equals == std::string::npos || equals == 2) continue;
        std::string name = word.substr(0, equals);
        // A flag reads no value, so "--loop=1" is refused here; split, it would leave a stray "1"
        // among the arguments.
        if (std::find(kFlags.begin(), kFlags.end(), name) != kFlags.end())
            return fail(morvek_assets::utf8::lossy(name) + " takes no value");
        // Only the first "=" separates, so "--output=a=b.json" keeps "a=b.json", and "--output="
        // gives an empty value. Name and value are copied before the list changes, because word
        // refers to an element that is about to be overwritten.
        std::string value = word.substr(equals + 1);
        args[i] = std::move(name);
        args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(value));
        // Steps over the value just inserted, so that "--output=--a=b" does not have its value
        // split a second time.
        ++i;
    }
    return args;
}

// A sub-command's own help: its help text, else its usage lines; none for
// a name that is no sub-command.
std::optional<std::string> sub_command_help(const std::string& name) {
    // These names have longer texts of their own; the others are answered from their usage lines
    // below.
    if (name == "play") return play_help();
    if (name == "demo") return demo_help();
    if (name == "benchmark") return benchmark_help();
    if (name == "render-m2-jp" || name == "play-m2-jp") return native_help();
    if (name == "play-m2" || name == "render-m2" || name == "inspect-m2") return morvek2::help_text();
    const std::string prefix = "morvek-pc " + name + " ";
    std::string out;
    for (std::string_view line : kUsageLines)
        if (line.starts_with(prefix)) {
            out += line;
            out += '\n';
        }
    // No value, rather than an empty text, lets run_with carry on, so "foo --help" ends in the
    // unknown command error.
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace

Status run_with(const Args& input, const Handlers& handlers) {
    Args args = input;
    // After this args[0] exists and is a sub-command's word or an option: no arguments become
    // {"play"}, and "game.cue --quick" becomes {"play", "game.cue", "--quick"}. It comes before
    // the split, which leaves the first word untouched and so must find the name there.
    if (args.empty() || disc_argument(args[0])) args.insert(args.begin(), "play");
    args = MORVEK_TRY(split_option_values(std::move(args)));
    // A reference into args, so the list must not be changed from here on.
    const std::string& name = args[0];

    if (name == "--version") {
        print(version_line() + "\n");
        return {};
    }
    // Help counts only directly after the name. Further along, "--help" reaches the handler like
    // any other word.
    if (args.size() >= 2 && help_flag(args[1]))
        if (const std::optional<std::string> help = sub_command_help(name)) {
            print(*help);
            return {};
        }
    if (name == "render-m2-jp" || name == "play-m2-jp") {
        // The count includes the name: render-m2-jp needs a disc and an output, play-m2-jp a disc.
        // With fewer, the help is printed and the run counts as a success, unlike a table command,
        // which fails with its usage.
        const size_t positional = name == "render-m2-jp" ? 3 : 2;
        if (args.size() < positional || args[1] == "--help") {
            print(native_help());
            return {};
        }
        return handlers.native(args);
    }
    // The whole list is passed on, name included, because one handler serves all three and no
    // count is checked here.
    if (name == "play-m2" || name == "render-m2" || name == "inspect-m2") return handlers.morvek2(args);

    if (name == "--help" || name == "-h") {
        print(help_text());
        return {};
    }
    if (name == "play" && args.size() >= 2 && args[1] == "--help") {
        print(play_help());
        return {};
    }
    // A bare "demo", like a bare "benchmark" below, gets its help and succeeds. Left to the table,
    // its minimum of 2 would make it an error.
    if (name == "demo" && (args.size() == 1 || args[1] == "--help")) {
        print(demo_help());
        return {};
    }
    if (name == "benchmark" && (args.size() == 1 || args[1] == "--help")) {
        print(benchmark_help());
        return {};
    }
    // The dialogs pointer is dereferenced here, so handlers used for play must have it set.
    if (name == "play") return handlers.play(args, *handlers.dialogs);
    for (const Command& c : handlers.table) {
        if (c.name != name) continue;
        // A known name with the wrong arguments answers with its own usage; the full list of
        // commands is kept for names the table does not hold.
        if (!accepts(c, args)) return fail(usage(name));
        return c.run(args);
    }
    return fail(unknown_command(name));
}

Status run(const Args& args) { return run_with(args, default_handlers()); }

// argv[0] is skipped, so the first argument is the sub-command or disc. The storage call must stay
// ahead of the dispatch, since the handlers may bring in libraries that read those variables.
int main(int argc, char** argv) {
    process::ignore_broken_pipes();
    // Before any library reads them.
    storage::drop_relative_xdg();
    Args args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return main_with(args, default_handlers());
}

int main_with(const Args& args, const Handlers& handlers) {
    // Settled before the run, because the test looks at the file system and a handler could change
    // what it finds there.
    const bool shows_box = graphical(args);
    Status result = run_with(args, handlers);
    if (result.ok()) return 0;
    // Flushing standard output first keeps what the command already printed ahead of the error
    // when both go to the same terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", result.error().c_str());
    std::fflush(stderr);
    // The box comes after the text on standard error, so the message is already out while the
    // dialog is open.
    if (shows_box) startup::show_error(*handlers.dialogs, result.error());
    return 1;
}

}  // namespace cli
}  // namespace morvek_pc
