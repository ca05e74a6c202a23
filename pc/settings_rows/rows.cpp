// The rows of every settings page: each row's item, label, current value
// as text and help, rebuilt from the settings and the debug tools whenever
// a page is listed, so a value is never stale.
#include "pc/settings_rows/rows.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <span>
#include <string>

#include "assets/format.h"
#include "pc/debug/debug.h"
#include "pc/settings_rows/gameplay.h"
#include "pc/settings/menu.h"
#include "pc/settings/presets.h"
#include "pc/settings/rewind.h"
#include "pc/settings/settings.h"

namespace morvek_pc::settings::menu {

namespace {

using Kind = Item::Kind;

// What one listing is built from. Both references are borrowed from the caller of rows() and used
// during that call. Values are turned into strings on the way, so a later change of a setting
// shows when the page is listed again, not in rows that were already returned.
struct Context {
    const Settings& settings;
    const debug::Debug& tools;
    bool paused = false;
};

std::string on_off(bool on) { return on ? "On" : "Off"; }

// Collects the rows of one page. They stay in the order of the calls, so moving a line in a
// builder moves the row in the page. add() serves rows that spell out their own texts; toggle()
// and number() take the field and the default texts from a shared table line, so a setting listed
// on two pages shows the same value on both.
struct Rows {
    std::vector<Row> list;
    void add(Item item, std::string_view label, std::string value, std::string_view help) {
        // `value` was taken by value and is moved on, so a caller can hand over a temporary or a
        // stored string without a second copy being made here.
        list.push_back(Row{item, label, std::move(value), help});
    }
    // A switch's row from its one line of the table; `help` and `label` for
    // a page that names or explains it its own way.
    void toggle(const Settings& s, Item::Kind kind, std::string_view help = {}, std::string_view label = {}) {
        // The kind must have a line in the switch table, as the pointer is used without a test.
        // Switches kept in the debug tools cannot come this way, because the accessor is given a
        // Settings; their rows call add() with on_off() instead.
        const SwitchRow& row = *switch_row(kind);
        // The accessor wants a mutable Settings, so the const document needs the cast. The flag is
        // copied into a local at once, and nothing may be written through the accessor here.
        const bool on = row.field(const_cast<Settings&>(s));  // only read
        // An empty view means that the page passed nothing, and the table's own text is used. A
        // page therefore cannot ask for a deliberately blank label or help.
        list.push_back(Row{kind, label.empty() ? row.label : label, on_off(on), help.empty() ? row.help : help});
    }
    // A numeric setting's row from its one line of the table; `help` for a
    // page that explains it its own way.
    void number(const Settings& s, Item::Kind kind, std::string_view help = {}) {
        // As in toggle(), the kind must have a line in its table, here the one for numbers. The
        // value is held as uint16_t, so a setting that may be negative does not fit this path and
        // has to be added by hand.
        const NumberRow& row = *number_row(kind);
        const uint16_t value = row.field(const_cast<Settings&>(s));  // only read
        list.push_back(Row{kind, row.label, number_text(row, value), help.empty() ? row.help : help});
    }
};

// Types narrower than int are promoted before to_string() sees them, so a uint8_t holding 65 reads
// "65" and not as a letter.
template <class T>
std::string plain(T number) {
    return std::to_string(number);
}

// Joins number and unit without a space: 4 and "x" give "4x", 75 and "%" give "75%". Where zero
// has a meaning of its own, such as Off, Max or Unlimited, the caller has to test for it before
// calling.
template <class T>
std::string suffixed(T number, std::string_view suffix) {
    return std::to_string(number) + std::string(suffix);
}

// For bonuses that come on top of a normal amount: 50 reads "+50%". Zero reads "+0%", so a row
// that wants a word for it chooses the word itself.
template <class T>
std::string plus(T number) {
    return "+" + std::to_string(number) + "%";
}

// The name at a choice's stored index; a value past the list (which
// validation prevents) shows the first name, the entry a step starts from.
template <class T>
std::string named(T value, std::span<const std::string_view> names) {
    // The cast lets enumerators and plain numbers share one test, and turns a negative number into
    // a huge index that fails it. With three names, 2 gives the last one and 3 falls back to the
    // first. The list must not be empty, since front() needs an element.
    const auto index = static_cast<size_t>(value);
    return std::string(index < names.size() ? names[index] : names.front());
}

// Lets a row write its names in braces. The array behind them lives until the caller's full
// expression ends, and the overload above copies the chosen name into a string of its own before
// that, so the result does not depend on the list.
template <class T>
std::string named(T value, std::initializer_list<std::string_view> names) {
    return named(value, std::span<const std::string_view>(names.begin(), names.size()));
}

// A name's position is the number stored for the style, so 0 is Off and 3 is Modern, and
// reordering the list would relabel saved choices. Six rows share it: severed blood, hit spurts,
// wound drips, death pool, ground spots and death gush.
constexpr std::array<std::string_view, 4> kBloodStyles = {"Off", "Original", "Original HD", "Modern"};
// Indexed by profile number. The length matters as well: profiled_actor() takes a number of 7 or
// more to mean that the actor has no profile. The Combat profile row spells out the same seven
// names in a list of its own, so a new profile has to be entered in both places.
constexpr std::array<std::string_view, 7> kCombatProfiles = {"Original", "Coward",   "Reckless",  "Cautious",
                                                             "Flanker",  "Watchman", "Seeded mix"};
// Names for the guard's idle override by stored number. The Undetected behavior row repeats the
// four in its own list, and the two must keep the same order.
constexpr std::array<std::string_view, 4> kIdleBehaviors = {"Original", "Follow patrol", "Stationary lookout",
                                                            "Player-direction trace"};

// The debug tools' markers of the guard tools: no overridable guard is
// selected (either override byte may carry it), the guard follows the
// global profile, an actor without an effective profile.
constexpr uint8_t kNoGuard = 254;
// Both markers lie far beyond the last index of the name lists, which is 6 for combat and 3 for
// idle, so they cannot be mistaken for a real choice. A list growing to 255 names would break
// that.
constexpr uint8_t kFollowGlobal = 255;

// Takes the place of a preset's description when the present state matches none of the presets.
constexpr std::string_view kCustomGameplayHelp =
    "Group enemy activation, sight, cutscene shortcut and practice tools. Graphics and inventory stay unchanged.";

// No value is a choice of its own here: it means that the subtitles follow the game. A set value
// is used as an index, so the four names must stand in the order of the Language enumerators.
std::string subtitle(const std::optional<morvek_assets::script::Language>& language) {
    if (!language) return "Follow game language";
    return named(*language, {"English", "French", "Italian", "Japanese"});
}

// Asks gameplay::current() on each listing instead of reading a stored choice, so the name follows
// the state by itself. From a state that reads Living world, a simulation speed of 50 turns the
// row to Custom, and going back to 100 brings the name back.
std::string gameplay_name(const Context& c) {
    const std::optional<size_t> preset = gameplay::current(c.settings, c.tools);
    return preset && *preset < gameplay::kPresets.size() ? std::string(gameplay::kPresets[*preset].name) : "Custom";
}

// Makes the same lookup as gameplay_name() with the same inputs, so name and description in one
// row belong to the same preset. The returned view refers to constant text, either a table entry
// or the custom help, and stays valid after the call.
std::string_view gameplay_help(const Context& c) {
    const std::optional<size_t> preset = gameplay::current(c.settings, c.tools);
    return preset && *preset < gameplay::kPresets.size() ? gameplay::kPresets[*preset].description
                                                         : kCustomGameplayHelp;
}

// The number comes from a method of the graphics group. One past the end of the names shows the
// entry at kCustom, so kCustom itself must be a valid index into the list.
std::string graphics_preset(const Settings& s) {
    const uint16_t preset = s.graphics.preset();
    return std::string(presets::builtin_names[preset < presets::builtin_names.size() ? preset : presets::kCustom]);
}

// One combined number selects the name: 0 is Nearest, 2 Trilinear, 3 is 2x aniso and 6 is 16x
// aniso. The list has to follow the numbering that Graphics::filtering() returns.
std::string filtering(const Graphics& g) {
    return named(g.filtering(), {"Nearest", "Bilinear", "Trilinear", "2x aniso", "4x aniso", "8x aniso", "16x aniso"});
}

// The stored factor is a multiplier, not an index, so named() does not fit. Two factors have a
// name; any other number, 0, 1 and 3 included, reads Original.
std::string upscale(uint16_t factor) {
    if (factor == 4) return "Scale4x";
    if (factor == 2) return "Scale2x";
    return "Original";
}

// A float coordinate or angle with no decimals; a value no integer holds
// shows 0.
std::string whole(float value) {
    // Tested first because llround() has no defined result for NaN, infinity or a number too large
    // for long long. The limit of 1e15 stays well below the end of that range, near 9.2e18. Halves
    // round away from zero: 12.5 reads "13" and -12.5 reads "-13".
    if (!std::isfinite(value) || std::fabs(value) > 1e15f) return "0";
    return std::to_string(std::llround(value));
}

// Without a free camera there is no angle to read, and the row shows a fixed 44. With one, the
// angle is rounded to a whole number for display; the camera keeps its fraction.
std::string field_of_view(const debug::Debug& d) { return d.free_camera ? whole(d.free_camera->fov) : "44"; }

// `axis` must be 0, 1 or 2, for X, Y and Z. Without a movable light the result is "0", the same as
// for a light at the origin; the Movable light row tells the two cases apart.
std::string light(const debug::Debug& d, size_t axis) { return d.light ? whole((*d.light)[axis]) : "0"; }

std::string actor(size_t index) { return "#" + std::to_string(index); }

// The range test must come before named(), whose fallback would call an actor without a profile
// Original. Actor 12 with profile 4 reads "#12 · Flanker"; with a number past the list it reads
// "#12 · Inactive / protected".
std::string profiled_actor(const debug::Debug& d) {
    const bool profiled = d.combat_profile < kCombatProfiles.size();
    return actor(d.selected_actor) + " · " +
           (profiled ? named(d.combat_profile, kCombatProfiles) : "Inactive / protected");
}

// One marker is enough to take both override rows out of use, so they read Unavailable together
// even when a single byte carries it.
bool no_guard(const debug::Debug& d) { return d.combat_override == kNoGuard || d.idle_override == kNoGuard; }

// The order of the tests counts: first the missing guard, then the global marker, and what is left
// is an index into the names. Handing 254 or 255 to named() would show Original, a real choice
// that nobody made. A stored 3 reads Cautious.
std::string combat_override(const debug::Debug& d) {
    if (no_guard(d)) return "Unavailable";
    return d.combat_override == kFollowGlobal ? "Follow global" : named(d.combat_override, kCombatProfiles);
}

// Works like combat_override() with the idle names: 255 reads Follow global and 2 reads Stationary
// lookout. A valid idle number is still hidden when the combat byte says that no guard is
// selected.
std::string idle_override(const debug::Debug& d) {
    if (no_guard(d)) return "Unavailable";
    return d.idle_override == kFollowGlobal ? "Follow global" : named(d.idle_override, kIdleBehaviors);
}

// Builds the General page and shows the pattern of the other builders: they append to the Rows
// they are given and change no setting. A setting with a table line needs one toggle() or number()
// call; other rows give label, value and help on the spot.
void general_rows(Rows& r, const Context& c) {
    // The page builders that take a Context open with the same two names, whether or not they need
    // both. This one never reads `d`, and the attribute keeps the compiler from warning about it.
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.add(Kind::SubtitleLanguage, "Subtitle language (M1)", subtitle(s.subtitle_language),
          "Choose M1 cinematic subtitles independently of the game's Language option, which keeps selecting dialogue "
          "audio and scene/camera presentation. Uses the selected subtitle script's own timing and readable text. "
          "Follow game language preserves the linked original behavior. Also applies to movies and M1 scenes imported "
          "into M2; native M2 JP only has Japanese subtitles.");
    r.toggle(s, Kind::CircleConfirms);
    // A row that opens or starts something has no state to show, so its value column holds a fixed
    // word for the action. Such rows read the same on each listing.
    r.add(Kind::Randomizer, "Randomizer (F7)", std::string("Open…"),
          "Configure a separate seeded run with full-disc player/enemy pools, stages, HP and equipment.");
    // Name and help depend on the settings and the debug tools together, so both helpers get the
    // whole Context. The Simulation page lists this item with the same two calls and therefore
    // agrees with it.
    r.add(Kind::GameplayPreset, "Gameplay preset", gameplay_name(c), gameplay_help(c));
    r.add(Kind::VisualPreset, "Graphics preset", graphics_preset(s),
          "High, Ultra and Showcase enable the visual improvements together. Showcase emphasizes lighting and effects. "
          "Weather type and gameplay remain your choice.");
    r.toggle(s, Kind::RetroComparison);
    r.toggle(s, Kind::FpsCounter);
    r.toggle(s, Kind::PerformanceCharts);
    r.toggle(s, Kind::PauseOnDefocus);
    r.toggle(s, Kind::PauseInSettings);
    r.toggle(s, Kind::MusicWhilePaused);
    r.toggle(s, Kind::WaitAfterDeath);
    r.toggle(s, Kind::KeepWorldAfterDeath);
    r.toggle(s, Kind::ShopLighting);
    r.toggle(s, Kind::Fullscreen);
    r.toggle(s, Kind::VSync);
    r.toggle(s, Kind::GameplayHud);
    r.toggle(s, Kind::CustomMapTimer);
    r.number(s, Kind::MasterVolume);
    r.toggle(s, Kind::LocalBurningSound);
    r.number(s, Kind::BurningVolume);
    r.number(s, Kind::BurningHearingRange);
    r.toggle(s, Kind::EnglishShuriken);
    r.add(Kind::RestoreDefaults, "Restore defaults", std::string("Enter"),
          "Reset settings to the original experience.");
}

void graphics_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.toggle(s, Kind::RetroComparison);
    // The same item and the same value text as on the General page, where it is labelled Graphics
    // preset. Label and help are written per page, so a change of wording here does not reach the
    // other row.
    r.add(Kind::VisualPreset, "Visual preset", graphics_preset(s), "Graphics only; preserves artwork pack preference.");
    r.toggle(s, Kind::BlackDistanceFog);
    r.number(s, Kind::FogDistance);
    r.toggle(s, Kind::DistantScenery);
    r.toggle(s, Kind::Textures);
    r.toggle(s, Kind::VertexShading);
    r.number(s, Kind::Exposure);
    r.add(Kind::TextureFiltering, "Texture filtering", filtering(s.graphics),
          "Mipmaps reduce shimmer; aniso keeps detail.");
    // The stored number picks the name by position: 0 Smooth, 1 Crisp, 2 Cubic, 3 Pixel. This list
    // is what gives the number its name on the page, so a new mode belongs at the end.
    r.add(Kind::CloseUpTextures, "Close-up textures",
          named(s.graphics.magnification, {"Smooth", "Crisp", "Cubic", "Pixel"}),
          "With filtering: crisp edges, cubic curves, or original pixels; distant mipmaps stay on.");
    r.add(Kind::SurfaceDepth, "Surface depth", named(s.graphics.surface_detail, {"Off", "Bump", "Parallax"}),
          "Opaque scenery: inferred grain and seams respond to lights. Parallax adds view-dependent relief; no "
          "geometry changes.");
    r.number(s, Kind::DepthStrength);
    r.toggle(s, Kind::SmoothModelMotion);
    // The number counts samples per pixel. One sample is ordinary drawing without multisampling
    // and so reads Off; 4 reads "4x".
    r.add(Kind::EdgeAntiAliasing, "Edge anti-aliasing",
          s.graphics.samples == 1 ? std::string("Off") : suffixed(s.graphics.samples, "x"),
          "MSAA: only modes supported by this GPU.");
}

// The overlay switches live in the debug tools rather than in Settings, so toggle() cannot reach
// them and the rows are put together by hand. gameplay::current() looks at none of them, so
// showing an overlay does not turn the gameplay preset to Custom.
void overlays_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.add(Kind::Hitboxes, "Body / attack hitboxes", on_off(d.hitboxes), "Cyan: body; amber: active attack slots.");
    r.add(Kind::SightBounds, "Enemy sight bounds", on_off(d.sight),
          "Calm-state sight bounds clipped by collision walls, floors and ceilings. No AI edits.");
    // The choice is stored as a position in this list: 0 Player, 1 Stand, 2 Sneak. Anything else
    // would read Player, through the fallback in named().
    r.add(Kind::SightTargetStance, "Sight target stance", named(d.sight_stance, {"Player", "Stand", "Sneak"}),
          "Player follows current stance; no AI edits.");
    r.add(Kind::CollisionSurfaces, "Collision surfaces", on_off(d.collision),
          "ACM floor masks/slopes; not model bounds.");
    r.add(Kind::CollisionOnly, "Collision only", on_off(d.collision_only), "Hide scenery/models to inspect terrain.");
    r.add(Kind::PatrolPaths, "Patrol paths", on_off(d.patrols), "Original routes, projected onto terrain.");
    r.add(Kind::EventRegions, "Event regions", on_off(d.events), "Spatial ESD records, including inactive.");
    r.add(Kind::SoundTriggers, "Sound triggers", on_off(d.sound_triggers),
          "M2 instruction-sign regions, lesson targets and scenery sounds. Close F1 and click/tap a marker to preview "
          "its sound, also while paused or in free camera. Does not advance lessons or activate traps.");
    r.add(Kind::ActorLabels, "Actor labels", on_off(d.labels), "Live IDs, types and HP; gray: suspended.");
    r.add(Kind::XrayOverlays, "X-ray overlays", on_off(d.xray), "Show inspection geometry through walls.");
    r.add(Kind::PlayerTrail, "Player trail", on_off(d.show_trail), "Last 1800 sampled updates; about 60 sec.");
}

