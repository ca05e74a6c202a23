/*
 * Puts the front end into a fixed state for one requested page and language, so that the same
 * request gives the same picture from the same campaign. The language code becomes the number that
 * both the front end and the campaign options receive, and the page then picks one of two paths.
 * The briefing path prepares a mission's briefing and ticks it through its narration. The other
 * path sets seed, cursors, pointer and tick count by hand before it sets the page. Both finish by
 * giving the campaign the matching screen: an inventory for the shop, the plain front end
 * otherwise.
 */
#include "pc/frontend/showcase.h"

#include <algorithm>

#include "assets/script/language.h"
#include "core/progress/inventory.h"
#include "pc/campaign/campaign.h"
#include "pc/frontend/frontend.h"
#include "pc/frontend/movie.h"

namespace morvek_pc::frontend {

namespace showcase {

Result<uint8_t> Scene::language() const {
    // The match is exact, so "EN" or an empty code falls through to the error.
    if (language_code == "en") return uint8_t{kEnglish};
    if (language_code == "fr") return uint8_t{kFrench};
    if (language_code == "it") return uint8_t{kItalian};
    if (language_code == "ja") return uint8_t{kJapanese};
    return morvek_assets::fail("Frontend demo language must be en, ja, fr or it");
}

Status Scene::validate() const {
    MORVEK_TRY(language());
    return {};
}

}  // namespace showcase

namespace {

// The generator right after creation: seed 1 drawn nine times for the
// title reds.
constexpr uint32_t kCreatedSeed = 0xBF54BC7E;
constexpr uint64_t kCreatedDraws = 9;
constexpr std::array<uint16_t, 9> kFirstReds = {22, 30, 17, 27, 27, 27, 18, 27, 20};
// Briefing ticks before its narration is marked ready, and the narration's
// ticks per 300 sectors.
constexpr int kBriefingLeadIn = 60;
constexpr uint64_t kTicksPerSectors = 60;
constexpr uint64_t kSectors = 300;
constexpr uint32_t kStagedPageTicks = 120;

Page staged_page(showcase::Menu menu) {
    using Menu = showcase::Menu;
    using Tag = Page::Tag;
    switch (menu) {
        case Menu::Title: return Page{Tag::Title};
        case Menu::Character: return Page{Tag::Character};
        case Menu::Missions: return Page{Tag::Missions};
        case Menu::Options: return Page{Tag::Options};
        case Menu::Controls: return Page{Tag::Controls};
        case Menu::Volume: return Page{Tag::Volume};
        case Menu::Language: return Page::choice(kLanguageOption);
        case Menu::Shop: return Page{Tag::Shop};
        case Menu::Briefing: return Page{Tag::Briefing};
    }
    return Page{};
}

}  // namespace

Status Frontend::stage_showcase(const showcase::Scene& scene, const morvek_assets::AssetReader& assets,
                                campaign::Campaign& campaign) {
    // Resolved before anything changes, so an unknown code leaves front end and campaign as they
    // were.
    const uint8_t wanted = MORVEK_TRY(scene.language());
    MORVEK_TRY(language(assets, wanted));
    campaign.options.language = morvek_assets::script::Language(wanted);

    if (scene.page == showcase::Menu::Briefing) {
        movie_player.reset();
        MORVEK_TRY(prepare(campaign, assets, true));
        for (int i = 0; i < kBriefingLeadIn; ++i) advance_briefing();
        if (!briefing) return morvek_assets::fail("Missing briefing showcase");
        briefing->narration_ready = true;
        const auto& track = briefing->data.narration;
        // A range that ends at or before its start counts as no sectors instead of a huge unsigned
        // difference. 750 sectors give 750 * 60 / 300 = 150 ticks below.
        const uint64_t sectors = track.end > track.start ? uint64_t(track.end - track.start) : 0;
        for (uint64_t i = 0; i < sectors * kTicksPerSectors / kSectors; ++i) advance_briefing();
        events.clear();
        events.push_back(Event{Event::Music{}});
        campaign.screen = campaign::screen::Frontend{};
        return {};
    }
    const bool shop = scene.page == showcase::Menu::Shop;
    if (shop) MORVEK_TRY(prepare_room(campaign, assets));

    movie_player.reset();
    title = morvek_core::frontend::Title::at_menu();
    seed = kCreatedSeed;
    draws = kCreatedDraws;
    title_reds = kFirstReds;
    // Any character number but 1 means hero 0, so the stock below is indexed with 0 or 1.
    const size_t hero = campaign.options.character == 1 ? 1 : 0;
    // Fresh motions, as after loading, so that no pose of an earlier tick
    // stays behind.
    characters.motions = {};
    characters.reset(tables);
    characters.select(hero, tables);
    characters.confirmed = false;
    training = false;
    row_cursor = 0;
    options_cursor = 0;
    value_cursor = 0;
    // A recording may have reached the training (or any other number): the
    // page then shows mission 1, the campaign stays as it is.
    const uint64_t number = campaign.options.mission;
    // Missions count from 1 and the table from 0; replacing 0 by 1 keeps `mission - 1` from
    // wrapping.
    mission = number >= 1 && number <= tables.first_points.size() ? number : 1;
    layout_cursor = 0;
    const auto& marker = tables.first_points[mission - 1];
    pointer = {float(marker[0]), float(marker[1])};
    parent_option = kLanguageOption;
    set_page(staged_page(scene.page));
    // Follows set_page, so this count stands whatever the page change does to it. The events are
    // cleared after it for the same reason.
    page_ticks = kStagedPageTicks;
    events.clear();
    if (shop) {
        campaign.cursor = 0;
        campaign.screen = campaign::screen::Inventory{
            morvek_core::progress::inventory::Loadout::make(campaign.progress.stock[hero], campaign.shop.limits, false)};
    } else {
        campaign.screen = campaign::screen::Frontend{};
    }
    return {};
}

}  // namespace morvek_pc::frontend
