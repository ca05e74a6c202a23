/*
 * Checks which parts of a posed game are visited, in what order and with which key, geometry and
 * matrix, and then the meshes built from those parts. A recorder callback turns a walk into a list
 * of visits, which is compared with one worked out by expected_actor or written by hand. The mesh
 * tests count vertices, three for each triangle, and use VisitedModels to replace chosen parts.
 * Geometry is compared by address, so expected entries must point into the assets of the very game
 * that is walked.
 */
#include "pc/visuals/mesh/visitors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "pc/visuals/mesh/characters.h"
#include "tests/support/mission_kit.h"

namespace {

namespace rm = morvek_pc::render_mesh;
namespace part = morvek_pc::visuals::interpolation::part;
using morvek_assets::model::Geometry;
using morvek_core::actor::Actor;
using morvek_core::game::Game;
using morvek_core::math::Matrix;
using morvek_core::math::Rotation;
namespace interpolation = morvek_pc::visuals::interpolation;
using Part = interpolation::Part;
using morvek_test::kPosedItems;
using morvek_test::kPosedModels;

// The sheathed weapons' fixed places.
const Matrix kKind0Slot2{Rotation{{{3439, 20, -2225}, {-2225, 30, -3439}, {0, 4096, 36}}}, {-198, -535, 134}};
// Both kind 1 places are set relative to body part 0, on opposite sides in x (269 and -269), while
// the kind 0 place is relative to body part 1. Rotation entries count 4096 as one.
const Matrix kKind1Slot2{Rotation{{{-1167, 300, -3915}, {-3926, -89, 1163}, {0, 4084, 312}}}, {269, -134, 60}};
const Matrix kKind1Slot3{Rotation{{{-977, -583, 3935}, {3978, -143, 966}, {0, 4052, 601}}}, {-269, -119, 40}};

// Equality is memberwise, so two visits match only if they point at the same geometry object;
// equal contents at another address do not count.
struct Visit {
    Part key;
    const Geometry* geometry = nullptr;
    Matrix matrix;
    bool operator==(const Visit&) const = default;
};

// GoogleTest finds this function through the namespace of Visit and uses it to print list entries
// when a comparison fails. It has to stay in the same namespace as the type.
void PrintTo(const Visit& v, std::ostream* os) {
    *os << "key variant " << v.key.index();
    if (const auto* a = std::get_if<part::Actor>(&v.key))
        *os << " (" << a->owner << ", " << a->node << ", " << a->model << ", " << a->rendered << ")";
    if (const auto* h = std::get_if<part::Hinged>(&v.key)) *os << " (" << h->prop << ", " << h->leaf << ", " << h->model << ")";
    *os << " " << morvek_core::math::debug_text(v.matrix);
}

// The callback keeps a reference to out, so the list must outlive the walk. Only the geometry's
// address is stored, which stays meaningful only while the game's assets live.
rm::PartCallback recorder(std::vector<Visit>& out) {
    return [&out](const Part& key, rm::Geometries geometries, const Matrix& matrix) {
        out.push_back({key, geometries.data(), matrix});
    };
}

// The live list holds slot numbers, and entry 1 is the second living actor. Read it before
// emptying slots, since the number is used to index the roster.
size_t second_slot(const Game& g) { return g.roster.live[1]; }

// The simulation's own visit of one actor: body parts by its mask, held
// items, sheathed weapons.
std::vector<Visit> expected_actor(const Game& g, const Actor& a, bool rendered, const std::vector<size_t>& body) {
    std::vector<Visit> out;
    const auto& parts = g.assets.character_models().at(a.drawn_mesh_kind);
    // The node tells apart parts that share a model number: body parts all use the actor's drawn
    // mesh kind as their model, and weapons use their own number.
    const auto key = [&](size_t node, int16_t model) { return Part{part::Actor{a.id, node, model, rendered}}; };
    // One number k picks the node, the model part and the matrix, so these three lists must run in
    // step. The caller states the expected body parts instead of having them derived from the
    // mask.
    for (const size_t k : body) out.push_back({key(a.models[k], a.drawn_mesh_kind), parts[k].geometry.data(), a.part_matrices[k]});
    // Held items come after the body and before sheathed weapons. An empty slot is skipped, and
    // the item's own offset is its matrix, with no body matrix applied here.
    for (const size_t slot : {0, 1, 4}) {
        if (!a.weapons[slot]) continue;
        const auto& w = *a.weapons[slot];
        out.push_back({key(w.model, w.number), g.assets.weapons.models->at(w.number).data(), w.offset});
    }
    // A sheathed weapon takes its geometry from the grips table, not the models table, and hangs
    // on a body part: the fixed place is composed onto that part's matrix. The slot must be filled
    // and the number must be in the table.
    const auto sheathed = [&](size_t slot, size_t body_part, const Matrix& place) {
        const auto& w = *a.weapons[slot];
        out.push_back({key(w.model, w.number), g.assets.weapons.grips->at(w.number).data(),
                       Matrix::compose(a.part_matrices[body_part], place)});
    };
    // Kind 0 shows one sheathed weapon, from slot 2. The other branch expects two, from slots 2
    // and 3, and is meant for kind 1 actors only.
    if (a.kind == 0) {
        sheathed(2, 1, kKind0Slot2);
    } else {
        sheathed(2, 0, kKind1Slot2);
        sheathed(3, 0, kKind1Slot3);
    }
    return out;
}

std::vector<Visit> walk(const Game& g, bool presented) {
    std::vector<Visit> out;
    rm::visit_character_parts(g, presented, recorder(out));
    return out;
}

TEST(VisitCharacterParts, TheShownListAsTheUpdatePosedIt) {
    const Game g = morvek_test::posed_game();
    const Actor& player = g.player_actor();
    const Actor& second = *g.roster.get(second_slot(g));
    // The shown list names the second actor first, so its visits lead. The player lacks body part
    // 3 here because its mask hides it.
    auto expected = expected_actor(g, second, false, {0, 1, 2, 3, 4});
    const auto first = expected_actor(g, player, false, {0, 1, 2, 4});
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(walk(g, false), expected);
    // 5 + 1 + 2 parts of the second actor, 4 + 2 + 1 of the player.
    EXPECT_EQ(expected.size(), 15u);
}

TEST(VisitCharacterParts, PresentedCopiesOfTheRosterWithMasksFromTheScene) {
    Game g = morvek_test::posed_game();
    const Actor& player = g.player_actor();
    g.scene.models[player.models[1]].flags |= 1;  // hidden
    // Each copy is re-posed; its mask comes from the scene alone, so the
    // player's part 3 is back and part 1 is gone.
    const auto posed = [&](const Actor& a) {
        // The clone is posed in place of the actor, so the game keeps the mask and matrices of its
        // last update and the walk has to arrive at the presented pose by itself.
        Actor copy = a.clone();
        EXPECT_TRUE(copy.initialize_rendered(g.scene, g.math).ok());
        return copy;
    };
    auto expected = expected_actor(g, posed(player), true, {0, 2, 3, 4});
    const auto second = expected_actor(g, posed(*g.roster.get(second_slot(g))), true, {0, 1, 2, 3, 4});
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(walk(g, true), expected);

    // Not the update's own pose: the same walk, keys not presented.
    g.drawing.step = morvek_core::drawing::Step::Skipped;
    // With the step skipped, even a walk that is not presented poses copies in roster order with
    // masks from the scene. Only the rendered mark in the keys differs, so it is cleared before
    // comparing.
    const auto unpresented = walk(g, false);
    ASSERT_EQ(unpresented.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        auto key = std::get<part::Actor>(expected[i].key);
        key.rendered = false;
        EXPECT_EQ(unpresented[i].key, Part{key});
        EXPECT_EQ(unpresented[i].matrix, expected[i].matrix);
    }
}

TEST(VisitActor, SheathedWeaponsFollowTheirRules) {
    const Game base = morvek_test::posed_game();
    const Actor& player = base.player_actor();
    // Weapons are recognised by their address in the grips table, because a model number alone
    // would not tell a sheathed weapon from a held item.
    const auto sheathed_models = [&](const Actor& a) {
        std::vector<int16_t> models;
        std::vector<Visit> out;
        rm::visit_actor(base, a, false, recorder(out));
        for (const auto& v : out)
            if (v.geometry == base.assets.weapons.grips->at(4).data() ||
                v.geometry == base.assets.weapons.grips->at(19).data() ||
                v.geometry == base.assets.weapons.grips->at(5).data())
                models.push_back(std::get<part::Actor>(v.key).model);
        return models;
    };
    EXPECT_EQ(sheathed_models(player), (std::vector<int16_t>{4}));
    Actor drawn = player.clone();
    // Each case from here on changes one thing in a fresh clone. Bit 0x40 of the attribute, a
    // missing sheathing state, another weapon number or kind 2 is each enough to show no sheathed
    // weapon.
    drawn.attribute |= 0x40;
    EXPECT_TRUE(sheathed_models(drawn).empty());
    Actor unsheathed = player.clone();
    unsheathed.sheathing.reset();
    EXPECT_TRUE(sheathed_models(unsheathed).empty());
    Actor other_model = player.clone();
    // The grips table does have an entry 5, so this weapon is left out because of its number and
    // not because its geometry is missing.
    other_model.weapons[2]->number = 5;
    EXPECT_TRUE(sheathed_models(other_model).empty());
    Actor other_kind = player.clone();
    other_kind.kind = 2;
    EXPECT_TRUE(sheathed_models(other_kind).empty());
    Actor kind1 = player.clone();
    kind1.kind = 1;
    // The same weapons under kind 1 also show slot 3, so 4 from slot 2 is followed by 19.
    EXPECT_EQ(sheathed_models(kind1), (std::vector<int16_t>{4, 19}));

    // A sword the sheathed table lacks is skipped alone.
    Game lacking = base;
    // The table is shared and constant, so a copy is edited and put in its place; base keeps entry
    // 19.
    auto grips = *lacking.assets.weapons.grips;
    grips.erase(19);
    lacking.assets.weapons.grips = std::make_shared<const morvek_assets::weapon::GeometryMap>(grips);
    std::vector<Visit> out;
    rm::visit_actor(lacking, kind1, false, recorder(out));
    ASSERT_FALSE(out.empty());
    // The address is looked up in the replaced table, as that is the one this walk reads.
    EXPECT_EQ(out.back().geometry, lacking.assets.weapons.grips->at(4).data());
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const Visit& v) { return std::get<part::Actor>(v.key).model == 19; }),
              0);
}