void camera_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    // The camera's existence is its on state, with no separate flag that could disagree with it.
    // The field of view row below depends on the same optional.
    r.add(Kind::FreeCamera, "Free camera / F2", on_off(d.free_camera.has_value()),
          "WASD/QE fly, RMB look; no player input.");
    // The stored number counts thousands of world units, so 20 reads "20k/s" and stands for 20,000
    // units a second.
    r.add(Kind::FlightSpeed, "Flight speed", suffixed(d.flight_speed, "k/s"),
          "World units/sec; hold Shift for 4x speed.");
    r.add(Kind::CameraFieldOfView, "Camera field of view", field_of_view(d),
          "Free camera only; original view unchanged.");
    r.add(Kind::FocusPlayer, "Focus player", std::string("Enter"), "Move the inspection camera to the player.");
    r.add(Kind::FocusSelectedActor, "Focus selected actor", std::string("Enter"),
          "Move to the selected actor without following.");
    // The teleport and enemy behavior pages list the same item with texts of their own. They read
    // the same selection, so an actor chosen on one page is the one shown on the others.
    r.add(Kind::SelectedActor, "Selected actor", actor(d.selected_actor),
          "Choose the actor to focus or follow; changes the subject while following.");
    // On while camera_actor holds a number. Testing for presence rather than for a value lets
    // actor 0 be followed like any other; the row does not say which actor it is.
    r.add(Kind::FollowSelectedActor, "Follow selected actor", on_off(d.camera_actor.has_value()),
          "Orbit the selected actor with RMB/right stick, including after death. Player input stays enabled; F2 "
          "returns to the game camera.");
    // Shown with the table's help here. The Movement page lists the same setting and passes an
    // explanation of its own, while label and value text stay common to both.
    r.number(s, Kind::FollowDistance);
    r.add(Kind::OverheadView, "Overhead view", std::string("Enter"), "Look down over the selected actor.");
    r.add(Kind::SaveCameraBookmark, "Save camera bookmark", std::string("Enter"),
          "One camera bookmark for this mission.");
    r.add(Kind::RecallCameraBookmark, "Recall camera bookmark", std::string("Enter"),
          "Restore position, heading and field of view.");
    r.add(Kind::CleanPhotoView, "Clean photo view / F10", on_off(d.photo_mode),
          "Hide HUD/helpers; F2 camera, F3 pause, F9 shot.");
}

