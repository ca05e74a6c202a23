/*
 * Turns elapsed time into whole page ticks, moves the current page on by each tick and appends
 * sounds, music and shell requests to one event queue. While a movie player exists its own clock
 * replaces the ticks, and the movie's end chooses the next page. Page changes go through set_page,
 * which also restarts the timers those ticks depend on. The language index must be set before a
 * sound bank or movie is loaded, because both derive their names from it. Pictures are loaded
 * before the artwork replacements, which are chosen by the identities of the pictures held at that
 * moment.
 */
#include "pc/frontend/frontend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "assets/asset_reader.h"
#include "assets/audio/bank.h"
#include "assets/executable.h"
#include "assets/format.h"
#include "assets/script/language.h"
#include "pc/audio/audio.h"
#include "pc/campaign/campaign.h"
#include "pc/frontend/movie.h"
#include "pc/source/disc_source.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::frontend {

namespace {

using morvek_assets::fail;
using morvek_assets::frontend::Image;
using morvek_assets::frontend::Movie;

constexpr uint32_t kMultiplier = 1103515245;
constexpr uint32_t kIncrement = 12345;
// Menu sound banks beyond this many effects are cut.
constexpr size_t kMostMenuEffects = 100;
constexpr uint8_t kMenuEffectMode = 4;
// Hero idle motions on entering the character page.
constexpr uint32_t kTitleMusic = 14;
constexpr uint32_t kCharacterMusic = 15;
constexpr uint32_t kRecordsMusic = 12;
constexpr uint32_t kResultsMusic = 12;

// Any index from 4 up, including 255 for no language, becomes English, so the four-entry letter
// and code tables are never read past their end.
uint8_t known_language(uint8_t language) { return language < 4 ? language : kEnglish; }

morvek_assets::script::Language script_language(uint8_t language) {
    return morvek_assets::script::Language(known_language(language));
}

// Archives are named by the one-letter form and the results sheet by the three-letter form: index
// 2 gives PLAY_i.ARC here but RS_E_ita.TIM below.
std::string player_name(uint8_t l) { return morvek_assets::format("DEMO/PLAYER/PLAY_{}.ARC", language_letter(l)); }
std::string stage_name(uint8_t l) { return morvek_assets::format("DEMO/SCORE/SELSTG_{}.ARC", language_letter(l)); }
std::string sheet_name(uint8_t l) { return morvek_assets::format("DEMO/RS_E_{}.TIM", language_code(l)); }
std::string ranks_name(uint8_t l) { return morvek_assets::format("DEMO/RANKS_{}.ARC", language_letter(l)); }
constexpr std::string_view kTitleArchive = "DEMO/OPEN/TITLE.ARC";
constexpr std::string_view kMenuArchive = "DEMO/MENU/MENU_J.ARC";
constexpr std::string_view kNumberStrip = "DEMO/NUMBER.TIM";

// An archive the pages index up to `least` images.
Result<std::vector<Image>> archive(const morvek_assets::AssetReader& assets, std::string_view name, size_t least) {
    auto images = MORVEK_TRY(Image::archive(MORVEK_TRY(assets.asset(name))));
    // Checking the count once at load is what lets the pages index up to it later. A longer
    // archive is accepted whole.
    if (images.size() < least) return fail(morvek_assets::format("Incomplete frontend artwork {}", name));
    return images;
}

Result<Image> picture(const morvek_assets::AssetReader& assets, std::string_view name) {
    return Image::parse(MORVEK_TRY(assets.asset(name)));
}

Event music(std::optional<uint32_t> track) { return Event{Event::Music{track}}; }

// After a movie's error, before the user goes on.
constexpr std::string_view kContinueNotice = " \u2014 Enter to continue";

// One movie step turned into the front end's events; a playback error drops
// the player and leaves the notice.
Status advance_movie(Frontend& f, double seconds, const morvek_assets::AssetReader& assets) {
    auto update = f.movie_player->advance(seconds);
    if (!update.ok()) {
        // The page stays on Movie without a player, so later calls of advance run ordinary ticks,
        // which do nothing on that page. The failure is reported through the notice and not as an
        // error status.
        f.movie_player.reset();
        f.events.push_back(music(std::nullopt));
        f.notice = update.error() + std::string(kContinueNotice);
        f.repaint = true;
        return {};
    }
    // The step's sound and cues are queued before the finish is handled, so they stay ahead of the
    // events that belong to the next page.
    if (update->soundtrack) f.events.push_back(Event{Event::MovieAudio{std::move(update->soundtrack)}});
    for (const int16_t cue : update->cues) f.events.push_back(Event{Event::Cue{cue}});
    if (update->changed) f.repaint = true;
    if (update->finished) return f.movie_finished(assets);
    return {};
}

void print_pack_error(std::string_view prefix, const std::string& error) {
    std::fprintf(stderr, "%.*s%s\n", int(prefix.size()), prefix.data(), error.c_str());
}

}  // namespace