TEST(VisitActor, AMaskBitClearSkipsOnlyThatBodyPart) {
    const Game g = morvek_test::posed_game();
    Actor a = g.player_actor().clone();
    // Bit k of the mask stands for body part k. Clearing bit 3 drops part 3, and part 4 after it
    // keeps its own node and matrix.
    a.render_mask = 0xFFFFFFFF & ~(1u << 3);
    std::vector<Visit> out;
    rm::visit_actor(g, a, false, recorder(out));
    EXPECT_EQ(out, expected_actor(g, a, false, {0, 1, 2, 4}));
}

TEST(VisitActor, MissingModelsAndSlotsSkipWithoutFailing) {
    Game g = morvek_test::posed_game();
    Actor a = g.player_actor().clone();
    a.drawn_mesh_kind = 999;  // no such body
    a.weapons[0]->number = 998;  // no such held item
    std::vector<Visit> out;
    rm::visit_actor(g, a, false, recorder(out));
    // The body and one held item drop out, which leaves the other held item and the sheathed
    // weapon. The weapon stays because its place needs only the body part's matrix, not the body's
    // model.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(std::get<part::Actor>(out[0].key).model, kPosedItems[1]);
    EXPECT_EQ(std::get<part::Actor>(out[1].key).model, 4);

    // A shown index naming an empty or missing slot is passed over.
    const size_t second = second_slot(g);
    // Three entries in turn: a number past the end of the roster, a slot emptied on the next line,
    // and the player. Just the last gives visits, which shows that the walk goes on after a bad
    // entry.
    g.visible_actors = {g.roster.slots.size() + 5, second};
    g.roster.slots[second].reset();
    g.visible_actors.push_back(g.player);
    EXPECT_EQ(walk(g, false), expected_actor(g, g.player_actor(), false, {0, 1, 2, 4}));
}