void teleport_actor_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.add(Kind::SelectedActor, "Selected actor", actor(d.selected_actor),
          "Left/right selects; click actors in freecam.");
    r.add(Kind::ActorStateDisplay, "Actor state display", on_off(d.inspect_actor),
          "Position, HP, motion, flags and AI programs.");
    r.add(Kind::KillSelectedActor, "Kill selected actor", std::string("Kill"),
          "GAMEPLAY EDIT: force the selected NPC's death, including bosses and invulnerable actors. Death animations "
          "and mission objectives continue normally. Unavailable during cutscenes or stealth kills. Ends input "
          "recording; no TRIAL records.");
    // Reads the same flag as the row on the Experiment page, so the two cannot differ. While it is
    // on, gameplay::current() matches nothing and the gameplay preset reads Custom.
    r.add(Kind::ClickToKill, "Click to kill", on_off(d.click_kill),
          "Close F1 and click/tap an NPC's body hitbox to force its death. Works with the normal or free camera. "
          "Esc/Back cancels; resets on a new mission or area.");
    // The three teleport rows belong to one family of items told apart by an axis number. That
    // number and the index into `target` must agree: 0 is X, 1 is Y and 2 is Z in both.
    r.add(Item::teleport(0), "Teleport X", plain(d.target[0]), "Enter: type exact value. Arrows: +/-100.");
    r.add(Item::teleport(1), "Teleport Y", plain(d.target[1]), "Game coordinates: negative Y is upward.");
    r.add(Item::teleport(2), "Teleport Z", plain(d.target[2]), "Enter: type exact value. Arrows: +/-100.");
    r.add(Kind::CopyPlayerPosition, "Copy player position", std::string("Enter"),
          "Set the destination to the player position.");
    r.add(Kind::CopyCameraPosition, "Copy camera position", std::string("Enter"),
          "Set destination to the free camera position.");
    r.add(Kind::SnapToFloor, "Snap to collision floor", on_off(d.snap_to_floor),
          "Nearest floor below target, from 1000 above.");
    r.add(Kind::TeleportPlayer, "Teleport player", std::string("Enter"), "GAMEPLAY EDIT: ends the current recording.");
    r.add(Kind::PickTeleportDestination, "Pick teleport destination", std::string("Enter"),
          "Close menu and click a collision surface.");
}