char language_letter(uint8_t language) {
    constexpr char kLetters[] = {'e', 'f', 'i', 'j'};
    return kLetters[known_language(language)];
}

std::string_view language_code(uint8_t language) {
    constexpr std::string_view kCodes[] = {"eng", "fre", "ita", "jap"};
    return kCodes[known_language(language)];
}

bool Event::Bank::operator==(const Bank& other) const {
    // Equal pointers settle the case of two nulls and of one shared bank without comparing
    // contents. A null and a loaded bank are unequal.
    return bank == other.bank || (bank && other.bank && *bank == *other.bank);
}

bool Event::MovieAudio::operator==(const MovieAudio& other) const {
    return clip == other.clip || (clip && other.clip && *clip == *other.clip);
}

// These are defaulted here and not in the header because the movie player is only declared there,
// and destroying or moving its unique_ptr may need the complete type.
Frontend::Frontend() = default;
Frontend::~Frontend() = default;
Frontend::Frontend(Frontend&&) noexcept = default;
Frontend& Frontend::operator=(Frontend&&) noexcept = default;

Result<Frontend> Frontend::create(const morvek_assets::AssetReader& assets, const std::filesystem::path& disc_path,
                                  const campaign::Campaign& campaign, const Preferences& preferences) {
    Frontend out;
    // The preferences in the ranges the pages use.
    out.preferences = preferences;
    out.preferences.control_scheme = std::min<uint64_t>(out.preferences.control_scheme, 3);
    out.preferences.music = std::min<uint8_t>(out.preferences.music, 127);
    out.preferences.effects = std::min<uint8_t>(out.preferences.effects, 127);
    // The menu tables.
    const auto main = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    out.tables = MORVEK_TRY(morvek_assets::frontend::Tables::load(assets, main));
    // The language; none is English.
    const auto& wanted = campaign.options.language;
    const uint8_t language = wanted ? known_language(uint8_t(*wanted)) : kEnglish;
    // The heroes.
    out.characters = MORVEK_TRY(characters::Characters::load(assets, out.tables));
    // 5-7. The archives and pictures.
    out.title_images = MORVEK_TRY(archive(assets, kTitleArchive, kTitleImages));
    out.player_images = MORVEK_TRY(archive(assets, player_name(language), kPlayerImages));
    out.stage_images = MORVEK_TRY(archive(assets, stage_name(language), kStageImages));
    out.menu_images = MORVEK_TRY(archive(assets, kMenuArchive, kMenuImages));
    out.results_sheet = MORVEK_TRY(picture(assets, sheet_name(language)));
    out.number_strip = MORVEK_TRY(picture(assets, kNumberStrip));
    out.rank_images = MORVEK_TRY(archive(assets, ranks_name(language), kRankImages));
    // The mission menus, with the sprites of the game's sheet.
    const auto& game = campaign.game.assets;
    out.artwork = MORVEK_TRY(preparation::Artwork::load(assets, game.vram, game.images, language));
    // The canvas and the start values.
    out.canvas = raster::Canvas::create(kCanvasWidth);
    // Starts as an empty map and not a null pointer, so it is still usable if the pack load at the
    // end of creation fails.
    out.replacements = std::make_shared<const draw::Replacements>();
    out.disc_path = disc_path;
    out.page = Page{};
    // Must precede the menu_bank call below, which builds its path from this index.
    out.language_index = language;
    out.caption_option = kNoLanguage;
    out.repaint = true;
    out.reset_title();
    MORVEK_TRY(out.menu_bank(assets));
    // Runs last because it names the replacements from the pictures already stored in the object.
    // A failure leaves the empty map set above, and creation still succeeds.
    if (const Status s = out.reload_artwork(); !s.ok()) print_pack_error("Frontend asset pack: ", s.error());
    return out;
}

