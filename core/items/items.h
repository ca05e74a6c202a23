// The mission's table of world items: every thrown, placed, rolling,
// summoned or lying item lives in one of 30 fixed slots, each with a scene
// model of its own for the table's whole life. The table also holds the
// per-update draw lists the item code fills for the renderers, the scene
// models it draws through, the disguise's looks, the summoned dog and the
// number of live decoys.
//
// A slot's fields carry over from one use to the next: only `behavior`,
// `kind` and the model's placement change when a slot is taken, exactly as
// the retail table behaves. Items name actors by roster index; every such
// index is looked up, and an item whose actor is gone ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/stage/mission_assets.h"
#include "core/actor/state.h"
#include "core/actor/trail.h"
#include "core/effects/effects.h"
#include "core/game/hud.h"
#include "core/items/decoy.h"
#include "core/items/disguise.h"
#include "core/items/flight.h"
#include "core/items/kind.h"
#include "core/items/lightning.h"
#include "core/items/napalm.h"
#include "core/items/poison.h"
#include "core/items/rolling.h"
#include "core/items/state.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/random.h"

namespace morvek_core::actor {
struct Actor;
struct Context;
}  // namespace morvek_core::actor
namespace morvek_core::ai {
struct Intelligence;
}
namespace morvek_core::roster {
struct Roster;
struct Actors;
}  // namespace morvek_core::roster
namespace morvek_core::scene {
class Scene;
}
namespace morvek_core::collision {
class Collision;
}
namespace morvek_core::drawing {
struct Drawing;
}
namespace morvek_core::terrain {
struct Cursor;
}
namespace morvek_core::ai {
struct Intelligence;
}

namespace morvek_core::items {

struct PassMemo;

inline constexpr size_t kSlots = 30;
// Pickup icons, one per kind number; the last has no kind.
inline constexpr size_t kIcons = 26;
inline constexpr int32_t kIconSize = 12288;
// The icon models' culling flags: hidden at depth 0, off screen and far.
inline constexpr uint16_t kIconFlags = 28;
// The mission models the four draw slots draw.
inline constexpr std::array<uint32_t, 4> kDrawModels = morvek_assets::stage::kItemModels;
// The image of the aiming sight in the mission's picture table.
inline constexpr size_t kSightImage = morvek_assets::stage::kSightPicture;
// Every 10th update the bodies far from the camera leave the collision set.
inline constexpr uint32_t kParkInterval = 10;
inline constexpr int32_t kParkDistance = 15000;
// Where a dismissed dog waits.
inline constexpr int32_t kParkedDog = 999000;
// The kind of the summoned dog, also the disguise's hidden actor.
inline constexpr int16_t kAnimalKind = 169;
// An inventory count that never runs out.
inline constexpr uint8_t kUnlimited = 255;
// The sound of an item taken into use: a potion, a medicine, a disguise.
inline constexpr int16_t kUseSound = 76;

// A wish to use an item: where it is made, where it is aimed (callers
// without an aim pass the position again) and its kind.
struct ItemRequest {
    math::Vector3<int32_t> position{};
    math::Vector3<int32_t> target{};
    kind::Kind kind = kind::Kind::Grapple;
};

// An item's collision body as the slot remembers it.
struct Body {
    int16_t class_ = 0;   // written into the body's class
    bool paused = false;  // out of the collision set while far from the camera
    int16_t size = 0;     // extent on all three axes; 0 means no body
    int16_t offset_y = 0;

    template <class Self, class V>
    static void fields(Self& self, V&& v) {
        v("class", self.class_);
        v("paused", self.paused);
        v("size", self.size);
        v("offset_y", self.offset_y);
    }
    bool operator==(const Body&) const = default;
};

namespace breath {
struct Breath {
    math::Vector3<int32_t> origin{};  // where the request was made
    uint8_t timer = 0;
    size_t player = 0;  // the player's roster index at request time