void simulation_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.add(Kind::GameplayPreset, "Gameplay preset", gameplay_name(c), gameplay_help(c));
    // The paused state comes in through rows() as a parameter, and this is the one row that uses
    // it. A caller that passes an outdated flag gets a wrong text here and nowhere else.
    r.add(Kind::PauseSimulation, "Pause simulation / F3", on_off(c.paused), "F3 works with the menu open or closed.");
    r.add(Kind::AdvanceOneTick, "Advance one tick / F4", std::string("Enter"),
          "Run one 1/30s update, then remain paused.");
    // Zero is a special value for no pacing limit and must be caught before the percent sign is
    // added; 50 reads "50%". Any speed other than 100, Unlimited included, makes the gameplay
    // preset read Custom.
    r.add(Kind::SimulationSpeed, "Simulation speed",
          d.simulation_speed_percent == 0 ? std::string("Unlimited") : suffixed(d.simulation_speed_percent, "%"),
          "Host pacing only; every logic tick still runs.");
    // Zero stands for the fastest playback and reads Max, other numbers are factors such as "4x".
    // The presets compare this number exactly: Original and Practice need 1, the other three need
    // 4.
    r.add(Kind::AutoCutsceneSpeed, "Auto cutscene speed",
          s.cutscene_speed == 0 ? std::string("Max") : suffixed(s.cutscene_speed, "x"),
          "Hold Backspace for Max during cutscenes. Accelerated playback mutes audio, then resumes it at the matching "
          "position. Gameplay and menus stay at normal speed.");
    // Kept in the debug tools, but still part of a preset's identity. With enemies kept active,
    // cutscenes at 4x and no practice tools, 125 reads Keen guards, 100 Living world and 75
    // Relaxed stealth; 110 matches none.
    r.add(Kind::EnemySightDistance, "Enemy sight distance", suffixed(d.sight_percent, "%"),
          "GAMEPLAY EDIT: sight ranges, not activation.");
    // Besides being one of the values a preset sets, this switch decides whether the reinforcement
    // rows further down matter to the match. While it is on, a preset is recognised only with a
    // call count of 1, no random count, no witnessed-kill calls and no population limit.
    r.add(Kind::KeepEnemiesActive, "Keep all enemies active", on_off(s.keep_enemies_active),
          "GAMEPLAY EDIT: distant enemies keep thinking and patrolling. Each placed guard can call once per alert; "
          "recruits cannot call. Reinforcements need terrain cover. Ends recording.");
    // Turned on, this rule alone makes the gameplay preset read Custom. The same holds for the
    // next four switches, from multi-target attacks to shuriken evasion.
    r.add(Kind::IndependentAttacks, "Independent enemy attacks", on_off(s.independent_attacks),
          "GAMEPLAY EDIT: each enemy uses its own attack cooldown instead of sharing a timer. More enemies can attack "
          "together; individual attack speed is unchanged. Ends recording.");
    r.add(Kind::MultiTargetAttacks, "Multi-target player attacks", on_off(s.multi_target_attacks),
          "New melee swings can hit several targets, once per target with each weapon hitbox. Keeps normal damage, "
          "blocking, weapon clashes and terrain checks. Items and enemy attacks are unchanged. Gameplay option; "
          "disables input recording and TRIAL records.");
    r.add(Kind::ForwardMeleeAssist, "Forward melee assist", on_off(s.attack_assist),
          "Prefer a nearby enemy in front with a clear terrain path, then retain it through a combo. Turns smoothly "
          "during the original wind-up only; no extra reach, damage or hit time. Stealth kills, ranged attacks and "
          "backward attacks stay original. Gameplay option; off by default.");
    r.add(Kind::StrictCorpseVisibility, "Strict corpse visibility", on_off(s.strict_corpse_sight),
          "Require clear terrain sight from a guard's eyes to the body's animated position before discovering it. "
          "Prevents the original feet-to-air ray from seeing bodies behind cover. Visible bodies still raise shared "
          "alerts. Gameplay option; off by default.");
    r.add(Kind::QuickShurikenEvasion, "Quick shuriken evasion", on_off(s.quick_shuriken_dodge),
          "Alert armed enemies immediately sidestep when you aim shuriken at them, at most once a second. Requires "
          "clear sight and their own dodge motion; attacks, injuries and scripted scenes are not interrupted. Changes "
          "gameplay; off by default.");
    // An increment of 0 switches the escalation off and reads Off; 25 reads "+25%". The increment
    // and the maximum below work as a pair, and a zero in either one counts as off when the
    // gameplay preset is matched.
    r.add(Kind::RepeatDetectionDamage, "Damage per repeat detection",
          s.damage_escalation.increment == 0 ? std::string("Off") : plus(s.damage_escalation.increment),
          "GAMEPLAY EDIT: first sighting does normal damage. Each time this guard sees you again after fully calming "
          "down, increase its damage to you. Shared alarms and brief sight loss do not count. Turning off or starting "
          "a mission resets encounters. Disables input recording and TRIAL records.");
    // Zero is shown as "+0%" here, not as Off. With an increment of 25 and a maximum of 0 the two
    // rows read "+25%" and "+0%", and the state still counts as having no escalation.
    r.add(Kind::MaximumDetectionBonus, "Maximum detection damage bonus", plus(s.damage_escalation.maximum),
          "Cap the extra health damage from repeat detections. +100% doubles damage; 0 disables escalation. Attack "
          "speed, knockback and hit reactions stay unchanged.");
    // Zero is a plain number here and reads "0". The presets expect 1, so with enemies kept active
    // even 0, which asks for fewer guards, makes the gameplay preset read Custom.
    r.add(Kind::ReinforcementCount, "Guards per reinforcement call", plain(s.reinforcement_call.count),
          "For all-active mode or behavior profiles: each placed guard can call up to this many guards once per alert, "
          "limited by nearby clear, covered ground and population capacity. Resets after returning to calm with no "
          "alert. Recruits never call. 0 disables extra guards; civilian replacements still work. Ends recording.");
    r.add(Kind::RandomReinforcementCount, "Random reinforcement count", on_off(s.reinforcement_call.random),
          "All-active mode only: randomly choose 1 through Guards per reinforcement call, instead of a fixed count. 0 "
          "still disables extra guards. Ends recording.");
    r.add(Kind::WitnessedKillAid, "Call aid after witnessed kills", on_off(s.reinforcement_call.witnessed_kills),
          "All-active mode only: the nearest guard who sees a non-stealth guard kill retreats to seek reinforcements. "
          "Requires range, facing and terrain line of sight; respects call counts and population limits. Recruits "
          "never call. Off by default.");
    // Zero means no limit and not a population of none, so it gets a word. Zero is also the value
    // the presets expect while enemies are kept active.
    r.add(Kind::ReinforcementLimit, "Reinforcement population limit",
          s.reinforcement_limit == 0 ? std::string("Unlimited") : plain(s.reinforcement_limit),
          "All-active mode only: stop calling extra guards at this total actor count, including the player and "
          "corpses. 0 = Unlimited. Existing actors and civilian replacements are kept. Ends recording.");
    // Built once, on the first listing of this page, with the limits taken from the rewind
    // constants so that the text follows them. The shift by 20 turns bytes into MiB. Static
    // storage matters because number() takes the help as a view: a local string would end with
    // this function.
    static const std::string kRewindHistoryHelp = morvek_assets::format(
        "0 disables capture. Keep every game update for up to {} seconds; {} MiB maximum. Heavy effects can shorten "
        "the history. Cleared on retry, mission change or loading a file.",
        kRewindMostSeconds, kRewindMemoryBudget >> 20);
    r.number(s, Kind::RewindHistory, kRewindHistoryHelp);
    r.number(s, Kind::RewindSpeed);
    r.add(Kind::Rewind, "Rewind / Ctrl+F12", std::string("Rewind"),
          "Play backward, then use the timeline to seek either way. Ctrl+F12 stops; F3 resumes here and discards only "
          "the recorded future. Restores gameplay and effects; ends input recording and disables TRIAL records.");
    // Slots are stored from 0 and shown from 1, so the first reads "1" and a stored 4 reads "5".
    // Code that acts on the slot must use the stored number, not this text.
    r.add(Kind::SavestateSlot, "Savestate slot", plain(uint32_t(d.savestate_slot) + 1),
          "Five separate mid-mission slots. F11 saves; F12 loads. Same game version required.");
    r.add(Kind::SaveState, "Save state / F11", std::string("Save"),
          "Replace the selected slot. Includes RNG, enemies, items, effects and blood; does not change campaign "
          "progress saves.");
    r.add(Kind::LoadState, "Load state / F12", std::string("Load"),
          "Restores gameplay and pauses. F3 resumes. Ends input recording; disables TRIAL records. Keeps current "
          "graphics preferences.");
    r.add(Kind::Screenshot, "Screenshot / F9", std::string("Enter"), "Save the current view under screenshots/.");
    r.add(Kind::ResetSimulationTweaks, "Reset simulation tweaks", std::string("Enter"),
          "Restore original speed, enemy sight, activation and attack coordination.");
}

void player_model_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.number(s, Kind::AlternatePlayerDeaths);
    // The four choices of body, moveset, weapons and voice show their stored text as it is. No
    // list is consulted, so named() and its fallback play no part and a name that is no longer
    // available would still be shown.
    r.add(Kind::PlayerBody, "Player body", s.player_model,
          "Appearance only; weapons, animation and gameplay remain unchanged.");
    r.toggle(s, Kind::OverrideMoveset);
    r.add(Kind::MovesetSource, "Moveset source", s.moveset_model,
          "Choose an available actor's moves while keeping your current body. M1 and supported M2 heroes/guards/bosses "
          "provide locomotion and melee combos. Paired kills, items and unmapped actions stay with the mission's "
          "protagonist. M2 scripted/projectile attacks and custom-body moves are not imported.");
    r.add(Kind::WeaponEquipment, "Weapon equipment", s.weapon_model,
          "Choose another character's weapons and weapon sounds independently of body, moveset and voice. Includes "
          "held, stowed and sheath models. Animations, attack reach and damage follow the moveset; select a matching "
          "single/dual-sword moveset for matching attacks. Follow moveset restores its equipment.");
    r.add(Kind::PlayerVoice, "Player voice", s.voice_model,
          "Choose gameplay attack, injury and other vocal cues independently of body, weapons and moveset. M1 voices "
          "offer English, French, Italian and Japanese; Game language follows M1 dialogue settings (Japanese in native "
          "M2). Follow moveset restores its voice. Cutscene dialogue keeps the original recording.");
    r.toggle(s, Kind::UsePlayerMovement);
    r.toggle(s, Kind::DisableIdleTaunts);
    r.add(Kind::ReloadModelFolder, "Load / reload folder", std::string("Apply"),
          "Load pack.json from the folder above. Failed reloads keep the previous models.");
}

void experiment_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    // God mode, never noticed and click to teleport are judged together when the preset is
    // matched. All three on are needed for Practice and all three off for the other presets; with
    // one or two on, the gameplay preset reads Custom.
    r.add(Kind::GodMode, "God mode", on_off(d.god_mode),
          "Prevent combat and fall damage. Hit reactions still play; enabling does not refill health.");
    r.add(Kind::NeverNoticed, "Never noticed", on_off(d.stealth),
          "Enemies ignore the player and return to their idle/patrol behavior. Cutscene scripts remain active.");
    r.add(Kind::ClickToTeleport, "Click to teleport", on_off(d.click_teleport),
          "Close F1, then left-click a collision floor to move there. Works in the normal or free camera; Escape "
          "cancels the mode.");
    r.add(Kind::ClickToKill, "Click to kill", on_off(d.click_kill),
          "GAMEPLAY EDIT: close F1, then click/tap an NPC to force its death, including bosses and invulnerable "
          "actors. Uses body hitboxes in the normal or free camera. Mission objectives can advance; Esc/Back cancels. "
          "Ends input recording; no TRIAL records.");
    // The value is a fixed label for what the action gives, not a count read from the mission. The
    // quantities carried at the moment are in the rows that inventory_rows() adds to the end of
    // this page.
    r.add(Kind::GiveAllEquipment, "Give all equipment", std::string("10 each"),
          "Refill mission equipment and the grappling hook. No edits to campaign stock or unlocks.");
    r.add(Kind::ClearEquipment, "Clear equipment", std::string("Clear"),
          "Empty carried equipment. Already active items finish normally.");
    // Not one of the three practice tools: while it is on, no preset matches, not even Practice.
    r.add(Kind::ArmourProtection, "Armour protection", on_off(d.armor),
          "Toggle the armour damage reduction. The equipped outfit is chosen when the mission loads.");
}

