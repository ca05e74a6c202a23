// The front end and the application meet here: the front end's events
// carried out on the application, menu commands handed to its pages, the
// title and the end of the campaign.
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "assets/script/language.h"
#include "pc/campaign/sound.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

namespace {

using FrontendMovie = morvek_assets::frontend::Movie;

// What the shell passes to the output for the front end's sounds.
constexpr uint8_t kMenuEffectVolume = 126;
constexpr int16_t kQuietMenuEffect = 18;
constexpr uint8_t kQuietMenuEffectVolume = 62;
constexpr uint8_t kMenuPan = 64;
// The one music number that plays once.
constexpr uint32_t kOnceMusic = 14;
constexpr uint32_t kEndingResultsMusic = 12;

// The front end's language of a campaign: its own, English without one.
uint8_t campaign_language(const campaign::Campaign& campaign) {
    return campaign.options.language ? uint8_t(morvek_assets::script::language_index(*campaign.options.language))
                                     : frontend::kEnglish;
}

bool playing_ending(const frontend::Frontend& f) {
    return f.page.tag == frontend::Page::Tag::Movie &&
           (f.page.movie == FrontendMovie::FirstHeroEnding || f.page.movie == FrontendMovie::SecondHeroEnding ||
            f.page.movie == FrontendMovie::ThirdEnding);
}

template <class E>
constexpr bool frontend_sound_event =
    std::is_same_v<E, frontend::Event::Bank> || std::is_same_v<E, frontend::Event::Music> ||
    std::is_same_v<E, frontend::Event::MovieAudio> || std::is_same_v<E, frontend::Event::Track> ||
    std::is_same_v<E, frontend::Event::Effect> || std::is_same_v<E, frontend::Event::Cue>;

void frontend_sound(audio::Audio& audio, const frontend::Event::Bank& e) {
    audio.output.send(audio::output::SetBank{e.bank});
    // The next screen change plays its music again.
    audio.applied_screen.reset();
}

void frontend_sound(audio::Audio& audio, const frontend::Event::Music& e) {
    if (!e.track) {
        audio.track(std::nullopt);
    } else {
        const uint32_t n = *e.track;
        std::optional<audio::Track> track =
            n <= uint32_t(std::numeric_limits<int32_t>::max()) ? audio.catalog.music(int32_t(n)) : std::nullopt;
        if (track) {
            track->repeat = n != kOnceMusic;
            audio.track(std::move(track));
        }
    }
    audio.output.send(audio::output::ClearEffects{});
}

void frontend_sound(audio::Audio& audio, const frontend::Event::MovieAudio& e) {
    // Pending loads would start their music over the soundtrack.
    audio.loader.request(std::nullopt);
    audio.output.send(audio::output::PlayClip{e.clip, 127, kMenuPan, false});
}

void frontend_sound(audio::Audio& audio, const frontend::Event::Track& e) { audio.track(e.track); }

void frontend_sound(audio::Audio& audio, const frontend::Event::Effect& e) {
    const uint8_t volume = e.number == kQuietMenuEffect ? kQuietMenuEffectVolume : kMenuEffectVolume;
    audio.output.send(audio::output::Play{nullptr, uint16_t(e.number), volume, kMenuPan});
}

// Key 48, volume 127, pan 64: the output's note command.
void frontend_sound(audio::Audio& audio, const frontend::Event::Cue& e) {
    audio.output.send(audio::output::PlayNote{uint16_t(e.number)});
}

// The second game's native title from its first Japanese disc, a refusal
// shown in the launcher.
void open_second_game(Application& app) {
    using morvek_pc::morvek2::menu::Action;
    app.launcher.act(app.launcher_session, Action{Action::TitleImport{}});
}

}  // namespace

// --- The event queue -------------------------------------------------------------------

