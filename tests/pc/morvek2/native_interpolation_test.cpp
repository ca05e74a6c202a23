/*
 * Checks the snapshots that gameplay() builds from a World and its assets, and the history a
 * Session records from them. One session is loaded once and copied by the tests, so each may edit
 * its copy. A test typically changes the copy, takes a snapshot and compares it with the World,
 * with a snapshot made another way, or with maps filled by a plain second implementation. Parts
 * are keyed by their owner's root node as well as their own node, so a changed rig shows up as
 * changed keys. Other tests go through Session::step and History, which hold the current snapshot
 * and the one before it.
 */
#include "pc/morvek2/native/interpolation.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "pc/morvek2/native/session.h"
#include "pc/visuals/death/blood.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::interpolation {
namespace {

namespace m2 = morvek_core::morvek2;
using morvek_test::SessionDisc;
using visuals::interpolation::Part;
using visuals::interpolation::Snapshot;
using PartKey = visuals::interpolation::part::Actor;

// The load runs once, on the first call. The shared session is const, so a test copies it before
// changing anything, and no test sees another's edits.
const Session& loaded() {
    static const Session session = [] {
        auto s = Session::load(SessionDisc::shared().input(), morvek_test::kSessionSequences[0], 7);
        EXPECT_TRUE(s.ok()) << s.error();
        return std::move(s).value();
    }();
    return session;
}

// The area's guard: the actor of the layout's kind, armed with its katana.
size_t guard(const Session& s) {
    // Agents and instances run in parallel, so callers use the index found here for both lists.
    for (size_t i = 0; i < s.world.agents.size(); ++i)
        if (s.world.agents[i].actor.kind == morvek_test::kAreaGuard) return i;
    // ADD_FAILURE marks the test as failed without ending it, so an index still has to be
    // returned.
    ADD_FAILURE() << "no guard";
    return 0;
}

// The nodes of an owner's parts in a snapshot.
std::set<size_t> nodes_of(const Snapshot& snapshot, size_t owner) {
    // Part is a variant: get_if gives null for a key of another kind, and such parts are passed
    // over.
    std::set<size_t> out;
    for (const auto& [key, matrix] : snapshot.parts)
        if (const auto* a = std::get_if<PartKey>(&key); a && a->owner == owner) out.insert(a->node);
    return out;
}

// An error fails the test but gives an empty Snapshot, so the caller's comparisons still run
// instead of reading a value that is not there.
Snapshot snapshot_of(const Session& s) {
    auto snapshot = gameplay(s.world, s.assets);
    EXPECT_TRUE(snapshot.ok()) << snapshot.error();
    return snapshot.ok() ? std::move(snapshot).value() : Snapshot{};
}

TEST(Morvek2NativeInterpolation, TheSnapshotHoldsEveryDrawnActorsRootAndParts) {
    Session s = loaded();
    const size_t g = guard(s);
    const Snapshot snapshot = snapshot_of(s);
    EXPECT_EQ(snapshot.tick, s.world.tick);
    EXPECT_EQ(snapshot.view, s.world.camera.view);
    EXPECT_EQ(snapshot.camera_mode, uint32_t(s.world.camera.mode));
    EXPECT_FALSE(snapshot.cinematic);
    // The sequence number travels in cinematic_id even though cinematic is false. The history
    // relies on it: a change of sequence drops the previous snapshot.
    EXPECT_EQ(snapshot.cinematic_id, int16_t(s.world.sequence));
    // One root for each agent holds only while no actor is hidden and no two share a root node.
    ASSERT_EQ(snapshot.roots.size(), s.world.agents.size());
    for (size_t i = 0; i < s.world.agents.size(); ++i) {
        SCOPED_TRACE(i);
        const m2::world::Instance& instance = s.world.instances[i];
        const size_t key = instance.rig.root;
        EXPECT_EQ(snapshot.roots.at(key), s.world.agents[i].actor.position);
        for (const size_t node : instance.rig.joints) {
            // The owner in the key is the root node and not the agent's index, and the kind is the
            // one definition_kind() gives for the current body.
            const Part part = PartKey{key, node, s.world.agents[i].actor.definition_kind(), false};
            ASSERT_TRUE(snapshot.parts.contains(part)) << node;
            EXPECT_EQ(snapshot.parts.at(part), s.world.scene.world(node).value());
        }
    }
    // The guard's katana: its weapon node and the model's nodes after it.
    const auto held = weapons(s.world.agents[g].actor, s.world.instances[g], s.assets);
    ASSERT_TRUE(held.ok()) << held.error();
    ASSERT_EQ(held->model, std::optional<std::string>("katana"));
    ASSERT_FALSE(held->nodes.empty());
    // This counts the models that follow the weapon node. The loop below runs to count inclusive,
    // so with a count of 3 and a weapon node 40 it wants nodes 40, 41, 42 and 43.
    const size_t count = s.assets.weapon_models.at("katana").size();
    ASSERT_GT(count, 0u);
    const std::set<size_t> nodes = nodes_of(snapshot, s.world.instances[g].rig.root);
    for (const size_t node : held->nodes)
        for (size_t k = 0; k <= count; ++k) EXPECT_TRUE(nodes.contains(node + k)) << node << " + " << k;
}

TEST(Morvek2NativeInterpolation, TheSnapshotLeavesTheWorldAsItWas) {
    Session s = loaded();
    // Stale frames have to be worked out again when a node is resolved. If gameplay() did that in
    // the World's own scene, the bytes encoded afterwards would differ.
    for (auto& model : s.world.scene.models) model.tick = 0;  // every cached frame stale
    const auto before = morvek_assets::codec::encode(s.world);
    (void)snapshot_of(s);
    EXPECT_EQ(morvek_assets::codec::encode(s.world), before);
}

// Stepping with display interpolation on and off gives the same World.
TEST(Morvek2NativeInterpolation, RecordingSnapshotsDoesNotChangeThePlay) {
    const auto run = [](bool interpolated) {
        Session s = loaded();
        EXPECT_TRUE(s.interpolate(interpolated).ok());
        // The pad changes every 15 updates: 0 to 14 send 0x0010, 15 to 29 send 0x0020, and so on
        // for three rounds, so the runs cover changes of input as well as steady play.
        for (size_t update = 0; update < 90; ++update) EXPECT_TRUE(s.step(update % 30 < 15 ? 0x0010 : 0x0020).ok());
        return morvek_assets::codec::encode(s.world);
    };
    EXPECT_EQ(run(true), run(false));
}

TEST(Morvek2NativeInterpolation, AHiddenActorIsInNoSnapshot) {
    Session s = loaded();
    const size_t g = guard(s);
    // This one flag has to take out the root, the joints and the weapon nodes together; the other
    // actors keep theirs, hence one root fewer below.
    s.world.agents[g].actor.flags |= 0x8;
    const Snapshot snapshot = snapshot_of(s);
    const size_t key = s.world.instances[g].rig.root;
    EXPECT_FALSE(snapshot.roots.contains(key));
    EXPECT_TRUE(nodes_of(snapshot, key).empty());
    EXPECT_EQ(snapshot.roots.size(), s.world.agents.size() - 1);
}

TEST(Morvek2NativeInterpolation, ALaterActorWithTheSameKeyReplacesTheRoot) {
    Session s = loaded();
    const size_t g = guard(s);
    // Instance 0 has to come before the guard for the guard to be the later of the two. With the
    // guard at index 0 the test would prove nothing.
    ASSERT_LT(0u, g);
    s.world.instances[0].rig.root = s.world.instances[g].rig.root;
    // A position of its own tells the two actors apart, since both now write their root under the
    // same key.
    s.world.agents[0].actor.position = {1, 2, 3};
    const Snapshot snapshot = snapshot_of(s);
    EXPECT_EQ(snapshot.roots.at(s.world.instances[g].rig.root), s.world.agents[g].actor.position);
}

TEST(Morvek2NativeInterpolation, AWeaponModelTheAssetsLackAddsOnlyItsNode) {
    Session s = loaded();
    const size_t g = guard(s);
    // The actor still holds the katana, so weapons() still gives its nodes. Only the count of
    // models after each node falls to nothing.
    s.assets.weapon_models.erase("katana");
    const Snapshot snapshot = snapshot_of(s);
    const auto held = weapons(s.world.agents[g].actor, s.world.instances[g], s.assets).value();
    const std::set<size_t> nodes = nodes_of(snapshot, s.world.instances[g].rig.root);
    for (const size_t node : held.nodes) {
        EXPECT_TRUE(nodes.contains(node));
        EXPECT_FALSE(nodes.contains(node + 1));
    }
}

TEST(Morvek2NativeInterpolation, WeaponNodesAreSortedAndNeedADefinition) {
    Session s = loaded();
    const size_t g = guard(s);
    m2::world::Instance instance = s.world.instances[g];
    // Empty slots are skipped and the rest are sorted, so 40, 12, 30 come back as 12, 30, 40.
    instance.rig.attachments = {std::nullopt, 40, std::nullopt, 12, 30};
    const auto held = weapons(s.world.agents[g].actor, instance, s.assets);
    ASSERT_TRUE(held.ok()) << held.error();
    EXPECT_EQ(held->nodes, (std::vector<size_t>{12, 30, 40}));

    // The current body's definition is the one looked up.
    m2::actor::Actor actor = s.world.agents[g].actor;
    m2::actor::Override other;
    other.kind = 0x7777;
    actor.definition_override = other;
    EXPECT_EQ(weapons(actor, instance, s.assets).error(), "Missing native actor definition");
    // gameplay() passes the lookup's error on; it does not quietly leave the actor out.
    s.world.agents[g].actor = actor;
    EXPECT_EQ(gameplay(s.world, s.assets).error(), "Missing native actor definition");
}

TEST(Morvek2NativeInterpolation, AnUnresolvableNodeGivesTheScenesMessage) {
    Session s = loaded();
    // An index of size + 5 lies past the last model, so the scene cannot resolve it.
    s.world.instances[guard(s)].rig.joints.push_back(s.world.scene.models.size() + 5);
    EXPECT_EQ(gameplay(s.world, s.assets).error(), "Missing coordinate");
    Session on = loaded();
    // The rig is broken only after this call, because turning interpolation on takes a first
    // snapshot and would itself fail. The step then fails when it records its own.
    ASSERT_TRUE(on.interpolate(true).ok());
    on.world.instances[guard(on)].rig.joints.push_back(on.world.scene.models.size() + 5);
    EXPECT_EQ(on.step(0).error(), "Missing coordinate");
}

// A spare snapshot lends its map nodes: the snapshot is the one made
// without it, whatever keys the spare held; a failure leaves the spare as
// it was.
TEST(Morvek2NativeInterpolation, ASpareSnapshotChangesNothingOfTheSnapshot) {
    Session s = loaded();
    const Snapshot fresh = snapshot_of(s);
    Session stepped = loaded();
    ASSERT_TRUE(stepped.step(0x0010).ok());
    Session fewer = loaded();
    fewer.world.agents[guard(fewer)].actor.flags |= 0x8;
    Snapshot more = fresh;
    // These two keys belong to no drawn actor, so they must be gone from the result even though
    // the spare held them.
    more.parts.emplace(PartKey{0, 0, 0, true}, morvek_core::math::Matrix{});
    more.roots.emplace(size_t(1) << 40, morvek_core::math::Vector3<int32_t>{4, 5, 6});
    Snapshot keyed_apart = fresh;
    const auto last = std::prev(keyed_apart.parts.end());
    // The matrix is copied first, because erasing the entry invalidates the iterator to it.
    const morvek_core::math::Matrix kept = last->second;
    keyed_apart.parts.erase(last);
    // The number of parts is the same as in the fresh snapshot but one key differs, so comparing
    // sizes alone would not be enough to reuse the spare's keys.
    keyed_apart.parts.emplace(PartKey{1u << 30, 0, 0, false}, kept);
    const struct Case {
        const char* what;
        Snapshot spare;
    } cases[] = {
        {"none held", Snapshot{}},
        {"the same parts, an update earlier", snapshot_of(stepped)},
        {"the same snapshot", fresh},
        {"one actor fewer", snapshot_of(fewer)},
        {"more parts and roots", more},
        {"as many parts, one keyed apart", keyed_apart},
    };
    // Without a difference here, the second case would only repeat the third.
    ASSERT_NE(cases[1].spare.parts, fresh.parts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // gameplay() takes the spare through a pointer to non-const and may use up its contents,
        // so it is given a copy.
        Snapshot spare = c.spare;
        const auto made = gameplay(s.world, s.assets, &spare);
        ASSERT_TRUE(made.ok()) << made.error();
        EXPECT_EQ(*made, fresh);
    }
    Session broken = loaded();
    broken.world.instances[guard(broken)].rig.joints.push_back(broken.world.scene.models.size() + 5);
    Snapshot spare = snapshot_of(stepped);
    const Snapshot before = spare;
    EXPECT_EQ(gameplay(broken.world, broken.assets, &spare).error(), "Missing coordinate");
    EXPECT_EQ(spare, before);
}

// A snapshot as it was once kept: maps filled part by part, each drawn
// actor's root, joints and weapon nodes in turn, the later of a key
// replacing the earlier.
struct MappedSnapshot {
    uint64_t tick = 0;
    std::map<Part, morvek_core::math::Matrix> parts;
    std::map<size_t, morvek_core::math::Vector3<int32_t>> roots;
    morvek_core::math::Matrix view;
    bool cinematic = false;
    int16_t cinematic_id = 0;
    uint32_t camera_mode = 0;
    std::optional<visuals::interpolation::SharedPresented> presented;