// Gives the part of the page that comes from the setting tables. rows() calls rumble_rows() right
// after it, which adds one row for each rumble cause below these two.
void vibration_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.toggle(s, Kind::ControllerVibration);
    r.number(s, Kind::VibrationIntensity);
}

void movement_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    // Written out with add() because the text is given here in full. The switch counts as an
    // optional rule, so turning it on makes the gameplay preset read Custom; the threshold in the
    // next row has no such effect.
    r.add(Kind::Walking, "Analog / modifier walking", on_off(s.walking.enabled),
          "GAMEPLAY EDIT: lightly tilt the movement stick to walk with NinjaA/Kunoichi motions; full tilt runs. Hold "
          "the rebindable Walk modifier for keyboard or D-pad walking (new bindings: Left Alt / left-stick click). "
          "Original weapons and combat remain. Forward movement only in classic controls; camera-relative walking "
          "supports any direction. Disables input recording and TRIAL records.");
    r.number(s, Kind::WalkRunThreshold);
    // The one sheathing value that the preset match looks at. The style, percentages and switches
    // in the rows below can be changed while this is off, and the gameplay preset keeps its name.
    r.add(Kind::DrawSheathe, "Draw / sheathe weapons", on_off(s.sheathing.enabled),
          "GAMEPLAY EDIT: press the rebindable Draw / sheathe action (H by default; assign a controller button under "
          "General > Controls). Uses NinjaB/Kunoichi animations; cannot interrupt attacks, injuries or jumps. Grounded "
          "attacks draw first; stealth kills and air attacks equip automatically. Off by default; disables input "
          "recording and TRIAL records.");
    r.add(Kind::UnarmedWhileSheathed, "Unarmed attacks while sheathed", on_off(s.sheathing.unarmed),
          "GAMEPLAY EDIT: use the selected grounded unarmed moves while sheathed. Draw explicitly for blades; stealth "
          "kills and aerial attacks still draw. Existing armed movesets are retained. Off by default.");
    // The stored style is an enumerator used as an index, so the two names must keep the order in
    // which UnarmedStyle declares its values.
    r.add(Kind::UnarmedStyle, "Unarmed style",
          named(s.sheathing.unarmed_style, {"Murreth (Dravel)", "Brennomar (Morvek 2)"}),
          "Murreth uses your Dravel disc. Brennomar imports punches and kicks from Morvek 2 Europe or Japan, with that "
          "edition's hit frames and striking limbs adapted to Dravel combat. Import below first. Both styles work with "
          "either hero; finish an unarmed attack before switching styles.");
    // A percentage of the normal speed, where 100 changes nothing. Detection range and damage
    // below use the same scale, so 100 is the neutral value in all three rows.
    r.add(Kind::SheathedSpeed, "Sheathed movement speed", suffixed(s.sheathing.speed, "%"),
          "Only while weapons are sheathed: scale forward/backward locomotion, including optional walking. 100% keeps "
          "original hero speeds; jumps, dashes, attacks and collision rules are unchanged.");
    r.add(Kind::SheathedDetection, "Sheathed detection range", suffixed(s.sheathing.visibility, "%"),
          "Only while sheathed: multiply guards' direct player sight range. 100% adds no benefit. Stacks with enemy "
          "sight-distance settings; shared alerts, corpse sight and line-of-sight rules are unchanged.");
    r.add(Kind::SheathedDamage, "Sheathed damage taken", suffixed(s.sheathing.damage, "%"),
          "Only while sheathed: multiply health damage from melee and item/projectile hits. 100% adds no penalty. Does "
          "not amplify recoil, falling or ongoing poison; god mode still protects you.");
    r.add(Kind::SheathedOneHitDeath, "Sheathed one-hit death", on_off(s.sheathing.one_hit),
          "Optional challenge: any damaging melee or item/projectile hit is fatal while sheathed. Replaces the damage "
          "multiplier; god mode still protects you. Off by default.");
    r.add(Kind::StaySheathed, "Stay sheathed after damage", on_off(s.sheathing.stay_sheathed),
          "Keep a stowed weapon sheathed after recovering from a hit or knockdown, including an enemy jumping into you "
          "without causing damage. Injury animations and damage still apply. Already-drawn weapons stay drawn. Off "
          "restores automatic drawing after recovery.");
    // The enumerator picks the name by position. gameplay::current() accepts only
    // CircleAction::Moveset, so either of the other choices makes the gameplay preset read Custom.
    r.add(Kind::CircleAction, "Shift / Circle action",
          named(s.circle_action, {"Game / moveset default", "Crouch", "Block / dodge"}),
          "Default uses M2's block/dodge stance with M2 movesets and crouch with M1 movesets, independently of the "
          "displayed body. Block / dodge holds a guard stance with a drawn weapon; directions dodge and R1 crouches. "
          "Crouch explicitly restores M1's Circle behavior. Rebind buttons under General > Controls. Gameplay setting; "
          "graphical presets leave it unchanged.");
    r.add(Kind::GuardControls, "R1 guard / dash / roll", on_off(s.guard_controls),
          "GAMEPLAY EDIT: hold the R1 binding to stand and block frontal melee attacks. Press a direction once to "
          "dash; hold crouch for a roll. Directions are relative to the character, including with camera-relative "
          "movement. Release and press again to repeat; cannot interrupt attacks, recoil or injuries. Applies when "
          "Circle is set to crouch. Rebind R1 under General > Controls (default controller RB, new ke");
    // Refines the guard controls of the row above. The preset match looks at guard_controls but
    // not at this flag, so changing it alone leaves the gameplay preset's name as it was.
    r.add(Kind::GuardDrawsWeapon, "Guard stance draws weapon", on_off(s.guard_draw),
          "With optional M1 R1 guard controls, automatically draw a sheathed weapon. Off keeps it sheathed; blocking "
          "still requires a drawn weapon. The Circle block/dodge scheme keeps the selected moveset's stance without "
          "automatically drawing.");
    r.toggle(s, Kind::CameraRelativeControls);
    r.toggle(s, Kind::AimTowardCamera);
    r.number(s, Kind::MouseSensitivity);
    r.number(s, Kind::StickSensitivity);
    r.number(s, Kind::StickDeadzone);
    r.toggle(s, Kind::InvertCameraY);
    // The table's help is replaced because this page is about the player's camera, while the
    // Camera page lists the distance for following an actor. Both rows change one and the same
    // number.
    r.number(s, Kind::FollowDistance,
             "Preferred orbit distance. The camera pulls in around walls and eases out when clear.");
    r.add(Kind::RecenterBehindPlayer, "Recenter behind player", std::string("Recenter"),
          "Face the player's direction again. Shortcut: middle-click or click the right stick. Aim, grappling and "
          "cinematic cameras retain their original behavior; either stick can aim.");
}

void enemy_behavior_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    // Only this switch counts towards the gameplay preset. Profile, idle behavior, turns,
    // progression and seed may hold any value while it is off, and the preset is still recognised.
    r.add(Kind::BehaviorProfiles, "Enemy behavior profiles", on_off(s.behavior_profiles.enabled),
          "GAMEPLAY EDIT: optional decisions for ordinary guards. Original AI is the default. Story actors, bosses, "
          "civilians and animals are protected. Perception, damage and collision rules remain; disables input "
          "recording and TRIAL records.");
    // Repeats the names of kCombatProfiles in the same order. The global choice here and a guard's
    // override below are the same kind of number, so a difference between the two lists would give
    // one profile two names.
    r.add(Kind::CombatProfile, "Combat profile",
          named(s.behavior_profiles.combat,
                {"Original", "Coward", "Reckless", "Cautious", "Flanker", "Watchman", "Seeded mix"}),
          "Coward retreats to seek one bounded reinforcement group per alert. Reckless rushes and attacks; Cautious "
          "retreats and waits for openings; Flanker sidesteps; Watchman adapts to distance, health and attacks. Seeded "
          "mix chooses per actor. These profiles use no items.");
    // The global counterpart of the guard idle override, with the names of kIdleBehaviors in the
    // same order: 1 reads Follow patrol in both rows.
    r.add(
        Kind::UndetectedBehavior, "Undetected behavior",
        named(s.behavior_profiles.idle, {"Original", "Follow patrol", "Stationary lookout", "Player-direction trace"}),
        "Keep authored behavior, follow an existing patrol route (look out if none), watch from one spot, or turn "
        "periodically toward the player. Sleeping guards and scripted actions retain their authored behavior.");
    r.add(Kind::PatrolQuickTurns, "Patrol quick turns", on_off(s.behavior_profiles.quick_turns),
          "Allow the original rapid turnaround at the end of a patrol loop when Follow patrol is selected. Off turns "
          "naturally toward the next point.");
    r.add(Kind::LaterMissionProgression, "Later-mission progression", on_off(s.behavior_profiles.progression),
          "Optional starting thresholds: Mission 6 on Easy, 4 on Normal, 2 on Hard. Earlier missions retain authored "
          "AI. Off applies to all missions; TRIAL maps always allow profiles.");
    r.add(Kind::AssignmentSeed, "Assignment seed", plain(s.behavior_profiles.seed),
          "Seeded mix uses actor ID, kind and this seed; it does not consume the game's RNG. The same stage/layout and "
          "seed reproduce the assignment. Savestates retain profiles and individual overrides.");
    // Shows the selected actor with its profile, unlike the plain number on the camera and
    // teleport pages. That tells the user whether the two override rows below can have an effect
    // on this actor.
    r.add(Kind::SelectedActor, "Selected actor", profiled_actor(d),
          "Choose a guard for individual overrides, or click an actor in the free camera. Global profiles must be "
          "enabled. Overrides last until retry and are included in savestates/rewind.");
    // The value can be a profile name, Follow global or Unavailable, the last when no guard that
    // can be overridden is selected. The idle row below becomes unavailable at the same moment, as
    // both ask no_guard().
    r.add(Kind::GuardCombatOverride, "Guard combat override", combat_override(d),
          "Override only the selected living, non-story guard. Original keeps its authored combat; Follow global "
          "removes the override. R resets this guard to Follow global.");
    r.add(Kind::GuardIdleOverride, "Guard idle override", idle_override(d),
          "Override only the selected guard's undetected behavior. Does not replace sleeping or scripted actions. R "
          "resets this guard to Follow global.");
    // The same item and flag as Actor state display on the teleport page, under another label.
    // Switching it on either page changes both rows.
    r.add(Kind::ActorStateDisplay, "Inspect selected actor", on_off(d.inspect_actor),
          "Show the selected actor's current state, motion and position.");
    r.add(Kind::FocusSelectedActor, "Focus selected actor", std::string("Enter"),
          "Move the inspection camera to the selected guard. F2 returns to the game camera.");
}