void play::Controller::frontend_events() {
    using Event = frontend::Event;
    if (!app_.frontend) return;
    // Events raised while these are carried out wait for the next drain.
    const std::vector<Event> events = std::exchange(app_.frontend->events, {});
    for (const Event& event : events) {
        std::visit(
            [&](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                // Sound: nothing without audio, which then leaves fast-forward.
                if constexpr (frontend_sound_event<E>) {
                    if (!app_.audio) return;
                    app_.audio->fast_forward(false);
                    frontend_sound(*app_.audio, e);
                } else if constexpr (std::is_same_v<E, Event::CampaignSaves>) {
                    app_.menu.open = true;
                    if (const Status opened = app_.menu.campaign_saves.open(campaign_saves::Game::Main); !opened.ok())
                        app_.menu.notice = opened.error();
                    app_.controls.clear();
                    app_.sync_pause();
                } else if constexpr (std::is_same_v<E, Event::PrepareMission>) {
                    if (!app_.frontend) return;
                    campaign.use_launcher = false;
                    campaign.inventory();
                    save();
                    if (app_.audio) app_.audio->screen(campaign::screen_number(campaign));
                    if (const Status prepared = app_.frontend->prepare(campaign, app_.assets, true); !prepared.ok())
                        app_.pause_error(prepared.error());
                    app_.sync_pause();
                    app_.update_view();
                } else if constexpr (std::is_same_v<E, Event::Proceed>) {
                    action(campaign::Command::Confirm);
                } else if constexpr (std::is_same_v<E, Event::Withdraw>) {
                    action(campaign::Command::Back);
                } else if constexpr (std::is_same_v<E, Event::QuickLauncher>) {
                    app_.recording.close();
                    campaign.use_launcher = true;
                    campaign.screen = campaign::screen::Launcher{};
                    campaign.cursor = std::exchange(app_.launcher.first_row, std::nullopt)
                                          .value_or(campaign.saved ? campaign::kContinueRow : campaign::kStartRow);
                    if (app_.audio) app_.audio->screen(campaign::screen_number(campaign));
                    app_.paused = false;
                    app_.sync_pause();
                    app_.update_view();
                } else if constexpr (std::is_same_v<E, Event::SecondGame>) {
                    open_second_game(app_);
                } else if constexpr (std::is_same_v<E, Event::OpenEditor>) {
                    app_.tiles.open(app_.tiles_session);
                } else if constexpr (std::is_same_v<E, Event::Save>) {
                    if (!app_.frontend) return;
                    campaign.checkpoint(campaign.options);
                    if (!campaign.pending) return;
                    morvek_core::progress::save::Save record = std::move(*campaign.pending);
                    campaign.pending.reset();
                    if (const Status written = app_.storage.write(record); !written.ok()) {
                        // Kept for the next save point, as the auto-save keeps it.
                        campaign.pending = std::move(record);
                        app_.frontend->notice = written.error();
                        return;
                    }
                    campaign.saved = std::move(record);
                    app_.frontend->notice = "Campaign saved";
                } else if constexpr (std::is_same_v<E, Event::Load>) {
                    if (!app_.frontend) return;
                    auto loaded = app_.storage.load();
                    if (!loaded.ok()) {
                        app_.frontend->notice = loaded.error();
                        return;
                    }
                    if (!loaded.value()) {
                        app_.frontend->notice = "No saved campaign yet";
                        return;
                    }
                    // The record's bytes were checked when it was read.
                    const morvek_core::progress::save::Save& record = *loaded.value();
                    campaign.carry_on(record);
                    campaign.options.difficulty = morvek_core::ai::Difficulty(record.difficulty);
                    campaign.options.language = morvek_assets::script::kLanguages[record.language];
                    campaign.saved = record;
                    if (const Status switched = app_.frontend->language(app_.assets, record.language); !switched.ok())
                        app_.frontend->notice = switched.error();
                    else
                        app_.frontend->notice = "Campaign loaded";
                } else if constexpr (std::is_same_v<E, Event::PreferencesChanged>) {
                    if (!app_.frontend) return;
                    app_.settings.frontend = app_.frontend->preferences;
                    if (!app_.settings.frontend.rumble) app_.controls.stop_rumble();
                    if (app_.audio) app_.audio->preferences(app_.settings.frontend);
                    if (auto written = app_.store.write(app_.settings); !written.ok()) app_.frontend->notice = written.error();
                    campaign.checkpoint(campaign.options);
                    save();
                } else if constexpr (std::is_same_v<E, Event::EndingFinished>) {
                    const campaign::Screen was = std::exchange(campaign.screen, campaign::screen::Frontend{});
                    if (const auto* ending = std::get_if<campaign::screen::Ending>(&was))
                        campaign.screen = campaign::screen::Results{ending->report};
                    app_.update_view();
                } else if constexpr (std::is_same_v<E, Event::Quit>) {
                    app_.exit_requested = true;
                }
            },
            event.value);
    }
    // Over a page the drain or the frame's ticks switched to.
    show_save_failure();
}

