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

void Application::frontend_events() {
    using Event = frontend::Event;
    if (!frontend) return;
    // Events raised while these are carried out wait for the next drain.
    const std::vector<Event> events = std::exchange(frontend->events, {});
    for (const Event& event : events) {
        std::visit(
            [&](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                // 1. Sound: nothing without audio, which then leaves fast-forward.
                if constexpr (frontend_sound_event<E>) {
                    if (!audio) return;
                    audio->fast_forward(false);
                    frontend_sound(*audio, e);
                } else if constexpr (std::is_same_v<E, Event::CampaignSaves>) {
                    menu.open = true;
                    if (const Status opened = menu.campaign_saves.open(campaign_saves::Game::Main); !opened.ok())
                        menu.notice = opened.error();
                    controls.clear();
                    sync_pause();
                } else if constexpr (std::is_same_v<E, Event::PrepareMission>) {
                    if (!frontend) return;
                    campaign.use_launcher = false;
                    campaign.inventory();
                    save();
                    if (audio) audio->screen(campaign::screen_number(campaign));
                    if (const Status prepared = frontend->prepare(campaign, assets, true); !prepared.ok())
                        pause_error(prepared.error());
                    sync_pause();
                    update_view();
                } else if constexpr (std::is_same_v<E, Event::Proceed>) {
                    action(campaign::Command::Confirm);
                } else if constexpr (std::is_same_v<E, Event::Withdraw>) {
                    action(campaign::Command::Back);
                } else if constexpr (std::is_same_v<E, Event::QuickLauncher>) {
                    recording.close();
                    campaign.use_launcher = true;
                    campaign.screen = campaign::screen::Launcher{};
                    campaign.cursor = std::exchange(launcher.first_row, std::nullopt)
                                          .value_or(campaign.saved ? campaign::kContinueRow : campaign::kStartRow);
                    if (audio) audio->screen(campaign::screen_number(campaign));
                    paused = false;
                    sync_pause();
                    update_view();
                } else if constexpr (std::is_same_v<E, Event::SecondGame>) {
                    open_second_game(*this);
                } else if constexpr (std::is_same_v<E, Event::OpenEditor>) {
                    tiles.open(tiles_session);
                } else if constexpr (std::is_same_v<E, Event::Save>) {
                    if (!frontend) return;
                    campaign.checkpoint(campaign.options);
                    if (!campaign.pending) return;
                    morvek_core::progress::save::Save record = std::move(*campaign.pending);
                    campaign.pending.reset();
                    if (const Status written = storage.write(record); !written.ok()) {
                        // Kept for the next save point, as the auto-save keeps it.
                        campaign.pending = std::move(record);
                        frontend->notice = written.error();
                        return;
                    }
                    campaign.saved = std::move(record);
                    frontend->notice = "Campaign saved";
                } else if constexpr (std::is_same_v<E, Event::Load>) {
                    if (!frontend) return;
                    auto loaded = storage.load();
                    if (!loaded.ok()) {
                        frontend->notice = loaded.error();
                        return;
                    }
                    if (!loaded.value()) {
                        frontend->notice = "No saved campaign yet";
                        return;
                    }
                    // The record's bytes were checked when it was read.
                    const morvek_core::progress::save::Save& record = *loaded.value();
                    campaign.progress = record.progress;
                    campaign.starting_seed = record.rng;
                    campaign.options.difficulty = morvek_core::ai::Difficulty(record.difficulty);
                    campaign.options.language = morvek_assets::script::kLanguages[record.language];
                    campaign.saved = record;
                    if (const Status switched = frontend->language(assets, record.language); !switched.ok())
                        frontend->notice = switched.error();
                    else
                        frontend->notice = "Campaign loaded";
                } else if constexpr (std::is_same_v<E, Event::PreferencesChanged>) {
                    if (!frontend) return;
                    settings.frontend = frontend->preferences;
                    if (!settings.frontend.rumble) controls.stop_rumble();
                    if (audio) audio->preferences(settings.frontend);
                    if (auto written = store.write(settings); !written.ok()) frontend->notice = written.error();
                    campaign.checkpoint(campaign.options);
                    save();
                } else if constexpr (std::is_same_v<E, Event::EndingFinished>) {
                    const campaign::Screen was = std::exchange(campaign.screen, campaign::screen::Frontend{});
                    if (const auto* ending = std::get_if<campaign::screen::Ending>(&was))
                        campaign.screen = campaign::screen::Results{ending->report};
                    update_view();
                } else if constexpr (std::is_same_v<E, Event::Quit>) {
                    exit_requested = true;
                }
            },
            event.value);
    }
}