    MORVEK_FIELDS(origin, timer, player)
    bool operator==(const Breath&) const = default;
};
}  // namespace breath

// One slot.
struct Item {
    size_t model = 0;  // the slot's own scene model
    kind::Kind kind = kind::Kind::Grapple;
    state::Behavior behavior;  // Empty: the slot is free
    Body collision;
    rolling::Rolling rolling;
    uint8_t count = 0;  // a per-kind counter or timer
    decoy::Decoy decoy;
    lightning::Lightning lightning;
    flight::Flight flight;
    std::optional<actor::trail::Trail> trail;  // a thrown dart's blade trail
    std::array<int16_t, 3> rotation{};        // x, y, z angles of the model
    poison::Poison poison;
    napalm::Napalm napalm;
    breath::Breath breath;

    MORVEK_FIELDS(model, kind, behavior, collision, rolling, count, decoy, lightning, flight, trail, rotation, poison,
                  napalm, breath)
    bool operator==(const Item&) const = default;

    std::optional<Processor> processor() const { return behavior.processor(); }
    std::optional<size_t> owner() const { return behavior.owner(); }
    // The phase number the retail comparison reads.
    uint16_t source_mode() const { return behavior.phase(); }
};

// The actor an item's body touched, and the collision slot of the contact.
struct Hit {
    size_t actor = 0;
    size_t contact = 0;
};

// What one slot's update is given besides the slot: the roster with the
// actor held apart, the controller's record, the player's roster index, the
// update count, the world of the update and what the pass remembers across
// its slots (core/items/pass_memo.h).
struct Pass {
    roster::Actors& actors;
    ai::Intelligence& intelligence;
    size_t player = 0;
    uint32_t tick = 0;
    actor::Context& ctx;
    PassMemo& memo;
};

// How an item sprite looks.
struct SpriteLook {
    effects::Graphic graphic;
    int32_t size = 0;  // width and height
    int32_t rotation = 0;
    uint8_t brightness = 0;  // all three colour channels
};

struct Items {
    // The kind a throw from a wall hang releases; none once taken.
    std::optional<kind::Kind> wall_kind = kind::Kind::Grapple;
    std::vector<Item> items = std::vector<Item>(kSlots);
    // The draw lists of this update, emptied at its start.
    std::vector<effects::Drawing> drawings;
    std::vector<std::pair<size_t, math::Matrix>> models;       // (model number, view matrix)
    std::vector<std::pair<int16_t, math::Matrix>> bow_models;  // pushed by the actors' bow control
    std::vector<actor::trail::Trail> trails;
    std::vector<hud::Sprite> sprites;
    std::array<size_t, 4> draw_models{};  // scene models that draw mission models 20, 21, 27 and 28
    std::array<size_t, 2> napalm_models{};
    size_t gas_model = 0;
    size_t cursor = 0;  // the slot allocated last
    std::array<size_t, kIcons> icon_models{};
    std::array<int32_t, kIcons> icon_sizes = filled_sizes();
    uint8_t decoys = 0;  // live decoys
    disguise::Disguise disguise;
    std::optional<size_t> summoned_dog;  // the animal's slot, kept from the stage setup on

    MORVEK_FIELDS(wall_kind, items, drawings, models, bow_models, trails, sprites, draw_models, napalm_models,
                  gas_model, cursor, icon_models, icon_sizes, decoys, disguise, summoned_dog)
    bool operator==(const Items&) const = default;
    // The pass, allocation and disposal index slots 0 to 29: a stored table
    // holds exactly 30, and its cursor and worn disguise name one of them.
    morvek_assets::Status validate() const;

    // The table with its 63 scene models appended under the root: 4 draw
    // models, one per slot, 26 icons, the two napalm flames and the gas.
    static Items make(scene::Scene& scene);

