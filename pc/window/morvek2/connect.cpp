/*
 * Turns the path typed in the launcher into a connected second-game disc, and selects a layout by
 * its sequence number. A connection first resolves the path, opens the disc and reads its areas,
 * layouts and music tracks into locals, so a failure up to there leaves the launcher as it was.
 * The path is then remembered, and the launcher's lists and selections are replaced to fit the
 * disc. The connected path and selected layout set here are what an entry into the game later
 * reads.
 */
#include "pc/window/morvek2/connect.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "assets/format.h"
#include "assets/morvek2/level.h"
#include "assets/morvek2/music.h"
#include "assets/utf8.h"
#include "pc/morvek2_disc/discs.h"

namespace morvek_pc::window::morvek2::native {

namespace {

using morvek_assets::fail;
using morvek_assets::Status;
namespace edition = morvek_assets::morvek2::edition;

// Spaces inside the text stay, so "  a b.cue\n" becomes "a b.cue". Text of nothing but whitespace
// gives an empty string, which connect refuses with kNoPath.
std::string trimmed(const std::string& text) {
    constexpr const char* kSpace = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

Status connect(::morvek_pc::morvek2::menu::Menu& launcher, const Openers& open) {
    const std::string path = trimmed(launcher.path_text);
    if (path.empty()) return fail(kNoPath);
    std::error_code ec;
    // canonical needs an existing path, so a mistyped one ends here with the system's message,
    // through `ec` rather than an exception.
    const std::filesystem::path canonical = std::filesystem::canonical(std::filesystem::u8path(path), ec);
    if (ec) return fail(morvek_assets::format("{}: {}", path, ec.message()));
    const morvek_assets::morvek2::DiscInput input = MORVEK_TRY(open.second_game(canonical));
    std::vector<uint32_t> levels = MORVEK_TRY(morvek_assets::morvek2::level::Level::available(input));
    std::vector<morvek_assets::morvek2::layout::Layout> layouts =
        MORVEK_TRY(morvek_assets::morvek2::layout::Layout::available(input));
    const size_t tracks = MORVEK_TRY(morvek_assets::morvek2::music::tracks(input)).size();
    // This must stay ahead of the selection below, which calls front() on the list.
    if (levels.empty()) return fail(kNoMaps);
    MORVEK_TRY(::morvek_pc::morvek2::discs::remember(canonical));
    launcher.refresh_discs();
    const edition::Edition found = MORVEK_TRY(edition::detect(input.disc));
    launcher.game = found;
    launcher.path_text = morvek_assets::utf8::lossy(canonical.string());
    launcher.connected_path = launcher.path_text;
    launcher.areas = std::move(levels);
    launcher.layouts = std::move(layouts);
    launcher.music_tracks = tracks;
    // An area the new disc also has stays selected. Otherwise the first is taken: area 7 with
    // areas {2, 5} becomes 2.
    if (std::ranges::find(launcher.areas, launcher.area) == launcher.areas.end()) launcher.area = launcher.areas.front();
    // The first layout on the selected area's map wins. With none the selection stays empty, and
    // playback_for refuses a mission entry.
    launcher.patrol_layout.reset();
    for (const auto& layout : launcher.layouts)
        if (layout.map == launcher.area) {
            launcher.patrol_layout = layout.sequence;
            break;
        }
    launcher.notice = morvek_assets::format("{}: {} areas available. Disc path remembered.", edition::label(found),
                                            launcher.areas.size());
    return {};
}

// The result is a position, not a sequence: with sequences {4, 9}, asking for 9 returns 1. An
// unknown sequence leaves the launcher untouched.
std::optional<size_t> preselect(::morvek_pc::morvek2::menu::Menu& launcher, size_t sequence) {
    for (size_t i = 0; i < launcher.layouts.size(); ++i) {
        const auto& layout = launcher.layouts[i];
        if (layout.sequence != sequence) continue;
        launcher.patrol_layout = layout.sequence;
        launcher.area = uint32_t(layout.map);
        return i;
    }
    return std::nullopt;
}

}  // namespace morvek_pc::window::morvek2::native