uint32_t Frontend::random() {
    // The 32-bit multiplication wraps by design, and the low 16 bits are dropped, so results lie
    // in 0-65535. From the starting seed 1 the state becomes 1103527590 and the first value
    // returned is 16838.
    seed = seed * kMultiplier + kIncrement;
    ++draws;
    return seed >> 16;
}

void Frontend::new_title_reds() {
    for (uint16_t& red : title_reds) {
        const uint32_t value = random();
        // Keeps the four low bits and forces bit 4, so each red lies in 16-31. The value 16838 has
        // low bits 6 and gives 22.
        red = uint16_t((value & 15) | 16);
    }
}

void Frontend::reset_title() {
    title = morvek_core::frontend::Title{};
    new_title_reds();
}

Status Frontend::enter_title(const morvek_assets::AssetReader& assets) {
    movie_player.reset();
    briefing.reset();
    title = morvek_core::frontend::Title::at_menu();
    new_title_reds();
    // The page is switched before the bank is loaded, so a bank failure still leaves the title on
    // screen, but without its music event.
    set_page(Page{});
    MORVEK_TRY(menu_bank(assets));
    events.push_back(music(kTitleMusic));
    return {};
}

void Frontend::set_page(Page next) {
    notice.clear();
    page = next;
    page_ticks = 0;
    // Zeroing the remainder also ends the tick loop in advance when a tick switches pages, so
    // leftover time from the old page does not run on the new one.
    tick_accumulator = 0;
    repaint = true;
    // Only a change of size needs a new canvas, such as going from Options at 320 to Missions at
    // 640. Otherwise the existing one is painted again.
    if (canvas.width != next.width() || canvas.height != raster::kHeight) canvas = raster::Canvas::create(next.width());
}

Status Frontend::advance(double elapsed, bool hold, campaign::Campaign& campaign,
                         const morvek_assets::AssetReader& assets) {
    // The movie's caption language, the option's or the front end's.
    if (movie_player) {
        // An option of 4 or more, such as kNoLanguage, asks for no particular caption language;
        // the front end's language is passed separately. This runs before the hold test so
        // captions can change while playback is held.
        const auto requested = caption_option < 4 ? std::optional(script_language(caption_option)) : std::nullopt;
        if (MORVEK_TRY(movie_player->subtitles(assets, script_language(language_index), requested))) repaint = true;
    }
    if (hold) return {};
    // The movie's own clock runs instead of the page ticks, on the raw
    // elapsed time.
    if (movie_player) return advance_movie(*this, elapsed > 0 ? elapsed : 0, assets);
    // NaN and negative times run nothing.
    const double seconds = elapsed > 0 ? std::min(elapsed, kMostElapsed) : 0;
    const double rate =
        page.tag == Page::Tag::Missions ? double(morvek_core::clock::kUpdatesPerSecond) : kAnimationRate;
    tick_accumulator += seconds * rate;
    while (tick_accumulator >= 1) {
        // Taken off before the tick runs, because a page switch inside it zeroes the accumulator.
        // Subtracting afterwards would leave it at -1 and delay the new page by a tick.
        tick_accumulator -= 1;
        ++page_ticks;
        repaint = true;
        MORVEK_TRY(tick(campaign, assets));
    }
    return {};
}