Matrix place(const morvek_core::math::Math& math, int16_t yaw, morvek_core::math::Vector3<int32_t> at) {
    return Matrix{math.rotate_yxz({0, yaw, 0}), at};
}

TEST(VisitHingedParts, MovingPlacementsThenDoorAndGateLeaves) {
    const Game g = morvek_test::posed_game();
    const auto& math = g.math;
    const auto& objects = g.assets.object_parts();
    std::vector<Visit> out;
    rm::visit_hinged_parts(g, recorder(out));
    // The object's own turn and position form the outer matrix. Each leaf's swing and hinge offset
    // are composed inside it, so the offsets of -900 and 900 turn with the door.
    const Matrix door = place(math, 512, {2000, -100, -3000});
    const Matrix gate = place(math, -256, {4000, 0, -5000});
    // Hinged keys give the object's number, the leaf and the model. The door's two leaves swing by
    // opposite yaw angles, while the gate has a single leaf that turns about z. Placement 2 also
    // counts as moving but does not appear, as its height of 1,000,000 is above the limit of
    // 999,999.
    const std::vector<Visit> expected = {
        {Part{part::StageObject{1}}, objects[1].geometry.data(), place(math, 256, {10001, -1, 1})},
        {Part{part::Hinged{0, 0, 0}}, objects[0].geometry.data(),
         Matrix::compose(door, Matrix{math.rotate_yxz({0, 1024, 0}), {-900, 0, 0}})},
        {Part{part::Hinged{0, 1, 1}}, objects[1].geometry.data(),
         Matrix::compose(door, Matrix{math.rotate_yxz({0, -1024, 0}), {900, 0, 0}})},
        {Part{part::Hinged{2, 0, 2}}, objects[2].geometry.data(),
         Matrix::compose(gate, Matrix{math.rotate_yxz({0, 0, 512}), {-500, 0, 0}})},
    };
    EXPECT_EQ(out, expected);
}

