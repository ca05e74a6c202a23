// The title and menu screens rebuilt from the disc's artwork: the pages,
// their timers at the front end's own 60 Hz, the pictures they paint, and
// the queue of events the shell carries out (sound, music, missions,
// saves, tools). The front end itself plays nothing and stores nothing.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/audio/stream.h"
#include "assets/fields.h"
#include "assets/frontend/image.h"
#include "assets/frontend/movie.h"
#include "assets/frontend/tables.h"
#include "assets/result.h"
#include "core/clock.h"
#include "core/frontend.h"
#include "pc/frontend/characters.h"
#include "pc/frontend/draw.h"
#include "pc/frontend/preparation.h"
#include "pc/frontend/raster.h"
#include "pc/frontend/room.h"
#include "pc/settings/preferences.h"
#include "pc/visuals/pixels.h"

struct ImGuiContext;

namespace morvek_assets {
class AssetReader;
}
namespace morvek_assets::audio::bank {
struct Bank;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_pc::campaign {
struct Campaign;
enum class Command : uint8_t;
}
namespace morvek_pc::audio {
class Audio;
}

namespace morvek_pc::frontend {

using morvek_assets::Result;
using morvek_assets::Status;

namespace movie {
class Player;
}
namespace gpu {
struct Placed;
}
namespace showcase {
struct Scene;
}

// The language index of the whole front end.
inline constexpr uint8_t kEnglish = 0;
inline constexpr uint8_t kFrench = 1;
inline constexpr uint8_t kItalian = 2;
inline constexpr uint8_t kJapanese = 3;
inline constexpr uint8_t kNoLanguage = 255;  // the campaign's "none": English
// The options page's entry of the language choice.
inline constexpr uint64_t kLanguageOption = 9;
// "e", "f", "i", "j" and "eng", "fre", "ita", "jap"; English for any index
// outside 0-3.
char language_letter(uint8_t language);
std::string_view language_code(uint8_t language);

// Canvas widths.
inline constexpr uint32_t kCanvasWidth = 320;
inline constexpr uint32_t kMissionsWidth = 640;

struct Page {
    enum class Tag : uint8_t {
        Title,
        Character,
        Missions,
        Options,
        Choice,  // with the parent option
        Volume,
        Controls,
        MusicTest,
        Records,
        MemoryCard,
        Blank,  // the mission editor's page
        Movie,  // with the movie
        Results,
        Briefing,
        Shop,
    };
    Tag tag = Tag::Title;
    uint64_t option = 0;                                           // Choice: the option that opened it
    morvek_assets::frontend::Movie movie = morvek_assets::frontend::Movie::Opening;  // Movie: which

    bool operator==(const Page&) const = default;

    static Page choice(uint64_t option) { return Page{Tag::Choice, option, {}}; }
    static Page playing(morvek_assets::frontend::Movie movie) { return Page{Tag::Movie, 0, movie}; }
    // 640 on Missions, else 320.
    uint32_t width() const { return tag == Tag::Missions ? kMissionsWidth : kCanvasWidth; }
};

// The page ticks a page must have run before it takes commands and clicks.
uint32_t command_threshold(Page::Tag page);
// The highest mission the Missions page offers for a hero's progress.
uint64_t mission_cap(int16_t progress);
// Whether the mission offers the layout (0-2): layout 0 always, a later one
// once the hero's best record of that layout or the one before it is
// filled. False for a mission, stage or hero the campaign cannot place.
bool layout_available(const campaign::Campaign& campaign, uint64_t mission, uint64_t layout);

// One entry of the queue the shell drains every frame, in order.
struct Event {
    // The title's "Campaign saves…" button.
    struct CampaignSaves {
        bool operator==(const CampaignSaves&) const = default;
    };
    // A parsed sound bank for the audio output (the menu's or a movie's).
    struct Bank {
        std::shared_ptr<const morvek_assets::audio::bank::Bank> bank;
        bool operator==(const Bank& other) const;  // by content
    };
    // Start a music track; none stops the music.
    struct Music {
        std::optional<uint32_t> track;
        bool operator==(const Music&) const = default;
    };
    // A movie's soundtrack.
    struct MovieAudio {
        std::shared_ptr<const morvek_assets::audio::stream::Clip> clip;
        bool operator==(const MovieAudio& other) const;  // by content
    };
    // The briefing's narration starts.
    struct Track {
        morvek_assets::audio::stream::Track track;
        bool operator==(const Track&) const = default;
    };
    // A menu sound of the loaded bank.
    struct Effect {
        int16_t number = 0;
        bool operator==(const Effect&) const = default;
    };
    // One cue of a movie step, from the movie's voice bank.
    struct Cue {
        int16_t number = 0;
        bool operator==(const Cue&) const = default;
    };
#define MORVEK_FRONTEND_PLAIN_EVENT(Name) \
    struct Name {                         \
        bool operator==(const Name&) const = default; \
    }
    MORVEK_FRONTEND_PLAIN_EVENT(PrepareMission);      // prepare the chosen mission
    MORVEK_FRONTEND_PLAIN_EVENT(Proceed);             // the shop: begin the mission
    MORVEK_FRONTEND_PLAIN_EVENT(Withdraw);            // the shop: cancel
    MORVEK_FRONTEND_PLAIN_EVENT(QuickLauncher);
    MORVEK_FRONTEND_PLAIN_EVENT(SecondGame);
    MORVEK_FRONTEND_PLAIN_EVENT(OpenEditor);          // the mission editor
    MORVEK_FRONTEND_PLAIN_EVENT(Save);                // save the campaign
    MORVEK_FRONTEND_PLAIN_EVENT(Load);                // load the campaign
    MORVEK_FRONTEND_PLAIN_EVENT(PreferencesChanged);  // apply and store the preferences
    MORVEK_FRONTEND_PLAIN_EVENT(EndingFinished);
    MORVEK_FRONTEND_PLAIN_EVENT(Quit);
#undef MORVEK_FRONTEND_PLAIN_EVENT

