// The main game's effect table: up to 200 live effects (smoke, water rings,
// particles, glows, blood, impacts, the flying rope, explosions, embers,
// fades, snowflakes and texture scrolls) in fixed slots handed out
// round-robin, and at the same time the output of one update: the sprite and
// draw records, shadows, ropes, bolts, lines, sounds, rumbles, fades and
// texture moves that the renderers, the sound cues and the controls read
// after it. The table is part of the game state; the cosmetic blood keeps a
// second one of its own.
//
// Per update: begin_tick() empties the output lists; actors, items, props
// and cinematics spawn through the spawners below; advance() moves every
// live effect once and turns it into records.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/stamped_list.h"
#include "core/effects/blood.h"
#include "core/effects/explosion.h"
#include "core/effects/fade.h"
#include "core/effects/impact.h"
#include "core/effects/lightning.h"
#include "core/effects/rumble.h"
#include "core/effects/smoke.h"
#include "core/effects/snow.h"
#include "core/effects/splash.h"
#include "core/effects/texture.h"
#include "core/effects/wire.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/terrain.h"

namespace morvek_assets::texture {
struct Vram;
}

namespace morvek_core::effects {

using morvek_assets::Result;
using morvek_assets::Status;
using math::Matrix;
using math::Vector3;

// Which effect image a record shows.
struct Plain {
    static constexpr std::string_view variant_name = "Plain";
    uint8_t image = 0;
    uint8_t mode = 0;
    MORVEK_FIELDS(image, mode)
    bool operator==(const Plain&) const = default;
};
struct SmokeImage {
    static constexpr std::string_view variant_name = "SmokeImage";
    uint8_t image = 0;
    MORVEK_FIELDS(image)
    bool operator==(const SmokeImage&) const = default;
};
struct FireImage {
    static constexpr std::string_view variant_name = "FireImage";
    uint8_t frame = 0;
    MORVEK_FIELDS(frame)
    bool operator==(const FireImage&) const = default;
};
struct RingImage {
    static constexpr std::string_view variant_name = "RingImage";
    MORVEK_NO_FIELDS()
    bool operator==(const RingImage&) const = default;
};
struct Particle {
    static constexpr std::string_view variant_name = "Particle";
    MORVEK_NO_FIELDS()
    bool operator==(const Particle&) const = default;
};
struct GlowImage {
    static constexpr std::string_view variant_name = "GlowImage";
    int16_t frame = 0;
    MORVEK_FIELDS(frame)
    bool operator==(const GlowImage&) const = default;
};
struct BloodImage {
    static constexpr std::string_view variant_name = "BloodImage";
    uint8_t image = 0;
    bool second = false;
    uint8_t fading = 0;
    bool airborne = false;
    MORVEK_FIELDS(image, second, fading, airborne)
    bool operator==(const BloodImage&) const = default;
};
struct ImpactImage {
    static constexpr std::string_view variant_name = "ImpactImage";
    uint8_t image = 0;
    MORVEK_FIELDS(image)
    bool operator==(const ImpactImage&) const = default;
};
struct GunImpactImage {
    static constexpr std::string_view variant_name = "GunImpactImage";
    uint8_t image = 0;
    MORVEK_FIELDS(image)
    bool operator==(const GunImpactImage&) const = default;
};
struct GunParticle {
    static constexpr std::string_view variant_name = "GunParticle";
    MORVEK_NO_FIELDS()
    bool operator==(const GunParticle&) const = default;
};

using Graphic = std::variant<Plain, SmokeImage, FireImage, RingImage, Particle, GlowImage, BloodImage, ImpactImage,
                             GunImpactImage, GunParticle>;

using Colour = std::array<uint8_t, 3>;

// A sprite as the console draws it on screen.
struct Drawing {
    std::optional<size_t> link;       // the scene node it belongs to
    Graphic graphic;
    std::array<int16_t, 2> screen{};  // x, y
    std::array<int32_t, 2> scale{};   // already divided by distance
    Colour colour{};
    int32_t rotation = 0;
    int16_t depth = 0;                // ordering depth, at most 1249

    // Bytes of the console primitive that draws the record: 24 for a plain
    // sprite (particles, or unscaled and unrotated), 40 for a rotated or
    // scaled one.
    uint32_t bytes() const;

    MORVEK_FIELDS(link, graphic, screen, scale, colour, rotation, depth)
    bool operator==(const Drawing&) const = default;
};

// A sprite placed in the world, for the modern renderer.
struct Billboard {
    std::optional<size_t> link;
    Graphic graphic;
    Vector3<int32_t> position{};
    std::array<int32_t, 2> scale{};  // x, y; 4096 = 1.0
    Colour colour{};
    int32_t rotation = 0;

