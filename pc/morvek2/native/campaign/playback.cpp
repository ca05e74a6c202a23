/*
 * Advances the campaign by one fixed update and decides which content follows. Playback::step
 * first gives an active randomizer run the chance to restart, move on or end; otherwise it
 * consumes the pad and the queued action and hands them to the Step overload for the current
 * content. Screens and films are tested for completion before they are stepped, so one that
 * finishes in this update is acted on in the next. The run's answers pass through outcome_rule and
 * cancellations through back_rule, which load or show the next content. Sounds, music and requests
 * to the host are gathered in the Update.
 */
#include "pc/morvek2/native/campaign/playback.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace morvek_pc::morvek2::native::campaign {

using morvek_assets::fail;
namespace mission = morvek_core::morvek2::mission;
namespace destination = morvek_core::morvek2::campaign::destination;
namespace table = morvek_assets::morvek2::campaign;
using Sound = morvek_core::morvek2::audio::Sound;

namespace {

// Start and Select together: leave a film.
constexpr uint16_t kLeavePad = kStart | kSelect;
// A results choice acts this many updates after it was made.
constexpr uint8_t kResultsCountdown = 30;
// The results screen's confirmation: tone 2 on voice 0, note 36, full volume.
constexpr Sound kResultsConfirm{.sound = 2, .voice = 0, .note = 36, .left = 127, .right = 127};

// An empty action matches no type, so callers need no separate check for one being queued.
template <class A>
bool is(const std::optional<Action>& action) {
    return action && std::holds_alternative<A>(*action);
}

// Appends to what the update already holds; the null bank leaves each sound to the current one.
void add_sounds(Update& update, const std::vector<Sound>& sounds) {
    for (const Sound& sound : sounds) update.sounds.push_back({sound, nullptr});
}

Update transition_only() {
    Update update;
    update.transition = true;
    return update;
}

// The results screen's choice from the action or the exact pad, as an
// action value; a press counts only after an update without buttons.
std::optional<uint8_t> results_choice(const std::optional<Action>& action, uint16_t pad, uint16_t before) {
    // The variant's index serves as the choice number, in the same numbering as the pad cases
    // below and the switch that later acts on `pending`. Reordering the action alternatives would
    // change what a choice does.
    if (is<action::Continue>(action) || is<action::Retry>(action) || is<action::Leave>(action))
        return uint8_t(action->index());
    if (before != 0) return std::nullopt;
    // The whole pad is compared, so Circle together with Start chooses nothing. Start and Select
    // must arrive in the same update: Start one update earlier already counts as 1, and Select one
    // update earlier makes `before` nonzero, which blocks the choice.
    switch (pad) {
        case kCircle: return 0;
        case kStart: return 1;
        case kCross:
        case kLeavePad: return 2;
        default: return std::nullopt;
    }
}

// The randomizer's decision on the current content, before the update's
// bookkeeping; none goes on with the update.
std::optional<uint64_t> randomizer_decision(const Playback& playback, uint16_t newly) {
    // Widened to a plain number so that user actions, panel buttons and a pending results choice
    // can be compared alike by the gate in Playback::step.
    const std::optional<uint64_t> queued =
        playback.action ? std::optional<uint64_t>(playback.action->index()) : std::nullopt;
    const auto& value = playback.content.value;
    if (std::holds_alternative<content::MissionFailed>(value) || std::holds_alternative<content::CampaignComplete>(value)) {
        if (queued) return queued;
        if (newly & (kCircle | kStart)) return 1;
        if (newly & kCross) return 2;
        return std::nullopt;
    }
    if (const auto* results = std::get_if<content::Results>(&value)) {
        // Matches the update in which the results countdown would run out, so the randomizer takes
        // the decision just before the ordinary results step would act on it. Until then a queued
        // action is left alone, and that step turns it into the pending choice, with its sound and
        // delay.
        if (results->screen.pending && results->screen.countdown <= 1) return *results->screen.pending;
        return std::nullopt;
    }
    return queued;
}

// Zero stands for a world without a player.
int16_t player_health(const Session& session) {
    const auto* player = session.world.player();
    return player ? player->health : 0;
}

}  // namespace