    using Value = std::variant<CampaignSaves, Bank, Music, MovieAudio, Track, Effect, Cue, PrepareMission, Proceed,
                               Withdraw, QuickLauncher, SecondGame, OpenEditor, Save, Load, PreferencesChanged,
                               EndingFinished, Quit>;
    Value value;

    bool operator==(const Event&) const = default;
};

// The title's sequence is kept in `title`; the page state, cursors and
// timers below; the pictures as the disc holds them (the painters index
// the archives up to the counts creation checks).
class Frontend {
public:
    // Archive sizes the pages index up to.
    static constexpr size_t kTitleImages = 16;
    static constexpr size_t kPlayerImages = 3;
    static constexpr size_t kStageImages = 30;
    static constexpr size_t kMenuImages = 30;
    static constexpr size_t kRankImages = 5;
    // Elapsed time turned into ticks per call, at most this much.
    static constexpr double kMostElapsed = 0.25;
    // The menu's animation rate; the missions page follows the game's updates.
    static constexpr double kAnimationRate = 60;
    // The pixels an artwork-pack load for the front end may decode.
    static constexpr uint64_t kArtworkBudget = uint64_t{1} << 25;

    // Everything loaded in order, the first failure returned and nothing
    // kept; the preferences clamped into `preferences`. An artwork-pack
    // failure is only printed.
    static Result<Frontend> create(const morvek_assets::AssetReader& assets, const std::filesystem::path& disc_path,
                                   const campaign::Campaign& campaign, const Preferences& preferences);
    ~Frontend();
    Frontend(Frontend&&) noexcept;
    Frontend& operator=(Frontend&&) noexcept;

    // One displayed frame: the movie, or min(elapsed, 0.25 s) of page ticks.
    // With `hold` only the movie's caption selection runs.
    Status advance(double elapsed, bool hold, campaign::Campaign& campaign, const morvek_assets::AssetReader& assets);

    // The common page switch: notice emptied, page ticks and the tick
    // accumulator 0, repaint, the canvas replaced when its width changes.
    void set_page(Page page);
    // Back to the title with its menu open, the menu bank and music 14;
    // the bank's failure is returned after the switch.
    Status enter_title(const morvek_assets::AssetReader& assets);
    // The title sequence from its start, with nine new title reds.
    void reset_title();
    // Opens what the options cursor points at.
    void open_option(uint64_t difficulty);
    // Drops the briefing, switches to the shop, stops the music.
    void open_shop();
    // No movie, no briefing, no queued event; Title on a 320 canvas with the
    // title sequence kept.
    void leave();
    void quick_launcher();
    void recorded_results();
    // The page on screen for one GUI pass, fitted at 4:3, with its caption,
    // key help, clicks and buttons; `interactive` is false while another
    // window has the input, `compact` asks for the picture alone. The menu
    // command (0-7) a click or button gave.
    std::optional<campaign::Command> show(ImGuiContext& context, const campaign::Campaign& campaign,
                                          bool interactive, bool compact, const settings::Settings& settings);
    // A click on the picture, in canvas units from the canvas centre (y
    // downward): the cursors it moves and the command it gives.
    std::optional<campaign::Command> click(float x, float y, const campaign::Campaign& campaign);

    // One menu command on the page shown (or the item selection), with the
    // events that follow queued; the shell drains them afterwards.
    Status action(campaign::Command command, campaign::Campaign& campaign, const morvek_assets::AssetReader& assets);

    // The chosen mission's preparation: its room, the menu bank, then the
    // briefing page or the shop.
    Status prepare(campaign::Campaign& campaign, const morvek_assets::AssetReader& assets, bool with_briefing);
    // Sets `room` from the chosen stage's construction file.
    Status prepare_room(const campaign::Campaign& campaign, const morvek_assets::AssetReader& assets);
    // One tick of the briefing; nothing without one.
    void advance_briefing();
    // The scene's page at once, in its language, in a state that staging
    // the same scene again reproduces; the caller then ticks by 1/60 s.
    Status stage_showcase(const showcase::Scene& scene, const morvek_assets::AssetReader& assets,
                          campaign::Campaign& campaign);
    // Whether the briefing's narration plays; none without an engine.
    void narration_ready(const audio::Audio* audio);