    // The test compares encoded bytes with those of a Snapshot, so the fields and their order here
    // must agree with the ones a Snapshot is written with.
    MORVEK_FIELDS(tick, parts, roots, view, cinematic, cinematic_id, camera_mode, presented)
};

MappedSnapshot mapped(const Session& s) {
    MappedSnapshot out;
    // Nodes are resolved in a copy of the scene, which leaves the session's World as it was.
    morvek_core::scene::Scene scene = s.world.scene;
    for (size_t i = 0; i < s.world.agents.size(); ++i) {
        const m2::actor::Actor& actor = s.world.agents[i].actor;
        if (actor.flags & m2::actor::kHidden) continue;
        const m2::world::Instance& instance = s.world.instances[i];
        const size_t key = instance.rig.root;
        const int16_t model = actor.definition_kind();
        out.roots.insert_or_assign(key, actor.position);
        const auto put = [&](size_t node) {
            // insert_or_assign lets the later entry win; emplace would keep the first, and the
            // cases with a repeated root or joint would then differ.
            out.parts.insert_or_assign(PartKey{key, node, model, false}, scene.world(node).value());
        };
        put(key);
        for (const size_t node : instance.rig.joints) put(node);
        const Weapons held = weapons(actor, instance, s.assets).value();
        // The count stays 0 when no weapon model is held or the assets lack it, and then only the
        // weapon node itself is put.
        size_t count = 0;
        if (held.model)
            if (const auto found = s.assets.weapon_models.find(*held.model); found != s.assets.weapon_models.end())
                count = found->second.size();
        for (const size_t node : held.nodes)
            for (size_t k = 0; k <= count; ++k) put(node + k);
    }
    out.view = s.world.camera.view;
    out.tick = s.world.tick;
    // Going through uint16_t keeps a negative mode from being sign-extended: -1 becomes 65535, not
    // 4294967295.
    out.camera_mode = uint32_t(uint16_t(s.world.camera.mode));
    out.cinematic_id = int16_t(s.world.sequence);
    return out;
}

// The snapshot's flat lists are written exactly as those maps, through
// updates whose drawn parts change: whatever the cast, and whichever
// spare's room the lists take over.
TEST(Morvek2NativeInterpolation, TheSnapshotIsWrittenAsItsPartsFilledIntoMaps) {
    const auto all_hidden = [](Session& s) {
        for (auto& agent : s.world.agents) agent.actor.flags |= m2::actor::kHidden;
    };
    // The guard is found by its kind, not by its flags, so it can still be looked up after
    // everyone is hidden.
    const auto one_drawn = [&](Session& s) {
        all_hidden(s);
        s.world.agents[guard(s)].actor.flags &= ~m2::actor::kHidden;
    };
    // Rigs the step would not pose: these change a copy of the World after
    // its update.
    const auto root_twice = [](Session& s) {
        // Two actors now write under one owner key, so nodes they share with the same kind and the
        // root itself are met twice.
        s.world.instances[0].rig.root = s.world.instances[guard(s)].rig.root;
    };
    const auto joint_again = [](Session& s) {
        auto& joints = s.world.instances[guard(s)].rig.joints;
        ASSERT_FALSE(joints.empty());
        // The last joint now also stands first, so the list is both out of order and holds a node
        // twice. Code that merely appended parts as they came would write them wrongly.
        joints.insert(joints.begin(), joints.back());
    };
    const auto joint_added = [](Session& s) {
        const size_t g = guard(s);
        s.world.instances[g].rig.joints.push_back(s.world.instances[g].rig.root + 1);
    };
    const struct Case {
        const char* what;
        std::function<void(Session&)> before;  // as the updates start
        std::function<void(Session&, size_t)> between;  // before each update
        std::function<void(Session&)> aside;  // a copy after each update
    } cases[] = {
        {"nothing drawn", all_hidden, {}, {}},
        {"one actor", one_drawn, {}, {}},
        {"the whole cast", {}, {}, {}},
        {"a root met twice", {}, {}, root_twice},
        {"a joint met out of order", {}, {}, joint_again},
        {"a joint added", {}, {}, joint_added},
        {"an actor hidden, then drawn again", {},
         [](Session& s, size_t update) {
             auto& flags = s.world.agents[guard(s)].actor.flags;
             // The guard is missing from updates 3, 4 and 5 and back from 6, so the lists shrink
             // and then have to grow again.
             if (update == 3) flags |= m2::actor::kHidden;
             if (update == 6) flags &= ~m2::actor::kHidden;
         },
         {}},
    };
    const auto bytes = [](const auto& snapshot) { return morvek_assets::codec::encode(snapshot); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s = loaded();
        if (c.before) c.before(s);
        ASSERT_TRUE(s.interpolate(true).ok());
        for (size_t update = 0; update < 9; ++update) {
            SCOPED_TRACE(update);
            // A case without this hook holds an empty std::function, which tests false; calling it
            // would throw.
            if (c.between) c.between(s, update);
            ASSERT_TRUE(s.step(update % 4 < 2 ? 0x0010 : 0x0020).ok());
            ASSERT_TRUE(s.interpolation && s.interpolation->current && s.interpolation->previous);
            EXPECT_EQ(bytes(*s.interpolation->current), bytes(mapped(s)));
            if (!c.aside) continue;
            // Changing a copy lets the next update start from the rigs the session really has.
            Session changed = s;
            c.aside(changed);
            // The spare comes from the update before, so its matrices and possibly its keys differ
            // from those about to be written.
            Snapshot spare = *s.interpolation->previous;
            const auto made = gameplay(changed.world, changed.assets, &spare);
            ASSERT_TRUE(made.ok()) << made.error();
            EXPECT_EQ(bytes(*made), bytes(mapped(changed)));
        }
    }
}

// The session's history, whose dropped snapshots lend their nodes, holds
// each update's snapshot as a fresh one gives it, and the one before.
TEST(Morvek2NativeInterpolation, TheRecordedHistoryIsEachUpdatesSnapshot) {
    Session s = loaded();
    ASSERT_TRUE(s.interpolate(true).ok());
    // Taken right after interpolation is turned on, this equals the history's first entry, which
    // the first step moves to previous.
    Snapshot last = snapshot_of(s);
    for (size_t update = 0; update < 60; ++update) {
        SCOPED_TRACE(update);
        if (update == 30) s.world.agents[guard(s)].actor.flags |= 0x8;  // a part set fewer
        ASSERT_TRUE(s.step(update % 20 < 10 ? 0x0010 : 0x0020).ok());
        const Snapshot now = snapshot_of(s);
        ASSERT_TRUE(s.interpolation->current);
        EXPECT_EQ(*s.interpolation->current, now);
        ASSERT_TRUE(s.interpolation->previous);
        EXPECT_EQ(*s.interpolation->previous, last);
        last = now;
    }
}

TEST(Morvek2NativeInterpolation, AnotherSequenceIsNotBlended) {
    Session s = loaded();
    // The history is used without stepping, so the test sets tick and sequence by hand and changes
    // one thing at a time.
    visuals::interpolation::History history;
    s.world.sequence = 12;
    history.record(snapshot_of(s));
    s.world.tick += 1;
    history.record(snapshot_of(s));
    EXPECT_TRUE(history.previous);  // the next tick of one sequence
    s.world.tick += 1;
    // The tick moves on by one as before, so only the new sequence can account for the missing
    // previous snapshot.
    s.world.sequence = 13;
    history.record(snapshot_of(s));
    EXPECT_FALSE(history.previous);
    ASSERT_TRUE(history.current);
    EXPECT_EQ(history.current->cinematic_id, 13);
}

TEST(Morvek2NativeInterpolation, EnablingKeepsTheFirstHistoryAndResettingDropsTheBlend) {
    Session s = loaded();
    ASSERT_TRUE(s.reset_interpolation().ok());
    EXPECT_FALSE(s.interpolation);  // nothing to reset

    ASSERT_TRUE(s.interpolate(true).ok());
    ASSERT_TRUE(s.interpolation && s.interpolation->current);
    EXPECT_FALSE(s.interpolation->previous);
    const Snapshot first = *s.interpolation->current;
    // The moved tick would show in a new snapshot, so equality with the first proves that the
    // second call recorded nothing.
    s.world.tick += 5;
    ASSERT_TRUE(s.interpolate(true).ok());
    EXPECT_EQ(*s.interpolation->current, first);

    // The tick was moved by hand, so the first step does not follow on from the held snapshot. The
    // second step gives two consecutive updates, and so a previous one.
    ASSERT_TRUE(s.step(0).ok());
    ASSERT_TRUE(s.step(0).ok());
    ASSERT_TRUE(s.interpolation->previous);
    // Moving the guard makes the held snapshot out of date, so the reset passes only if it takes a
    // new one.
    s.world.agents[guard(s)].actor.position.x += 1000;
    ASSERT_TRUE(s.reset_interpolation().ok());
    EXPECT_FALSE(s.interpolation->previous);
    EXPECT_EQ(*s.interpolation->current, snapshot_of(s));

    // Turning interpolation off removes the whole history, not just its snapshots.
    ASSERT_TRUE(s.interpolate(false).ok());
    EXPECT_FALSE(s.interpolation);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::interpolation