    MORVEK_FIELDS(link, graphic, position, scale, colour, rotation)
    bool operator==(const Billboard&) const = default;
};

// A line on screen.
struct Line {
    std::array<std::array<int16_t, 2>, 2> ends{};  // screen x, y of both ends
    int16_t depth = 0;
    Colour colour{};

    MORVEK_FIELDS(ends, depth, colour)
    bool operator==(const Line&) const = default;
};

// An actor's ground shadow.
struct Shadow {
    size_t node = 0;                   // the actor's scene node
    math::Vector3<int32_t> position{};  // the ground point
    std::array<int16_t, 3> params{};   // tilt angles, 4096ths of a turn
    int32_t size = 0;                  // 4.12 scale

    MORVEK_FIELDS(node, position, params, size)
    bool operator==(const Shadow&) const = default;
};

// Which part of a gunshot an effect belongs to.
enum class GunPart : uint8_t {
    Muzzle = 0,  // at the gun's muzzle
    Miss = 1,    // where a shot struck no actor
    Hit = 2,     // where a shot struck an actor
};
MORVEK_ENUM_NAMES(GunPart, "Muzzle", "Miss", "Hit")

struct GunEffect {
    GunPart part = GunPart::Muzzle;
    Vector3<int32_t> vector{};  // the shot's direction

    MORVEK_FIELDS(part, vector)
    bool operator==(const GunEffect&) const = default;
};

// A sound request: position ((0, 0, 0) unplaced) and sound number.
using Sound = std::pair<Vector3<int32_t>, int16_t>;
// (index into `sounds`, link) of a sound made while a linked slot ran.
using SoundOwner = std::pair<size_t, size_t>;
// A running screen fade's value and colour.
using FadeOutput = std::pair<int32_t, Colour>;

// A position moved by one update's velocity, wrapping at 32 bits.
Vector3<int32_t> moved(const Vector3<int32_t>& position, const std::array<int16_t, 3>& velocity);

// The camera effects are projected with.
struct View {
    Matrix matrix;  // world to view; projection uses its rotation only
    Vector3<int32_t> eye{};

    struct Projection {
        std::array<int16_t, 2> screen{};
        uint16_t depth4 = 0;  // view depth / 4
    };
    // The point seen from the eye, its offset cut to 16 bits per axis.
    Projection project(const Vector3<int32_t>& point) const;
};

// Draw records appended to a list of them, link none (the stage props keep a
// list of their own).
void append_drawing(std::vector<Drawing>& out, const Graphic& graphic, const std::array<int16_t, 2>& screen,
                    const std::array<int32_t, 2>& scale, const Colour& colour, int32_t rotation, int16_t depth);
// A sprite seen through `composed` (the view composed with the sprite's
// frame): drawn only within view depth 96 to 20015, its scale divided by
// the distance.
void append_sprite(std::vector<Drawing>& out, const Graphic& graphic, const Matrix& composed, uint32_t scale,
                   const Colour& colour, int32_t rotation);
// The draw record most kinds push of a sprite of `size` (4096 = 1.0): only
// from depth4 37 on, its scale divided by the distance.
void append_standard(std::vector<Drawing>& out, const Graphic& graphic, const View::Projection& at, int32_t size,
                     const Colour& colour, int32_t rotation);

// What the advance needs of the update besides the generator, the view and
// the scene; built by the caller for each call.
struct AdvanceContext {
    const terrain::AreaMap& terrain;
    terrain::Cursor& cursor;
    uint32_t update = 0;  // the game's update count
    Vector3<int32_t> player{};
    Vector3<int32_t> camera_target{};
};

// The kinds, numbered by their index (the console's 16-bit tag).
using Effect = std::variant<smoke::Smoke, splash::Splash, blood::Bleed, impact::Flash, blood::Blood, impact::Impact,
                            wire::FlyWire, explosion::Explosion, explosion::Ember, fade::Fade, snow::Snow,
                            texture::TextureScroll>;

// What a step decides about its effect.
enum class Outcome : uint8_t { Keep, Drop };

struct Effects {
    static constexpr size_t kLive = 200;   // slots 0..199 are advanced
    static constexpr size_t kSpare = 200;  // absorbs spawns into a full table
    static constexpr size_t kEntries = 201;