    // The language's "STAGE9V.VAB": its effects into `menu_effects` and the
    // bank queued.
    Status menu_bank(const morvek_assets::AssetReader& assets);
    // Switches the language-dependent pictures; nothing read for the
    // current language.
    Status language(const morvek_assets::AssetReader& assets, uint8_t language);
    // Every picture the front end can show, by texture identity.
    std::map<std::string, visuals::pixels::Image> artwork_images() const;
    // The configured artwork pack's replacements for those names.
    Status reload_artwork();

    // Stops the music, queues the movie's voice bank and shows its page.
    Status play_movie(morvek_assets::frontend::Movie movie, const morvek_assets::AssetReader& assets);
    // What follows the movie shown; nothing off the movie page.
    Status movie_finished(const morvek_assets::AssetReader& assets);

    // The console's generator: the next value (bits 16 and up).
    uint32_t random();
    // Repaints the current page into the canvas (its pixels or recorded
    // frame, and its labels); only the title's palette animation writes to
    // the pictures.
    void paint(const campaign::Campaign& campaign);
    // A stock count in the mission artwork's digit strip.
    void shop_number(uint8_t count, float x, float y);

    morvek_core::frontend::Title title;
    std::optional<uint64_t> item_preview;  // an item kind the shop refused
    std::optional<uint64_t> clicked_slot;  // a shop slot the pointer chose
    characters::Characters characters;
    std::unique_ptr<movie::Player> movie_player;  // none when no movie plays
    std::vector<Event> events;  // taken whole by the shell
    std::string notice;         // shown instead of the key help
    morvek_assets::frontend::Tables tables;
    std::vector<morvek_assets::frontend::Image> title_images;   // DEMO/OPEN/TITLE.ARC
    std::vector<morvek_assets::frontend::Image> player_images;  // DEMO/PLAYER/PLAY_{letter}.ARC
    std::vector<morvek_assets::frontend::Image> stage_images;   // DEMO/SCORE/SELSTG_{letter}.ARC
    std::vector<morvek_assets::frontend::Image> menu_images;    // DEMO/MENU/MENU_J.ARC
    std::vector<morvek_assets::frontend::Image> rank_images;    // DEMO/RANKS_{letter}.ARC
    morvek_assets::frontend::Image results_sheet;               // DEMO/RS_E_{code}.TIM
    morvek_assets::frontend::Image number_strip;                // DEMO/NUMBER.TIM
    preparation::Artwork artwork;
    raster::Canvas canvas;
    std::shared_ptr<const draw::Frame> shown_frame;  // the last painted result
    std::optional<uint64_t> texture;                 // its GUI texture id
    std::vector<int16_t> menu_effects;  // program × 16 + tone, of the menu bank
    std::optional<preparation::Briefing> briefing;
    Preferences preferences;  // the working copy the option pages edit
    Page page;
    uint64_t parent_option = 0;  // the option that opened Choice
    draw::SharedReplacements replacements;  // artwork-pack pictures by name
    std::filesystem::path disc_path;        // the movie player opens its own readers
    uint64_t draws = 0;                     // generator values drawn
    uint32_t seed = 1;
    double tick_accumulator = 0;  // fractional ticks not yet run
    uint64_t row_cursor = 0;      // Volume and MusicTest rows; the Records hero tab
    uint64_t options_cursor = 0;  // 0-4 left column, 5-9 right
    uint64_t value_cursor = 0;    // Choice, MemoryCard, Controls
    uint64_t mission = 1;         // highlighted on Missions, 1-10
    uint64_t layout_cursor = 0;   // 0-2
    std::array<float, 2> pointer = {35, -250};
    std::array<uint64_t, 2> music_test{};  // music list 0-19, menu effects
    uint64_t volume_track = 15;            // played on the Volume page
    std::optional<room::Lighting> lighting;  // the last sample
    uint32_t page_ticks = 0;
    std::array<uint16_t, 9> title_reds{};
    std::array<uint8_t, 2> saved_volumes = {96, 96};  // music, effects when Volume opened
    bool room = false;  // the stage has the shop room's lighting
    bool frame_mode = false;
    bool artwork_mode = false;
    bool circle_confirms = false;
    bool item_name_correction = false;
    bool repaint = true;
    bool training = false;  // "Ninja training" was chosen
    uint8_t language_index = kEnglish;  // 0 English, 1 French, 2 Italian, 3 Japanese
    uint8_t caption_option = kNoLanguage;

private:
    Frontend();
    // The paint callback's data for the picture of the last GUI pass, kept
    // until the next pass.
    std::shared_ptr<gpu::Placed> placed_;
    // One page tick.
    Status tick(campaign::Campaign& campaign, const morvek_assets::AssetReader& assets);
    void new_title_reds();
};

}  // namespace morvek_pc::frontend
