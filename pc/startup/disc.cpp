/*
 * Turns a disc path into game assets checked against the supported build, and serves the verify
 * and inspect sub-commands. open is the strict way, with the content check and explained disc
 * failures; select passes it to the shared selection routine along with the storage and dialog
 * calls. inspect opens the assets itself, without the content check, to list stages and look up
 * one asset.
 */
#include "pc/startup/disc.h"

#include <cstdio>

#include "assets/format.h"
#include "assets/utf8.h"
#include "pc/source/disc_source.h"
#include "pc/source/which_game.h"
#include "pc/startup/dialogs.h"
#include "pc/startup/supported_build.h"
#include "pc/storage/storage.h"

namespace morvek_pc::startup {

namespace fs = std::filesystem;
using morvek_assets::format;
using morvek_assets::game::GameAssets;

void show_error(Dialogs& dialogs, const std::string& message) {
    dialogs.message_box(kErrorTitle, message, BoxLevel::Error);
}

Result<GameAssets> open(const fs::path& path, source::platform::archive::DiscCache& cache) {
    auto profile = MORVEK_TRY(supported_build());
    // Checks of the disc itself come first; a missing digest is then the
    // program's fault, whatever the disc.
    const std::optional<std::string> unconfigured =
        configured(profile) ? std::nullopt : std::optional(unconfigured_message(profile, path));
    // Taken now, because the lambda below moves profile away and it must not be read after that.
    const std::string not_configured = profile.not_configured().message;
    // Inside the lambda the early returns of MORVEK_TRY end in opened instead of leaving the
    // function, so every disc failure passes through the wording below.
    auto opened = [&]() -> Result<GameAssets> {
        auto disc = MORVEK_TRY(source::platform::open_disc_recording(path, nullptr, cache));
        MORVEK_TRY(source::platform::main_game_disc(disc));
        auto assets = MORVEK_TRY(GameAssets::open(std::move(disc), std::move(profile)));
        MORVEK_TRY(assets.verify_contents());
        return assets;
    }();
    if (!opened.ok()) {
        // Failures are told apart by their text. Only the missing-digest one is replaced; a wrong
        // or unreadable disc still reports its own trouble, even when no digests are configured.
        if (unconfigured && opened.error() == not_configured) return fail(*unconfigured);
        return fail(explain_failure(path, opened.error()));
    }
    return opened;
}

Result<std::optional<Selection<GameAssets>>> select(const std::optional<fs::path>& path, Dialogs& dialogs) {
    // Without digests no disc can pass: neither the request for one nor the
    // picker would help.
    if (!path) {
        // With a path given this check is left to open, which can name the path in its message.
        const auto profile = MORVEK_TRY(supported_build());
        if (!configured(profile)) return fail(unconfigured_message(profile));
    }
    SelectionParts<GameAssets> parts;
    parts.last_disc_file = [] { return storage::UserFile::path(storage::UserFile::LastDisc); };
    // The one-argument call takes the default cache, so all discs tried in this selection share
    // the run's cache.
    parts.open = [](const fs::path& p) { return open(p); };
    parts.save = [](const fs::path& file, morvek_assets::ByteSpan bytes) { return storage::atomic_write(file, bytes); };
    parts.show_error = [&dialogs](const std::string& message) { show_error(dialogs, message); };
    parts.dialogs = &dialogs;
    return select_with<GameAssets>(path, parts);
}

Status verify(const Args& args) {
    // The assets are dropped at once; the line below is reached only when open has passed all its
    // checks.
    MORVEK_TRY(open(fs::path(args.at(1))));
    print_line(stdout, kVerifiedLine);
    return {};
}

Status inspect(const Args& args) {
    const auto profile = MORVEK_TRY(supported_build());
    const fs::path path(args.at(1));
    auto disc = source::platform::open_disc_recording(path, nullptr);
    if (!disc.ok()) return fail(naming(path, disc.error()));
    if (const Status first = source::platform::main_game_disc(*disc); !first.ok())
        return fail(naming(path, first.error()));
    // profile is not moved here, unlike in open, because the test below still reads it.
    auto opened = GameAssets::open(std::move(*disc), profile);
    if (!opened.ok() && !configured(profile) && opened.error() == profile.not_configured().message)
        return fail(unconfigured_message(profile, path));
    if (!opened.ok()) return fail(naming(path, opened.error()));
    const GameAssets assets = std::move(opened).value();
    print_line(stdout, format("Morvek: Kelvash Dravel ({}), {}", morvek_assets::game::kProductCode,
                              morvek_assets::disc::name(assets.disc.format())));
    print_line(stdout, format("MAIN.EXE verified; {} archived assets", assets.afs.entries.size()));
    for (const auto& stage : MORVEK_TRY(assets.stages()))
        print_line(stdout, format("{:2}  {:12} {:24} start [{}, {}, {}]", stage.mission, stage.folder, stage.title,
                                  stage.focus[0], stage.focus[1], stage.focus[2]));
    if (args.size() > 2) {
        const std::string& name = args[2];
        // Checked before use because the messages below print the name back.
        if (!morvek_assets::utf8::valid(name)) return fail("Invalid asset path");
        auto bytes = assets.asset(name);
        // The second lookup separates two cases: an unknown name gets the long hint, while an
        // entry that exists but cannot be read falls through and returns its own error at the last
        // line.
        if (!bytes.ok() && !assets.afs.get(name).ok())
            return fail(format("No asset is named {}. Name a file of the data volume by its path, as "
                               "STAGE/ST03/MAP.MAD for a file in the folder of stage 3 listed above.",
                               name));
        print_line(stdout, format("{}: {} bytes", name, MORVEK_TRY(std::move(bytes)).size()));
    }
    return {};
}

}  // namespace morvek_pc::startup