// A campaign entered at a sequence has no menu to return to, so it closes; here the content stays
// and no transition is flagged.
Status Playback::back_rule(Update& update) {
    if (origin == Origin::Sequence) {
        update.leave = true;
        return {};
    }
    update.transition = true;
    return select_mission();
}

// A failed answer returns before the update or the content is touched. The two end panels are
// assigned directly, so this code must drop the pending hold and raise `generation` itself; the
// other paths leave that to the functions they call.
Status Playback::outcome_rule(Result<Destination> answer, Update& update) {
    const Destination destination = MORVEK_TRY(std::move(answer));
    update.transition = true;
    if (std::holds_alternative<destination::Sequence>(destination)) return load_current();
    if (std::holds_alternative<destination::MissionFailed>(destination)) {
        hold.pending.reset();
        content.value = content::MissionFailed{};
        ++generation;
        return {};
    }
    if (origin != Origin::Sequence) return show_title();
    hold.pending.reset();
    content.value = content::CampaignComplete{};
    ++generation;
    return {};
}

namespace {

// Each content's part of the update; `taken` is the action the update
// consumed, `newly` the buttons pressed since the previous update and
// `before` the previous update's pad.
struct Step {
    // A handler may replace p.content.value, which destroys the very content its argument refers
    // to. After such an assignment, or a call that loads or shows other content, neither `c` nor
    // anything borrowed from it may be used.
    Playback& p;
    uint16_t pad;
    uint16_t newly;
    uint16_t before;
    const std::optional<Action>& taken;
    Update& update;

    Status operator()(content::Title& c) {
        if (is<action::Leave>(taken)) {
            update.leave = true;
            return {};
        }
        title::Title& screen = c.screen;
        if (!screen.state.finished) {
            add_sounds(update, screen.step(pad, taken));
            return {};
        }
        // An idle title goes round: the opening movie with `returns` set, then the title movie
        // without it, then the title again. Each movie is loaded before it is assigned, so a
        // failed load keeps the present content.
        if (screen.state.timed_out) {
            film::Movie opening = MORVEK_TRY(film::Movie::title(p.disc, true));
            p.content.value = content::TitleMovie{std::move(opening), true};
            ++p.generation;
            return {};
        }
        switch (screen.state.choice) {
            case title::Choice::Campaign: return p.select_mission();
            case title::Choice::MissionEditor: {
                MORVEK_TRY(p.show_title());
                // Fetched again from the variant, because show_title has replaced the screen that
                // `screen` referred to.
                std::get<content::Title>(p.content.value).screen.state.notice = true;
                return {};
            }
            default: {
                MORVEK_TRY(p.show_title());
                update.open_settings = true;
                return {};
            }
        }
    }

    Status operator()(content::TitleMovie& c) {
        if (!c.movie.finished) return c.movie.step_title(p.disc, pad);
        if (c.returns) {
            film::Movie title = MORVEK_TRY(film::Movie::title(p.disc, false));
            p.content.value = content::TitleMovie{std::move(title), false};
            ++p.generation;
            return {};
        }
        MORVEK_TRY(p.show_title());
        std::get<content::Title>(p.content.value).screen.state.fade = 0;
        return {};
    }