void bleeding_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.toggle(s, Kind::PlayerBleeding);
    r.number(s, Kind::BleedingChance);
    r.number(s, Kind::BleedingDuration);
    r.number(s, Kind::BloodLossPerSecond);
    r.number(s, Kind::BandagesPerMission);
    r.toggle(s, Kind::MedicineStopsBleeding);
    // An empty optional and a count of zero are different states: without a count the row reads
    // Disabled, while a player who has used up the bandages sees "0".
    r.add(Kind::CarriedBandages, "Carried bandages", d.bandages ? plain(*d.bandages) : std::string("Disabled"),
          "Edit the current mission count for experiments (0–99). Only available with Player bleeding enabled.");
    r.add(Kind::UseBandage, "Use bandage", std::string("Treat"),
          "Stops bleeding without healing; consumes one only when bleeding. Select Bandage with L2/R2 and use "
          "Triangle, or quick-use with B (rebind in Controls). Must be grounded and free to act. From here, treatment "
          "happens on the next gameplay tick.");
}

// This page holds three actions and no state, so neither the settings nor the debug tools are read
// and the three values are the same fixed word.
void morvek2_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.add(Kind::JpMissionSelection, "JP mission selection", std::string("Open"),
          "Leave the current mission and open Morvek 2 Japan's original mission selector.");
    r.add(Kind::IntegrationDiagnostics, "Integration diagnostics", std::string("Open"),
          "Inspect the native JP objective, actors, current scene and integration status.");
    r.add(Kind::QuickLauncher, "Quick launcher · F6", std::string("Open"),
          "Leave native JP play and return to the quick launcher. Closes the standalone JP player.");
}

void lighting_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.toggle(s, Kind::DynamicLighting);
    // Passes both a help and a label. The Time of day page lists the same switch without them and
    // so shows the texts of the table; the flag behind the two rows is one.
    r.toggle(s, Kind::DynamicShadows,
             "Real geometry blocks each enabled light.", "Model / weapon shadows");
    r.add(Kind::PreviewModelShadows, "Preview model shadows", std::string("Enter"),
          "Lit player, dark ambient, blob shadows off.");
    r.toggle(s, Kind::BlobShadows);
    r.toggle(s, Kind::FireLights);
    // Counts lights that may overlap in a region and is separate from the number of shadowed point
    // lights further down. A high value here does not by itself add shadows.
    r.add(Kind::LightsPerRegion, "Lights per region", plain(s.graphics.lighting.count),
          "0-16 overlapping lights per world region. Distant visible lamps stay lit independently of player/camera "
          "distance. Shadows have a separate budget and cost extra.");
    r.number(s, Kind::LightRadius);
    r.number(s, Kind::LightIntensity);
    r.number(s, Kind::AmbientBrightness);
    r.add(Kind::ShadowResolution, "Shadow resolution", plain(s.graphics.lighting.resolution),
          "Per face: 256-2048. Higher uses more GPU.");
    // The light has no flag of its own: it is on while the optional holds a position. It belongs
    // to the debug tools and is therefore not a part of the settings document.
    r.add(Kind::MovableLight, "Movable light", on_off(d.light.has_value()), "Session-only light; no gameplay effects.");
    r.add(Kind::PlaceLightAtCamera, "Place light at camera", std::string("Enter"),
          "Freeze a light at the current view position.");
    r.add(Kind::PlaceLightAbovePlayer, "Place light above player", std::string("Enter"),
          "Place above/beside player to inspect shadows.");
    r.add(Kind::LightFollowsCamera, "Light follows camera", on_off(d.light_follow),
          "Move with free camera to inspect occlusion.");
    // The axis number appears twice in each of the three rows, in the item and in the call to
    // light(), and the two must agree. If they differed, the arrows would move one coordinate
    // while the row showed another.
    r.add(Item::light(0), "Light X", light(d, 0), "Arrows move fixed light by 500 world units.");
    r.add(Item::light(1), "Light Y", light(d, 1), "Negative Y is up; disables camera follow.");
    r.add(Item::light(2), "Light Z", light(d, 2), "Arrows move fixed light by 500 world units.");
    r.toggle(s, Kind::PropLights);
    // Its own budget next to the lights per region, shown as a plain count, so 0 reads "0" and not
    // Off.
    r.add(Kind::ShadowedPointLights, "Shadowed point lights", plain(s.graphics.lighting.shadow_count),
          "0-8 nearby shadow casters with gradual handovers; six views per source. Other lamps remain lit without "
          "dynamic shadows. High/Ultra cover more shadow casters before you approach.");
    r.toggle(s, Kind::LightSourceMarkers);
    r.add(Kind::InspectNearestLight, "Inspect nearest light", std::string("Enter"),
          "Focus free camera on a nearby lantern or flame and show source labels.");
    r.number(s, Kind::LightSourceSize);
    r.number(s, Kind::ShadowFilteringRadius);
    r.number(s, Kind::FlameMotion);
    r.number(s, Kind::FlameHeatShimmer);
}

void visual_assets_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.toggle(s, Kind::HighDefinitionText);
    r.toggle(s, Kind::ReplacementArtwork);
    r.add(Kind::ReloadAssetPack, "Reload asset pack", std::string("Enter"),
          "Reload the configured pack; browsers use the site's cached export. Retain the last good pack on errors.");
    // Goes through upscale() rather than named(), as the stored number is the scale factor itself
    // and the values 2 and 4 are no positions in a list.
    r.add(Kind::TextureReconstruction, "Texture reconstruction", upscale(s.graphics.upscale),
          "Smooth pixel stair-steps; no new detail.");
    r.toggle(s, Kind::SmoothModelLighting);
    r.add(Kind::CharacterContours, "Character contours",
          named(s.graphics.model_detail, {"Original", "Subtle", "Rounded"}),
          "Curve original actors; keep joints in place.");
}

void sky_lighting_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    // The same switch as on the Lighting page, with a help that points out its wider reach. The
    // sky rows below go on showing their values while it is off; no row is hidden or greyed here.
    r.toggle(s, Kind::DynamicLighting,
             "Master switch for ambient, lamps and sky light.");
    r.number(s, Kind::SunMoonStrength);
    // The tint is stored as a position: 0 Neutral, 1 Cool moon, 2 Warm sun. A number beyond that
    // would read Neutral.
    r.add(Kind::SunMoonColor, "Sun / moon color",
          named(s.graphics.lighting.directional.color, {"Neutral", "Cool moon", "Warm sun"}),
          "Tint of the directional light.");
    r.number(s, Kind::LightCompassAngle);
    r.number(s, Kind::LightElevation);
    r.number(s, Kind::ShadowCoverageRadius);
    // The resolution of the one directional shadow map. The Time of day page reads the same field,
    // so the two rows agree; the Shadow resolution row on the Lighting page is a different
    // setting.
    r.add(Kind::SkyShadowResolution, "Sky shadow resolution", plain(s.graphics.lighting.directional.resolution),
          "One map, independent of point-light quality.");
    r.number(s, Kind::CoolAmbientTint);
    // Kept with the image effects in the `post` group although it is listed on the sky page. That
    // explains the help's condition that Image effects must be on.
    r.add(Kind::DistanceFogColor, "Distance fog color",
          named(s.graphics.post.fog_tint, {"Original black", "Night blue", "Warm dusk", "Gray mist"}),
          "Requires Image effects; retains fog distance.");
    r.number(s, Kind::AtmosphericHaze);
}