TEST(VisitHingedParts, ANegativeSwingTurnsTheLeavesTheOtherWay) {
    Game g = morvek_test::posed_game();
    // Without the mission setup no placement moves, and with one object left the visits are just
    // the two door leaves.
    g.assets.trial_setup.reset();
    g.misc.objects.resize(1);
    // Clearing the position removes the outer matrix from the result, so each leaf can be compared
    // with its own swing and offset.
    g.misc.objects[0].position = {};
    g.misc.objects[0].kind = morvek_assets::misc::kind::HingedPrimary{0, 0};
    for (const int16_t swing : {int16_t(1024), int16_t(-1024)}) {
        g.misc.objects[0].angle = swing;
        std::vector<Visit> out;
        rm::visit_hinged_parts(g, recorder(out));
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].matrix, (Matrix{g.math.rotate_yxz({0, swing, 0}), {-900, 0, 0}}));
        // The cast is needed because negating an int16_t gives an int, which may not be narrowed
        // inside braces.
        EXPECT_EQ(out[1].matrix, (Matrix{g.math.rotate_yxz({0, int16_t(-swing), 0}), {900, 0, 0}}));
    }
}

TEST(VisitHingedParts, MissingRowsModelsAndPlacementsSkip) {
    Game g = morvek_test::posed_game();
    // Each of these four lines breaks a different lookup: a placement, a placement's model, a gate
    // row and one leaf's model. The door's first leaf alone survives, so a missing leaf does not
    // take its partner with it.
    g.assets.trial_setup->marked = {1, 40};  // no placement 40
    g.assets.placements.edit()[1].part = 77;        // no object model 77
    std::get<morvek_assets::misc::kind::HingedAlternate>(g.misc.objects[2].kind).index = 9;  // no gate row 9
    g.assets.misc.edit().hinged[0].models[1] = 50;  // no object model 50
    std::vector<Visit> out;
    rm::visit_hinged_parts(g, recorder(out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key, (Part{part::Hinged{0, 0, 0}}));
}

TEST(VisitStage, TheWalkOfTheStaticStage) {
    const Game g = morvek_test::posed_game();
    std::vector<std::pair<const Geometry*, Matrix>> out;
    // The callback receives no part key here, so geometry address and matrix are all there is to
    // compare.
    rm::visit_stage(g, g.math, [&](rm::Geometries geometries, const Matrix& m) { out.emplace_back(geometries.data(), m); });
    const auto& objects = g.assets.object_parts();
    const std::vector<std::pair<const Geometry*, Matrix>> expected = {
        {g.assets.map_parts()[0].geometry.data(), Matrix{morvek_core::math::kIdentityRotation, {10, -20, 30}}},
        {objects[0].geometry.data(), place(g.math, 0, {10000, 0, 0})},
        {objects[3].geometry.data(), place(g.math, 768, {10003, -3, 3})},
    };
    EXPECT_EQ(out, expected);
}

// ---------------------------------------------------------------------------
// The builders

uint32_t all_flags(const std::vector<rm::Vertex>& list, size_t from, size_t to, bool any) {
    // With any set the flags are joined by OR from 0, which suits proving that no vertex has a
    // bit; otherwise they are joined by AND from all ones, which proves that every vertex has it.
    // An empty range returns the starting value.
    uint32_t acc = any ? 0 : 0xFFFFFFFF;
    for (size_t i = from; i < to; ++i) acc = any ? acc | list[i].flags : acc & list[i].flags;
    return acc;
}

// Claims the parts whose key (or first geometry tag) is chosen, drawing a
// marker triangle.
struct VisitedModels : rm::ModelSet {
    std::vector<Part> claimed;
    // Compared with the x of the first vertex of the first geometry, which is where kit geometries
    // carry their tag.
    int16_t claimed_tag = 0;
    std::shared_ptr<const morvek_pc::visuals::posing::Token> token = std::make_shared<morvek_pc::visuals::posing::Token>();
    // Mutable because the const visit_part records each call here, including those it then
    // declines.
    mutable std::vector<std::tuple<bool, uint32_t, bool>> part_calls;

    bool visit_deformed(rm::Geometries geometries, const Matrix&, bool, uint32_t, bool,
                        std::vector<rm::Vertex>& out) const override {
        if (geometries.empty() || geometries[0].vertices[0][0] != claimed_tag) return false;
        out.insert(out.end(), 3, marker());
        return true;
    }
    bool visit_part(const Part& key, rm::Geometries, const Matrix&, bool fog, uint32_t required, bool caster,
                    std::vector<rm::Vertex>& out) const override {
        part_calls.emplace_back(fog, required, caster);
        if (std::find(claimed.begin(), claimed.end(), key) == claimed.end()) return false;
        out.insert(out.end(), 3, marker());
        return true;
    }
    bool append_indexed(const Part& key, rm::Geometries, const Matrix&, rm::Indexed& out) const override {
        if (std::find(claimed.begin(), claimed.end(), key) == claimed.end()) return false;
        const auto tri = marker();
        // Two triangles go in where a kit part would give one, so a claimed part shifts the later
        // ranges by three and the test can see it.
        out.extend_triangles(rm::Triangle{tri, tri, tri});
        out.extend_triangles(rm::Triangle{tri, tri, tri});
        return true;
    }
    std::shared_ptr<const morvek_pc::visuals::posing::Token> skinning_source() const override { return token; }
    static rm::Vertex marker() {
        rm::Vertex v;
        v.material = 42;
        return v;
    }
};

TEST(Characters, OpaqueFacesWithFogOfTheShownActors) {
    const Game g = morvek_test::posed_game();
    const auto mesh = rm::characters(g, nullptr);
    ASSERT_EQ(mesh.size(), 45u);  // 15 parts, the opaque triangle of each
    EXPECT_EQ(all_flags(mesh, 0, mesh.size(), true), rm::FOG);
    // The second actor's body part 0 comes first: tag 200 at its matrix.
    EXPECT_EQ(mesh[0].position, (std::array<float, 3>{2200, 0, 0}));

    VisitedModels models;
    // The key must match in full, including the rendered mark, which is false for a walk that is
    // not presented.
    models.claimed = {Part{part::Actor{second_slot(g), g.roster.get(second_slot(g))->models[0], kPosedModels[1], false}}};
    const auto drawn = rm::characters(g, &models);
    ASSERT_EQ(drawn.size(), 45u);
    EXPECT_EQ(drawn[0].material, 42u);
    // The marker triangle fills exactly the three vertices of the part it replaces, so the next
    // part still starts at vertex 3.
    EXPECT_EQ(drawn[3], mesh[3]);
    EXPECT_EQ(models.part_calls.front(), std::make_tuple(true, 0u, false));
}

TEST(ShadowModels, MovingObjectsAsSceneryThenEveryCharacterFace) {
    const Game g = morvek_test::posed_game();
    std::vector<rm::Vertex> out(7);  // refilled, not appended to
    rm::update_shadow_models(out, g, nullptr, nullptr, false);
    // Placement 1 and three leaves, both triangles each; then 16 presented
    // parts of two actors, both triangles each.
    ASSERT_EQ(out.size(), 24u + 96u);
    // The AND shows that every object vertex is scenery, and the OR below it shows that none has
    // fog.
    EXPECT_EQ(all_flags(out, 0, 24, false) & rm::SCENERY, rm::SCENERY);
    EXPECT_EQ(all_flags(out, 0, 24, true) & rm::FOG, 0u);
    EXPECT_EQ(all_flags(out, 24, out.size(), true) & (rm::SCENERY | rm::FOG), 0u);
    EXPECT_EQ(rm::shadow_models(g, nullptr), out);

    rm::update_shadow_models(out, g, nullptr, nullptr, true);
    // The last argument limits the characters to translucent triangles, 16 parts * 3 = 48, while
    // the moving objects keep both of theirs and stay at 24.
    ASSERT_EQ(out.size(), 24u + 48u);
    EXPECT_EQ(std::count_if(out.begin(), out.begin() + 24, [](const rm::Vertex& v) { return v.flags & rm::TRANSLUCENT; }),
              12);
    EXPECT_EQ(all_flags(out, 24, out.size(), false) & rm::TRANSLUCENT, rm::TRANSLUCENT);

    VisitedModels models;
    rm::update_shadow_models(out, g, &models, nullptr, true);
    EXPECT_EQ(models.part_calls.front(), std::make_tuple(false, rm::TRANSLUCENT, true));
}

TEST(ShadowModels, TheFrameMovesWhatItHolds) {
    const Game g = morvek_test::posed_game();
    const std::vector<rm::Vertex> live = rm::shadow_models(g, nullptr);
    interpolation::Frame frame;
    const Matrix moved{morvek_core::math::kIdentityRotation, {1, 2, 3}};
    frame.parts[Part{part::StageObject{1}}] = moved;
    const Actor& player = g.player_actor();
    // Shadow parts are presented ones, so the key needs true as its last value to be found. Parts
    // without an entry in the frame keep their live matrix.
    frame.parts[Part{part::Actor{player.id, player.models[0], kPosedModels[0], true}}] = moved;
    std::vector<rm::Vertex> out;
    rm::update_shadow_models(out, g, nullptr, &frame, false);
    ASSERT_EQ(out.size(), live.size());
    // The placement's corner (601, 0, 0) and the player's first body corner
    // (100, 0, 0), both at (1, 2, 3).
    EXPECT_EQ(out[0].position, (std::array<float, 3>{602, 2, 3}));
    // The objects fill 4 parts * 6 = 24 vertices, so the player's first body part starts at 24 and
    // its second, which is not moved, at 30.
    EXPECT_EQ(out[24].position, (std::array<float, 3>{101, 2, 3}));
    EXPECT_EQ(std::vector<rm::Vertex>(out.begin() + 6, out.begin() + 24),
              std::vector<rm::Vertex>(live.begin() + 6, live.begin() + 24));
    EXPECT_EQ(out[30], live[30]);

    // A moving placement parked above 999,999 is drawn by neither mesh.
    Game parked = g;
    parked.assets.placements.edit()[1].position[1] = 1000000;
    // One placement less means both of its triangles are gone, 6 vertices.
    EXPECT_EQ(rm::shadow_models(parked, nullptr).size(), live.size() - 6);
}

TEST(IndexedCharacters, OneRangePerRunOfOneActor) {
    const Game g = morvek_test::posed_game();
    rm::Indexed mesh;
    // The pose is optional and the checks below read its token, so it has to exist before the
    // first update.
    mesh.pose.emplace();
    rm::update_indexed_characters(mesh, g, nullptr, false, nullptr);
    ASSERT_EQ(mesh.vertices.size(), 45u);
    // Eight parts of the second actor give 24 vertices and seven of the player give 21, ending at
    // 45. Each range holds two half-open pairs, which are equal because no vertex is shared
    // between indices.
    EXPECT_EQ(mesh.ranges, (std::vector<rm::Range>{{0, 24, 0, 24}, {24, 45, 24, 45}}));
    for (uint32_t i = 0; i < mesh.indices.size(); ++i) ASSERT_EQ(mesh.indices[i], i);
    EXPECT_EQ(mesh.pose->token, nullptr);

    // The model set adds two triangles in place of the second actor's
    // first part; the run still merges, and the set's source is adopted.
    VisitedModels models;
    const Actor& second = *g.roster.get(second_slot(g));
    models.claimed = {Part{part::Actor{second.id, second.models[0], kPosedModels[1], false}}};
    rm::update_indexed_characters(mesh, g, &models, false, nullptr);
    // The mesh is refilled and not added to: 45 - 3 + 6 = 48. The first run grows to 27 and the
    // player's 21 follow it.
    ASSERT_EQ(mesh.vertices.size(), 48u);
    EXPECT_EQ(mesh.vertices[0].material, 42u);
    EXPECT_EQ(mesh.ranges, (std::vector<rm::Range>{{0, 27, 0, 27}, {27, 48, 27, 48}}));
    EXPECT_EQ(mesh.pose->token, models.token);

    // Presented: roster order, player first.
    rm::update_indexed_characters(mesh, g, nullptr, true, nullptr);
    // The player now has eight parts, as the presented mask comes from the scene and brings body
    // part 3 back, so both runs are 24 long.
    EXPECT_EQ(mesh.ranges, (std::vector<rm::Range>{{0, 24, 0, 24}, {24, 48, 24, 48}}));
}

}  // namespace