Status Frontend::tick(campaign::Campaign& campaign, const morvek_assets::AssetReader& assets) {
    using Tag = Page::Tag;
    switch (page.tag) {
        case Tag::Title: {
            for (const int16_t sound : title.tick()) events.push_back(Event{Event::Effect{sound}});
            if (!title.faded) return {};
            // With no menu open, the faded title leads to the opening movie, and that movie's end
            // resets the title, so the two alternate.
            if (!title.menu) return play_movie(Movie::Opening, assets);
            switch (title.cursor) {
                case 0:
                case 1:
                    training = title.cursor == 1;
                    characters.reset(tables);
                    set_page(Page{Tag::Character});
                    events.push_back(music(kCharacterMusic));
                    break;
                case 2:
                    set_page(Page{Tag::Blank});
                    events.push_back(music(std::nullopt));
                    events.push_back(Event{Event::OpenEditor{}});
                    break;
                default:
                    set_page(Page{Tag::Options});
                    events.push_back(music(std::nullopt));
                    break;
            }
            return {};
        }
        case Tag::Character: {
            if (const auto sound = MORVEK_TRY(characters.tick(campaign.game.math)))
                events.push_back(Event{Event::Effect{int16_t(*sound)}});
            // A confirmed choice still waits until the selected hero's motion has a loop count
            // below zero; until then the page keeps ticking.
            if (!characters.confirmed || characters.motions[characters.selected].loops >= 0) return {};
            campaign.options.character = int16_t(characters.selected);
            if (training) {
                // Mission 0 marks the training, and prepare tests for it to skip the briefing. The
                // numbered missions start at 1.
                campaign.options.mission = 0;
                campaign.options.layout = 1;
                return play_movie(Movie::Training, assets);
            }
            mission = 1;
            layout_cursor = 0;
            // The pointer starts at this point and the Missions ticks then slide it to the marker
            // of mission 1.
            const auto& start = tables.second_points[0];
            pointer = {float(start[0]), float(start[1])};
            set_page(Page{Tag::Missions});
            return {};
        }
        case Tag::Missions: {
            // Missions count from 1 and the table from 0, so mission 1 reads entry 0; the clamp
            // keeps the index within 0-9.
            const auto& marker = tables.first_points[std::clamp<uint64_t>(mission, 1, 10) - 1];
            // The pointer glides only left by 10 and down by 50 a tick. From x 100 towards 75 it
            // passes 90, 80 and 75. If the marker lies to the right, or above for y, the max or
            // min puts the pointer on it in a single tick.
            pointer[0] = std::max(pointer[0] - 10, float(marker[0]));
            pointer[1] = std::min(pointer[1] + 50, float(marker[1]));
            return {};
        }
        case Tag::Briefing:
            advance_briefing();
            return {};
        default:
            return {};
    }
}

void Frontend::open_option(uint64_t difficulty) {
    using Tag = Page::Tag;
    parent_option = options_cursor;
    // Cases that break only set the starting row and share the Choice page opened after the
    // switch. Cases that return have opened a page of their own.
    switch (options_cursor) {
        case 0:
            row_cursor = 0;
            set_page(Page{Tag::Records});
            events.push_back(music(kRecordsMusic));
            return;
        case 1:
            value_cursor = difficulty;
            break;
        case 2:
            // On/off settings start at row 0 when on and row 1 when off; rumble and automatic
            // saving below follow the same order.
            value_cursor = preferences.stereo ? 0 : 1;
            break;
        case 3:
            row_cursor = 0;
            // Records both volumes as they stand before the page can edit the working copy.
            saved_volumes = {preferences.music, preferences.effects};
            set_page(Page{Tag::Volume});
            events.push_back(music(uint32_t(volume_track)));
            return;
        case 4:
            row_cursor = 0;
            music_test = {0, 0};
            set_page(Page{Tag::MusicTest});
            return;
        case 5:
            value_cursor = preferences.control_scheme;
            set_page(Page{Tag::Controls});
            return;
        case 6:
            value_cursor = preferences.rumble ? 0 : 1;
            break;
        case 7:
            value_cursor = 0;
            set_page(Page{Tag::MemoryCard});
            return;
        case 8:
            value_cursor = preferences.auto_save ? 0 : 1;
            break;
        // The row is the language index rotated by one: English 0 starts at row 1, and Japanese 3
        // wraps to row 0.
        case 9:
            // The list shows Japanese first.
            value_cursor = (uint64_t(language_index) + 1) % 4;
            break;
        default:
            value_cursor = 0;
            break;
    }
    set_page(Page::choice(options_cursor));
}

void Frontend::open_shop() {
    briefing.reset();
    set_page(Page{Page::Tag::Shop});
    events.push_back(music(std::nullopt));
}

void Frontend::leave() {
    movie_player.reset();
    briefing.reset();
    events.clear();
    set_page(Page{});
}

void Frontend::quick_launcher() {
    leave();
    // Queued after leave, which empties the event queue and would otherwise discard this request.
    events.push_back(Event{Event::QuickLauncher{}});
}

