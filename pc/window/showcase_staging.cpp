// The showcase's staging of a clip's scene: the orbit aimed at the shot's
// subject, the player placed beside it, a partner posed for the fighting
// features and the lighting aids.
#include "pc/window/showcase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "assets/format.h"
#include "core/actor/actor.h"
#include "core/game/game.h"
#include "pc/debug/camera.h"
#include "pc/demo/framing.h"
#include "pc/demo/sparring.h"
#include "pc/lighting/dravel.h"
#include "pc/startup/dialogs.h"
#include "pc/startup/select.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/window/application.h"
#include "pc/window/demo/remake.h"
#include "pc/window/demo/setups.h"

namespace morvek_pc::window::showcase {

namespace {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_core::game::Game;
using morvek_core::math::Vector3;
using Name = demo::catalog::Feature::Name;
using demo::catalog::Shot;
using demo::presentation::Scene;
using Point = std::array<float, 3>;

constexpr float kFireRange = 12000.0f;
// Half a turn in the game's angle units, so a full turn is 4096; pose adds it to the player's yaw
// to turn the partner the opposite way, for example 1024 to 3072.
constexpr int16_t kHalfTurn = 2048;

bool any_of(Name name, std::initializer_list<Name> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

Point as_point(const Vector3<int32_t>& v) { return {float(v.x), float(v.y), float(v.z)}; }

float squared(const Point& a, const Point& b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// "disc:" keys are the disc's own bodies; the player's own is left out.
size_t body_class(const std::string& key) {
    // The rank sort_bodies orders by: the empty key is the default body and comes first, then the
    // "pack:" keys, then whatever is left. Searching backwards from position 0 can match just at
    // the start, which makes the next test a prefix test.
    if (key.empty()) return 0;
    if (key.rfind("pack:", 0) == 0) return 1;
    return 2;
}

// The status tells a caller whether the spot took the player; light_shot uses it to move on to its
// next spot.
Status teleport(Game& game, const Point& v) {
    return game.teleport_player({coordinate(v[0]), coordinate(v[1]), coordinate(v[2])}, true);
}

bool has_weapon(const morvek_core::actor::Actor& actor) {
    return std::any_of(actor.weapons.begin(), actor.weapons.end(), [](const auto& w) { return w.has_value(); });
}

// The working state of one stage() call. It refers to the application and the clip, so it must not
// outlive them. The game, settings and debug tools are changed in place as the steps run, while
// the scene is built up here and reaches the showcase player at the very end of stage(). The mesh
// is the stage geometry the framing is tested against.
struct Staging {
    Application& app;
    const demo::catalog::Clip& clip;
    Scene scene;
    std::vector<render_mesh::Vertex> mesh;

    Game& game() { return app.campaign.game; }
    Name feature() const { return clip.feature.name; }
    void orbit(float distance, float pitch) {
        scene.distance = distance;
        scene.pitch = pitch;
    }
    // Works on the scene's present focus and orbit, so both have to be set before the call.
    // guard_shot needs the result to accept or skip a partner; the other callers go on whatever it
    // is.
    bool frame(float area) { return demo::framing::unobstructed_area(scene, mesh, area); }

    // Finds the lamp or fire nearest the player, stands the player beside it and aims between the
    // two. A clip with no such light fails here, before the player is moved.
    Status light_shot() {
        const Point p = as_point(game().player_actor().position);
        std::optional<Point> light;
        if (clip.shot == Shot::Lamp) {
            // Lamps are known to the view alone, so without one `light` stays empty and the shot
            // fails below.
            if (app.view)
                if (const auto lamp = app.view->nearest_lamp(game(), p)) light = lamp->light.position;
        } else {
            float best = 0;
            for (const morvek_core::misc::Object& object : game().misc.objects) {
                const auto fire = lighting::dravel::fire_sources(object, kFireRange);
                if (!fire) continue;
                const float d = squared(fire->light.position, p);
                // The first fire is taken whatever `best` holds, so starting it at 0 does no harm;
                // on equal distances the earlier object stays. The comma keeps both assignments
                // under the one condition.
                if (!light || d < best) light = fire->light.position, best = d;
            }
        }
        if (!light) return fail(format("Demo '{}' needs its light source in this stage", clip.id));
        const Point l = *light;
        scene.focus = l;
        orbit(8000, -0.3f);
        const std::array<float, 2> d = direction(p, l);
        // Tried in order: the player's own side of the light, the opposite side, then 2000 to
        // either side along x. With d = (0.6, 0.8) the first spot is the light plus (1320, 1760).
        // When d is (0, 0) the first two are the light's own position, and the last two still
        // offer a place beside it.
        const std::array<std::array<float, 2>, 4> spots = {{
            {l[0] + 2200 * d[0], l[2] + 2200 * d[1]},
            {l[0] - 2200 * d[0], l[2] - 2200 * d[1]},
            {l[0] + 2000, l[2]},
            {l[0] - 2000, l[2]},
        }};
        // A spot that does not take the player is dropped.
        for (const auto& spot : spots)
            if (teleport(game(), {spot[0], l[1], spot[1]}).ok()) break;
        // The game runs five steps before the position is read back, so origin and focus follow
        // where the player really came to stand rather than the spot asked for.
        for (int i = 0; i < 5; ++i) MORVEK_TRY(game().step(0));
        const Vector3<int32_t> moved = game().player_actor().position;
        scene.origin = moved;
        const Point q = as_point(moved);
        // The aim is 35% light and 65% a point 500 less in y than the player. With the light at y
        // -2000 and the player at y 0 that gives -700 - 325 = -1025.
        for (size_t k = 0; k < 3; ++k) scene.focus[k] = 0.35f * l[k] + 0.65f * (q[k] + (k == 1 ? -500.0f : 0.0f));
        if (any_of(feature(), {Name::Shadows, Name::Moon, Name::ShadowQuality})) {
            // A quarter turn (1.5708 radians) from the line between light and player, so the view
            // looks across that line and shows the shadow from the side.
            scene.yaw = std::atan2(d[0], d[1]) + 1.5708f;
            orbit(9000, -0.75f);
        } else if (feature() == Name::FlameMotion) {
            // Replaces the blended aim with a point just by the flame itself, seen from much
            // closer.
            scene.focus = {l[0], l[1] - 350, l[2]};
            orbit(4200, -0.12f);
        }
        frame(0);
        return {};
    }

    // Sets a general view of the player first, then lets single features override parts of it. The
    // yaw is added to the game camera's, which stage() has put in the scene beforehand.
    void player_shot() {
        const Point p = as_point(game().player_actor().position);
        scene.focus = {p[0], p[1] - 500, p[2]};
        if (feature() == Name::HeroModels) {
            orbit(2800, -0.25f);
            scene.yaw += 2.2f;
        } else {
            orbit(4200, -0.25f);
            scene.yaw += 2.2f;
            switch (feature()) {
                case Name::SnowFootprints:
                    scene.focus = p;
                    orbit(8500, -1.0f);
                    break;
                case Name::CharacterRefinement:
                    // Changes the distance alone, so the pitch of -0.25 set above still holds.
                    scene.distance = 2400;
                    scene.focus[1] = p[1] - 650;
                    break;
                case Name::SecondaryMotion:
                    scene.focus[1] = p[1] - 800;
                    // Takes back part of the 2.2 added above, leaving the view 0.9 radians from
                    // the game camera's yaw.
                    scene.yaw -= 1.3f;
                    orbit(1800, -0.1f);
                    break;
                case Name::GrenadeLight:
                case Name::VeskLight:
                    // The offset runs along the world's x axis, whichever way the player faces.
                    scene.focus[0] = p[0] + 2500;
                    scene.focus[1] = p[1] - 600;
                    orbit(9000, -0.6f);
                    break;
                default:
                    break;
            }
        }
        frame(0);
    }

    // Collects the roster indices of actors fit to be a partner: living, on patrol, with sight on
    // and carrying a weapon, the player left out. The distances serve just for the ordering and
    // are dropped from the result, which is empty when nobody qualifies.
    std::vector<size_t> candidates() {
        const Game& g = game();
        const Point p = as_point(g.player_actor().position);
        std::vector<std::pair<float, size_t>> found;
        for (size_t index = 0; index < g.roster.slots.size(); ++index) {
            const morvek_core::actor::Actor* a = g.roster.get(index);
            // A roster slot may be empty, so the pointer is tested before anything is read through
            // it.
            if (!a || index == g.player || a->health <= 0 || !a->patrol) continue;
            if (!(a->attribute & morvek_core::actor::kSightOn) || !has_weapon(*a)) continue;
            found.emplace_back(squared(as_point(a->position), p), index);
        }
        order_subjects(found, feature());
        std::vector<size_t> indices;
        for (const auto& entry : found) indices.push_back(entry.second);
        return indices;
    }

    // Takes the first candidate that can be seen unobstructed, then either poses a fight with it
    // or leaves it on its rounds. The orbit is set before the search because the visibility test
    // depends on it.
    Status guard_shot() {
        const bool simulation = feature() == Name::EnemySimulation;
        orbit(simulation ? 8000 : 14000, -0.75f);
        std::optional<size_t> partner;
        for (size_t index : candidates()) {
            const Point q = as_point(game().roster.get(index)->position);
            // Each try overwrites the focus, so on success the scene is already aimed at the
            // accepted actor.
            scene.focus = {q[0], q[1] - 900, q[2]};
            if (frame(0)) {
                partner = index;
                break;
            }
        }
        if (!partner) return fail(format("Demo '{}' needs a visible patrol actor", clip.id));
        scene.partner = partner;
        app.settings.graphics.fog = false;
        app.debug.selected_actor = *partner;
        // A randomized clip can ask for a posed fight with any feature, even one not listed below.
        const bool engage = clip.randomizer && clip.randomizer->engage;
        if (engage || any_of(feature(), {Name::BloodSnow, Name::Blood, Name::WoundSpurts, Name::DeathGush,
                                         Name::Dismemberment, Name::WeaponSparks, Name::GuardControls,
                                         Name::UnarmedAttacks, Name::WeaponFinishes}))
            MORVEK_TRY(pose(*partner));
        // The two lists differ on purpose of effect: Blood and BloodSnow are posed above and still
        // get the enemies kept active here, while EnemySimulation gets neither.
        if (!any_of(feature(), {Name::EnemySimulation, Name::WoundSpurts, Name::DeathGush, Name::Dismemberment,
                                Name::WeaponSparks, Name::GuardControls, Name::UnarmedAttacks,
                                Name::WeaponFinishes})) {
            app.settings.keep_enemies_active = true;
            game().roster.keep_all_active = true;
        }
        return {};
    }

    // The index must name a filled roster slot, as those from candidates() do, because the pointer
    // is used untested.
    morvek_core::actor::Actor& actor(size_t index) { return *game().roster.get_mut(index); }

    // Sets up the pair in a fixed order: partner moved, player placed relative to the partner's
    // facing, player turned, then the fighting state. It finally replaces the origin, focus and
    // orbit that guard_shot chose.
    Status pose(size_t partner) {
        Game& g = game();
        const Name f = feature();
        // These features bring the partner to the player: 2800 along the player's facing and
        // turned half round to look back. The others leave the partner where it patrols and bring
        // the player there.
        if (any_of(f, {Name::DeathGush, Name::Dismemberment, Name::GuardControls, Name::UnarmedAttacks})) {
            const morvek_core::actor::Actor& player = g.player_actor();
            const auto step = g.math.velocity(player.rotation[1], 2800, 0);
            Vector3<int32_t> at = player.position;
            at.x = morvek_assets::wrap::add32(at.x, step.x);
            at.z = morvek_assets::wrap::add32(at.z, step.z);
            MORVEK_TRY(g.move_actor(partner, at, morvek_assets::wrap::add16(player.rotation[1], kHalfTurn), true));
        }
        const Vector3<int32_t> posed = actor(partner).position;
        {
            // Measured along the partner's own facing: a positive value puts the player in front
            // of it, -800 behind its back.
            const int16_t distance = any_of(f, {Name::DeathGush, Name::Dismemberment})    ? int16_t(-800)
                                     : any_of(f, {Name::WoundSpurts, Name::WeaponFinishes}) ? int16_t(1300)
                                                                                            : int16_t(1500);
            const auto step = g.math.velocity(actor(partner).rotation[1], distance, 0);
            Vector3<int32_t> at = posed;
            at.x = morvek_assets::wrap::add32(at.x, step.x);
            at.z = morvek_assets::wrap::add32(at.z, step.z);
            MORVEK_TRY(g.teleport_player(at, true));
        }
        if (clip.randomizer || any_of(f, {Name::WoundSpurts, Name::DeathGush, Name::Dismemberment, Name::WeaponSparks,
                                          Name::GuardControls, Name::UnarmedAttacks, Name::WeaponFinishes})) {
            // Both positions are read again because the steps above moved the actors. The yaw
            // found here is used once more for the partner in the UnarmedAttacks case.
            const Vector3<int32_t> p = g.player_actor().position, q = actor(partner).position;
            g.player_actor().rotation[1] = MORVEK_TRY(
                g.math.atan2(morvek_assets::wrap::sub32(p.x, q.x), morvek_assets::wrap::sub32(p.z, q.z)));
        }
        if (any_of(f, {Name::WoundSpurts, Name::WeaponSparks, Name::GuardControls, Name::UnarmedAttacks,
                       Name::WeaponFinishes})) {
            app.debug.god_mode = true;
            MORVEK_TRY(demo::sparring(g, partner));
            if (any_of(f, {Name::WoundSpurts, Name::WeaponFinishes}))
                g.intelligence.difficulty = morvek_core::ai::Difficulty::Easy;
            // Cleared after the sparring setup, so that the partner can be wounded whatever that
            // setup left in the flag.
            if (f == Name::WoundSpurts) actor(partner).invulnerable = false;
        }
        // The partner's thinking is set up again from its current word and given 90 steps to run.
        // Its invulnerability is cleared after them, and the last move keeps the position it
        // reached while giving it the player's yaw.
        if (f == Name::UnarmedAttacks) {
            MORVEK_TRY(actor(partner).setup_think(actor(partner).think.word()));
            for (int i = 0; i < 90; ++i) MORVEK_TRY(g.step(0));
            actor(partner).invulnerable = false;
            MORVEK_TRY(g.move_actor(partner, actor(partner).position, g.player_actor().rotation[1], false));
        }
        if (f == Name::GuardControls) {
            // Undoes the god mode switched on above, so this has to come after it. The player can
            // now be hit, and the large health keeps the scene going; the maximum is raised with
            // it so that the two agree.
            app.debug.god_mode = false;
            morvek_core::actor::Actor& player = g.player_actor();
            player.invulnerable = false;
            player.health = 9999;
            player.max_health = 9999;
        }
        if (any_of(f, {Name::DeathGush, Name::Dismemberment}))
            MORVEK_TRY(actor(partner).setup_think(actor(partner).think.word()));
        scene.origin = g.player_actor().position;
        scene.partner = partner;
        // Aims at the place the partner was posed in, not at where later steps may have taken it.
        scene.focus = {float(posed.x), float(posed.y) - 600, float(posed.z)};
        if (f == Name::BloodSnow)
            orbit(6200, -0.55f);
        else if (any_of(f, {Name::DeathGush, Name::Dismemberment, Name::GuardControls, Name::UnarmedAttacks}))
            orbit(5600, -0.6f);
        else if (any_of(f, {Name::WoundSpurts, Name::WeaponFinishes}))
            orbit(3200, -0.55f);
        else
            orbit(4200, -0.55f);
        frame(1200);
        return {};
    }

    void place_light(const Point& at) {
        app.debug.light = at;
    }
};

}  // namespace

int32_t coordinate(float v) {
    if (std::isnan(v)) return 0;
    // A float cannot hold the largest 32-bit value exactly, but a double can. The range is tested
    // before the cast, since converting a value out of range is undefined. Halves round away from
    // zero: 2.5 gives 3 and -2.5 gives -3.
    const double rounded = std::round(double(v));
    if (rounded >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (rounded <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(rounded);
}

std::array<float, 2> direction(const std::array<float, 3>& from, const std::array<float, 3>& light) {
    const float dx = from[0] - light[0], dz = from[2] - light[2];
    // Offsets of 3000 and 4000 have length 5000 and give (0.6, 0.8). A zero length makes the
    // inverse infinite and a NaN fails the comparison below, so both end as (0, 0).
    const float inverse = 1.0f / std::sqrt(dx * dx + dz * dz);
    if (!(inverse > 0) || !std::isfinite(inverse)) return {0, 0};
    return {dx * inverse, dz * inverse};
}

void order_subjects(std::vector<std::pair<float, size_t>>& candidates, Name feature) {
    if (feature == Name::WoundSpurts || feature == Name::WeaponFinishes) return;
    const bool farthest = feature == Name::EnemySimulation;
    std::stable_sort(candidates.begin(), candidates.end(), [farthest](const auto& a, const auto& b) {
        // A total order even over NaN, which plain `<` is not; the sort needs a consistent
        // comparison.
        const auto order = std::strong_order(a.first, b.first);
        return farthest ? order > 0 : order < 0;
    });
}

void sort_bodies(std::vector<std::pair<std::string, std::string>>& models, int16_t model) {
    // The whole key is compared, so model 1 drops "disc:1" and keeps "disc:12".
    const std::string own = format("disc:{}", model);
    std::erase_if(models, [&](const auto& entry) { return entry.first == own; });
    std::stable_sort(models.begin(), models.end(),
                     [](const auto& a, const auto& b) { return body_class(a.first) < body_class(b.first); });
}

// Works from general to particular: a default view, the clip's shot, the feature's own setup, the
// randomizer's distance, then the lights. Later steps overwrite earlier ones, so their order
// decides the result. An error returns before the scene is handed over.
Status stage(Application& app, const demo::catalog::Clip& clip) {
    Game& game = app.campaign.game;
    Staging s{app, clip, Scene{}, {}};
    const bool randomized = clip.randomizer.has_value();
    s.mesh = render_mesh::stage(game, game.math, randomized && app.view ? &app.view->models : nullptr);
    const Point p = as_point(game.player_actor().position);
    if (app.view) {
        s.scene.samples = app.view->renderer.sample_counts;
        s.scene.models = app.view->choices;
    }
    // The default view of the player; Cinematic and Gameplay shots keep it as it is, and Wide
    // changes just its orbit.
    s.scene.focus = {p[0], p[1] - 900, p[2]};
    s.scene.yaw = debug::camera::Camera::from_game(game).yaw;
    s.scene.origin = game.player_actor().position;
    sort_bodies(s.scene.models, game.player_actor().kind);
    switch (clip.shot) {
        case Shot::Lamp:
        case Shot::Fire:
            MORVEK_TRY(s.light_shot());
            break;
        case Shot::Player:
            s.player_shot();
            break;
        case Shot::Guard:
            MORVEK_TRY(s.guard_shot());
            break;
        case Shot::Wide:
            s.orbit(20000, -0.65f);
            app.settings.graphics.fog = false;
            break;
        case Shot::Cinematic:
        case Shot::Gameplay:
            break;
    }
    // Runs after the shot so that these setups can replace its framing; god mode is set last to
    // suit the feature.
    switch (clip.feature.name) {
        case Name::Bleeding:
            MORVEK_TRY(demo::bleeding::setup(game, s.scene));
            s.frame(1600);
            app.debug.god_mode = false;
            break;
        case Name::EnemyBehavior:
            MORVEK_TRY(demo::behavior::setup(game, s.scene));
            s.frame(1800);
            app.debug.god_mode = true;
            break;
        case Name::AttackAssist:
            MORVEK_TRY(demo::tracking::setup(game, s.scene));
            s.frame(1800);
            app.debug.god_mode = true;
            break;
        default:
            break;
    }
    if (randomized) {
        if (clip.randomizer->distance) {
            s.scene.distance = *clip.randomizer->distance;
            s.frame(800);
        }
        const Vector3<int32_t> at = game.player_actor().position;
        startup::print_line(stderr,
                            format("Randomizer scene {}: player [{}, {}, {}], camera target [{}, {}, {}], yaw {}, "
                                   "pitch {}, distance {}, guard {}",
                                   clip.id, at.x, at.y, at.z, s.scene.focus[0], s.scene.focus[1], s.scene.focus[2],
                                   s.scene.yaw, s.scene.pitch, s.scene.distance,
                                   s.scene.partner ? format("{}", *s.scene.partner) : std::string("none")));
    }
    if (any_of(clip.feature.name, {Name::BloodSnow, Name::CharacterRefinement, Name::SecondaryMotion, Name::Blood,
                                   Name::Gunfire, Name::ModelDetail, Name::PlayerModels, Name::Artwork,
                                   Name::MovableLight})) {
        // With the focus at (1000, -500, 3000) the light stands at (-1000, -3000, 1000).
        const Point& f = s.scene.focus;
        s.place_light({f[0] - 2000, f[1] - 2500, f[2] - 2000});
        app.settings.graphics.lighting.ambient = 65;
    }
    if (any_of(clip.feature.name, {Name::DistanceFiltering, Name::LightBudget})) app.settings.graphics.fog = false;
    if (randomized) {
        // Puts the light on the camera's side of the focus, 2500 back along the view and a further
        // 1600 less in y. At yaw 0 and pitch 0 it is the focus plus (0, -1600, -2500). This
        // replaces a light placed just above, but the ambient level set there stays.
        const Point& f = s.scene.focus;
        const float yaw = s.scene.yaw, pitch = s.scene.pitch;
        s.place_light({f[0] - std::sin(yaw) * std::cos(pitch) * 2500, f[1] + std::sin(pitch) * 2500 - 1600,
                       f[2] - std::cos(yaw) * std::cos(pitch) * 2500});
    }
    if (clip.feature.name == Name::Remake && app.view) {
        // Built anew with the view's models, which `s.mesh` includes just for randomized clips.
        const std::vector<render_mesh::Vertex> full = render_mesh::stage(game, game.math, &app.view->models);
        MORVEK_TRY(demo::remake::setup(clip, game, s.scene, app.view->models, full));
        if (s.scene.partner) app.debug.selected_actor = *s.scene.partner;
    }
    // Read after the last move of the player, so both positions start equal and the first update
    // sees no jump.
    s.scene.previous = s.scene.current = as_point(game.player_actor().position);
    app.showcase.player->cinematic = game.cinematic.active;
    // The scene is moved out, so nothing may read `s.scene` after this. The showcase player must
    // exist by now, as it is used untested.
    app.showcase.player->scene = std::move(s.scene);
    return {};
}

}  // namespace morvek_pc::window::showcase