void image_effects_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.toggle(s, Kind::ImageEffects);
    r.number(s, Kind::HighlightBloom);
    r.number(s, Kind::BloomThreshold);
    r.number(s, Kind::ContactShading);
    r.number(s, Kind::ContactShadingRadius);
    r.toggle(s, Kind::FilmicToneCurve);
    r.number(s, Kind::Contrast);
    r.number(s, Kind::Saturation);
    // The balance can be negative, and number() would hold it in a uint16_t, where -20 reads as
    // 65516. plain() keeps the sign. Positive values are shown without a plus.
    r.add(Kind::WarmCoolBalance, "Warm / cool balance", plain(s.graphics.post.temperature),
          "Negative cools; positive warms the image.");
    r.number(s, Kind::ShadowBrightness);
    r.number(s, Kind::Vignette);
    r.number(s, Kind::Sharpen);
}

void persistent_effects_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.toggle(s, Kind::OstravinDismemberment);
    r.number(s, Kind::StealthKillHead);
    r.number(s, Kind::DiveAttackHead);
    r.number(s, Kind::OrdinaryKillForearm);
    r.number(s, Kind::RightArmPreference);
    r.toggle(s, Kind::PlayerDismemberment);
    r.number(s, Kind::PlayerDeathHead);
    r.number(s, Kind::PlayerDeathForearm);
    r.number(s, Kind::PlayerRightArmPreference);
    // Five positions, of which the first is the tumbled pose, so a number outside the list also
    // reads as that one.
    r.add(Kind::SeveredHeadRestingPose, "Severed head resting pose",
          named(s.dismemberment.head_rest,
                {"Tumbled pose", "Face up", "Left side", "Right side", "Varied natural poses"}),
          "After landing: face up, either side, a mixture of those three, or the original tumble orientation. Both "
          "player and enemies; leaves severing chances and gameplay RNG alone. Applies to the next landing.");
    r.toggle(s, Kind::DrelwinExecutionScene);
    // The first of the six rows that use kBloodStyles. Each has its own stored number, so severed
    // parts can bleed in the Modern style while hits stay Original; no row here changes another.
    r.add(Kind::SeveredBloodStyle, "Severed blood style", named(s.graphics.blood.severed_style, kBloodStyles),
          "Original disc droplets, smoothed Original HD, or modern jets from detached parts and their body wounds. Off "
          "hides both. Independent of wound drips, hit spurts and ground blood.");
    r.number(s, Kind::SeveredWoundBleeding);
    r.number(s, Kind::SeveredWoundDuration);
    r.add(Kind::BloodSpurts, "Blood spurts on hit", named(s.graphics.blood.hit, kBloodStyles),
          "Off, Original, smoother Original HD, or soft Modern droplets. Original HD keeps the retail spatter shapes, "
          "colors and timing; gameplay stays unchanged.");
    r.add(Kind::WoundDrips, "Wound drips", named(s.graphics.blood.drips, kBloodStyles),
          "Extra bleeding after damage: Off, original square particles, rounded Original HD drops, or soft Modern "
          "droplets. Duration is adjustable below.");
    r.add(Kind::DeathPool, "Death pool / star", named(s.graphics.blood.death, kBloodStyles),
          "Off, Original, Original HD with smoother retail patterns, or a Modern pool. Appears after death and "
          "landing. Changing style clears existing death pools only.");
    r.toggle(s, Kind::DeathPoolBeneathPlayer);
    r.number(s, Kind::DeathPoolSize);
    r.add(Kind::GroundBloodSpots, "Ground blood spots", named(s.graphics.blood.ground, kBloodStyles),
          "Off, Original, smoother Original HD artwork, or Modern surface stains. Retain either original style below; "
          "Modern spots persist. Changing style clears existing spots only.");
    r.toggle(s, Kind::RetainOriginalBlood);
    r.toggle(s, Kind::RetainedBloodFollowsSurfaces);
    r.toggle(s, Kind::StainWoundedModels);
    r.toggle(s, Kind::BloodOnWeapons);
    r.toggle(s, Kind::WeaponBloodMetalOnly);
    r.number(s, Kind::WeaponBloodCoverage);
    r.number(s, Kind::WetWeaponBloodFlow);
    r.number(s, Kind::MetalWeaponReflections);
    r.number(s, Kind::BloodAmount);
    r.toggle(s, Kind::BloodRunsDownSurfaces);
    r.number(s, Kind::WoundBleeding);
    r.number(s, Kind::WoundSpurtStrength);
    // Off in this row removes the extra burst and nothing else. The death pool has its own style
    // above, and the two strength and duration numbers below keep their values for when a style is
    // chosen again.
    r.add(Kind::DeathGushStyle, "Death gush style", named(s.graphics.blood.gush_style, kBloodStyles),
          "Choose Original, Original HD or Modern for the optional upward death bursts. Off disables the extra gush "
          "without changing the death pool or ground spots.");
    r.number(s, Kind::DeathGushStrength);
    r.number(s, Kind::DeathGushDuration);
    r.number(s, Kind::RetainedStains);
    r.add(Kind::ClearBlood, "Clear blood", std::string("Clear"),
          "Remove cosmetic stains and stop current bleeding without changing health.");
}

// Mixes the numbers of the sky cycle with three shadow settings that other pages list as well.
// Those three are shared and not copies, so a change made here also holds for the Lighting and Sky
// lighting pages.
void time_of_day_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.toggle(s, Kind::SunMoonCycle);
    r.number(s, Kind::StartTime);
    r.number(s, Kind::TimeLapse);
    r.number(s, Kind::SunStrength);
    r.number(s, Kind::MoonStrength);
    r.number(s, Kind::DayAmbient);
    r.number(s, Kind::NightAmbient);
    r.number(s, Kind::SunPathCompass);
    r.number(s, Kind::DaylightRelighting);
    r.toggle(s, Kind::DynamicShadows);
    // Reads the field of the manual sky light, because the moving sun or moon uses the same shadow
    // map. Only the help differs from the row on the Sky lighting page.
    r.add(Kind::SkyShadowResolution, "Sky shadow resolution", plain(s.graphics.lighting.directional.resolution),
          "Shared with the manual sky light; one shadow map for the current sun or moon.");
    // Replaces the table's help, which the Sky lighting page shows for the same radius, with a
    // remark on what a larger area costs.
    r.number(s, Kind::ShadowCoverageRadius,
             "Larger area trades nearby shadow detail for coverage.");
}

void weather_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    // The names stand in the order of WeatherMode, from Original at 0 to Blizzard at 6. A new mode
    // has to be added at the same position here, or the following ones would be shown under the
    // wrong name.
    r.add(Kind::Weather, "Weather",
          named(s.graphics.weather.mode, {"Original", "Clear", "Rain", "Snow", "Rainstorm", "Snowstorm", "Blizzard"}),
          "Original retains the mission weather. Other choices replace presentation only. Rainstorm and Snowstorm add "
          "lightning and delayed thunder. Blizzard adds dense, strongly wind-driven snow and howling wind without "
          "lightning; gameplay is unchanged.");
    // An action on what is present in the scene, with a fixed word as its value; the mode shown in
    // the row above is read separately from the settings.
    r.add(Kind::ClearWeather, "Clear weather now", std::string("Clear"),
          "Remove snow, wetness, puddles, tracks and particles immediately. Stops precipitation; select Rain or Snow "
          "to restart.");
    r.number(s, Kind::Precipitation);
    r.number(s, Kind::WindStrength);
    r.number(s, Kind::StormLightningStrength);
    r.toggle(s, Kind::VisibleStormBolts);
    r.number(s, Kind::StormLightningInterval);
    r.number(s, Kind::BlizzardWindVolume);
    r.number(s, Kind::RainAmbienceVolume);
    // Indexed by the ThunderStyle enumerator, so the four names must follow its order. The volume
    // is a separate number in the next row, and changing the style leaves it alone.
    r.add(Kind::ThunderSound, "Thunder sound",
          named(s.graphics.weather.thunder_style, {"Existing", "Rolling", "Retro rolling", "Natural"}),
          "Natural adds irregular cracks that recede into low rolling echoes. Existing and Rolling preserve earlier "
          "sounds; Retro rolling adds 8-bit/11 kHz coloration. Timing and volume stay separate.");
    r.number(s, Kind::StormThunderVolume);
    r.number(s, Kind::WindCompass);
    // Validation caps the quality at 2, which is the last of the three names, so a validated
    // document never needs the fallback in named(). Raising that cap calls for a further name
    // here.
    r.add(Kind::WeatherDetail, "Weather detail", named(s.graphics.weather.quality, {"Low", "Medium", "High"}),
          "Particle budget and shelter-map resolution. Low is useful for browsers and large windows.");
    r.number(s, Kind::ParticleDistance);
    r.number(s, Kind::SurfaceWetness);
    r.number(s, Kind::WetReflections);
    r.number(s, Kind::PuddleCoverage);
    r.number(s, Kind::PoolingSpeed);
    r.number(s, Kind::RainHaze);
    r.number(s, Kind::RainStreakVisibility);
    r.number(s, Kind::SnowCover);
    r.number(s, Kind::SnowDriftSoftness);
    r.toggle(s, Kind::SnowFootprints);
    r.toggle(s, Kind::TracksOnExistingSnow);
    r.number(s, Kind::FreshSnowBurial);
    r.add(Kind::ClearFootprints, "Clear footprints", std::string("Clear"),
          "Remove retained tracks without resetting snow coverage.");
    r.toggle(s, Kind::RoofRunoff);
    r.number(s, Kind::RoofDripAmount);
}