    Status operator()(content::MissionSelection& c) {
        selection::Selection& screen = c.screen;
        if (!screen.finished()) {
            add_sounds(update, MORVEK_TRY(screen.step(pad, taken)));
            return {};
        }
        const morvek_core::morvek2::progress::Progress progress = screen.state.progress;
        // Stored before the test for going back, so the selection's progress is kept whether a
        // mission was chosen or not.
        p.run.progress = progress;
        if (screen.back()) return p.show_title();
        const size_t hero = screen.hero();
        const size_t mission_index = screen.mission();
        const std::optional<size_t> start = p.campaign.starts[hero][mission_index];
        if (!start) return fail("Missing Japanese mission start");
        Run fresh = MORVEK_TRY(Run::create(p.campaign, hero, *start, p.run.difficulty, p.run.random.seed));
        // The new run starts from the chosen mission with the old difficulty and seed; the
        // progress is put in separately so that records and stock survive the change of run.
        fresh.progress = progress;
        p.run = std::move(fresh);
        update.transition = true;
        // Heroes 0 and 1 see their prologue until a mission of theirs is recorded.
        if (hero == 2 || p.run.progress.records[hero][0].time_tenths != morvek_core::morvek2::progress::kOpen)
            return p.load_current();
        film::Prologue prologue = MORVEK_TRY(film::Prologue::load(p.disc));
        p.content.value = content::Prologue{std::move(prologue)};
        ++p.generation;
        return {};
    }

    Status operator()(content::Prologue& c) {
        if (c.prologue.finished()) {
            update.transition = true;
            return p.load_current();
        }
        c.prologue.step(pad, is<action::Continue>(taken));
        return {};
    }

    Status operator()(content::Equipment& c) {
        equipment::Selection& screen = c.screen;
        if (!screen.done()) {
            add_sounds(update, screen.step(pad, taken));
            return {};
        }
        // The stock is written back on cancelling too, while inventory and armour reach the run
        // only when the choice is confirmed.
        p.run.progress.stock[p.run.hero] = screen.stock();
        if (screen.cancelled()) return p.back_rule(update);
        p.run.carry.inventory = screen.inventory();
        p.run.carry.alternate = screen.armour();
        update.transition = true;
        return p.load_current();
    }

    Status operator()(content::Gameplay& c) { return gameplay(c.session); }

    // A film's or introduction's Start + Select: to the title, or out of a
    // campaign entered at a sequence.
    Status leave_film() {
        update.transition = true;
        if (p.origin != Origin::Sequence) return p.show_title();
        update.leave = true;
        return {};
    }

    Status operator()(content::Introduction& c) {
        film::Introduction& introduction = c.introduction;
        if (introduction.finished()) {
            if (introduction.leave()) return leave_film();
            return p.outcome_rule(p.run.advance(p.campaign, false), update);
        }
        // Narration is handed over only on an update where the step answers true; without a clip
        // `music` stays empty, which means no change to the host.
        if (introduction.step(pad) && introduction.narration) update.music = introduction.narration;
        return {};
    }

    Status operator()(content::Movie& c) {
        film::Movie& movie = c.movie;
        if (movie.finished) {
            if (movie.skip) return leave_film();
            return p.outcome_rule(p.run.advance(p.campaign, false), update);
        }
        return movie.step(p.disc, pad);
    }

    Status operator()(content::Story& c) { return p.step_story(c, newly, update); }

    Status operator()(content::Results& c) {
        results::Results& screen = c.screen;
        // Once a choice is pending, further input is ignored until it acts.
        if (!screen.pending) {
            const std::optional<uint8_t> choice = results_choice(taken, pad, before);
            if (!choice) return {};
            screen.pending = choice;
            screen.countdown = kResultsCountdown;
            update.sounds.push_back({kResultsConfirm, nullptr});
            return {};
        }
        // A choice made in update N sets 30. Update N+1 reads 30 and stores 29, and update N+30
        // reads 1 and acts. A countdown already at zero acts at once, and the guard keeps it from
        // wrapping to 255.
        const uint8_t remaining = screen.countdown;
        screen.countdown = remaining > 0 ? uint8_t(remaining - 1) : 0;
        if (remaining > 1) return {};
        switch (*screen.pending) {
            case 0: return p.outcome_rule(p.run.advance(p.campaign, false), update);
            case 1: return p.outcome_rule(p.run.retry(p.campaign), update);
            case 2: return p.back_rule(update);
            default: return {};
        }
    }