    // --- Slots ------------------------------------------------------------
    // A slot for a new item: the first free one of the 29 after the cursor,
    // else the one before the cursor, disposed.
    morvek_assets::Result<size_t> allocate(roster::Actors& actors, actor::Context& ctx);
    // Takes a slot for a behaviour and places its model; everything else the
    // slot's last use left stays.
    morvek_assets::Status initialize(size_t slot, const state::Behavior& behavior, kind::Kind kind,
                                     const math::Vector3<int32_t>& position, const math::Math& math,
                                     scene::Scene& scene);
    // Frees a slot after its behaviour's clean-up; a free slot succeeds.
    morvek_assets::Status dispose(size_t slot, roster::Actors& actors, actor::Context& ctx);
    // Empties the five draw lists, keeping their storage.
    void begin_tick();
    // One update: the collision parking every 10th tick, then every slot's
    // processing; the first error ends the pass.
    morvek_assets::Status step(actor::Context& ctx, roster::Roster& roster, ai::Intelligence& intelligence,
                               size_t player, uint32_t tick);
    // One slot's update: the routine of its behaviour.
    morvek_assets::Status process(size_t slot, roster::Actors& actors, ai::Intelligence& intelligence, size_t player,
                                  uint32_t tick, actor::Context& ctx);
    // The same within a pass over the table.
    morvek_assets::Status process(size_t slot, Pass& pass);

    // --- Behaviour routines, one per busy variant ---------------------------
    morvek_assets::Status process_pickup(size_t slot, Pass& pass);
    morvek_assets::Status process_arrow(size_t slot, Pass& pass);
    morvek_assets::Status process_gun(size_t slot, Pass& pass);
    morvek_assets::Status process_medicine(size_t slot, Pass& pass);
    morvek_assets::Status process_caltrops(size_t slot, Pass& pass);
    morvek_assets::Status process_smoke(size_t slot, Pass& pass);
    morvek_assets::Status process_fire(size_t slot, Pass& pass);
    morvek_assets::Status process_mine(size_t slot, Pass& pass);
    morvek_assets::Status process_poison(size_t slot, Pass& pass);
    morvek_assets::Status process_napalm(size_t slot, Pass& pass);
    morvek_assets::Status process_breath(size_t slot, Pass& pass);
    morvek_assets::Status process_sleep(size_t slot, Pass& pass);
    morvek_assets::Status process_flute(size_t slot, Pass& pass);
    morvek_assets::Status process_resurrection(size_t slot, Pass& pass);
    morvek_assets::Status process_rice(size_t slot, Pass& pass);
    morvek_assets::Status process_speed(size_t slot, Pass& pass);
    morvek_assets::Status process_charm(size_t slot, Pass& pass);
    morvek_assets::Status process_decoy(size_t slot, Pass& pass);
    morvek_assets::Status process_disguise(size_t slot, Pass& pass);
    morvek_assets::Status process_dog(size_t slot, Pass& pass);
    morvek_assets::Status process_lightning(size_t slot, Pass& pass);
    morvek_assets::Status process_shuriken(size_t slot, Pass& pass);
    morvek_assets::Status process_sight_shot(size_t slot, Pass& pass);
    morvek_assets::Status process_grapple(size_t slot, Pass& pass);
    morvek_assets::Status process_darts(size_t slot, Pass& pass);
    morvek_assets::Status process_teleport(size_t slot, Pass& pass);

    // --- Steps the routines share --------------------------------------------
    // The actor a routine needs. One that has left the roster (the editing
    // tools remove actors) ends the item: the slot is disposed and none is
    // given back.
    morvek_assets::Result<actor::Actor*> needed_actor(size_t slot, size_t id, Pass& pass);
    // The slot's kind icon drawn over its model.
    morvek_assets::Status draw_icon(size_t slot, actor::Context& ctx);
    // Acts on an actor through its motion when nothing halts the actors and
    // it lives: its attack cleared, the action played, the status set and its
    // velocity taken from the clip.
    static morvek_assets::Status act(actor::Actor& actor, uint16_t action, actor::state::State status, Pass& pass);
    // One more of `kind` in the actor's inventory, unless unlimited.
    static void refund(actor::Actor& actor, kind::Kind kind);
    // The throw-out velocity of an item dropped as a pickup: three draws.
    static math::Vector3<int32_t> scatter(random::Random& random);
    // Bits 4 to 7 of the actor's kind.
    static int32_t kind_class(const actor::Actor& actor);