    // Stamped: a rewind frame copies the many slots an update leaves alone
    // unread, so the table's readers go through a const view.
    morvek_assets::StampedList<std::optional<Effect>> slots =
        morvek_assets::StampedList<std::optional<Effect>>(kEntries);
    std::vector<std::optional<size_t>> links = std::vector<std::optional<size_t>>(kEntries);  // scene node per slot
    std::vector<SoundOwner> sound_owners;
    std::optional<size_t> link;  // copied into the links of every slot handed out
    std::vector<std::optional<GunEffect>> gun_effects = std::vector<std::optional<GunEffect>>(kEntries);
    std::optional<GunEffect> gun;  // copied into the gun effects of every slot handed out
    std::vector<Drawing> drawings;
    std::vector<Billboard> billboards;
    std::vector<lightning::Bolt> bolts;
    std::vector<Shadow> shadows;
    std::vector<wire::Wire> wires;
    std::vector<Line> lines;
    std::vector<Shadow> corpse_shadows;
    std::vector<Sound> sounds;
    std::vector<Vector3<int32_t>> damage_flashes;
    std::vector<Rumble> rumbles;
    std::vector<FadeOutput> fades;
    std::vector<texture::TextureMove> texture_moves;
    size_t cursor = 0;                 // allocation cursor, 0 to 199
    std::optional<size_t> current_slot;  // the slot being advanced

    MORVEK_FIELDS(slots, links, sound_owners, link, gun_effects, gun, drawings, billboards, bolts, shadows, wires,
                  lines, corpse_shadows, sounds, damage_flashes, rumbles, fades, texture_moves, cursor, current_slot)
    bool operator==(const Effects&) const = default;
    // The pass and the allocation index the three slot lists by slot number.
    Status validate() const;

    // -- The table --------------------------------------------------------

    // Empties slots 0 to 199 except texture scrolls; the stage construction
    // calls it after the props have placed their scrolls.
    void reset();
    // Empties the per-update lists, keeping their storage.
    void begin_tick();
    // A slot for a new effect, round-robin from the cursor: never the slot
    // being advanced, the spare slot 200 when all are taken. The slot takes
    // the current `link` and `gun`.
    size_t allocate();
    std::span<const std::optional<Effect>> active_slots() const;
    // The console's 16-bit kind tag of a slot: its kind number, -1 when empty.
    int16_t tag(size_t slot) const;

    // A billboard, and a draw record when the sprite is within view depth
    // 96 to 20015.
    void sprite(const Graphic& graphic, const Vector3<int32_t>& position, uint32_t scale, uint8_t brightness,
                int32_t rotation, const Matrix& view);
    // One record appended to `billboards` or `drawings`, link none.
    void push_billboard(const Graphic& graphic, const Vector3<int32_t>& position, const std::array<int32_t, 2>& scale,
                        const Colour& colour, int32_t rotation);
    void push_drawing(const Graphic& graphic, const std::array<int16_t, 2>& screen, const std::array<int32_t, 2>& scale,
                      const Colour& colour, int32_t rotation, int16_t depth);
    // The draw record most kinds push of a sprite of `size` (4096 = 1.0):
    // only from depth4 37 on, its scale divided by the distance.
    void draw_standard(const Graphic& graphic, const View::Projection& at, int32_t size, const Colour& colour,
                       int32_t rotation);

    // -- The advance ------------------------------------------------------

    // Steps every live slot in slot order; texture scrolls only with
    // `all_kinds`. The first error ends the pass; its slot is left empty.
    Status advance(random::Random& random, const View& view, scene::Scene& scene, const AdvanceContext& context,
                   bool all_kinds);
    Status step(random::Random& random, const View& view, scene::Scene& scene, const AdvanceContext& context);
    Status step_ambient(random::Random& random, const View& view, scene::Scene& scene,
                        const AdvanceContext& context);
    // One effect's step, by its kind.
    Result<Outcome> update(Effect& effect, random::Random& random, const View& view, scene::Scene& scene,
                           const AdvanceContext& context);

    Outcome update_smoke(smoke::Smoke& smoke, random::Random& random, const View& view);
    Result<Outcome> update_splash(splash::Splash& splash, random::Random& random, const View& view);
    Outcome update_bleed(blood::Bleed& bleed, const View& view);
    Result<Outcome> update_flash(impact::Flash& flash, const View& view, scene::Scene& scene);
    Result<Outcome> update_impact(impact::Impact& impact, const View& view, scene::Scene& scene);
    Result<Outcome> update_blood(blood::Blood& blood, random::Random& random, const View& view,
                                 const AdvanceContext& context);
    Outcome update_explosion(explosion::Explosion& explosion, bool ember, const Matrix& view);
    Outcome update_fade(fade::Fade& fade, uint32_t now);
    Outcome update_fly_wire(wire::FlyWire& wire, random::Random& random, const View& view,
                            const AdvanceContext& context);
    Result<Outcome> update_snow(snow::Snow& snow, const View& view, const AdvanceContext& context);
    Outcome update_scroll(texture::TextureScroll& scroll);