    // Cross wins over Circle and Start.
    Status end_panel() {
        if (is<action::Leave>(taken) || (newly & kCross)) return p.back_rule(update);
        if (is<action::Retry>(taken) || (newly & (kCircle | kStart)))
            return p.outcome_rule(p.run.retry(p.campaign), update);
        return {};
    }
    Status operator()(content::MissionFailed&) { return end_panel(); }
    Status operator()(content::CampaignComplete&) { return end_panel(); }

    Status gameplay(Session& session) {
        // Copied in every update, so a changed setting reaches the running session and a newly
        // loaded one gets it before its first step here.
        session.circle_action = p.circle_action;
        session.world.set_bleeding(p.bleeding);
        // Begun before the session steps and again after it. A hold that the closing call makes
        // pending is answered in the next update, ahead of the test for a finished mission.
        MORVEK_TRY(p.hold.begin(session, p.run, p.campaign));
        if (p.hold.pending) {
            if (is<action::Continue>(taken) || !p.hold.wait_after_death) {
                // Moved into a local first, since outcome_rule may replace the hold and the
                // content. Moving out of an optional leaves it engaged, hence the explicit reset.
                // The held run must be in place before its destination is followed, because
                // load_current reads the sequence from p.run.
                death::Pending held = std::move(*p.hold.pending);
                p.hold.pending.reset();
                p.run = std::move(held.run);
                return p.outcome_rule(std::move(held.destination), update);
            }
            // While the hold waits, session.step is not called; only the death scene may go on
            // being observed, and its sounds are passed on.
            if (p.hold.live_death_scene) update.sounds = MORVEK_TRY(session.observe_death());
            return {};
        }
        if (std::holds_alternative<mission::phase::Finished>(session.world.mission.phase)) {
            // Read before outcome_rule, which may replace the content and the session's world with
            // it.
            if (p.runtime.randomizer) p.runtime.randomizer->player_health = player_health(session);
            return p.outcome_rule(p.run.finish_area(session.world, p.campaign), update);
        }
        update.sounds = MORVEK_TRY(session.step(pad));
        if (session.training && session.world.training) {
            const std::optional<std::shared_ptr<const Clip>> narration =
                MORVEK_TRY(session.training->audio(p.disc.disc, *session.world.training));
            if (narration) update.music = *narration;
        }
        // The health is recorded after replenishing, so it includes whatever that changed.
        if (p.runtime.randomizer) {
            p.runtime.randomizer->replenish(session.world);
            p.runtime.randomizer->player_health = player_health(session);
        }
        return p.hold.begin(session, p.run, p.campaign);
    }
};

}  // namespace

