// The practice tools' settings rows, queued work, hints and audio preview.
#include "pc/morvek2/native/tools.h"

#include <chrono>
#include <cmath>
#include <limits>

#include <imgui.h>

#include "assets/format.h"
#include "pc/audio/output.h"
#include "pc/debug/overlay.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/inspection/sounds.h"
#include "pc/morvek2/native/inspection/surfaces.h"
#include "pc/morvek2/native/render/lighting.h"
#include "pc/morvek2/native/session.h"
#include "pc/morvek2/native/tools/internal.h"
#include "pc/settings_rows/tool_rows.h"

namespace morvek_pc::morvek2::native::tools {

using morvek_assets::fail;
using Kind = settings::menu::Item::Kind;
using namespace detail;

namespace {

constexpr const char* kNotConnected = "This control is not connected to native Morvek 2 JP yet.";
constexpr const char* kNoDefault = "This action has no default value.";
constexpr const char* kNoLightView = "Start a mission or a 3D cutscene before placing a light.";
constexpr const char* kNoCameraView = "Start a mission or a 3D cutscene before using the camera.";
constexpr const char* kNoNarration = "This scene has no training narration for that marker";
constexpr std::chrono::seconds kNoticeLife{5};
// Body boxes: flag 0x2000 set, removed (0x8000) and attack-only (0x0400)
// clear.
constexpr uint16_t kBodyBox = 0x2000;
constexpr uint16_t kNotBody = 0x8000 | 0x0400;

// NaN becomes 0 and values beyond the range are clamped, because converting an out-of-range value
// to int32_t is undefined. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The
// comparison is made in double, which holds both limits exactly.
int32_t rounded(float v) {
    if (std::isnan(v)) return 0;
    const double r = std::round(double(v));
    if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(r);
}

std::array<int32_t, 3> rounded(const std::array<float, 3>& p) { return {rounded(p[0]), rounded(p[1]), rounded(p[2])}; }

// Searches by the actor's stored index, which need not be its place in the snapshot. The pointer
// leads into the snapshot and lasts only until that changes; null means the actor is not listed.
const debug::inspection::Actor* listed(const Tools& t, size_t index) {
    for (const auto& a : t.snapshot)
        if (a.index == index) return &a;
    return nullptr;
}

// The view the tools look through, if any.
std::optional<debug::camera::Camera> any_view(const Tools& t) {
    // The free camera wins over the orbit camera, and both win over the game's own, so picks
    // follow the view the tools have taken over.
    if (t.debug.free_camera) return t.debug.free_camera;
    if (t.debug.orbit_camera) return t.debug.orbit_camera;
    return t.game_camera;
}

// Empties the queued work only. The click modes in debug, a waiting preview and a waiting light
// inspection are left to the caller.
void drop_queued(Tools& t) {
    t.pending_click.reset();
    t.teleport.reset();
    t.pending_kill.reset();
    t.actor_edit.reset();
    t.position_picked = false;
    t.edits.clear();
}

// The switch rows after the debug tools handled them: switching the
// sound-trigger overlay off stops a previewed narration.
void after_debug_row(Tools& t, const settings::menu::Item& item, bool reset) {
    if (item.kind() != Kind::SoundTriggers || (!reset && t.debug.sound_triggers)) return;
    // Replaces whatever preview was waiting. The click goes too, so that it cannot be handled
    // after the switch has moved.
    t.preview = Preview{Preview::kStop, 0};
    t.pending_click.reset();
}

Status need_snapshot(const Tools& t, const char* message) {
    if (t.snapshot.empty()) return fail(message);
    return {};
}

// The nearest body box on the ray, by its owner.
std::optional<size_t> body_under(const Session& session, const debug::camera::Ray& ray, bool killing) {
    const auto& world = session.world;
    std::optional<size_t> best;
    float best_distance = 0;
    for (const auto& slot : world.collision.slots) {
        // A slot with flags 0x2000 passes; 0x2400 and 0xA000 do not, and neither does a slot
        // without an owner.
        if ((slot.flags & kBodyBox) == 0 || (slot.flags & kNotBody) != 0 || !slot.owner) continue;
        // The result is used as an actor index, so an owner outside the agents is passed over
        // here.
        if (*slot.owner >= world.agents.size()) continue;
        // When killing, the ray goes through the player's own body to whatever stands behind it.
        if (killing && *slot.owner == world.player_id) continue;
        const debug::Vec3 centre = {float(slot.position.x), float(slot.position.y), float(slot.position.z)};
        const debug::Vec3 half = {float(slot.size.x), float(slot.size.y), float(slot.size.z)};
        // The slot's size is a half extent: a centre of 100 and a size of 20 span 80 to 120.
        const auto d = debug::ray_box(ray.origin, ray.direction, {centre[0] - half[0], centre[1] - half[1], centre[2] - half[2]},
                                      {centre[0] + half[0], centre[1] + half[1], centre[2] + half[2]});
        // The strict comparison keeps the earlier slot when two boxes are equally near.
        if (d && (!best || *d < best_distance)) {
            best = *slot.owner;
            best_distance = *d;
        }
    }
    return best;
}

}  // namespace

// Both overrides start at their named neutral values instead of what a plain Debug holds.
debug::Debug fresh_debug() {
    debug::Debug d;
    d.idle_override = kNoEligibleGuard;
    d.combat_override = kFollowGlobal;
    return d;
}

// Rows are offered to the experiment tools first, then to the cases here, and last to the shared
// debug tools; a row none of them takes is reported as not connected. Work on the world is only
// queued, and apply carries it out.
Status Tools::change(const settings::menu::Item& item, int32_t delta) {
    if (MORVEK_TRY(experiment::change(debug, edits, item, delta, false))) return {};
    switch (item.kind()) {
        case Kind::RecenterBehindPlayer: {
            // A followed actor comes first. Without one, or when it is no longer listed, the
            // player is used, but only with camera-relative control and no free camera.
            const debug::inspection::Actor* target = nullptr;
            if (debug.camera_actor) target = listed(*this, debug.camera_actor->index);
            if (!target && camera_relative && controllable && !debug.free_camera) target = listed(*this, player);
            if (!target) return fail("Enable camera-relative controls or follow an actor first");
            behind(camera, target->facing);
            return {};
        }
        case Kind::ClickToTeleport:
        case Kind::TeleportPlayer:
        case Kind::PickTeleportDestination:
            // Both checks come before any switch is touched, so a refusal leaves the current click
            // mode as it was.
            MORVEK_TRY(need_snapshot(*this, "Start a mission before teleporting"));
            if (item.kind() == Kind::PickTeleportDestination) MORVEK_TRY(debug.inspection_camera(scene(*this)));
            // A click has one meaning at a time: turning to teleporting ends the kill and placing
            // modes, and ClickToKill below does the reverse.
            debug.click_kill = false;
            debug.place_actor = false;
            if (item.kind() == Kind::ClickToTeleport) debug.click_teleport = !debug.click_teleport;
            // Queues a jump to the typed-in target, with the floor snapping chosen in the
            // settings; a picked point takes another route through apply.
            if (item.kind() == Kind::TeleportPlayer) teleport = Teleport{debug.target, debug.snap_to_floor};
            if (item.kind() == Kind::PickTeleportDestination) debug.teleport_armed = true;
            return {};
        case Kind::KillSelectedActor:
            MORVEK_TRY(need_snapshot(*this, "Start a mission before killing actors"));
            pending_kill = debug.selected_actor;
            return {};
        case Kind::ClickToKill:
            MORVEK_TRY(need_snapshot(*this, "Start a mission before killing actors"));
            debug.click_kill = !debug.click_kill;
            debug.click_teleport = false;
            debug.teleport_armed = false;
            debug.place_actor = false;
            // A click made under the former mode must not be read as a kill.
            pending_click.reset();
            return {};
        case Kind::InspectNearestLight:
            if (!any_view(*this)) return fail(kNoLightView);
            // Only a request: the search for the light needs the level data, which apply gets from
            // the content.
            inspect_light = true;
            return {};
        default: break;
    }
    if (!MORVEK_TRY(settings::change_tool(debug, scene(*this), item, delta))) return fail(kNotConnected);
    after_debug_row(*this, item, false);
    return {};
}

// Follows the same order as change. The two click rows are switched off here, and a row that
// reset_tool does not take is reported as having no default.
Status Tools::reset(const settings::menu::Item& item) {
    if (MORVEK_TRY(experiment::change(debug, edits, item, 0, true))) return {};
    if (item.kind() == Kind::ClickToTeleport) {
        debug.click_teleport = false;
        return {};
    }
    if (item.kind() == Kind::ClickToKill) {
        debug.click_kill = false;
        pending_click.reset();
        return {};
    }
    if (!MORVEK_TRY(settings::reset_tool(debug, scene(*this), item))) return fail(kNoDefault);
    after_debug_row(*this, item, true);
    return {};
}

// `facing` is in degrees and goes both ways: moving an actor reads it, and copying a position
// overwrites it.
Status Tools::edit_actor(const settings::menu::Item& item, int16_t& facing) {
    const debug::inspection::Actor* selected = listed(*this, debug.selected_actor);
    if (!selected) return fail("Start a mission and select an actor first");
    switch (item.kind()) {
        case Kind::MoveSelectedHere:
            // A full turn is 4096 units, so 90 degrees give 90 * 4096 / 360 = 1024. The product,
            // 368640, does not fit 16 bits, hence the widening.
            actor_edit = Reposition{selected->index, debug.target, int16_t(int32_t(facing) * 4096 / 360), debug.snap_to_floor};
            return {};
        case Kind::RemoveSelected: actor_edit = Remove{selected->index}; return {};
        case Kind::CopySelectedPosition: {
            debug.target = rounded(selected->position);
            // The remainder keeps the sign of a negative facing, so a turn is added and the
            // remainder taken again: -1024 becomes 3072, which is 270 degrees.
            const int32_t heading = ((int32_t(selected->facing) % 4096) + 4096) % 4096;
            // Both conversions drop the fraction: 1 degree becomes 11 units, and 11 units read
            // back as 0 degrees.
            facing = int16_t(heading * 360 / 4096);
            return {};
        }
        case Kind::PickPointOnFloor: {
            const auto view = any_view(*this);
            if (!view) return fail(kNoCameraView);
            // Freezes the present view as a free camera, so the floor is picked from where the
            // user is already looking. A free camera in use is kept.
            if (!debug.free_camera) debug.free_camera = view;
            debug.camera_actor.reset();
            // Sends the next click in apply to the target and position_picked instead of starting
            // a teleport.
            debug.place_actor = true;
            debug.teleport_armed = false;
            debug.click_teleport = false;
            pending_click.reset();
            return {};
        }
        default: return fail("Unsupported actor edit");
    }
}

Status Tools::gameplay_preset(const settings::gameplay::Preset& preset) {
    // Checked before anything changes, so a refused preset leaves every setting alone.
    if (!player_editable)
        return fail("Gameplay presets require a living player outside a cinematic or mission transition.");
    debug.simulation_speed_percent = 100;
    debug.click_kill = false;
    debug.teleport_armed = false;
    debug.place_actor = false;
    // Has to run before the pushes below, since it clears the edit queue they fill.
    drop_queued(*this);
    // In apply the reset runs ahead of the queued edits, so the preset's values land on a world
    // already put back to its defaults.
    reset_request = true;
    debug.god_mode = preset.practice_tools;
    debug.stealth = preset.practice_tools;
    debug.click_teleport = preset.practice_tools;
    debug.sight_percent = preset.sight_percent;
    debug.armor = false;
    edits.push_back(experiment::edit::GodMode{debug.god_mode});
    edits.push_back(experiment::edit::NeverNoticed{debug.stealth});
    edits.push_back(experiment::edit::SightPercent{debug.sight_percent});
    edits.push_back(experiment::edit::Armour{false});
    return {};
}

// A full restore rebuilds the tools and carries over only what describes the running scene. The
// short form resets the speed, the teleport and placing modes and the queued work.
void Tools::restore_defaults(bool full) {
    if (full) {
        Tools fresh;
        fresh.bodies = std::move(bodies);
        fresh.snapshot = std::move(snapshot);
        fresh.player = player;
        fresh.game_camera = game_camera;
        fresh.generation = generation;
        fresh.player_editable = player_editable;
        // A reset does not bring back moved or removed actors, so the mark that they were edited
        // has to survive it.
        fresh.debug.actors_edited = debug.actors_edited;
        *this = std::move(fresh);
        // Set after the assignment, which would otherwise overwrite it.
        preview = Preview{Preview::kStop, 0};
        // Puts the target at the player's place; if the player is not in the snapshot it keeps its
        // fresh value.
        if (const auto* p = listed(*this, player)) debug.target = rounded(p->position);
    } else {
        debug.simulation_speed_percent = 100;
        debug.click_teleport = false;
        debug.teleport_armed = false;
        debug.place_actor = false;
        drop_queued(*this);
    }
    reset_request = true;
}

void Tools::restore_checkpoint(const campaign::Content& content, uint64_t content_generation,
                               const ::morvek_pc::navigation::Orbit& saved_camera, bool saved_edited) {
    // The chosen slot is the one setting that outlives the restore; everything else starts from a
    // new Tools.
    const uint8_t slot = debug.savestate_slot;
    *this = Tools{};
    debug.savestate_slot = slot;
    // The saved camera and the edited mark are assigned after this call, so the saved values are
    // the ones that remain.
    sync(content, content_generation);
    camera = saved_camera;
    // The view shows the restored frame as it stands.
    debug.pause_view = true;
    debug.actors_edited = saved_edited;
}

// Carries out the queued work in a fixed order: reset, light, player edits, click, actor edit,
// kill, teleport. The click stands before the last two because it may fill them, and they then run
// in the same call. Each request is cleared before it is tried, so a failed one is not repeated.
// An error returns at once and leaves the later requests queued for the next call.
Status Tools::apply(campaign::Content& content, uint32_t width, uint32_t height) {
    Session* session = gameplay(content);
    if (reset_request) {
        // Without a mission there is no world to put back, and only the sync of the debug settings
        // below takes place.
        reset_request = false;
        if (session) {
            auto& world = session->world;
            if (auto* p = world.player()) p->invulnerable = false;
            world.ai.sight_percent = 100;
            world.ai.ignore_player = false;
            world.keep_all_active = false;
            // Off, at the default chance, length, loss, stock and medicine.
            morvek_core::game::bleeding::Settings bleeding;
            world.set_bleeding(bleeding);
            session->circle_action = morvek_core::input::CircleAction::Moveset;
        }
        experiment::sync(debug, content.kind(), session);
    }
    if (inspect_light) {
        inspect_light = false;
        const auto* story = std::get_if<campaign::content::Story>(&content.value);
        if (!session && !story) return fail("Start a mission or a 3D cutscene before inspecting lights.");
        const auto view = any_view(*this);
        if (!view) return fail(kNoLightView);
        // A mission's level is used if there is one, otherwise the cutscene's stage; the check
        // above makes sure that one of them exists.
        const auto& level = session ? session->assets.level : story->host.stage;
        const auto& math = session ? session->assets.resources.math : story->host.math;
        // Nearest to the camera in use, not to the player.
        const auto light = render::lighting::nearest(level, math, view->position);
        if (!light) return fail("No lamp or flame emitters found in this scene");
        MORVEK_TRY(debug.focus_light(scene(*this), *light));
    }
    if (!edits.empty()) {
        // The whole queue is taken out first. If a check or an edit fails, the rest are dropped,
        // while edits already applied stay in force.
        const std::vector<experiment::Edit> queued = std::exchange(edits, {});
        if (!session) return fail("Start a mission before editing the player or equipment.");
        if (cinematic(*session)) return fail("Wait for the cinematic before editing the player or equipment");
        const auto* p = session->world.player();
        if (!p || p->health <= 0 || scripted(*session))
            return fail("Player edits require a living player outside scripted transitions.");
        for (const experiment::Edit& edit : queued) MORVEK_TRY(experiment::apply(edit, *session));
    }
    // The click is taken even without a mission or in photo mode, so it is discarded there and
    // cannot act later.
    if (const auto click = std::exchange(pending_click, std::nullopt); click && session && !debug.photo_mode) {
        if (const auto view = any_view(*this)) {
            // A window of zero size counts as one pixel, which keeps the divisions below defined.
            const float w = float(std::max<uint32_t>(width, 1));
            const float h = float(std::max<uint32_t>(height, 1));
            // Pixels become view coordinates from -1 to 1, with y turned over: in an 800 by 600
            // window, (0, 0) gives (-1, 1) and (400, 300) gives (0, 0).
            const debug::camera::Ray ray =
                debug::camera::ray(view->matrix(w / h), 2.0f * (*click)[0] / w - 1.0f, 1.0f - 2.0f * (*click)[1] / h);
            // Floor picking takes the click before markers and bodies are considered.
            if (debug.teleport_armed || debug.click_teleport || debug.place_actor) {
                const auto hit = inspection::surfaces::pick(session->world.stage_collision, ray.origin, ray.direction);
                if (!hit) return fail("No collision floor at that point");
                debug.target = *hit;
                if (debug.place_actor) {
                    // Placing ends after one pick. position_picked records that the target now
                    // holds the chosen point.
                    debug.place_actor = false;
                    debug.looking = false;
                    position_picked = true;
                } else {
                    // The hit comes from the stage's collision surface, so the jump asks for no
                    // snapping.
                    teleport = Teleport{*hit, false};
                }
            } else {
                bool done = false;
                // A marker under the pointer uses up the click, so the body behind it is not
                // selected. Kill mode passes markers by.
                if (debug.sound_triggers && !debug.click_kill)
                    if (const auto marker = inspection::sounds::pick(*session, ray.origin, ray.direction)) {
                        preview = Preview{marker->kind, marker->id};
                        notify(morvek_assets::format("Preview: {}", marker->label));
                        done = true;
                    }
                // Without kill mode, bodies can be selected by click only under the free camera,
                // and a miss there is silent.
                if (!done && (debug.free_camera || debug.click_kill)) {
                    const auto hit = body_under(*session, ray, debug.click_kill);
                    if (!hit && debug.click_kill) return fail("No NPC at that point");
                    if (hit) {
                        // The kill itself happens further down in this same call; the victim also
                        // becomes the selected actor.
                        if (debug.click_kill) pending_kill = *hit;
                        debug.selected_actor = *hit;
                        debug.inspect_actor = true;
                    }
                }
            }
        }
    }
    if (const auto edit = std::exchange(actor_edit, std::nullopt)) {
        if (!session) return fail("Start a mission before editing actors");
        if (cinematic(*session)) return fail("Wait for the cinematic before editing actors");
        const size_t actor = std::visit([](const auto& e) { return e.actor; }, *edit);
        // A mission with a director may refuse the edit, and does so before the world is changed.
        if (session->director) MORVEK_TRY(session->director->director.editable_actor(actor));
        auto& world = session->world;
        if (std::holds_alternative<Remove>(*edit)) {
            MORVEK_TRY(world.remove_actor(actor, session->assets));
            // The selection must not stay on an actor that is gone, so it returns to the player; a
            // camera following that actor is released as well.
            debug.selected_actor = world.player_id;
            if (debug.camera_actor && debug.camera_actor->index == actor) debug.camera_actor.reset();
            notify(morvek_assets::format("Removed actor #{}. Retry restores the original layout.", actor));
        } else {
            const Reposition& move = std::get<Reposition>(*edit);
            MORVEK_TRY(world.reposition_actor(actor, {move.destination[0], move.destination[1], move.destination[2]},
                                              move.heading, move.snap, session->assets));
            notify(morvek_assets::format("Moved actor #{}; its previous patrol route was cleared.", actor));
        }
        // The actor has jumped or vanished, so the interpolation starts anew instead of running
        // across the change.
        MORVEK_TRY(session->reset_interpolation());
        debug.actors_edited = true;
    }
    if (const auto kill = std::exchange(pending_kill, std::nullopt)) {
        if (!session) return fail("Start a mission before killing actors");
        if (cinematic(*session)) return fail("Wait for the cinematic before killing actors");
        MORVEK_TRY(session->world.kill_actor(*kill, session->assets));
        MORVEK_TRY(session->reset_interpolation());
        debug.actors_edited = true;
        notify(morvek_assets::format("Killed actor #{}. Mission objectives may advance.", *kill));
    }
    if (const auto jump = std::exchange(teleport, std::nullopt)) {
        if (!session) return fail("Start a mission before teleporting");
        if (cinematic(*session)) return fail("Wait for the cinematic before teleporting");
        MORVEK_TRY(session->world.teleport_player({jump->destination[0], jump->destination[1], jump->destination[2]},
                                                  jump->snap, session->assets));
        MORVEK_TRY(session->reset_interpolation());
        // An armed pick is used up only by a jump that succeeded; after an error it stays armed
        // for another click. The click_teleport mode remains on either way.
        debug.teleport_armed = false;
    }
    return {};
}

void Tools::hint(ImGuiContext& context, bool menu_open) const {
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    // A notice shows for under five seconds. One stamped later than now counts as new.
    const bool young = debug.notice && (now < debug.notice->at || now - debug.notice->at < kNoticeLife);
    const std::array<float, 3> cyan{0.15f, 0.85f, 1.0f};
    const std::array<float, 3> amber{1.0f, 0.85f, 0.2f};
    std::vector<debug::overlay::Label> labels;
    const bool shown = !menu_open && !debug.photo_mode;
    const bool picking = debug.teleport_armed || debug.click_teleport || debug.place_actor;
    // This hint shares its place on the screen with the two below, so it gives way as soon as
    // another mode claims the click.
    if (shown && debug.sound_triggers && !picking && !debug.click_kill)
        labels.push_back({"SOUND · click/tap a cyan marker to preview · disable overlay to stop", debug::overlay::kTopLeft,
                          {12, 96}, cyan});
    if (shown && debug.click_kill)
        labels.push_back({"KILL · click/tap an NPC · Esc/Back: cancel", debug::overlay::kTopLeft, {12, 96}, amber});
    if (shown && picking)
        labels.push_back({debug.place_actor ? "ACTOR POSITION · click/tap a floor · Esc/Back: cancel"
                                            : "TELEPORT · click/tap a floor · Esc/Back: cancel",
                          debug::overlay::kTopLeft, {12, 96}, amber});
    if (shown && young) labels.push_back({debug.notice->text, debug::overlay::kTopLeft, {12, 72}, amber});
    if (!labels.empty()) debug::overlay::paint_labels(context, labels);
    if (young && menu_open) return;
    // The camera hint is for a free or following camera; an orbit camera alone does not bring it
    // up.
    if (!(debug.free_camera || debug.camera_actor) || menu_open || debug.photo_mode) return;
    // ImGui works on one current context, so the caller's is remembered here and put back at the
    // end.
    ImGuiContext* before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const ImGuiViewport& viewport = *ImGui::GetMainViewport();
    // The pivot (0, 1) fixes the window's lower left corner 12 pixels in from the viewport's, so
    // the automatic size grows up and to the right.
    ImGui::SetNextWindowPos(ImVec2(viewport.Pos.x + 12, viewport.Pos.y + viewport.Size.y - 12), ImGuiCond_Always,
                            ImVec2(0, 1));
    // NoInputs lets clicks through to the scene under the hint.
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;
    if (ImGui::Begin("##m2-camera-hint", nullptr, flags))
        ImGui::TextUnformatted(debug.camera_actor ? "FOLLOW ACTOR · RMB/right stick: orbit · F2/Back: return"
                                                  : "FREE CAMERA · WASD/QE: fly · Shift: boost · RMB/stick: look · F2: return");
    // ImGui requires End after every Begin, also when Begin returned false, so it stands outside
    // the condition.
    ImGui::End();
    ImGui::SetCurrentContext(before);
}

// Takes the waiting request out first, so each is tried once even if it fails. A sound goes out by
// its id, a stop as an empty clip, and any other kind is looked up as a narration of the current
// mission.
Status Tools::preview_audio(const morvek_assets::morvek2::DiscInput& disc, const campaign::Content& content,
                            audio::output::Output* output) {
    const auto request = std::exchange(preview, std::nullopt);
    if (!request) return {};
    if (!output) {
        // With no output there is nothing to stop, so only a request to play is an error.
        if (request->kind == Preview::kStop) return {};
        return fail("Audio output is unavailable");
    }
    if (request->kind == Preview::kSound) {
        output->send(audio::output::PreviewEffect{request->id});
        return {};
    }
    if (request->kind == Preview::kStop) {
        output->send(audio::output::PreviewClip{nullptr});
        return {};
    }
    const Session* session = gameplay(content);
    // A narration asked for before the mission ended is dropped quietly; a marker without a
    // narration in a running mission is an error.
    if (!session) return {};
    const auto& training = session->world.training;
    if (!training || !training->tutorial) return fail(kNoNarration);
    const auto& narration = training->tutorial->narration;
    const auto track = narration.find(request->id);
    if (track == narration.end()) return fail(kNoNarration);
    // The clip is read from the disc at each request, and a read error goes back to the caller.
    auto clip = MORVEK_TRY(morvek_assets::audio::stream::Clip::load(disc.disc, track->second));
    output->send(audio::output::PreviewClip{std::make_shared<const morvek_assets::audio::stream::Clip>(std::move(clip))});
    return {};
}

bool Tools::armed() const { return debug.teleport_armed || debug.click_teleport || debug.click_kill || debug.place_actor; }

// Ends the same four modes that armed tests and drops the waiting click. Teleports, kills and
// edits already queued still run.
void Tools::disarm() {
    debug.teleport_armed = false;
    debug.click_teleport = false;
    debug.click_kill = false;
    debug.place_actor = false;
    pending_click.reset();
}

// The orbit camera does not count as the tools' own, though release_camera clears it along with
// the other two.
bool Tools::own_camera() const { return debug.free_camera.has_value() || debug.camera_actor.has_value(); }

void Tools::release_camera() {
    debug.free_camera.reset();
    debug.camera_actor.reset();
    debug.orbit_camera.reset();
    debug.looking = false;
}

bool Tools::clean() const { return debug.photo_mode; }

uint16_t Tools::speed() const { return debug.simulation_speed_percent; }

View Tools::view() const {
    // Packs three switches into bits: photo mode 1, collision only 2, paused view 4, so photo mode
    // with a paused view gives 5. set_view reads the same bits, and the two must change together.
    const uint8_t mode = uint8_t((debug.photo_mode ? 1 : 0) | (debug.collision_only ? 2 : 0) | (debug.pause_view ? 4 : 0));
    return View{debug.camera_actor, debug.light, debug.free_camera, mode};
}

// Everything the view holds is overwritten: an empty subject, focus or camera clears the current
// one. The orbit camera is not part of a View and stays as it is.
void Tools::set_view(const View& view) {
    debug.camera_actor = view.subject;
    debug.light = view.focus;
    debug.free_camera = view.camera;
    debug.photo_mode = (view.mode & 1) != 0;
    debug.collision_only = (view.mode & 2) != 0;
    debug.pause_view = (view.mode & 4) != 0;
}

// There is one notice at a time, so a new text replaces the old and restarts the time that hint
// measures.
void Tools::notify(const std::string& text) { debug.notice = debug::Notice{text, std::chrono::steady_clock::now()}; }

}  // namespace morvek_pc::morvek2::native::tools