// --- Menu commands ---------------------------------------------------------------------

void play::Controller::frontend_action(campaign::Command code) {
    if (app_.showcase.player || app_.launcher.menu.connecting) return;
    // Left and right on the title lead to the second game.
    if (app_.frontend && app_.frontend->page.tag == frontend::Page::Tag::Title &&
        (code == campaign::Command::Left || code == campaign::Command::Right)) {
        open_second_game(app_);
        return;
    }
    // 3 to 7. The page rules are the front end's.
    if (!app_.frontend) return;
    // An item selection the front end does not show (the quick launcher's,
    // until the campaign's start opens the front end's shop for it) is the
    // campaign's own menu; the briefing before the shop is the front end's.
    if (std::holds_alternative<campaign::screen::Inventory>(campaign.screen) &&
        app_.frontend->page.tag != frontend::Page::Tag::Shop && app_.frontend->page.tag != frontend::Page::Tag::Briefing) {
        action(code);
        return;
    }
    if (const Status acted = app_.frontend->action(code, campaign, app_.assets); !acted.ok()) app_.pause_error(acted.error());
}

// --- The title and the ending ----------------------------------------------------------

void play::Controller::open_title() {
    app_.rewind.clear(app_.rewind_session);
    if (!app_.frontend) {
        auto made = frontend::Frontend::create(app_.assets, app_.disc_path, campaign, app_.settings.frontend);
        if (!made.ok()) {
            app_.pause_error(made.error());
            return;
        }
        app_.frontend = std::move(made).value();
    }
    campaign.ending_available = true;
    campaign.use_launcher = false;
    campaign.screen = campaign::screen::Frontend{};
    Status entered = app_.frontend->language(app_.assets, campaign_language(campaign));
    if (entered.ok()) entered = app_.frontend->enter_title(app_.assets);
    if (!entered.ok()) {
        app_.pause_error(entered.error());
        return;
    }
    app_.paused = false;
    app_.halted = false;
    app_.pause_diagnostic.reset();
    app_.sync_pause();
    app_.update_view();
}

void play::Controller::start_ending() {
    // The results page.
    if (app_.frontend && std::holds_alternative<campaign::screen::Results>(campaign.screen) &&
        app_.frontend->page.tag != frontend::Page::Tag::Results) {
        Status shown = app_.frontend->language(app_.assets, campaign_language(campaign));
        if (shown.ok()) {
            // The page switch gives the page its timers at 0, the repaint and
            // a 320-wide canvas.
            app_.frontend->set_page(frontend::Page{frontend::Page::Tag::Results});
            shown = app_.frontend->menu_bank(app_.assets);
        }
        if (shown.ok())
            app_.frontend->events.push_back(frontend::Event{frontend::Event::Music{kEndingResultsMusic}});
        else
            app_.pause_error(shown.error());
        frontend_events();
    }
    // The hero's ending movie.
    if (app_.frontend && std::holds_alternative<campaign::screen::Ending>(campaign.screen) && !playing_ending(*app_.frontend)) {
        Status shown = app_.frontend->language(app_.assets, campaign_language(campaign));
        if (shown.ok())
            shown = app_.frontend->play_movie(campaign.options.character == 1 ? FrontendMovie::SecondHeroEnding
                                                                          : FrontendMovie::FirstHeroEnding,
                                         app_.assets);
        if (!shown.ok()) app_.pause_error(shown.error());
        frontend_events();
    }
}

}  // namespace morvek_pc::window