Result<Update> Playback::step(uint16_t pad) {
    // The randomizer's gate.
    if (runtime.randomizer) {
        if (is<action::ToMissionSelection>(action)) {
            end_randomizer();
            return transition_only();
        }
        // A waiting death hold keeps the gate shut, so a queued action goes to the hold in the
        // gameplay step instead of deciding the randomizer run.
        if (!hold.pending) {
            const std::optional<uint64_t> decision = randomizer_decision(*this, uint16_t(pad & ~previous_pad));
            const bool end_screen = std::holds_alternative<content::Results>(content.value) ||
                                    std::holds_alternative<content::CampaignComplete>(content.value);
            // An empty decision equals none of these numbers and falls through to the ordinary
            // update. So does 0 outside the results and completion screens.
            if (decision == 0u && end_screen) {
                const morvek_pc::randomizer::generate::Run next = MORVEK_TRY(runtime.randomizer->run.next());
                MORVEK_TRY(start_randomizer(next));
                action.reset();
                return transition_only();
            }
            if (decision == 1u) {
                // Copied because start_randomizer takes a reference, and restarting may replace
                // the run held in `runtime`.
                const morvek_pc::randomizer::generate::Run again = runtime.randomizer->run;
                MORVEK_TRY(start_randomizer(again));
                action.reset();
                return transition_only();
            }
            if (decision == 2u || decision == 5u) {
                end_randomizer();
                action.reset();
                return transition_only();
            }
        }
    }
    // Only buttons that were up in the previous update count: with Circle held and Cross added,
    // `newly` holds Cross alone. It must be computed before the next line overwrites previous_pad.
    const uint16_t newly = uint16_t(pad & ~previous_pad);
    const uint16_t before = std::exchange(previous_pad, pad);
    // Taken before the dispatch, so an action lasts one update even if the content ignores it or
    // the step fails.
    const std::optional<Action> taken = std::exchange(action, std::nullopt);
    if (is<action::ToMissionSelection>(taken)) {
        // A hosted first-game stage has no mission selection of its own, so it closes instead.
        if (dravel) {
            Update update = transition_only();
            update.leave = true;
            return update;
        }
        MORVEK_TRY(select_mission());
        return transition_only();
    }
    Update update;
    MORVEK_TRY(std::visit(Step{*this, pad, newly, before, taken, update}, content.value));
    return update;
}

namespace {

// The sequence after `from`: its next link, with `skip` past every story
// sequence. The walk ends after as many links as the table has sequences;
// a link outside the table leads nowhere.
std::optional<table::Sequence> exit_target(const Campaign& campaign, const table::Sequence& from, bool skip) {
    // With links A to story B to story C to gameplay D, leaving A gives B without `skip` and D
    // with it. The step limit matters when stories link in a circle: the walk then stops on one of
    // them instead of running forever.
    std::optional<size_t> next = from.next;
    for (size_t steps = 0; skip && steps < campaign.sequences.size(); ++steps) {
        if (!next || *next >= campaign.sequences.size()) break;
        const table::Sequence& at = campaign.sequences[*next];
        if (!std::holds_alternative<table::kind::Story>(at.kind)) break;
        next = at.next;
    }
    if (!next || *next >= campaign.sequences.size()) return std::nullopt;
    return campaign.sequences[*next];
}

}  // namespace

Status Playback::step_story(content::Story& story, uint16_t newly, Update& update) {
    auto& playback = story.host.playback;
    if (playback.ending && playback.ending->complete) {
        // The scene's random state goes back to the run before it advances, while the story still
        // exists; outcome_rule may replace it.
        run.random = playback.random;
        return outcome_rule(run.advance(campaign, playback.ending->skip), update);
    }
    // The host is stepped during the ending as well, which is how the ending can complete. The
    // return below keeps input from beginning a second exit.
    MORVEK_TRY(story.host.step(true));
    if (playback.ending) return {};
    // The scene plays: it ends by itself, or from its second frame by
    // Circle or Cross.
    const int32_t tick = playback.frame;
    const int32_t length = int32_t(story.host.resources.script.duration);
    const bool pressed = (newly & (kCircle | kCross)) != 0;
    // With a duration of 300, frame 299 without a press plays on and frame 300 leaves. At frame 0
    // a press is ignored. Only new presses count, so a button still held from the previous scene
    // does not end this one.
    if (tick < length && !(tick >= 1 && pressed)) return {};
    // Circle leads to the next link, even if it is another story; Cross passes over them, and wins
    // when both are pressed. The ending keeps this flag, and run.advance receives it once the
    // ending is complete.
    const bool skip = (newly & kCross) != 0;
    const table::Sequence& current = *MORVEK_TRY(run.descriptor(campaign));
    playback.begin_exit(exit_target(campaign, current, skip), skip, uint16_t(story.host.resources.area_value));
    update.transition = true;
    return {};
}

}  // namespace morvek_pc::morvek2::native::campaign