    // -- Blood and particles ----------------------------------------------

    // `count` bloods flying up from a point, remembering the terrain node
    // under it; the terrain's error before anything is spawned.
    Status blood(const Vector3<int32_t>& position, int16_t count, int16_t spread, random::Random& random,
                 const terrain::AreaMap& terrain, terrain::Cursor& row_cursor);
    // A gush of blood from a body part, linked to it, and every fourth
    // counter an impact flash; the scene's error before anything is spawned.
    Status gore(size_t node, const Vector3<int16_t>& offset, const Vector3<int16_t>& direction, int32_t counter,
                random::Random& random, scene::Scene& scene);
    void draw_blood(const blood::Blood& blood, const View& view, bool second_layer);
    void bleed(const Vector3<int32_t>& position, const std::array<int16_t, 3>& velocity, uint8_t life,
               const Colour& colour);
    // Particles around a centre, all with one velocity.
    void bleeds(const Vector3<int32_t>& centre, const std::array<int16_t, 3>& velocity, const blood::BleedSpec& spec,
                random::Random& random);
    // Particles around a centre, each with its own velocity up to `speed`.
    void scatter_bleeds(const Vector3<int32_t>& centre, int16_t speed, const blood::BleedSpec& spec,
                        random::Random& random);

    // -- Spawned effects --------------------------------------------------

    Status new_smoke(const Vector3<int32_t>& position, const std::array<int16_t, 3>& velocity, int16_t interval,
                     bool jitter, random::Random& random);
    Status smoke(const Vector3<int32_t>& position, const std::array<int16_t, 3>& velocity, int16_t count,
                 int16_t interval, random::Random& random);
    Status smoke_single(const Vector3<int32_t>& position, const std::array<int16_t, 3>& velocity, int16_t interval,
                        random::Random& random);
    // `divisor` is never 0: its callers pass constants.
    void smoke_burst(const Vector3<int32_t>& position, int16_t spread, int16_t divisor, int16_t count,
                     random::Random& random);
    void explosion(const Vector3<int32_t>& position, const std::array<int16_t, 3>& velocity, random::Random& random);
    Status embers(const Vector3<int32_t>& position, const std::array<int16_t, 3>& ranges, int16_t count,
                  random::Random& random);
    void impact(const Vector3<int32_t>& position, int16_t size, uint8_t image, random::Random& random);
    void impact_ex(const impact::Impact& impact);
    void splash(const Vector3<int32_t>& position, int16_t width, int16_t height, uint8_t duration);
    void flash(std::optional<size_t> node, const Vector3<int32_t>& offset, int16_t size, int16_t timer);
    void fade(const Colour& colour, int32_t value, int32_t start);

    // -- Rope, snow, lightning and texture moves --------------------------

    // The hanging rope between hand and hook for this update: 0 the hook is
    // drawn near, 1 far, 2 not drawn; or the angle's error.
    Result<uint8_t> wire(const Vector3<int32_t>& from, const Vector3<int32_t>& to, const math::Math& math,
                         const View& view);
    // A thrown rope flying out: its flight time plus 5 updates, 0 when it is
    // too short to fly; or the angle's error. The slot is taken first in
    // every case.
    Result<int16_t> fly_wire(const Vector3<int32_t>& from, const Vector3<int32_t>& to, const math::Math& math,
                             random::Random& random);
    // One snowflake, its ground probed 8000 units above it.
    Status snow(const Vector3<int32_t>& position, const std::array<int16_t, 3>& velocity, int32_t scale,
                const terrain::AreaMap& terrain, terrain::Cursor& row_cursor);
    // One jagged bolt for this update, `colour` red, green and blue from the
    // low byte up; the console packet bytes of its lines.
    uint32_t lightning(const Vector3<int32_t>& from, const Vector3<int32_t>& to, uint32_t colour,
                       const math::Math& math, const View& view, random::Random& random);
    // Takes every texture move out of the list and copies them within video
    // memory, the last first; the list is empty afterwards, even on an error.
    Status apply_texture_moves(morvek_assets::texture::Vram& vram);

    // -- Rumble -----------------------------------------------------------

    void rumble(size_t actor, RumbleAction action, uint8_t strength, uint16_t pulse, uint16_t fade);

private:
    // Where a node-borne glow or impact stands and how it projects.
    struct Placement {
        Vector3<int32_t> position{};
        View::Projection at;
    };
    Result<Placement> place(std::optional<size_t> node, const Vector3<int32_t>& offset, const View& view,
                            scene::Scene& scene) const;
    void trailing_particle(const blood::Blood& blood, random::Random& random);
};
MORVEK_CODEC_COMPILED(Effects)

}  // namespace morvek_core::effects
