/*
 * Checks what the item code records when it draws: model entries, sprite records, billboards, the
 * aiming sight, trails, packet bytes and the far flag. A test builds a world, usually with slot 0
 * busy, takes a context from it, calls a draw and reads the lists left on the items, the effects
 * and the drawing counters. Fixed cases pin the depth limits and costs by number, while the camera
 * and random tests compare with the same result composed again from the scene, visibility, effects
 * and packet functions. Worlds are fresh for a case or reset between rounds, because lists and
 * byte counts add up from draw to draw.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/actor/context.h"
#include "core/items/items.h"
#include "core/items/sprites.h"
#include "core/packets.h"
#include "core/visibility.h"
#include "tests/support/actor_world.h"
#include "tests/support/model_files.h"

namespace morvek_core::items {
namespace {

using morvek_test::ItemWorld;
using state::Behavior;

// A world whose view is the identity at the origin: a point's view depth is
// its z. Slot 0 is busy at the point.
struct Drawn : ItemWorld {
    explicit Drawn(const math::Vector3<int32_t>& at) {
        occupy(0, Behavior{state::behavior::Shuriken{hero}}, kind::Kind::Shuriken, at);
    }
    // Index into the scene's models, not a reference, so it can be passed to a draw as the source
    // whose frame the sprite takes over.
    size_t model() const { return items.items[0].model; }
};

// The brightness of 100 is spread over the three channels, so the billboard is expected with
// colour 100, 100, 100.
SpriteLook icon(int32_t size, int32_t rotation) { return {effects::Plain{14, 0}, size, rotation, 100}; }

// The depth limits are inclusive at both ends: 96 and 20015 still give a drawing, 95 and 20016 do
// not. The billboard is recorded in all five cases, so a sprite that leaves no drawing is still a
// successful draw.
TEST(ItemDrawing, SpriteDepths) {
    struct Case {
        const char* what;
        int32_t z;
        uint16_t flags;
        bool drawn;
    };
    const Case cases[] = {
        {"nearer than 96: the billboard only", 95, 0, false},
        {"at 96: both", 96, 0, true},
        {"at 20015: both", 20015, 0, true},
        {"past 20015: the billboard only", 20016, 0, false},
        {"never drawn: the billboard only", 3000, 0x0001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawn world({0, 0, c.z});
        // The flags go on the sprite's own model, not on the item's: a draw copies the item's
        // frame but judges visibility by the target model's flags.
        world.scene.models[world.items.gas_model].flags = c.flags;
        auto ctx = world.context();
        ASSERT_TRUE(world.items.draw_sprite(world.model(), world.items.gas_model, icon(8192, 0), ctx).ok());
        ASSERT_EQ(world.effects.billboards.size(), 1u);
        const effects::Billboard& b = world.effects.billboards[0];
        EXPECT_EQ(b.position, (math::Vector3<int32_t>{0, 0, c.z}));
        EXPECT_EQ(b.scale, (std::array<int32_t, 2>{8192, 8192}));
        EXPECT_EQ(b.colour, (effects::Colour{100, 100, 100}));
        EXPECT_EQ(world.items.drawings.size(), c.drawn ? 1u : 0u);
        // The 40 bytes are the cost of a sprite that is turned or does not project to a scale of
        // exactly 4096; the cheaper case of 24 is pinned in the next test.
        EXPECT_EQ(world.drawing.bytes, c.drawn ? 40u : 0u);
        // The sprite model took over the item's frame.
        EXPECT_EQ(world.scene.models[world.items.gas_model].local, world.scene.models[world.model()].local);
    }
}

// An unturned sprite whose projected scale is exactly 4096 costs 24 bytes. A rotation of just 1,
// or a size of 16388 instead of 16384, is enough to need the 40 bytes.
TEST(ItemDrawing, IconCost) {
    // View depth 4880: dz 300, so a size of 16384 projects to exactly 4096.
    struct Case {
        int32_t size;
        int32_t rotation;
        uint32_t bytes;
    };
    const Case cases[] = {{16384, 0, 24}, {16384, 1, 40}, {16388, 0, 40}};
    for (const Case& c : cases) {
        // The sums 16384, 16385 and 16388 differ, so the trace tells the three cases apart.
        SCOPED_TRACE(c.size + c.rotation);
        Drawn world({0, 0, 4880});
        const size_t sprite = world.items.icon_models[3];
        auto ctx = world.context();
        ASSERT_TRUE(world.items.draw_sprite(world.model(), sprite, icon(c.size, c.rotation), ctx).ok());
        ASSERT_EQ(world.items.drawings.size(), 1u);
        const effects::Drawing& d = world.items.drawings[0];
        EXPECT_EQ(d.depth, 300);
        EXPECT_EQ(d.link, std::nullopt);
        EXPECT_EQ(d.rotation, c.rotation);
        EXPECT_EQ(world.drawing.bytes, c.bytes);
    }
    // The icon flags cull one off screen.
    Drawn aside({4880, 0, 4880});
    // With x as large as the depth the point lies 45 degrees off the view axis, outside the
    // screen. The draw still succeeds and still leaves its billboard, since that is recorded
    // before the visibility test.
    auto ctx = aside.context();
    ASSERT_TRUE(aside.items.draw_sprite(aside.model(), aside.items.icon_models[3], icon(16384, 0), ctx).ok());
    EXPECT_TRUE(aside.items.drawings.empty());
    EXPECT_EQ(aside.effects.billboards.size(), 1u);
}

// Through a turned and moved camera, an item turned itself, at positions up
// to the 32-bit edges: a sprite is seen where the composed view frame puts
// it, and a pair drawn at once matches two single draws exactly.
TEST(ItemDrawing, SpritesThroughATurnedCamera) {
    // The extreme places make the sums with the camera's translation leave the 32-bit range, so
    // both paths have to wrap in the same way.
    const math::Vector3<int32_t> places[] = {
        {300, -200, 5000},  {-1500, 700, 12000},       {0, 0, 95},
        {0, 0, 30000},      {1 << 30, -(1 << 30), 4000}, {2147483647, -2147483647 - 1, 2147483647},
    };
    const math::Vector3<int16_t> turns[] = {{0, 0, 0}, {100, 700, -300}, {-2048, 1024, 4095}};
    for (const auto& at : places)
        for (const auto& turn : turns) {
            SCOPED_TRACE(testing::Message() << "at " << at.x << ", " << at.y << ", " << at.z << ", turn " << turn.x
                                            << ", " << turn.y << ", " << turn.z);
            Drawn world(at);
            // A second world set up identically, so that one paired call can be compared with two
            // single draws without either seeing the other's changes.
            Drawn paired(at);
            for (Drawn* w : {&world, &paired}) {
                w->camera.view = {w->math.rotate_yxz(turn), {1000, -2000, 3000}};
                scene::Model& m = w->scene.models[w->model()];
                // The item gets the same three angles in another order, so for the turned cases
                // its rotation differs from the camera's and a mix-up of the two frames would
                // show. The translation is kept, as it holds the place under test.
                m.set_local({w->math.rotate_yxz({turn.z, turn.x, turn.y}), m.local.translation});
            }
            const size_t outer = world.items.napalm_models[1];
            const size_t inner = world.items.icon_models[2];  // the icon flags test the screen
            // The two looks differ in graphic, size, rotation and brightness, so swapping the
            // outer and the inner sprite cannot pass unnoticed.
            const SpriteLook a{effects::Plain{6, 3}, 20000, 4096, 7};
            const SpriteLook b{effects::Plain{7, 2}, 16384, 0, 200};

            auto ctx = world.context();
            ASSERT_TRUE(world.items.draw_sprite(world.model(), outer, a, ctx).ok());
            ASSERT_TRUE(world.items.draw_sprite(world.model(), inner, b, ctx).ok());
            // The sprite model's frame, stamped by the draw: asking again changes nothing.
            const math::Matrix frame = world.scene.world(outer).value();
            // The camera comes first: the composed matrix takes the item's world frame into view
            // space, and swapping the arguments would give another place and rotation once the
            // camera is turned.
            const math::Matrix composed = math::Matrix::compose(world.camera.view, frame);
            std::vector<effects::Drawing> expected;
            effects::append_sprite(expected, a.graphic, composed, uint32_t(a.size), {7, 7, 7}, a.rotation);
            // The inner sprite is an icon model, so its place is tested with the icon flags before
            // its record is expected.
            const bool on_screen =
                visibility::clip(composed, kIconFlags, {0, 0, 0}).class_ != visibility::Class::Hidden;
            if (on_screen)
                effects::append_sprite(expected, b.graphic, composed, uint32_t(b.size), {200, 200, 200}, b.rotation);
            EXPECT_EQ(world.items.drawings, expected);
            ASSERT_EQ(world.effects.billboards.size(), 2u);
            // Billboards keep the world position, before the camera is applied, unlike the
            // drawings, which are built from the composed view.
            EXPECT_EQ(world.effects.billboards[1].position, frame.translation);

            auto pctx = paired.context();
            ASSERT_TRUE(draw_sprites(paired.items, paired.model(), outer, a, inner, b, pctx).ok());
            EXPECT_EQ(paired.items.drawings, world.items.drawings);
            EXPECT_EQ(paired.effects.billboards, world.effects.billboards);
            EXPECT_EQ(paired.drawing.bytes, world.drawing.bytes);
            // Comparing the whole scene also covers the frames and stamps left on the two sprite
            // models, which later draws read.
            EXPECT_EQ(paired.scene, world.scene);
        }
}

// A model at depth 4799 is near, 4800 to 20015 is far and 20016 is not drawn. Off screen, 0x0008
// hides the model, and adding 0x0002 to it (0x000A) makes it drawn again.
TEST(ItemDrawing, Models) {
    struct Case {
        const char* what;
        math::Vector3<int32_t> at;
        uint16_t flags;
        bool drawn;
        bool far;
    };
    const Case cases[] = {
        {"near", {0, 0, 4799}, 0, true, false},
        {"far from 4800", {0, 0, 4800}, 0, true, true},
        {"at 20015", {0, 0, 20015}, 0, true, true},
        {"past 20015", {0, 0, 20016}, 0, false, false},
        {"off screen, tested", {100000, 0, 1000}, 0x0008, false, false},
        {"off screen, screen tests skipped", {100000, 0, 1000}, 0x000A, true, false},
        {"never drawn", {0, 0, 1000}, 0x0001, false, false},
    };
    // Each case runs for all four draw models, since each has its own scene model and its own
    // flags.
    for (size_t k = 0; k < 4; ++k)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(k);
            Drawn world(c.at);
            world.scene.models[world.items.draw_models[k]].flags = c.flags;
            // Starts as the opposite of what is expected, so the later check passes only if the
            // draw itself wrote the flag.
            world.drawing.far = !c.far;
            auto ctx = world.context();
            ASSERT_TRUE(world.items.draw_model(0, k, ctx).ok());
            // A hidden model is a success with nothing recorded: no list entry and no bytes.
            if (!c.drawn) {
                EXPECT_TRUE(world.items.models.empty());
                EXPECT_EQ(world.drawing.bytes, 0u);
                continue;
            }
            ASSERT_EQ(world.items.models.size(), 1u);
            // The camera is the identity and the item is unturned, so the view frame is just the
            // item's place.
            const math::Matrix view{math::kIdentityRotation, c.at};
            EXPECT_EQ(world.items.models[0], (std::pair<size_t, math::Matrix>{kDrawModels[k], view}));
            EXPECT_EQ(world.drawing.far, c.far);
            // The cost is worked out from the same geometry, view and far flag rather than written
            // as a number, because it depends on all three.
            EXPECT_EQ(world.drawing.bytes, packets::draw_tmd(morvek_test::strip_geometry(4), view, c.far).value());
        }
}

TEST(ItemDrawing, MissingModelsAndSlots) {
    Drawn world({0, 0, 3000});
    {
        auto ctx = world.context();
        ASSERT_TRUE(world.items.draw_model(0, 2, ctx).ok());  // the first table's model 27 was found
    }
    auto numbered = world.assets.numbered_models();
    numbered.erase(27);
    // The table is replaced after a draw has already found model 27 in the old one, so the error
    // below proves that the lookup follows the current table and not a remembered result.
    world.assets.item_models = std::make_shared<const morvek_assets::stage::NumberedModels>(numbered);
    auto ctx = world.context();
    // Removing one number leaves the other draw models usable.
    EXPECT_TRUE(world.items.draw_model(0, 1, ctx).ok());
    EXPECT_EQ(world.items.draw_model(0, 2, ctx).error(), "Missing item model 27");
    // The index 4 and the slot 30 are each rejected with a message that names the value.
    EXPECT_EQ(world.items.draw_model(0, 4, ctx).error(), "Item draw slot 4 outside 0 to 3");
    EXPECT_EQ(world.items.draw_model(30, 0, ctx).error(), "Item slot 30 outside the table");
    // The size of the model list is the first index past its end.
    EXPECT_EQ(world.items.draw_sprite(world.model(), world.scene.models.size(), icon(1, 0), ctx).error(),
              "Missing coordinate");
    // Here the first sprite model is valid and the second is not; the pair still fails with the
    // same message as a single draw.
    EXPECT_EQ(draw_sprites(world.items, world.model(), world.items.gas_model, icon(1, 0), world.scene.models.size(),
                           icon(1, 0), ctx)
                  .error(),
              "Missing coordinate");
}

// What each draw stands for, step by step through the public operations:
// the source's frame copied field by field, the world frame from
// Scene::world(), the view composed whole, then the clip, the billboard and
// the record functions.
struct PlainDraws {
    // Its own copy of the scene, so the plain path and the tested path start alike and can then be
    // compared whole.
    scene::Scene scene;
    std::vector<std::pair<size_t, math::Matrix>> models;
    std::vector<effects::Drawing> drawings;
    std::vector<effects::Billboard> billboards;
    uint32_t bytes = 0;
    bool far = false;

    // Gives the target the source's frame and returns its world frame. The indices are checked
    // before anything is written, so a missing model leaves the scene as it was; a broken or
    // looping parent chain fails later, in the scene's own function, with the frame already
    // copied. The flags are not copied.
    morvek_assets::Result<math::Matrix> take(size_t source, size_t target) {
        if (source >= scene.models.size() || target >= scene.models.size())
            return morvek_assets::fail("Missing coordinate");
        if (source != target) {
            const scene::Model from = scene.models[source];
            scene::Model& to = scene.models[target];
            to.parent = from.parent;
            to.local = from.local;
            // The cached world frame travels with its stamp. Copying one without the other could
            // pass an old cache off as current, or throw a current one away.
            to.world = from.world;
            to.tick = from.tick;
        }
        return scene.world(target);
    }

    // The far flag is set before the packets are counted, and the entry is added after, so a
    // hidden model changes neither the flag nor the bytes, and a failed count leaves no entry.
    morvek_assets::Status model(const math::Matrix& camera, size_t source, size_t target, size_t k,
                                const morvek_assets::model::Geometry& geometry) {
        const math::Matrix view = math::Matrix::compose(camera, MORVEK_TRY(take(source, target)));
        const visibility::Visibility seen = visibility::clip(view, scene.models[target].flags, {0, 0, 0});
        if (seen.class_ == visibility::Class::Hidden) return {};
        far = seen.class_ == visibility::Class::Far;
        bytes += MORVEK_TRY(packets::draw_tmd(geometry, view, far));
        models.emplace_back(kDrawModels[k], view);
        return {};
    }

    morvek_assets::Status sprite(const math::Matrix& camera, size_t source, size_t target, const SpriteLook& look) {
        const math::Matrix world = MORVEK_TRY(take(source, target));
        const effects::Colour colour{look.brightness, look.brightness, look.brightness};
        // Recorded before any visibility test, which is why hidden and too near sprites still have
        // a billboard.
        billboards.push_back({std::nullopt, look.graphic, world.translation, {look.size, look.size}, colour,
                              look.rotation});
        const math::Matrix view = math::Matrix::compose(camera, world);
        // The near limit of 96 belongs to sprites and is checked here; the far limit comes out of
        // the clip, which already hides a model at 20016.
        if (visibility::clip(view, scene.models[target].flags, {0, 0, 0}).class_ == visibility::Class::Hidden ||
            view.translation.z < 96)
            return {};
        effects::append_sprite(drawings, look.graphic, view, uint32_t(look.size), colour, look.rotation);
        bytes += drawings.back().bytes();
        return {};
    }
};

// Random scenes around the drawn models: the item's model a root or at the
// end of a chain of up to three parents, each frame changed this update,
// stamped, or older with a stale cache; broken and looping chains; turned
// frames and cameras, positions out to the 32-bit edges, every visibility
// flag. Each draw leaves the scene, the lists and the counts as the plain
// path does, or fails with its message.
TEST(ItemDrawing, DrawsMatchThePlainPathOnRandomScenes) {
    ItemWorld world;
    world.occupy(0, Behavior{state::behavior::Shuriken{world.hero}}, kind::Kind::Shuriken, {0, 0, 3000});
    // Unlit strips, so that the packet count is not zero.
    morvek_assets::model::Geometry strip = morvek_test::strip_geometry(4);
    for (auto& f : strip.faces) f.flags |= 1;
    morvek_assets::stage::NumberedModels numbered;
    // All draw models share one strip, so the plain path needs a single geometry whichever model
    // is picked.
    for (uint32_t n : kDrawModels) numbered[n] = {strip};
    world.assets.item_models = std::make_shared<const morvek_assets::stage::NumberedModels>(numbered);
    // Restored at the start of each round; otherwise the parents added to the scene would pile up
    // over 3000 rounds and one round's stamps would leak into the next.
    const scene::Scene base = world.scene;
    const size_t item = world.items.items[0].model;

    // A fixed seed repeats the same rounds on each run, so the round number in a failure is enough
    // to find the case again. The standard library chooses how the distribution maps the numbers,
    // so another library may give other scenes.
    std::mt19937 random(20240611);
    const auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    // Half the values are within 3000 of zero; the other three cases take a sixth each: the whole
    // 32-bit range, a narrow band around -(1 << 30), and up to 30000 either way.
    const auto coordinate = [&]() -> int32_t {
        switch (pick(0, 5)) {
            case 0: return pick(-2147483647 - 1, 2147483647);
            case 1: return pick(-(1 << 30) - 8, -(1 << 30) + 8);
            case 2: return pick(-30000, 30000);
            default: return pick(-3000, 3000);
        }
    };
    const auto frame = [&]() {
        math::Matrix m;
        // One frame in three keeps the default rotation. The braces fix the order of the picks
        // from left to right, which keeps a seed's scenes the same.
        if (pick(0, 2) != 0)
            m.rotation = world.math.rotate_yxz({int16_t(pick(-4096, 4096)), int16_t(pick(-4096, 4096)),
                                                int16_t(pick(-4096, 4096))});
        // Three depths in four fall between -200 and 22000, a range that crosses the limits at 96,
        // 4800 and 20015, so drawn and hidden cases both come up often.
        m.translation = {coordinate(), coordinate(), pick(0, 3) == 0 ? coordinate() : pick(-200, 22000)};
        return m;
    };
    const uint16_t flag_sets[] = {0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x0A, 0x0C, 0x14, 0x18, 0x1C, 0x1E, 0x4008};
    // The upper pick is the last index of the 13 sets and has to follow the array if it grows.
    const auto flags = [&]() { return uint16_t(flag_sets[pick(0, 12)] | (pick(0, 3) == 0 ? 0x8000 : 0)); };

    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        world.scene = base;
        scene::Scene& sc = world.scene;
        // One round in four uses the largest tick, the value just before the counter wraps; zero
        // is not picked, as a stamp of zero marks a changed frame.
        sc.tick = uint32_t(pick(0, 3) == 0 ? 0xFFFFFFFF : pick(1, 9));
        // The tick before this one, stepping over zero: for tick 5 it is 4, for tick 1 it is
        // 0xFFFFFFFF.
        const uint32_t older = sc.tick == 1 ? 0xFFFFFFFF : sc.tick - 1;
        const auto stamp = [&](scene::Model& m) {
            m.world = frame();  // a cache that is stale unless the stamp says otherwise
            // In order: changed this update, current, and out of date. Only with the middle one
            // may the random world frame be used as it stands.
            m.tick = std::array<uint32_t, 3>{0, sc.tick, older}[size_t(pick(0, 2))];
        };
        // The item's chain: a root, or up to three parents above it.
        std::optional<size_t> parent;
        const int depth = pick(0, 3);
        for (int d = 0; d < depth; ++d) {
            // Each new model hangs under the one before, so the last one added is the item's
            // direct parent. With a depth of 0 the item stays a root.
            const size_t n = sc.add(parent, frame());
            stamp(sc.models[n]);
            parent = n;
        }
        // Taken after the chain is built, because adding models can move the list and leave an
        // earlier reference dangling.
        scene::Model& source = sc.models[item];
        source.parent = parent;
        source.local = frame();
        stamp(source);
        switch (pick(0, 19)) {
            case 0: source.parent = sc.models.size() + 3; break;  // a missing parent
            case 1:
                if (parent) sc.models[*parent].parent = item;  // a loop
                break;
            default: break;
        }
        // The draw models also get random caches and stamps of their own, which a draw must
        // overwrite with the item's.
        for (size_t m : world.items.draw_models) {
            sc.models[m].flags = flags();
            stamp(sc.models[m]);
        }
        for (size_t m : world.items.icon_models) sc.models[m].flags = flags();
        for (size_t m : world.items.napalm_models) sc.models[m].flags = flags();
        world.camera.view = pick(0, 2) == 0 ? math::Matrix{} : frame();
        const math::Matrix camera = world.camera.view;

        // The lists have to be empty here, because the plain path starts with empty ones.
        world.items.begin_tick();
        world.effects.begin_tick();
        world.drawing.bytes = 0;
        world.drawing.far = pick(0, 1) == 1;
        // Copied before the draw runs, since a draw changes the scene. It also takes the random
        // far flag, which must survive a hidden model unchanged.
        PlainDraws plain{world.scene, {}, {}, {}, 0, world.drawing.far};
        auto ctx = world.context();
        const SpriteLook look{effects::Plain{uint8_t(pick(0, 20)), 0}, pick(0, 40000), pick(0, 2) * 2048,
                              uint8_t(pick(0, 255))};
        const SpriteLook inner{effects::Particle{}, 16384, 0, 9};
        // A source that is the drawn model itself, now and then.
        const size_t from = pick(0, 29) == 0 ? world.items.icon_models[1] : item;
        morvek_assets::Status got, want;
        switch (pick(0, 2)) {
            case 0: {
                const size_t k = size_t(pick(0, 3));
                got = world.items.draw_model(0, k, ctx);
                want = plain.model(camera, item, world.items.draw_models[k], k, strip);
                break;
            }
            case 1: {
                const size_t sprite = world.items.icon_models[size_t(pick(0, int32_t(kIcons) - 1))];
                got = world.items.draw_sprite(from, sprite, look, ctx);
                want = plain.sprite(camera, from, sprite, look);
                break;
            }
            default: {
                const size_t first = world.items.napalm_models[1], second = world.items.napalm_models[0];
                got = draw_sprites(world.items, from, first, look, second, inner, ctx);
                want = plain.sprite(camera, from, first, look);
                // The second sprite is tried only if the first succeeded, so a failed pair must
                // stop with what the first one left behind.
                if (want.ok()) want = plain.sprite(camera, from, second, inner);
                break;
            }
        }
        // The state is compared after failures too, so a draw that fails must leave the same
        // partly changed scene as the plain path. The first difference ends the test, with the
        // round in the trace.
        ASSERT_EQ(got.error(), want.error());
        ASSERT_EQ(world.scene, plain.scene);
        ASSERT_EQ(world.items.models, plain.models);
        ASSERT_EQ(world.items.drawings, plain.drawings);
        ASSERT_EQ(world.effects.billboards, plain.billboards);
        ASSERT_EQ(world.drawing.bytes, plain.bytes);
        ASSERT_EQ(world.drawing.far, plain.far);
    }
}

TEST(ItemDrawing, Sight) {
    ItemWorld world;
    // A count that is not zero shows that the 24 bytes are added to it: 100 becomes 124.
    world.drawing.bytes = 100;
    ASSERT_TRUE(world.items.draw_sight(world.assets, world.drawing).ok());
    EXPECT_EQ(world.drawing.bytes, 124u);
    ASSERT_EQ(world.items.sprites.size(), 1u);
    const hud::Sprite& s = world.items.sprites[0];
    EXPECT_EQ(s.image, world.assets.images[kSightImage]);
    EXPECT_EQ(s.pivot, (std::array<uint16_t, 2>{morvek_test::kSightWidth / 2, morvek_test::kSightHeight / 2}));
    // Pivot and position are both half the image size, which puts the image's top left corner at
    // the origin at the scale of 4096.
    EXPECT_EQ(s.position, (std::array<int16_t, 2>{morvek_test::kSightWidth / 2, morvek_test::kSightHeight / 2}));
    EXPECT_EQ(s.scale, (std::array<int16_t, 2>{4096, 4096}));
    EXPECT_EQ(s.rotation, 0);
    EXPECT_EQ(s.color, (std::array<uint8_t, 3>{128, 128, 128}));
    EXPECT_EQ(s.blend, 2);
    EXPECT_EQ(s.depth, 0);

    // Cutting the list to 52 images leaves the sight's image out, and the draw reports that.
    world.assets.images.edit().resize(52);
    EXPECT_EQ(world.items.draw_sight(world.assets, world.drawing).error(), "Mission images lack the aiming sight");
    // The one sprite is from the first draw; the failed one added nothing.
    EXPECT_EQ(world.items.sprites.size(), 1u);
}

TEST(ItemDrawing, Trail) {
    Drawn world({0, 0, 3000});
    auto ctx = world.context();
    // An item without a trail draws nothing and is not an error.
    ASSERT_TRUE(world.items.draw_trail(0, ctx).ok());
    EXPECT_TRUE(world.items.trails.empty());
    actor::trail::Trail trail;
    trail.model = world.model();
    trail.ends = {{{0, 0, 0}, {0, -300, 0}}};
    world.items.items[0].trail = trail;
    ASSERT_TRUE(world.items.draw_trail(0, ctx).ok());
    ASSERT_TRUE(world.items.draw_trail(0, ctx).ok());
    // A segment needs two sections, so the first draw costs nothing and the second pays for one
    // segment, although both add an entry to the list.
    EXPECT_EQ(world.drawing.bytes, actor::trail::kSegmentBytes);
    ASSERT_EQ(world.items.trails.size(), 2u);
    // The recorded entry is a copy of the trail as the draw left it, with the new section counted.
    EXPECT_EQ(world.items.trails[1], *world.items.items[0].trail);
    EXPECT_EQ(world.items.items[0].trail->count, 2u);
}

// The action decides the status: 0x1003 puts the actor in the damaged state, the two others in the
// state of using an item.
TEST(ItemDrawing, ItemMotion) {
    struct Case {
        uint16_t action;
        actor::state::State status;
    };
    const Case cases[] = {{0x1003, actor::state::State::Damaged},
                          {0x0F02, actor::state::State::UseItem},
                          {0x0F04, actor::state::State::UseItem}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ItemWorld world;
        actor::Actor& hero = world.actor(world.hero);
        auto ctx = world.context();
        ASSERT_TRUE(Items::item_motion(hero, c.action, ctx).ok());
        EXPECT_EQ(hero.motion.action, int16_t(c.action));
        EXPECT_EQ(hero.status, c.status);
        const bool moves = c.action != 0x1003;  // the use clip walks forward
        EXPECT_EQ(hero.velocity != (std::array<int16_t, 3>{}), moves);
    }
}

}  // namespace
}  // namespace morvek_core::items