void Frontend::recorded_results() { set_page(Page{Page::Tag::Results}); }

Status Frontend::prepare(campaign::Campaign& campaign, const morvek_assets::AssetReader& assets, bool with_briefing) {
    // The campaign's language; none is English.
    const auto& wanted = campaign.options.language;
    // Comes first because the bank and the briefing below are loaded for language_index.
    MORVEK_TRY(language(assets, wanted ? known_language(uint8_t(*wanted)) : kEnglish));
    MORVEK_TRY(prepare_room(campaign, assets));
    briefing.reset();
    page_ticks = 0;
    tick_accumulator = 0;
    // The language call queues a bank only when the language changes, while a movie may have put
    // its voice bank in place of the menu's. It is therefore requested here in either case.
    MORVEK_TRY(menu_bank(assets));
    // The training has no briefing and no choice of items.
    if (campaign.options.mission == 0) {
        set_page(Page{Page::Tag::Shop});
        // Queued together with the page switch, so the training goes on without waiting for a
        // command.
        events.push_back(Event{Event::Proceed{}});
        return {};
    }
    if (!with_briefing) {
        open_shop();
        return {};
    }
    const auto* stage = preparation::stage_of(campaign, campaign.options.mission);
    if (!stage) return morvek_assets::fail("Missing stage of the chosen mission");
    // A negative character means none was chosen, and the briefing is then loaded for hero 2.
    const uint16_t hero = campaign.options.character < 0 ? uint16_t(2) : uint16_t(campaign.options.character);
    briefing = MORVEK_TRY(preparation::Briefing::load(assets, language_index, stage->index, hero));
    // The briefing's two pictures join the set of names only once it is loaded, so replacements
    // are looked up again here. On failure the earlier replacements stay in use.
    if (const Status reloaded = reload_artwork(); !reloaded.ok())
        std::fprintf(stderr, "Briefing asset pack: %s\n", reloaded.error().c_str());
    events.push_back(music(std::nullopt));
    set_page(Page{Page::Tag::Briefing});
    return {};
}

Status Frontend::prepare_room(const campaign::Campaign& campaign, const morvek_assets::AssetReader& assets) {
    const auto* stage = preparation::stage_of(campaign, campaign.options.mission);
    if (!stage) return morvek_assets::fail("Missing stage of the chosen mission");
    const auto file = MORVEK_TRY(assets.asset(morvek_assets::format("STAGE/{}/STAGE.CON", stage->folder)));
    room = preparation::room_lighting(file);
    return {};
}

void Frontend::advance_briefing() {
    if (!briefing) return;
    preparation::Briefing& b = *briefing;
    switch (b.phase) {
        case preparation::kFadeIn:
            // The fade falls by 8 a tick and stops at 0. The narration is requested on the tick
            // after it reaches 0, and the phase change ensures it is requested once.
            if (b.fade == 0) {
                events.push_back(Event{Event::Track{b.data.narration}});
                b.phase = preparation::kWaitNarration;
            } else {
                b.fade = std::max(b.fade - 8, 0);
            }
            break;
        case preparation::kWaitNarration:
            // The flag is set from outside the ticks by narration_ready. Until then neither the
            // hold nor the narration count advances, which keeps the text in step with a track
            // that starts late.
            if (b.narration_ready) b.phase = preparation::kHold;
            break;
        case preparation::kHold:
            ++b.narration_ticks;
            // The hold is compared before it is incremented, and it must exceed the hold time, so
            // reaching that time exactly gives one more tick of rest.
            if (b.hold > b.hold_time()) b.phase = preparation::kScroll;
            ++b.hold;
            break;
        case preparation::kScroll:
            ++b.narration_ticks;
            b.scroll += b.scroll_speed();
            // Compares ticks at 60 a second with the track's length at 150 units a second, without
            // dividing. A span of 1500 units ends after 600 ticks, or 10 seconds. The count
            // includes the hold phase, and 64-bit products avoid overflow.
            if (int64_t(b.narration_ticks) * 150 >=
                (int64_t(b.data.narration.end) - int64_t(b.data.narration.start)) * 60)
                b.phase = preparation::kScrollFadeOut;
            break;
        default:  // the fade out, scrolling on in phase 1
            if (b.phase == preparation::kScrollFadeOut) b.scroll += b.scroll_speed();
            // Rises by 8 and is capped at 255, since the test below waits for exactly that value.
            // From 0 it reaches 248 after 31 ticks and 255 on the next.
            b.fade = std::min(b.fade + 8, 255);
            break;
    }
    // Must stay the last step: open_shop destroys the briefing that b refers to.
    if ((b.phase == preparation::kFadeOut || b.phase == preparation::kScrollFadeOut) && b.fade == 255) open_shop();
}