    // --- Flight ----------------------------------------------------------------
    // One update of a thrown item's motion; the body of size 300 appears
    // when `count` runs down to 0.
    morvek_assets::Status fly(size_t slot, actor::Context& ctx);
    // The actor whose body the slot's body touched in the last pass, if any.
    morvek_assets::Result<std::optional<Hit>> hit(size_t slot, scene::Scene& scene, collision::Collision& collision,
                                                  const roster::Roster& roster);
    // True once a flying arrow has landed (it lies there, phase 1) or sunk.
    morvek_assets::Result<bool> arrow_ground(size_t slot, size_t owner, roster::Actors& actors, actor::Context& ctx);
    // A pickup's ground motion and icon; none once it sank and was disposed.
    morvek_assets::Result<std::optional<math::Vector3<int32_t>>> roll_icon(size_t slot, roster::Actors& actors,
                                                                           actor::Context& ctx);
    static morvek_assets::Status explosion(const math::Vector3<int32_t>& position, bool large, random::Random& random,
                                           effects::Effects& effects);
    // Sets the actor the slot's body touched on fire; false when none.
    morvek_assets::Result<bool> burn_contact(size_t slot, bool strong, roster::Actors& actors, actor::Context& ctx);

    // --- Collision bodies ---------------------------------------------------
    // A fresh body of `size` and `class_` on the slot's model.
    morvek_assets::Status contact(size_t slot, int16_t size, int16_t class_, scene::Scene& scene,
                                  collision::Collision& collision);
    // The model's rotation rebuilt from the slot's angles; a pass's memo
    // builds each rotation once.
    morvek_assets::Status update_coordinate(size_t slot, const math::Math& math, scene::Scene& scene,
                                            PassMemo* memo = nullptr);
    // The first slot, free ones included, whose model holds the collision
    // slot; its kind is Grapple when there is none.
    std::optional<size_t> item_for_contact(const scene::Scene& scene, size_t collision) const;
    kind::Kind kind_for_contact(const scene::Scene& scene, size_t collision) const;

    // --- Records of single kinds -------------------------------------------
    // Gives the guard a poisoned food lured its idle program and target back
    // and forgets it.
    void restore_poison_target(size_t slot, size_t owner, roster::Actors& actors);
    // Every entry times `scale` in 32 wrapping bits, shifted right by 12 and
    // cut to 16 bits: the decoy growing out of the ground.
    static math::Rotation decoy(const math::Rotation& rotation, int32_t scale);
    // Keeps the player's and the model actor's looks for the disguise.
    morvek_assets::Status capture_disguises(const actor::Actor& player, const actor::Actor& model,
                                            scene::Scene& scene);

    // --- Drawing ------------------------------------------------------------
    // The slot's model drawn through draw slot 0 to 3.
    morvek_assets::Status draw_model(size_t slot, size_t draw_slot, actor::Context& ctx);
    // A billboard of the source model's frame, and its console draw record
    // when the sprite model passes its culling within view depth 96 to 20015.
    morvek_assets::Status draw_sprite(size_t source, size_t sprite, const SpriteLook& look, actor::Context& ctx);
    morvek_assets::Status draw_trail(size_t slot, actor::Context& ctx);
    // The aiming sight on screen.
    morvek_assets::Status draw_sight(const morvek_assets::stage::MissionAssets& assets, drawing::Drawing& view);
    // Puts an item user into an item-use motion.
    static morvek_assets::Status item_motion(actor::Actor& actor, uint16_t action, actor::Context& ctx);