void water_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.toggle(s, Kind::ModernWater);
    r.toggle(s, Kind::ReflectiveWater);
    r.number(s, Kind::RippleStrength);
    r.number(s, Kind::WaterReflectionStrength);
    r.number(s, Kind::VisualFlow);
    r.number(s, Kind::Foam);
    r.number(s, Kind::WaterfallSpray);
    // As with the weather detail, the cap of 2 set by Water::validate() and the length of this
    // list belong together: 0 reads Original and 2 reads Fine curves.
    r.add(Kind::WaterfallCurves, "Waterfall curves",
          named(s.graphics.water.detail, {"Original", "Curved", "Fine curves"}),
          "Subdivide and curve connected waterfall faces while pinning open boundaries. Original collision stays "
          "unchanged.");
}

void model_refinement_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.toggle(s, Kind::HighDetailHeroes);
    // Three levels by position, 0 for the unchanged model. This list is shorter than the one for
    // vegetation below, so the two numbers cannot share their names.
    r.add(Kind::CharacterSurfaces, "Character surfaces",
          named(s.graphics.models.characters, {"Original", "Refined", "Fine"}),
          "Refine coarse character faces with welded subdivision and smooth normals. Open joint boundaries and "
          "original UV seams stay attached; custom replacement models are retained.");
    r.toggle(s, Kind::VariedTreeShapes);
    // Five levels by position. Botanical at 3 and Botanical dense at 4 follow the three
    // older-looking levels, so the number does not simply mean more of the same shape.
    r.add(Kind::VegetationVolume, "Vegetation volume",
          named(s.graphics.models.foliage, {"Original", "Fuller", "Dense", "Botanical", "Botanical dense"}),
          "Botanical adds folded leaf sprays around the original canopy and refines shrubs/trunks. Collision and AI "
          "visibility remain original.");
}

// The rows on this page are all backed by the setting tables, three switches followed by three
// numbers, so labels, units and help are changed in the tables and not here. The order is the one
// thing decided in this function.
void secondary_motion_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.toggle(s, Kind::HairMotion);
    r.toggle(s, Kind::LooseCloth);
    r.toggle(s, Kind::EquipmentFlex);
    r.number(s, Kind::MotionStrength);
    r.number(s, Kind::SpringStiffness);
    r.number(s, Kind::Breeze);
}

// Like the motion page, built from table lines alone. The two amounts stand directly after the
// effects they belong with, so the order of the calls carries meaning for the reader of the page.
void contact_effects_rows(Rows& r, const Context& c) {
    [[maybe_unused]] const Settings& s = c.settings;
    [[maybe_unused]] const debug::Debug& d = c.tools;
    r.toggle(s, Kind::DetailedRope);
    r.toggle(s, Kind::ImpactSparks);
    r.toggle(s, Kind::ModernGunfire);
    r.toggle(s, Kind::ModernLightning);
    r.number(s, Kind::SparkAmount);
    r.toggle(s, Kind::WaterSplashes);
    r.toggle(s, Kind::FootstepScatter);
    r.toggle(s, Kind::FallingFoliage);
    r.number(s, Kind::FallingFoliageAmount);
}

// Adds the mission's items to the end of the Experiment page. It needs just the debug tools, as
// quantities are no setting. One help text is chosen for the whole list, since the meaning of 255
// depends on the game and not on the item.
void inventory_rows(Rows& r, const debug::Debug& d) {
    const std::string_view help =
        d.morvek2_inventory
            ? "Edit the mission quantity: 0 removes the item, 255 is unlimited. Internal item timers are preserved."
            : "Edit the mission quantity: 0 removes the item, up to 255 carried. Active items and timers are "
              "preserved; "
              "the grappling hook is not consumed.";
    // The item carries the slot's own number and not its place in the list, so the list may skip
    // slots and an edit still reaches the right one. An empty inventory adds no rows. The count is
    // widened first, so it is printed as digits.
    for (const debug::InventorySlot& slot : d.inventory)
        r.add(Item::inventory(slot.slot), slot.name, plain(unsigned(slot.count)), help);
}

// Adds one row for each rumble cause, in the order of the numbers, whether or not the user has set
// it. The causes must be numbered from 0 without gaps, because the loop counter is cast straight
// to the action.
void rumble_rows(Rows& r, const Settings& s) {
    for (size_t number = 0; number < morvek_core::effects::kRumbleActions; ++number) {
        const auto action = static_cast<Item::RumbleAction>(number);
        const auto stored = s.vibration.actions.find(action);
        // A cause that is not stored counts as 100, the same rule as in Vibration::intensity().
        // find() leaves the map as it is, so listing the page does not add entries that would
        // later be saved. The row shows the cause's own share: with an overall strength of 50 and
        // 150 here it reads "150%", while the gain is 0.75.
        const uint16_t strength = stored == s.vibration.actions.end() ? 100 : stored->second;
        const morvek_core::effects::RumbleActionText& text = morvek_core::effects::rumble_text(action);
        r.add(Item::rumble(action), text.label, suffixed(strength, "%"), text.help);
    }
}

}  // namespace

// Builds a page from nothing on each call and keeps no state between calls. The context and the
// collector live on the stack and the result belongs to the caller, who may keep it after the
// settings have changed but will then show old values.
std::vector<Row> rows(Page page, const Settings& settings, const debug::Debug& tools, bool paused) {
    const Context c{settings, tools, paused};
    Rows r;
    // There is no default case, so a compiler that checks switches over enumerations can point out
    // a page without a builder. A value that matches no case leaves the list empty.
    switch (page) {
        case Page::General: general_rows(r, c); break;
        case Page::Graphics: graphics_rows(r, c); break;
        case Page::Overlays: overlays_rows(r, c); break;
        case Page::Camera: camera_rows(r, c); break;
        case Page::TeleportActor: teleport_actor_rows(r, c); break;
        case Page::Simulation: simulation_rows(r, c); break;
        case Page::Lighting: lighting_rows(r, c); break;
        case Page::VisualAssets: visual_assets_rows(r, c); break;
        case Page::SkyLighting: sky_lighting_rows(r, c); break;
        case Page::ImageEffects: image_effects_rows(r, c); break;
        case Page::PlayerModel: player_model_rows(r, c); break;
        case Page::PersistentEffects: persistent_effects_rows(r, c); break;
        case Page::TimeOfDay: time_of_day_rows(r, c); break;
        case Page::Weather: weather_rows(r, c); break;
        case Page::Water: water_rows(r, c); break;
        case Page::ModelRefinement: model_refinement_rows(r, c); break;
        case Page::SecondaryMotion: secondary_motion_rows(r, c); break;
        // Two builders share this page. The tools come first and the inventory second, so the
        // number of items in the mission does not shift the position of the rows above it.
        case Page::Experiment:
            experiment_rows(r, c);
            inventory_rows(r, tools);
            break;
        case Page::ContactEffects: contact_effects_rows(r, c); break;
        // Again two builders: the overall strength at the top, then the causes that it scales.
        // rumble_rows() gets the settings alone because it needs nothing else from the context.
        case Page::Vibration:
            vibration_rows(r, c);
            rumble_rows(r, settings);
            break;
        case Page::Movement: movement_rows(r, c); break;
        case Page::EnemyBehavior: enemy_behavior_rows(r, c); break;
        case Page::Bleeding: bleeding_rows(r, c); break;
        case Page::Morvek2: morvek2_rows(r, c); break;
    }
    // The explicit move is needed. `r.list` is a member of a local and not a local itself, so a
    // plain return would copy the vector with its strings. `r` is not used afterwards.
    return std::move(r.list);
}

}  // namespace morvek_pc::settings::menu