void Frontend::narration_ready(const audio::Audio* audio) {
    if (!briefing) return;
    // Without an audio engine the narration counts as started, or the briefing would wait forever.
    // With one, the current track must equal this briefing's, so another track still playing does
    // not release the wait.
    briefing->narration_ready = !audio || (audio->current && *audio->current == briefing->data.narration);
}

Status Frontend::menu_bank(const morvek_assets::AssetReader& assets) {
    const std::string path = morvek_assets::format("{}/STAGE9V.VAB", morvek_assets::script::sound_folder(script_language(language_index)));
    auto bank = MORVEK_TRY(morvek_assets::audio::bank::Bank::parse(MORVEK_TRY(assets.asset(path))));
    std::vector<int16_t> effects;
    for (size_t p = 0; p < bank.programs.size() && effects.size() < kMostMenuEffects; ++p) {
        // Empty program slots are skipped but still count in p, so effect numbers keep the
        // program's real position: program 3, tone 5 becomes 53.
        if (!bank.programs[p]) continue;
        const auto& tones = bank.programs[p]->tones;
        for (size_t t = 0; t < tones.size() && effects.size() < kMostMenuEffects; ++t)
            if (tones[t].mode == kMenuEffectMode) effects.push_back(int16_t(p * 16 + t));
    }
    // The list is built before the bank is moved into the event below. It is replaced even when
    // empty, in which case the call fails and no bank is queued.
    menu_effects = std::move(effects);
    if (menu_effects.empty()) return fail("Menu sound bank contains no effects");
    events.push_back(Event{Event::Bank{std::make_shared<const morvek_assets::audio::bank::Bank>(std::move(bank))}});
    return {};
}

Status Frontend::language(const morvek_assets::AssetReader& assets, uint8_t wanted) {
    const uint8_t l = known_language(wanted);
    if (l == language_index) return {};
    // Only pictures that differ by language are loaded again; the title and menu archives and the
    // number strip stay.
    player_images = MORVEK_TRY(archive(assets, player_name(l), kPlayerImages));
    stage_images = MORVEK_TRY(archive(assets, stage_name(l), kStageImages));
    results_sheet = MORVEK_TRY(picture(assets, sheet_name(l)));
    rank_images = MORVEK_TRY(archive(assets, ranks_name(l), kRankImages));
    MORVEK_TRY(artwork.localized(assets, l));
    // Set after the pictures have loaded, so a failure above leaves the old index and a repeated
    // call tries again. It must precede menu_bank, which reads it.
    language_index = l;
    MORVEK_TRY(menu_bank(assets));
    repaint = true;
    if (const Status s = reload_artwork(); !s.ok()) {
        // Falls back to no replacements, because the current ones were selected for the previous
        // language's pictures.
        replacements = std::make_shared<const draw::Replacements>();
        print_pack_error("Frontend asset pack: ", s.error());
    }
    return {};
}

