/*
 * Checks the byte count that drawing one update builds up, the sample taken from it, and the
 * encoded form of the record that holds both. Small builders make assets, shadows and wires, which
 * go through Drawing::effects with synthetic math tables and a camera, and the tests compare the
 * bytes added with totals worked out by hand. Two costs recur: 52 bytes for a square that is in
 * view and 20 for each wire segment. The last test plays whole updates in the order the count
 * needs: reset, scenery, effects, then finish, which samples the total.
 */
#include "core/drawing.h"

#include <gtest/gtest.h>

#include <functional>

#include "assets/codec_json.h"
#include "core/construction.h"
#include "tests/support/json_round_trip.h"
#include "tests/support/math_tables.h"
#include "tests/support/model_files.h"
#include "tests/support/printers.h"

namespace morvek_core::drawing {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::model::Geometry;
using morvek_assets::stage::NumberedModels;
using math::Matrix;

const math::Math& tables() { return morvek_test::synthetic_math(); }

// One gouraud textured square (52 bytes) facing a camera that looks along +z.
Geometry square(int16_t half, bool lit = false) {
    Geometry g;
    g.vertices = morvek_test::square_vertices(half);
    // The lit flag makes a model that counting refuses with an error, so the fault cases can
    // provoke a failure.
    g.faces = {morvek_test::polygon_face(7, {0, 1, 2, 3}, lit)};
    return g;
}

MissionAssets with_models(NumberedModels models) {
    MissionAssets m;
    // Only the item models are set. They sit behind a shared pointer to const, so copies of the
    // assets share one table.
    m.item_models = std::make_shared<const NumberedModels>(std::move(models));
    return m;
}

const MissionAssets& standard() {
    // Built once and kept for the whole run, so test cases may hold a reference or pointer to it.
    static const MissionAssets m = with_models({{kShadowModel, {square(1000)}}, {kHookModel, {square(1000)}}});
    return m;
}

Matrix at(int32_t x, int32_t y, int32_t z) {
    Matrix m;
    m.translation = {x, y, z};
    return m;
}

effects::Shadow shadow(int32_t depth, int32_t size = 4096, std::array<int16_t, 3> angles = {}) {
    // The ground point lies straight ahead on the z axis, so with a default camera its z is the
    // view depth. A size of 4096 is full size and 2048 is half; an angle of 2048 is a half turn.
    return effects::Shadow{0, {0, 0, depth}, angles, size};
}

effects::wire::Wire wire(size_t segments, std::optional<std::pair<Matrix, bool>> hook = std::nullopt) {
    effects::wire::Wire w;
    w.segments.resize(segments);
    // The pair holds where the hook stands and the far flag that drawing it passes on to the
    // record. Without a pair the wire costs its segments alone.
    w.drawn_hook = hook;
    return w;
}

// The bytes one effect output adds to a record that starts at `start`.
uint32_t added(const effects::Effects& e, const MissionAssets& assets = standard(), const Matrix& camera = {},
               uint32_t start = 0) {
    Drawing d;
    d.bytes = start;
    const auto status = d.effects(e, assets, tables(), camera);
    EXPECT_TRUE(status.ok()) << status.error();
    // Unsigned subtraction gives the bytes added whatever value the record started from.
    return d.bytes - start;
}

TEST(Drawing, StartsAsTheGameBuildsIt) {
    const Drawing d;
    EXPECT_EQ(d.step, Step::Normal);
    EXPECT_FALSE(d.far);
    EXPECT_EQ(d.bytes, 0u);
    EXPECT_EQ(d.sampled, 0u);
    EXPECT_EQ(d.subdivision, (packets::Subdivision{602, {512, 512}}));
    EXPECT_EQ(debug_text(Step::Normal), "Normal");
    EXPECT_EQ(debug_text(Step::Skipped), "Skipped");
    EXPECT_EQ(debug_text(Step::AfterLoad), "AfterLoad");
}

TEST(Drawing, BinaryForm) {
    // Numbers are variable-length with seven bits per byte, low bits first. The signed subdivision
    // values are zigzag coded before that: 602 becomes 1204, or 0x4B4, written as B4 09, and 512
    // becomes 1024, written as 80 08.
    EXPECT_EQ(codec::encode(Drawing{}), (std::vector<uint8_t>{0, 0, 0, 0, 0xB4, 0x09, 0x80, 0x08, 0x80, 0x08}));
    const Drawing d{Step::AfterLoad, true, 300, 65536, {-1, {2, -3}}};
    const auto bytes = codec::encode(d);
    // The same coding with other values: 300 is unsigned and gives AC 02, 65536 takes three bytes,
    // and the signed -1, 2 and -3 become 1, 4 and 5.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 1, 0xAC, 0x02, 0x80, 0x80, 0x04, 1, 4, 5}));
    EXPECT_EQ(codec::decode<Drawing>(bytes).value(), d);
    EXPECT_EQ(morvek_test::json_round_trip(d).value(), d);

    // The steps take indices 0 to 2, so 3 is the first invalid one. Decoding must report it
    // instead of yielding a step that no code handles.
    auto bad_step = bytes;
    bad_step[0] = 3;
    EXPECT_EQ(codec::decode<Drawing>(bad_step).error(), "Unknown variant index 3");
    auto bad_far = bytes;
    bad_far[1] = 2;
    EXPECT_EQ(codec::decode<Drawing>(bad_far).error(), "Invalid bool byte 2");
}

// A sample is taken when the counter is a multiple of 30, zero and negatives included, and the
// step is Normal. It is capped at 65536, so 70000 bytes sample as 65536.
TEST(Drawing, SamplesEveryThirtiethNormalUpdate) {
    struct Case {
        int32_t counter;
        Step step;
        uint32_t bytes;
        uint32_t sampled;
    };
    // The lowest int32 leaves a remainder of -8 when divided by 30, so it takes no sample. It is
    // written as a subtraction because 2147483648 does not fit an int.
    const Case cases[] = {
        {0, Step::Normal, 1000, 1000},       {30, Step::Normal, 1000, 1000},    {-30, Step::Normal, 1000, 1000},
        {15, Step::Normal, 1000, 7},         {31, Step::Normal, 1000, 7},       {60, Step::AfterLoad, 1000, 7},
        {30, Step::Skipped, 1000, 7},        {30, Step::Normal, 70000, 65536},  {30, Step::Normal, 65536, 65536},
        {30, Step::Normal, 65535, 65535},    {-2147483647 - 1, Step::Normal, 1000, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counter << " " << debug_text(c.step) << " " << c.bytes);
        Drawing d;
        d.step = c.step;
        d.bytes = c.bytes;
        // A marker that no byte count here equals: finding 7 afterwards proves that finish left
        // the old sample alone.
        d.sampled = 7;
        d.finish(c.counter);
        EXPECT_EQ(d.sampled, c.sampled);
        // Sampling only reads the count; the cap applies to the sample and not to bytes.
        EXPECT_EQ(d.bytes, c.bytes);
    }
}

TEST(Drawing, NothingToDrawAddsNothing) {
    EXPECT_EQ(added({}, standard(), {}, 1234), 0u);
}

TEST(Drawing, ShadowsCountTheShadowModel) {
    struct Case {
        const char* what;
        effects::Shadow s;
        uint32_t expected;
    };
    // A square this large is out of view at depth 3000 unless the shadow's size scales it down,
    // which lets the size alone decide the count.
    const MissionAssets wide = with_models({{kShadowModel, {square(12000)}}});
    const Case cases[] = {
        {"in view", shadow(3000), 52},
        {"depth 19999", shadow(19999), 52},
        {"depth 20000", shadow(20000), 0},
        {"turned away", shadow(3000, 4096, {0, 2048, 0}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        effects::Effects e;
        e.shadows = {c.s};
        EXPECT_EQ(added(e), c.expected);
    }
    // Unturned and turned shadows in one list each count as alone, in
    // either order.
    const effects::Shadow turned = shadow(3000, 4096, {0, 2048, 0});
    effects::Effects mixed;
    mixed.shadows = {shadow(3000), turned, shadow(3000), turned};
    // Two of the four shadows face the camera, so 2 * 52 = 104.
    EXPECT_EQ(added(mixed), 104u);
    mixed.shadows = {turned, shadow(3000)};
    EXPECT_EQ(added(mixed), 52u);
    // The scale shrinks the model: at full size it leaves the screen.
    effects::Effects e;
    e.shadows = {shadow(3000)};
    EXPECT_EQ(added(e, wide), 0u);
    e.shadows = {shadow(3000, 2048)};
    EXPECT_EQ(added(e, wide), 52u);
    // Through the camera: a shadow 2000 ahead of a camera 18000 back is at 20000.
    e.shadows = {shadow(2000)};
    // The camera matrix moves the point before the range check: 2000 + 17999 = 19999 still counts,
    // while one unit more reaches the limit of 20000.
    EXPECT_EQ(added(e, standard(), at(0, 0, 17999)), 52u);
    EXPECT_EQ(added(e, standard(), at(0, 0, 18000)), 0u);
}

// Through the memo each shadow adds what it adds counted afresh, update
// after update, whatever decides it changes: its ground point, tilt, size
// or place in the list, the camera, the shadow model or the math tables.
// A failed count is not kept, and a copy knows no shadow.
TEST(Drawing, TheShadowMemoAddsWhatACountAfreshAdds) {
    auto turning = morvek_test::synthetic_math_tables();
    turning.sin_cos[2048] = turning.sin_cos[0];  // a half turn turns nothing
    const math::Math no_half_turn = math::Math::create(turning).value();
    const MissionAssets wide = with_models({{kShadowModel, {square(12000)}}});
    const effects::Shadow turned = shadow(3000, 4096, {0, 2048, 0});
    effects::Effects e;
    e.shadows = {shadow(3000), turned, shadow(5000, 2048)};
    const MissionAssets* assets = &standard();
    const math::Math* math = &tables();
    Matrix camera;
    ShadowMemo memo;
    // Counts the same effects with or without a memo. Everything is captured by reference, so each
    // call sees what the latest step changed.
    const auto draw = [&](ShadowMemo* with) {
        Drawing d;
        const Status status = d.effects(e, *assets, *math, camera, with);
        EXPECT_TRUE(status.ok()) << status.error();
        return d.bytes;
    };
    // Hides the drawing Step enum inside this test.
    struct Step {
        const char* what;
        std::function<void()> change;
        uint32_t expected;
    };
    // The changes pile up, so the order of the rows matters and each total follows from all rows
    // before it. With the wide model, for example, the first shadow is at full size and drops out,
    // the second is turned away, and only the third, already at half size, adds its 52.
    const Step steps[] = {
        {"as first drawn", [] {}, 104},
        {"a ground point out of range", [&] { e.shadows[0].position.z = 20000; }, 52},
        {"back in range", [&] { e.shadows[0].position.z = 3000; }, 104},
        {"tilted away", [&] { e.shadows[2].params = {0, 2048, 0}; }, 52},
        {"level again", [&] { e.shadows[2].params = {}; }, 104},
        {"tables without a half turn", [&] { math = &no_half_turn; }, 156},
        {"the tables back", [&] { math = &tables(); }, 104},
        {"the camera moved back", [&] { camera.translation.z = 17000; }, 0},
        {"the camera again", [&] { camera.translation.z = 0; }, 104},
        {"a shadow model too wide at full size", [&] { assets = &wide; }, 52},
        {"smaller", [&] { e.shadows[0].size = 2048; }, 104},
        {"swapped in the list", [&] { std::swap(e.shadows[0], e.shadows[1]); }, 104},
        {"one fewer", [&] { e.shadows.pop_back(); }, 52},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The first round after a change must notice it; the later rounds repeat the same input,
        // where a remembered count may answer.
        for (int update = 0; update < 3; ++update) {
            EXPECT_EQ(draw(nullptr), step.expected);
            EXPECT_EQ(draw(&memo), step.expected);
        }
    }
    // It answered, and a copy does not.
    const auto* model = &assets->item_models->at(kShadowModel).front();
    // The list is now the turned shadow followed by the half-size one, so index 1 is the shadow
    // that gave the 52 bytes.
    EXPECT_EQ(memo.bytes(1, e.shadows[1], model, camera), 52u);
    const ShadowMemo copy = memo;
    EXPECT_FALSE(copy.bytes(1, e.shadows[1], model, camera));

    const MissionAssets lit = with_models({{kShadowModel, {square(10, true)}}});
    assets = &lit;
    // The second round must fail like the first. A failure remembered as a number would let it
    // pass.
    for (int update = 0; update < 2; ++update) {
        Drawing d;
        EXPECT_EQ(d.effects(e, lit, *math, camera, &memo).error(), "Lit SDK geometry is not implemented yet");
    }
}

// The shadow model must exist and have geometry even when there are no shadows. A lit model fails
// only once a shadow in range needs counting, so at depth 25000 it goes unnoticed and the error
// text is empty.
TEST(Drawing, ShadowModelFaults) {
    effects::Effects none;
    effects::Effects near;
    near.shadows = {shadow(3000)};
    effects::Effects far;
    far.shadows = {shadow(25000)};
    struct Case {
        const char* what;
        MissionAssets assets;
        // A reference, so the effects must be named locals that outlive the table.
        const effects::Effects& e;
        std::string message;
    };
    const Case cases[] = {
        {"no shadow model, no shadows", with_models({{kHookModel, {square(10)}}}), none, "Missing shadow geometry"},
        {"shadow model without geometry", with_models({{kShadowModel, {}}}), none, "Missing shadow geometry"},
        {"lit shadow model in view", with_models({{kShadowModel, {square(10, true)}}}), near,
         "Lit SDK geometry is not implemented yet"},
        {"lit shadow model out of range", with_models({{kShadowModel, {square(10, true)}}}), far, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d;
        EXPECT_EQ(d.effects(c.e, c.assets, tables(), {}).error(), c.message);
    }
}

TEST(Drawing, WiresAndTheirHooks) {
    struct Case {
        const char* what;
        effects::wire::Wire w;
        const MissionAssets& assets;
        uint32_t expected;
        bool far;  // starting from true
    };
    // The camera sits 1000 ahead of the origin; a hook at 2000 is at view
    // depth 1000, below the far rule's 2416.
    const MissionAssets no_hook_model = with_models({{kShadowModel, {square(10)}}});
    // Ten segments cost 200 and a drawn hook 52 more. A far hook at view depth 1000 is left out
    // and does not touch the flag, whereas at 4000 - 1000 = 3000 it is drawn. A near hook clears
    // the flag even when its model is absent and it adds no bytes.
    const Case cases[] = {
        {"no hook", wire(10), standard(), 200, true},
        {"near hook", wire(10, std::pair{at(0, 0, 2000), false}), standard(), 252, false},
        {"far hook too near for the far rule", wire(10, std::pair{at(0, 0, 2000), true}), standard(), 200, true},
        {"far hook", wire(0, std::pair{at(0, 0, 4000), true}), standard(), 52, true},
        {"hook without its model", wire(3, std::pair{at(0, 0, 2000), false}), no_hook_model, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        effects::Effects e;
        e.wires = {c.w};
        Drawing d;
        // Starting from true makes a cleared flag visible; a default record already holds false.
        d.far = true;
        ASSERT_TRUE(d.effects(e, c.assets, tables(), at(0, 0, -1000)).ok());
        EXPECT_EQ(d.bytes, c.expected);
        EXPECT_EQ(d.far, c.far);
    }
    // The last hook's flag wins.
    effects::Effects e;
    e.wires = {wire(1, std::pair{at(0, 0, 5000), false}), wire(1), wire(1, std::pair{at(0, 0, 5000), true})};
    Drawing d;
    ASSERT_TRUE(d.effects(e, standard(), tables(), {}).ok());
    EXPECT_TRUE(d.far);
    EXPECT_EQ(d.bytes, 3 * 20 + 52 + 52u);
}

TEST(Drawing, SpritesFadesAndTextureMoves) {
    effects::Effects e;
    effects::Drawing plain;
    plain.scale = {4096, 4096};
    effects::Drawing turned = plain;
    turned.rotation = 16;
    effects::Drawing particle;
    particle.graphic = effects::Particle{};
    // Has the same rotation as the turned sprite, yet costs 24 bytes like the plain one instead of
    // 40.
    particle.rotation = 16;
    e.drawings = {plain, turned, particle};
    e.fades = {{0, {255, 0, 0}}, {1, {0, 0, 0}}, {-5, {1, 2, 3}}};
    e.texture_moves.resize(2);
    // In list order: the plain sprite, the turned one, the particle, three fades at 32 each and
    // two texture moves at 24 each. Black and the negative first value do not make a fade cheaper.
    EXPECT_EQ(added(e), 24 + 40 + 24 + 96 + 48u);
    // The total wraps at 32 bits.
    EXPECT_EQ(added(e, standard(), {}, 0xFFFFFF00u), 232u);
}

// A small scene played update by update as the game does: the scenery
// count, the effects, and a sample every 30 updates.
struct Play {
    MissionAssets assets;
    scene::Scene scene;
    construction::Construction construction;
    Drawing drawing;
    std::vector<uint32_t> samples;

    Play() {
        using morvek_assets::model::Part;
        Part near;
        near.geometry = {square(100)};
        Part far;
        far.geometry = {square(200)};
        // Must come before the two lines below, since assigning the whole struct would wipe the
        // objects and placements they set.
        assets = standard();
        assets.objects = std::make_shared<const morvek_assets::stage::Parts>(morvek_assets::stage::Parts{near, far});
        assets.placements = {{0, false, {0, 0, 2600}, 0}, {1, true, {300, 0, 6000}, 0}, {1, true, {-300, 0, 12000}, 0}};
        // Created last because it reads the finished assets.
        construction = construction::Construction::create(assets, scene, tables()).value();
    }

    void update(int32_t counter) {
        // Updates 3, 10, 17 and so on are skipped. That includes 150, a multiple of 30, so the
        // sample from 120 stands until the end of a 180-update run.
        drawing.step = counter % 7 == 3 ? Step::Skipped : Step::Normal;
        drawing.bytes = 0;
        camera::Camera cam;
        cam.position = {0, 0, -(counter * 37 % 3000)};
        // The view translation is the negated camera position. At counter 100, 3700 % 3000 = 700
        // puts the camera at -700 and shifts the world by +700.
        cam.view.translation = {0, 0, -cam.position.z};
        // A skipped update leaves out the scenery and does not reset the far flag, which then
        // carries over from the update before unless a hook changes it. The effects are still
        // counted.
        if (drawing.step != Step::Skipped) {
            drawing.far = true;
            drawing.bytes += construction.packets(assets, scene, cam, drawing.subdivision).value();
        }
        // The effects depend on the counter alone, so a restored run meets the same input as an
        // unbroken one.
        effects::Effects e;
        e.shadows = {shadow(1000 + counter * 53 % 20000)};
        e.wires = {wire(size_t(counter % 4), std::pair{at(0, 0, 1500 + counter * 211 % 6000), counter % 2 == 0})};
        e.fades.resize(size_t(counter % 3));
        ASSERT_TRUE(drawing.effects(e, assets, tables(), cam.view).ok());
        // Has to follow the scenery and effects, or the sample would miss part of the total.
        drawing.finish(counter);
        samples.push_back(drawing.sampled);
        scene.finish_tick();
    }
};

TEST(Drawing, SameSamplesAfterSaveAndRestore) {
    // Two fresh runs must agree first; otherwise a difference after restoring would prove nothing
    // about the encoding.
    Play straight;
    for (int32_t i = 0; i < 180; ++i) straight.update(i);
    Play again;
    for (int32_t i = 0; i < 180; ++i) again.update(i);
    EXPECT_EQ(again.samples, straight.samples);
    // Not a constant: the scenery and effects move.
    EXPECT_NE(straight.samples[0], straight.samples[179]);

    Play first;
    // Stopping at 75 falls between the samples at 60 and 90, so the restored record must still
    // carry the sample from 60 for updates 75 to 89.
    for (int32_t i = 0; i < 75; ++i) first.update(i);
    Play restored;
    // Scene, construction and drawing pass through the encoded form. The assets are rebuilt by the
    // constructor, and the samples are the test's own log, so they are simply copied.
    restored.scene = codec::decode<scene::Scene>(codec::encode(first.scene)).value();
    restored.construction =
        codec::decode<construction::Construction>(codec::encode(first.construction)).value();
    restored.drawing = codec::decode<Drawing>(codec::encode(first.drawing)).value();
    restored.samples = first.samples;
    for (int32_t i = 75; i < 180; ++i) restored.update(i);
    EXPECT_EQ(restored.samples, straight.samples);
}

}  // namespace
}  // namespace morvek_core::drawing
