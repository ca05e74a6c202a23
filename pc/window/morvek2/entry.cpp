/*
 * Builds the playback for an entry into the second game from the launcher's choices and the main
 * game's options. One path runs a main-game stage under the second game's rules and needs two
 * discs, the other opens the connected disc at its title or at a selected layout. Discs and stages
 * are reached through the Openers passed in, so the choice of entry is separate from how a disc is
 * opened and checked. Each step that fails returns its error before a playback exists.
 */
#include "pc/window/morvek2/entry.h"

#include <utility>

#include "pc/campaign_saves/catalog.h"
#include "pc/campaign_saves/morvek2_save.h"
#include "pc/source/disc_source.h"
#include "pc/source/which_game.h"
#include "pc/startup/supported_build.h"

namespace morvek_pc::window::morvek2::native {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::morvek2::DiscInput;

// The progress file of the second game's selected campaign.
Result<m2::save::SaveFile> selected_progress() {
    // The catalog is loaded anew on each call, so the campaign that is active at the moment of
    // entry decides the file.
    const std::filesystem::path base = MORVEK_TRY(campaign_saves::Game(campaign_saves::Game::Second).path());
    const campaign_saves::Catalog catalog = MORVEK_TRY(campaign_saves::Catalog::load(base));
    return m2::save::SaveFile{MORVEK_TRY(catalog.path(catalog.index.active))};
}

}  // namespace

Openers Openers::product() {
    Openers open;
    // The launcher's discs are opened without a page recorder.
    open.second_game = [](const std::filesystem::path& path) -> Result<DiscInput> {
        morvek_assets::disc::Disc disc = MORVEK_TRY(source::platform::open_disc_recording(path, nullptr));
        // The disc is checked while this function still owns it, because the next line moves it
        // into the result.
        MORVEK_TRY(source::platform::second_game_disc(disc));
        return DiscInput{std::move(disc), MORVEK_TRY(startup::morvek2_supported_build())};
    };
    open.stage = &m2::dravel::Source::open;
    return open;
}

Result<m2::campaign::Playback> playback_for(NativeEntry entry, const Launch& launch, const Openers& open) {
    const auto& launcher = launch.launcher;
    const auto& options = launch.options;
    // 1, 2, 3: easy, normal, hard.
    const uint8_t difficulty = uint8_t(uint8_t(options.difficulty) + 1);
    // A main-game stage under the second game's rules.
    if (entry == NativeEntry::Campaign && !launcher.game && launcher.second_game_rules) {
        // This path uses the launcher's Japanese disc, not connected_path, and neither reads nor
        // passes on the selected campaign's progress.
        const std::optional<std::string> japanese = launcher.japanese_disc();
        if (!japanese) return fail(kNoJapaneseDisc);
        DiscInput disc = MORVEK_TRY(open.second_game(std::filesystem::u8path(*japanese)));
        const morvek_assets::game::Stage* stage = nullptr;
        // The sign is tested before the cast, since a negative mission would turn into a huge
        // unsigned number. The first stage with the requested mission is used.
        for (const auto& s : launch.stages)
            if (s.mission >= 0 && uint64_t(s.mission) == options.mission) {
                stage = &s;
                break;
            }
        if (!stage) return fail(kUnknownDravelMission);
        // The layout is checked here, before it reaches open.stage: 0 and 4 are refused, 1 to 3
        // pass.
        if (options.layout < 1 || options.layout > 3) return fail(kDravelLayout);
        const morvek_assets::script::Language language =
            options.language.value_or(morvek_assets::script::Language::English);
        // The stage source gets 1 for hero 1 and 0 for other values, while the playback below
        // still receives launcher.hero unchanged.
        const uint16_t second_hero = launcher.hero == 1 ? 1 : 0;
        m2::dravel::Source source =
            MORVEK_TRY(open.stage(launch.main_disc, stage->index, second_hero, options.layout, language));
        return m2::campaign::Playback::dravel_stage(std::move(disc), std::move(source), launcher.hero, difficulty,
                                                   launch.seed, std::nullopt, uint16_t(launcher.water_depth));
    }
    // The launcher's own second-game disc.
    DiscInput disc = MORVEK_TRY(open.second_game(std::filesystem::u8path(launcher.connected_path)));
    m2::save::SaveFile progress = MORVEK_TRY(selected_progress());
    // The title needs no layout, so it is served before the layout check. A mission entry
    // dereferences patrol_layout and depends on that check.
    if (entry == NativeEntry::Title)
        return m2::campaign::Playback::title(std::move(disc), difficulty, launch.seed, std::move(progress));
    if (!launcher.patrol_layout) return fail(kNoJapaneseLayout);
    return m2::campaign::Playback::load(std::move(disc), *launcher.patrol_layout, difficulty, launch.seed,
                                        std::nullopt, std::move(progress));
}

}  // namespace morvek_pc::window::morvek2::native