std::map<std::string, visuals::pixels::Image> Frontend::artwork_images() const {
    std::vector<const Image*> images;
    const auto all = [&](const std::vector<Image>& list) {
        for (const Image& image : list) images.push_back(&image);
    };
    all(title_images);
    all(player_images);
    all(stage_images);
    all(menu_images);
    all(rank_images);
    images.insert(images.end(), {&results_sheet, &number_strip, &artwork.shop, &artwork.mission_results,
                                 &artwork.training_results, &artwork.cursor, &artwork.digits});
    all(artwork.descriptions);
    all(artwork.training_marks);
    for (const Image& icon : artwork.icons) images.push_back(&icon);
    // Briefing pictures are included only while a briefing is loaded, so the resulting set of
    // names depends on when this is called.
    if (briefing) images.insert(images.end(), {&briefing->first_picture, &briefing->second_picture});

    std::vector<std::pair<std::string, visuals::pixels::Image>> named;
    named.reserve(images.size());
    for (const Image* image : images) {
        visuals::pixels::Image rgba = draw::pixels(*image);
        // The identity is computed from the converted pixels, so it must be taken before they are
        // moved into the list.
        std::string name = draw::identity(rgba);
        named.emplace_back(std::move(name), std::move(rgba));
    }
    // The sort has to be stable: among pictures with the same identity, the one gathered first
    // above stays first and is the one kept below.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<std::string, visuals::pixels::Image> out;
    for (auto& [name, rgba] : named) out.emplace(std::move(name), std::move(rgba));  // the first of equal names
    // Unlike the pictures above, a character texture replaces an entry that already has its name.
    for (auto& [name, rgba] : characters.texture_images()) out.insert_or_assign(name, std::move(rgba));
    return out;
}

Status Frontend::reload_artwork() {
    visuals::pack::Selection selection;
    selection.budget = kArtworkBudget;
    selection.originals = artwork_images();
    // Limits the pack to the identities just gathered, so it is asked only for pictures the front
    // end holds now.
    for (const auto& [name, image] : selection.originals) selection.textures.insert(name);
    auto pack = MORVEK_TRY(visuals::pack::Pack::configured(selection));
    // Reached only when the pack loaded, so a failure leaves the previous map untouched. A new
    // shared map is made instead of editing the old one, which painted frames may still hold.
    replacements = std::make_shared<const draw::Replacements>(std::move(pack.textures));
    repaint = true;
    return {};
}

Status Frontend::play_movie(Movie movie, const morvek_assets::AssetReader& assets) {
    events.push_back(music(std::nullopt));
    // Not every movie needs a voice bank. One that has it takes the menu bank's place, so the
    // paths out of a movie load the menu bank again before menu sounds are used.
    if (const auto voices = morvek_assets::frontend::voices(movie, script_language(language_index))) {
        auto bank = MORVEK_TRY(morvek_assets::audio::bank::Bank::parse(MORVEK_TRY(assets.asset(*voices))));
        events.push_back(Event{Event::Bank{std::make_shared<const morvek_assets::audio::bank::Bank>(std::move(bank))}});
    }
    // Comes before the player is created because it clears the notice, and would otherwise wipe
    // out the message of a failed start.
    set_page(Page::playing(movie));
    // A movie that cannot start waits for the user to continue.
    const movie::DiscOpener opener = [path = disc_path] {
        return source::platform::open_disc_recording(path, nullptr);
    };
    auto player = movie::Player::create(opener, assets, movie, script_language(language_index));
    // A failed start still returns success: the Movie page is shown without a player and carries
    // only the notice.
    if (!player.ok()) {
        notice = player.error() + std::string(kContinueNotice);
        return {};
    }
    movie_player = std::move(player).value();
    return {};
}

Status Frontend::movie_finished(const morvek_assets::AssetReader& assets) {
    if (page.tag != Page::Tag::Movie) return {};
    movie_player.reset();
    events.push_back(music(std::nullopt));
    switch (page.movie) {
        case Movie::Opening:
            // The title restarts from its beginning, without the menu that enter_title would open.
            reset_title();
            set_page(Page{});
            MORVEK_TRY(menu_bank(assets));
            events.push_back(music(kTitleMusic));
            return {};
        case Movie::Training:
            // No menu bank is loaded here, since prepare does that when the mission is prepared.
            events.push_back(Event{Event::PrepareMission{}});
            return {};
        case Movie::FirstHeroEnding:
        case Movie::SecondHeroEnding:
            // Both hero endings continue into the same third ending, and only that one leads to
            // the results.
            return play_movie(Movie::ThirdEnding, assets);
        case Movie::ThirdEnding:
            set_page(Page{Page::Tag::Results});
            // The page has already changed, so a bank failure leaves the results showing but
            // queues neither the ending event nor the music.
            MORVEK_TRY(menu_bank(assets));
            events.push_back(Event{Event::EndingFinished{}});
            events.push_back(music(kResultsMusic));
            return {};
    }
    return {};
}

}  // namespace morvek_pc::frontend