    // --- Requests and pickups -------------------------------------------------
    // Takes the item from the requester and makes it.
    morvek_assets::Status request(const ItemRequest& request, actor::Actor& requester, size_t player,
                                  roster::Roster& roster, actor::Context& ctx);
    // A request from 1200 above the actor, aimed 100 ahead along its throw.
    morvek_assets::Status request_default(kind::Kind kind, actor::Actor& requester, size_t player,
                                          roster::Roster& roster, actor::Context& ctx);
    // One item of a rolling kind sent along the ground from `position`.
    morvek_assets::Status throw_rolling(kind::Kind kind, size_t owner, const math::Vector3<int32_t>& position,
                                        const math::Vector3<int32_t>& velocity, roster::Actors& actors,
                                        actor::Context& ctx);
    // A shuriken, gunshot or arrow from `start` toward `end`.
    morvek_assets::Status launch(kind::Kind kind, size_t owner, const math::Vector3<int32_t>& start,
                                 const math::Vector3<int32_t>& end, roster::Actors& actors, actor::Context& ctx);
    // A busy item turned back into a pickup of its kind where it is.
    morvek_assets::Status refund_cast(size_t slot, roster::Actors& actors, actor::Context& ctx);
    // One element of a napalm stream of `owner` from `position` toward
    // `target`; a slot is taken in every case, the flame made only when
    // `create` is non-zero.
    morvek_assets::Status request_napalm(size_t owner, const math::Vector3<int32_t>& position,
                                         const math::Vector3<int32_t>& target, uint8_t create,
                                         roster::Actors& actors, actor::Context& ctx);
    // Throws `kind` from a wall hang, from `position` along `yaw`.
    morvek_assets::Status wall_throw(kind::Kind kind, actor::Actor& thrower, const math::Vector3<int32_t>& position,
                                     int16_t yaw, roster::Roster& roster, actor::Context& ctx);
    // A pickup of `kind` at `position`; false when none was made.
    morvek_assets::Result<bool> drop(kind::Kind kind, std::optional<size_t> owner,
                                     const math::Vector3<int32_t>& position, const math::Vector3<int32_t>& velocity,
                                     roster::Actors& actors, actor::Context& ctx);
    // A motionless pickup on the floor under `position`, whose y becomes
    // that floor's.
    morvek_assets::Status stay(kind::Kind kind, math::Vector3<int32_t>& position, roster::Actors& actors,
                               actor::Context& ctx);
    // Rebuilds the mission's layout pickups.
    morvek_assets::Status restore_layout(roster::Actors& actors, actor::Context& ctx);
    // Turns everything the actor carries into pickups.
    morvek_assets::Status spill_inventory(size_t actor, roster::Actors& actors, actor::Context& ctx);
    morvek_assets::Status drop_inventory(actor::Actor& actor, roster::Roster& roster, actor::Context& ctx);
    // The healing sparkle: twenty sparks rising around the model, colour
    // 0xBBGGRR; "Missing coordinate" for a model the scene lacks.
    static morvek_assets::Status recovery_particles(size_t model, uint32_t colour, actor::Context& ctx);

private:
    static constexpr std::array<int32_t, kIcons> filled_sizes() {
        std::array<int32_t, kIcons> sizes{};
        sizes.fill(kIconSize);
        return sizes;
    }
    // The clean-up of a busy slot's behaviour. A message in the result is
    // reported after the slot is freed; a failure keeps the slot busy.
    morvek_assets::Result<std::optional<std::string>> clean_up(size_t slot, roster::Actors& actors,
                                                               actor::Context& ctx);
    morvek_assets::Status common_view(size_t source, size_t target, actor::Context& ctx, math::Matrix& world,
                                      math::Matrix& view);
};
MORVEK_CODEC_COMPILED(Items)

namespace use_item {

// A local vector turned into the world by the actor's facing, or by the
// first-person camera for the player.
morvek_assets::Result<math::Vector3<int32_t>> throw_vector(const actor::Actor& actor, size_t player,
                                                           const math::Vector3<int32_t>& local,
                                                           actor::Context& ctx);
// The game camera switched to `mode` around the actor.
morvek_assets::Status camera(uint8_t mode, const actor::Actor& actor, actor::Context& ctx);

}  // namespace use_item

namespace pickup {

// Where a layout pickup lies: the floor under the point or under one of the
// four points 1000 away diagonally, the first within 999 of its height.
morvek_assets::Result<std::optional<math::Vector3<int32_t>>> layout_position(
    const morvek_assets::terrain::AreaMap& terrain, terrain::Cursor& cursor, const math::Vector3<int32_t>& point);

}  // namespace pickup

}  // namespace morvek_core::items