// --- Menu commands ---------------------------------------------------------------------

void Application::frontend_action(campaign::Command code) {
    if (showcase.player || launcher.menu.connecting) return;
    // 2. Left and right on the title lead to the second game.
    if (frontend && frontend->page.tag == frontend::Page::Tag::Title &&
        (code == campaign::Command::Left || code == campaign::Command::Right)) {
        open_second_game(*this);
        return;
    }
    // 3 to 7. The page rules are the front end's.
    if (!frontend) return;
    // An item selection the front end does not show (the quick launcher's,
    // until the campaign's start opens the front end's shop for it) is the
    // campaign's own menu; the briefing before the shop is the front end's.
    if (std::holds_alternative<campaign::screen::Inventory>(campaign.screen) &&
        frontend->page.tag != frontend::Page::Tag::Shop && frontend->page.tag != frontend::Page::Tag::Briefing) {
        action(code);
        return;
    }
    if (const Status acted = frontend->action(code, campaign, assets); !acted.ok()) pause_error(acted.error());
}

// --- The title and the ending ----------------------------------------------------------

void Application::open_title() {
    rewind.clear(rewind_session);
    if (!frontend) {
        auto made = frontend::Frontend::create(assets, disc_path, campaign, settings.frontend);
        if (!made.ok()) {
            pause_error(made.error());
            return;
        }
        frontend = std::move(made).value();
    }
    campaign.ending_available = true;
    campaign.use_launcher = false;
    campaign.screen = campaign::screen::Frontend{};
    Status entered = frontend->language(assets, campaign_language(campaign));
    if (entered.ok()) entered = frontend->enter_title(assets);
    if (!entered.ok()) {
        pause_error(entered.error());
        return;
    }
    paused = false;
    halted = false;
    pause_diagnostic.reset();
    sync_pause();
    update_view();
}

void Application::start_ending() {
    // 1. The results page.
    if (frontend && std::holds_alternative<campaign::screen::Results>(campaign.screen) &&
        frontend->page.tag != frontend::Page::Tag::Results) {
        Status shown = frontend->language(assets, campaign_language(campaign));
        if (shown.ok()) {
            // The page switch gives the page its timers at 0, the repaint and
            // a 320-wide canvas.
            frontend->set_page(frontend::Page{frontend::Page::Tag::Results});
            shown = frontend->menu_bank(assets);
        }
        if (shown.ok())
            frontend->events.push_back(frontend::Event{frontend::Event::Music{kEndingResultsMusic}});
        else
            pause_error(shown.error());
        frontend_events();
    }
    // 2. The hero's ending movie.
    if (frontend && std::holds_alternative<campaign::screen::Ending>(campaign.screen) && !playing_ending(*frontend)) {
        Status shown = frontend->language(assets, campaign_language(campaign));
        if (shown.ok())
            shown = frontend->play_movie(campaign.options.character == 1 ? FrontendMovie::SecondHeroEnding
                                                                          : FrontendMovie::FirstHeroEnding,
                                         assets);
        if (!shown.ok()) pause_error(shown.error());
        frontend_events();
    }
}

}  // namespace morvek_pc::window
