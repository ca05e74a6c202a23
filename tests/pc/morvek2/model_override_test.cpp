/*
 * Checks how model choices in the settings become an override, in two forms: one applied to a
 * playable session and one applied to a cutscene story. The fixtures build small packs and body
 * libraries in memory, and the tests then pass settings to a sync call and inspect the override,
 * the world or the assets it leaves behind. A repeated sync with unchanged settings and the same
 * pack is expected to report false. The override is also captured, encoded, decoded and validated,
 * so that a saved one can be told apart from one that no longer fits its pack or scene. The story
 * and the libraries are loaded once and shared as constants, so a test copies the story before it
 * changes anything, while playable sessions that are changed are built anew.
 */
#include "pc/morvek2/native/models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/codec.h"
#include "pc/morvek2/native/session.h"
#include "pc/morvek2/native/state.h"
#include "pc/morvek2/native/story.h"
#include "pc/settings/settings.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/body_builder.h"
#include "tests/support/capture.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/native_sessions.h"

namespace morvek_pc::morvek2::native::model_override_test {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::Bytes;
using models::Custom;
using models::Override;
using visuals::appearance::library::Body;
using visuals::appearance::library::Library;
using visuals::pack::Pack;
using morvek_assets::audio::voice::VoiceSet;

// The tests compare error texts in full, so a change of wording in the code under test has to be
// repeated here. These two are named because several cases expect them.
constexpr const char* kMissingBody = "Selected body is missing from the model folder";
constexpr const char* kInvalidOriginal = "Invalid saved original rig or weapon attachment";

// A model folder holding the player body "Runner": fifteen parts, each
// with its (empty) mesh, and one 2 × 2 image.
Pack runner_pack() {
    // Each call builds a new pack with a new image object. Two results are therefore equal in
    // content but different in identity, and the comparison and rebuild tests depend on that
    // difference.
    Pack pack;
    pack.player_models["Runner"] = morvek_test::body("Runner");
    // The number at the end of the key is the part's index in the body, 0 to 14. Cases that erase
    // a key such as "player/Runner/14" or add to "player/Runner/3" rely on this numbering.
    for (size_t i = 0; i < 15; ++i) pack.models["player/Runner/" + std::to_string(i)] = {};
    // Four bytes for each of 2 × 2 pixels make 16. The cases that give the same size with 15 bytes
    // are one byte short, which is enough to make the image invalid.
    pack.images["skin"] = std::make_shared<const visuals::pixels::Image>(
        visuals::pixels::Image{2, 2, std::vector<uint8_t>(16, 7)});
    return pack;
}

// Edits have to be made before this call, because the result points to a constant pack. The
// argument is taken by value, so a caller that doesn't move its pack in keeps a separate copy.
std::shared_ptr<const Pack> shared(Pack pack) { return std::make_shared<const Pack>(std::move(pack)); }

// Only the dialect is set, and each call returns a new object. Two calls with one dialect
// therefore give sets that are not the same instance.
std::shared_ptr<const VoiceSet> voice_set(morvek_assets::audio::voice::Dialect dialect) {
    VoiceSet set;
    set.dialect = dialect;
    return std::make_shared<const VoiceSet>(std::move(set));
}

void add(Library& library, Body body) {
    // The index is taken before the push, so the current size is the position the body is about to
    // get. The key must also be read before the body is moved from. A key added twice would leave
    // both bodies in the list, with the index on the later one.
    library.index[body.key] = library.bodies.size();
    library.bodies.push_back(std::move(body));
}

// ---- Custom bodies ----------------------------------------------------------

TEST(Morvek2ModelOverride, TheCustomBodyAPlayerModelNames) {
    const auto pack = shared(runner_pack());
    Pack broken_body = runner_pack();
    // Fourteen parts are left, one fewer than a player body needs, while the name "Runner" can
    // still be found. The error thus comes from checking the body and not from looking it up.
    broken_body.player_models["Runner"].parts.pop_back();
    const auto broken = shared(std::move(broken_body));
    struct Case {
        const char* model;
        std::shared_ptr<const Pack> pack;
        std::string error;  // empty: found or none
        bool found;
    };
    // The "pack:" prefix decides whether a custom body is asked for at all. Without it ("", "pac",
    // which is shorter than the prefix, or "disc:RUNNER") the answer is none and no error. With
    // it, an empty name, an unknown name and a null pack give the same missing-body error.
    const std::vector<Case> cases{
        {"", pack, "", false},
        {"pac", pack, "", false},
        {"disc:RUNNER", pack, "", false},
        {"pack:", pack, kMissingBody, false},
        {"pack:Walker", pack, kMissingBody, false},
        {"pack:Runner", nullptr, kMissingBody, false},
        {"pack:Runner", broken, "A player body needs a name and fifteen rig parts", false},
        {"pack:Runner", pack, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model));
        const auto selected = Custom::selected(c.model, c.pack);
        if (!c.error.empty()) {
            EXPECT_EQ(selected.error(), c.error);
            // A failed result holds no value, so the checks below, which read through it, have to
            // be skipped.
            continue;
        }
        ASSERT_TRUE(selected.ok()) << selected.error();
        ASSERT_EQ(selected->has_value(), c.found);
        if (c.found) {
            EXPECT_EQ((*selected)->name, "Runner");
            // Pointer equality is what later syncs compare to see whether the model folder was
            // loaded again, so a copy here would look like a changed pack.
            EXPECT_EQ((*selected)->pack, pack);  // the folder's pack itself, not a copy
        }
    }
}

TEST(Morvek2ModelOverride, SameResourcesComparesIdentityThenStoredForms) {
    const auto pack = shared(runner_pack());
    const auto equal = shared(runner_pack());
    Pack other_pack = runner_pack();
    // One empty element more in part 3's mesh is the whole difference, so the two packs share
    // their body, their keys and their image and differ only in stored content.
    other_pack.models["player/Runner/3"].push_back({});
    const auto other = shared(std::move(other_pack));
    Pack unwritable = runner_pack();
    // The image claims 2 × 2 pixels but has 15 of the 16 bytes, so the pack's writer refuses it.
    // Building such a pack is still allowed, and the failure shows only when its stored form is
    // needed.
    unwritable.images["skin"] = std::make_shared<const visuals::pixels::Image>(
        visuals::pixels::Image{2, 2, std::vector<uint8_t>(15, 7)});
    const auto bad = shared(std::move(unwritable));
    struct Case {
        const char* name;
        std::optional<Custom> a, b;
        bool same;
    };
    // Absence is settled first, then the name, then the pack. Two bodies from one pack match by
    // identity, while "equal packs" are separate objects that match only because their stored
    // forms are equal.
    const std::vector<Case> cases{
        {"both absent", std::nullopt, std::nullopt, true},
        {"one absent", Custom{"Runner", pack}, std::nullopt, false},
        {"the other absent", std::nullopt, Custom{"Runner", pack}, false},
        {"other names", Custom{"Runner", pack}, Custom{"Walker", pack}, false},
        {"one pack", Custom{"Runner", pack}, Custom{"Runner", pack}, true},
        {"equal packs", Custom{"Runner", pack}, Custom{"Runner", equal}, true},
        {"different packs", Custom{"Runner", pack}, Custom{"Runner", other}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto same = Custom::same_resources(c.a, c.b);
        ASSERT_TRUE(same.ok()) << same.error();
        EXPECT_EQ(*same, c.same);
    }
    // The same unwritable pack is still itself; two distinct ones cannot be
    // compared.
    EXPECT_TRUE(Custom::same_resources(Custom{"Runner", bad}, Custom{"Runner", bad}).value());
    // One writable side is not enough for a comparison of stored forms. The result is an error and
    // not a plain "different", so a caller has to check ok() before it reads the answer.
    EXPECT_FALSE(Custom::same_resources(Custom{"Runner", pack}, Custom{"Runner", bad}).ok());
}

TEST(Morvek2ModelOverride, ARestoredCustomBodyIsCheckedAgainstItsPack) {
    struct Case {
        const char* name;
        std::function<void(Pack&, std::string&)> edit;
        std::string error;
    };
    using visuals::pixels::Image;
    // Each edit spoils one thing in an otherwise valid pack, or the name that is looked up in it,
    // so the expected text identifies the check that refused it. The two rows with an empty text
    // show what must still pass.
    const std::vector<Case> cases{
        {"as loaded", [](Pack&, std::string&) {}, ""},
        {"another name", [](Pack&, std::string& name) { name = "Walker"; }, "Missing saved custom player model"},
        {"an invalid body", [](Pack& p, std::string&) { p.player_models["Runner"].name = " "; },
         "A player body needs a name and fifteen rig parts"},
        {"a part's mesh missing", [](Pack& p, std::string&) { p.models.erase("player/Runner/14"); },
         "Missing saved custom player geometry"},
        {"a skinned part without weights",
         [](Pack& p, std::string&) {
             // Naming a skin file for part 2 makes an entry under "player/Runner/2" in the skins
             // necessary. The mesh is still there, yet the same geometry error is given because
             // the weights are absent.
             p.player_models["Runner"].parts[2].file = "a.obj";
             p.player_models["Runner"].parts[2].skin = "a.skin";
         },
         "Missing saved custom player geometry"},
        {"a skinned part with weights",
         [](Pack& p, std::string&) {
             p.player_models["Runner"].parts[2].file = "a.obj";
             p.player_models["Runner"].parts[2].skin = "a.skin";
             // An empty entry is enough: this check asks whether the weights are present, just as
             // the empty meshes of the pack count as present geometry.
             p.skins["player/Runner/2"] = {};
         },
         ""},
        {"a 2 × 2 image of 15 bytes",
         [](Pack& p, std::string&) {
             // The image is replaced by a new object because the pack holds its images as
             // constants that may be shared.
             p.images["skin"] = std::make_shared<const Image>(Image{2, 2, std::vector<uint8_t>(15, 0)});
         },
         "Invalid saved custom player texture"},
        {"a replacement of no width",
         [](Pack& p, std::string&) { p.textures["t"] = std::make_shared<const Image>(Image{0, 2, {}}); },
         "Invalid saved custom player texture"},
        {"an image whose size overflows",
         [](Pack& p, std::string&) {
             // The product of the two edges is 2^64 − 2^33 + 1, which still fits in 64 bits, but
             // four bytes for each pixel take it past that limit. The size check must refuse such
             // an image without relying on a wrapped product.
             p.textures["t"] = std::make_shared<const Image>(Image{0xFFFFFFFFu, 0xFFFFFFFFu, {}});
         },
         "Invalid saved custom player texture"},
        {"an invalid model patch",
         [](Pack& p, std::string&) {
             visuals::model_patch::Patch patch;
             patch.texture = "t";
             // Infinity is a valid float value to store, so it has to be refused by a check on the
             // number itself; the patch otherwise names a texture and is well formed.
             patch.translation = {std::numeric_limits<float>::infinity(), 0, 0};
             p.model_patches["m"] = {patch};
         },
         "Invalid model patch translation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pack is built anew for each case and edited while it is still mutable, so no edit
        // carries over to the next row.
        Pack pack = runner_pack();
        std::string name = "Runner";
        c.edit(pack, name);
        const Custom custom{name, shared(std::move(pack))};
        // A check that passes gives an empty error text, so one comparison covers both the
        // accepted and the refused rows.
        EXPECT_EQ(custom.validate_state().error(), c.error);
    }
}

// ---- The player override's forms -------------------------------------------

Override dressed(std::shared_ptr<const Pack> pack) {
    // Gives the members values that differ from their defaults, so that one lost or swapped in a
    // round trip shows up. The two voices have different dialects and are separate objects, which
    // with the pack makes three things a capture can share.
    Override o;
    // The order is body, moveset, weapon and then the options. The second option is the one left
    // false, which lets a later case switch it on and see a difference.
    o.selection = {"morvek2:quira", "morvek2:quira", "disc:KATANA", {true, false}};
    o.custom = Custom{"Runner", std::move(pack)};
    o.source_voice = voice_set(morvek_assets::audio::voice::Dialect::Morvek2);
    o.moveset_voice = voice_set(morvek_assets::audio::voice::Dialect::Dravel);
    o.original = models::Original{};
    o.original->turn_rate = -12;
    o.original->drawn = true;
    // One list of three nodes and one empty list. The empty one has to survive encoding as a list
    // of its own and must not be dropped.
    o.attachments = {{1, 2, 3}, {}};
    o.voice = "morvek2:quira";
    return o;
}

// Entries are matched as whole strings. The cast turns the signed result of std::count into the
// unsigned type that the expected counts have.
size_t count(const std::vector<std::string>& log, std::string_view entry) {
    return size_t(std::count(log.begin(), log.end(), entry));
}

// The first frame of `o` makes `shared` shared entries; an unchanged second
// frame only refers to them.
template <class Captured>
void expect_shared_once(const Captured& o, size_t shared) {
    // One capture object is used for both frames, because it has to remember what the first frame
    // shared. With a new one for the second frame, the entries would be written out again.
    morvek_test::FrameCapture frames;
    ASSERT_TRUE(o.capture(frames).ok());
    EXPECT_EQ(count(frames.log(), "shared"), shared);
    frames.next_frame();
    ASSERT_TRUE(o.capture(frames).ok());
    EXPECT_EQ(count(frames.log(), "shared"), 0u);
    EXPECT_EQ(count(frames.log(), "reference"), shared);
}

TEST(Morvek2ModelOverride, ItsCaptureIsItsBinaryFormWithThePackAndVoicesShared) {
    const Override o = dressed(shared(runner_pack()));
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(o.capture(flat).ok());
    // The capture and the encoder are two paths to one format. Comparing their bytes keeps them in
    // step when a member is added to one of them.
    EXPECT_EQ(flat.bytes(), codec::encode(o));
    const auto back = codec::decode<Override>(flat.bytes());
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->selection, o.selection);
    EXPECT_EQ(back->custom->name, "Runner");
    // The decoded pack is a new object with its own images, so the pixels are compared through the
    // pointers and not by the pointers themselves.
    EXPECT_EQ(*back->custom->pack->images.at("skin"), *o.custom->pack->images.at("skin"));
    EXPECT_EQ(back->original, o.original);
    EXPECT_EQ(back->attachments, o.attachments);

    // A second frame of the same override only refers to the pack and the
    // voices.
    expect_shared_once(o, 3);
}

TEST(Morvek2ModelOverride, APackItsWriterRefusesFailsTheCapture) {
    Pack pack = runner_pack();
    pack.images["skin"] = std::make_shared<const visuals::pixels::Image>(
        visuals::pixels::Image{2, 2, std::vector<uint8_t>(15, 7)});
    const Override o = dressed(shared(std::move(pack)));
    morvek_test::FlatCapture flat;
    const auto captured = o.capture(flat);
    ASSERT_FALSE(captured.ok());
    codec::Writer w;
    // Writing the pack alone into a scratch writer yields the reason for the refusal. The capture
    // must hand on that same text unchanged.
    EXPECT_EQ(captured.error(), o.custom->pack->codec_write(w).error());
    // The save form writes it absent, which the reader then holds without a
    // pack and a restore refuses.
    const auto back = codec::decode<Override>(codec::encode(o)).value();
    // Only the pack is lost: the custom body itself is still present after decoding, with a null
    // pack. Validation has to cope with that null and answer with its missing-model text.
    EXPECT_EQ(back.custom->pack, nullptr);
    EXPECT_EQ(back.custom->validate_state().error(), "Missing saved custom player model");
}

TEST(Morvek2ModelOverride, TheReaderRefusesABooleanOrOptionTagOfTwo) {
    // The rest stays empty so that positions in the encoded bytes can be counted by hand, from the
    // end for the drawn flag and from the start for the tags.
    Override o;
    o.original = models::Original{};
    o.original->drawn = true;
    const Bytes good = codec::encode(o);
    ASSERT_TRUE(codec::decode<Override>(good).ok());
    // The last byte of the original is its drawn flag; the voice string
    // follows (one byte, its empty length).
    Bytes drawn = good;
    // Counting from the end, the last byte is the voice's length, the one before it the number of
    // attachments, and the third the flag. The assertion stops the test if a change of layout
    // moves the flag, since the edit below would then damage some other byte.
    ASSERT_EQ(drawn[drawn.size() - 3], 1);  // drawn, then no attachments, then ""
    drawn[drawn.size() - 3] = 2;
    EXPECT_FALSE(codec::decode<Override>(drawn).ok());
    // Past the selection's three empty strings: its two option booleans,
    // then the custom body's presence tag.
    for (size_t at : {3, 4, 5}) {
        SCOPED_TRACE(at);
        Bytes tag = codec::encode(Override{});
        ASSERT_EQ(tag[at], 0);
        tag[at] = 2;
        EXPECT_FALSE(codec::decode<Override>(tag).ok());
    }
}

TEST(Morvek2ModelOverride, SameBodyLeavesOutVoicesAndWhatWasApplied) {
    const auto pack = shared(runner_pack());
    // The cases build their own override around this same pack. The pack therefore matches by
    // identity, while the voice sets are already different objects, even in the row called "a
    // copy".
    const Override base = dressed(pack);
    struct Case {
        const char* name;
        std::function<void(Override&)> edit;
        bool same;
    };
    // The comparison covers the selection with its options and the custom body. The rows that
    // change voices, the saved original or the attached nodes stay "same", since those don't
    // decide which body is asked for.
    const std::vector<Case> cases{
        {"a copy", [](Override&) {}, true},
        {"other voices",
         [](Override& o) {
             o.source_voice.reset();
             o.moveset_voice = voice_set(morvek_assets::audio::voice::Dialect::Morvek2);
             o.voice = "";
         },
         true},
        {"no original and other nodes",
         [](Override& o) {
             o.original.reset();
             o.attachments = {{9}};
         },
         true},
        {"an equal pack", [](Override& o) { o.custom->pack = shared(runner_pack()); }, true},
        {"another body", [](Override& o) { o.selection.body = "disc:RUNNER"; }, false},
        {"another moveset", [](Override& o) { o.selection.moveset = ""; }, false},
        {"another weapon", [](Override& o) { o.selection.weapon = ""; }, false},
        {"another option", [](Override& o) { o.selection.options.no_idle_taunts = true; }, false},
        {"no custom body", [](Override& o) { o.custom.reset(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Override o = dressed(pack);
        c.edit(o);
        // The answer comes wrapped in a result because comparing two distinct packs may need their
        // stored forms, and writing those can fail. The packs used here can be written, so the
        // value is read directly.
        EXPECT_EQ(base.same_body(o).value(), c.same);
    }
}

TEST(Morvek2ModelOverride, TheDiagnosticSnapshot) {
    // The JSON library keeps object keys sorted, so the expected text is in alphabetical order and
    // doesn't follow the order of the members. Absent parts appear as null and are not left out.
    EXPECT_EQ(Override{}.diagnostic_snapshot().dump(),
              R"({"body":"","custom":null,"moveset":"","source_voice":null,"weapon":""})");
    // The custom body is reduced to its name and the voice to its dialect. Options, attachments
    // and the saved original don't appear in the snapshot.
    EXPECT_EQ(dressed(shared(runner_pack())).diagnostic_snapshot().dump(),
              R"({"body":"morvek2:quira","custom":"Runner","moveset":"morvek2:quira","source_voice":"Morvek2",)"
              R"("weapon":"disc:KATANA"})");
}

TEST(Morvek2ModelOverride, ARestoredOverrideIsCheckedAgainstTheWorld) {
    const Session& session = morvek_test::kit_corner_session();
    const auto& world = session.world;
    // The number of nodes marks the edge for the cases below: nodes − 1 is the last valid index
    // and nodes is the first one refused.
    const size_t nodes = world.scene.models.size();
    const auto* player = world.player();
    ASSERT_NE(player, nullptr);
    // The first rig serves because the check needs a model name that the assets really have. It
    // doesn't have to be the player's own.
    const auto saved_model = session.assets.rigs.begin()->first;
    struct Case {
        const char* name;
        std::function<void(Override&)> edit;
        std::string error;
    };
    const std::vector<Case> cases{
        {"empty", [](Override&) {}, ""},
        {"an original on the scene",
         [&](Override& o) {
             o.original = models::Original{};
             o.original->actor.model = saved_model;
             // The root, a joint and a slot are all put on the last valid index, so a bound that
             // is one too strict would refuse this row.
             o.original->rig.root = nodes - 1;
             o.original->rig.joints = {0, nodes - 1};
             o.original->rig.attachments[4] = nodes - 1;
         },
         ""},
        {"an original of a model the assets lack",
         [&](Override& o) {
             o.original = models::Original{};
             // This is the name under which a worn library body is registered. The session here
             // wears none, so its assets have no rig by that name.
             o.original->actor.model = "override-player";
         },
         kInvalidOriginal},
        {"an original root past the scene",
         [&](Override& o) {
             o.original = models::Original{};
             o.original->actor.model = saved_model;
             // Each of the following cases keeps a valid model name, so that the error can come
             // only from the single index that is out of range.
             o.original->rig.root = nodes;
         },
         kInvalidOriginal},
        {"an original joint past the scene",
         [&](Override& o) {
             o.original = models::Original{};
             o.original->actor.model = saved_model;
             o.original->rig.joints = {nodes};
         },
         kInvalidOriginal},
        {"an original slot past the scene",
         [&](Override& o) {
             o.original = models::Original{};
             o.original->actor.model = saved_model;
             o.original->rig.attachments[2] = nodes;
         },
         kInvalidOriginal},
        {"an attachment node past the scene", [&](Override& o) { o.attachments = {{0}, {1, nodes}}; },
         kInvalidOriginal},
        {"a custom body of a broken pack",
         [&](Override& o) {
             // The custom body is validated along with the override, and its own text comes
             // through instead of the general rig error.
             Pack pack = runner_pack();
             pack.models.erase("player/Runner/0");
             o.custom = Custom{"Runner", shared(std::move(pack))};
         },
         "Missing saved custom player geometry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Override o;
        c.edit(o);
        EXPECT_EQ(o.validate_state(world, session.assets).error(), c.error);
    }
}

// ---- The cutscene's override -------------------------------------------------

using StoryOverride = models::story::Override;
using morvek_assets::weapon::Draw;
using morvek_assets::weapon::Equipment;

// Loading happens once, on the first call. Callers get a constant reference and copy it before a
// sync, because the sync writes the override into the story it is given.
const story::Story& scene() {
    static const story::Story loaded = [] {
        auto s = story::Story::load(morvek_test::story_disc().input(), morvek_test::kStorySequence,
                                    morvek_test::kStoryEvent, 7);
        // The lambda returns a value, and ASSERT_TRUE can be used only in functions that return
        // void, so a failed load is reported with EXPECT_TRUE.
        EXPECT_TRUE(s.ok()) << s.error();
        return std::move(s).value();
    }();
    return loaded;
}

// Equipment whose entries hang on rig parts 11, 13, 6, 4 and 20 in slots 0
// to 4; each model named by its slot.
std::shared_ptr<const Equipment> equipment(Draw kind) {
    Equipment out;
    out.draw = kind;
    // The index is the slot and the value the rig part. Sync translates these into the story
    // model's own numbering: 11 becomes 13, 13 becomes 5, 6 becomes 10 and 4 stays 4, while 20 has
    // no counterpart and is dropped.
    const std::array<size_t, 5> parts{11, 13, 6, 4, 20};
    for (size_t slot = 0; slot < 5; ++slot) {
        auto model = std::make_shared<morvek_assets::weapon::ImportedModel>();
        model->name = "slot " + std::to_string(slot);
        // The cast is needed because a size_t that is not a constant may not be narrowed inside
        // braces. The model's name carries the slot, which is how the tests recognise an entry
        // after sync has dropped others.
        out.entries.push_back({model, parts[slot], slot, {int16_t(slot), 0, 0}, 0});
    }
    return std::make_shared<const Equipment>(std::move(out));
}

// "disc:RUNNER" (15 parts, Fixed equipment), "disc:TWIN" and "disc:SINGLE"
// (15 parts, Twin and Single equipment),
// "disc:SMALL" (14 parts), "morvek2-jp:venda" (the scene's own Vendaryo
// model, Single equipment) and "disc:PLAIN" (15 parts, no equipment).
const Library& story_library() {
    static const Library library = [] {
        Library l;
        Body runner = morvek_test::library_body("disc:RUNNER", 15);
        // Equipment has to be set before the body is added, because add takes a copy; a later
        // change to the local variable would not reach the library.
        runner.equipment = equipment(Draw::Fixed);
        add(l, runner);
        Body twin = morvek_test::library_body("disc:TWIN", 15);
        twin.equipment = equipment(Draw::Twin);
        add(l, twin);
        Body single = morvek_test::library_body("disc:SINGLE", 15);
        single.equipment = equipment(Draw::Single);
        add(l, single);
        add(l, morvek_test::library_body("disc:SMALL", 14));
        Body venda = morvek_test::library_body("morvek2-jp:venda", 15);
        // With this body the first hero already looks as chosen. Sync is therefore expected to
        // replace no model and hang no weapon for that hero, though it still keeps a skin, while
        // another hero is treated as with any library body.
        venda.model_path = "morvek2/actors/venda";
        venda.equipment = equipment(Draw::Single);
        add(l, venda);
        add(l, morvek_test::library_body("disc:PLAIN", 15));
        return l;
    }();
    return library;
}

// With model_moveset left false, a moveset key is stored in the settings but has no effect on the
// choice, which one of the sync cases relies on.
settings::Settings chosen(std::string player, std::string weapon = "", std::string moveset = "",
                          bool model_moveset = false) {
    settings::Settings out;
    out.player_model = std::move(player);
    out.weapon_model = std::move(weapon);
    out.moveset_model = std::move(moveset);
    out.model_moveset = model_moveset;
    return out;
}

// Entry → (part, model name) of each attachment.
std::map<size_t, std::vector<std::pair<size_t, std::string>>> hung(const StoryOverride& o) {
    std::map<size_t, std::vector<std::pair<size_t, std::string>>> out;
    for (const auto& [entry, list] : o.attachments) {
        // The row is created before the loop, so an entry whose list is empty still appears in the
        // result. That keeps "an entry with nothing hung on it" distinct from "no entry".
        auto& row = out[entry];
        for (const auto& a : list) row.emplace_back(a.part, a.model->name);
    }
    return out;
}

TEST(Morvek2StoryModelOverride, SyncFollowsTheSettingsAndTheHero) {
    const auto pack = shared(runner_pack());
    using Hung = std::map<size_t, std::vector<std::pair<size_t, std::string>>>;
    // Fixed equipment keeps slots 0, 1 and 4: rig parts 11 → 13 and 13 → 5;
    // part 20 has no story part.
    const Hung fixed{{0, {{13, "slot 0"}, {5, "slot 1"}}}};
    struct Case {
        const char* name;
        settings::Settings settings;
        size_t hero;
        std::string error;
        std::set<int16_t> models;
        bool skin, custom;
        Hung attachments;
        std::string weapon;
    };
    // The weapon comes from the weapon setting if there is one, else from the moveset if that is
    // switched on, else from the body. Body "disc:PLAIN" with moveset "disc:RUNNER" switched off
    // thus gives "disc:PLAIN". A weapon named directly must have equipment; one that was only
    // derived may have none, and then nothing is hung. The error rows leave out the later members,
    // which are not read.
    const std::vector<Case> cases{
        {"a library body", chosen("disc:RUNNER"), 0, "", {morvek_test::kStoryVenda}, true, false, fixed,
         "disc:RUNNER"},
        {"for the second hero", chosen("disc:RUNNER"), 1, "", {morvek_test::kStoryQuira}, true, false,
         {{1, {{13, "slot 0"}, {5, "slot 1"}}}}, "disc:RUNNER"},
        {"a body without equipment", chosen("disc:PLAIN"), 0, "", {morvek_test::kStoryVenda}, true, false, {},
         "disc:PLAIN"},
        {"only a weapon", chosen("", "disc:RUNNER"), 0, "", {}, false, false, fixed, "disc:RUNNER"},
        {"the weapon follows the moveset", chosen("", "", "disc:RUNNER", true), 0, "", {}, false, false, fixed,
         "disc:RUNNER"},
        {"the moveset switched off", chosen("disc:PLAIN", "", "disc:RUNNER", false), 0, "",
         {morvek_test::kStoryVenda}, true, false, {}, "disc:PLAIN"},
        {"an unknown weapon source is no error", chosen("", "", "disc:NONE", true), 0, "", {}, false, false, {},
         "disc:NONE"},
        {"a custom body", chosen("pack:Runner"), 0, "", {morvek_test::kStoryVenda}, false, true, {}, "pack:Runner"},
        {"the scene's own model", chosen("morvek2-jp:venda"), 0, "", {}, true, false, {}, "morvek2-jp:venda"},
        {"the scene's own model for another hero", chosen("morvek2-jp:venda"), 1, "", {morvek_test::kStoryQuira},
         true, false, {{1, {{13, "slot 0"}, {5, "slot 1"}}}}, "morvek2-jp:venda"},
        {"an unknown body", chosen("disc:NONE"), 0, "Selected model is unavailable"},
        {"a body of 14 parts", chosen("disc:SMALL"), 0, "This model has no compatible humanoid rig"},
        {"an unknown weapon", chosen("", "disc:NONE"), 0, "Weapon equipment unavailable: disc:NONE"},
        {"a weapon without equipment", chosen("", "disc:PLAIN"), 0, "Weapon equipment unavailable: disc:PLAIN"},
        {"a missing custom body", chosen("pack:Walker"), 0, kMissingBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case starts from the empty override, which both the error check and
        // the "rebuilt" check below depend on.
        story::Story s = scene();
        const auto synced = StoryOverride::sync(s, c.hero, story_library(), pack, c.settings);
        if (!c.error.empty()) {
            EXPECT_EQ(synced.error(), c.error);
            // A refused choice must leave the story exactly as it was, with no half-filled
            // override that a later frame could show.
            EXPECT_EQ(s.player_model, StoryOverride{});
            continue;
        }
        ASSERT_TRUE(synced.ok()) << synced.error();
        // The value tells whether the override was rebuilt. It is true even for rows that replace
        // no model and hang nothing, because the stored choice itself has changed.
        EXPECT_TRUE(*synced);
        const StoryOverride& o = s.player_model;
        EXPECT_EQ(o.body, c.settings.player_model);
        EXPECT_EQ(o.weapon, c.weapon);
        EXPECT_EQ(o.hero, c.hero);
        EXPECT_EQ(o.models, c.models);
        EXPECT_EQ(o.skin.has_value(), c.skin);
        EXPECT_EQ(o.custom.has_value(), c.custom);
        EXPECT_EQ(hung(o), c.attachments);
        EXPECT_TRUE(o.current(c.hero, c.settings));
        EXPECT_TRUE(o.validate_state(s).ok()) << o.validate_state(s).error();
        // Nothing changed: nothing rebuilt.
        const StoryOverride before = o;
        EXPECT_FALSE(StoryOverride::sync(s, c.hero, story_library(), pack, c.settings).value());
        // The comparison covers the whole override, so a repeated call may not replace a member
        // with an equal one under a different choice or hero.
        EXPECT_EQ(s.player_model, before);
    }
}

TEST(Morvek2StoryModelOverride, AFreshSceneWithNothingChosenIsCurrent) {
    story::Story s = scene();
    for (size_t hero : {0, 2}) {
        // With nothing chosen this holds for hero 2 as well, although the stored hero is still 0.
        // A true answer here therefore doesn't mean that the next sync will return false.
        EXPECT_TRUE(s.player_model.current(hero, chosen("")));
        // Hero 2 differs from the stored hero 0: rebuilt, to an empty override.
        const auto synced = StoryOverride::sync(s, hero, story_library(), nullptr, chosen(""));
        // Hero 0 has to come first in the loop, since it matches the hero stored in a fresh scene.
        // After the round for hero 2, that hero is stored instead.
        EXPECT_EQ(synced.value(), hero != 0);
        EXPECT_TRUE(s.player_model.models.empty());
        EXPECT_TRUE(s.player_model.attachments.empty());
    }
}

TEST(Morvek2StoryModelOverride, TheSkinIsTheBodysPartsImageAndIdentities) {
    story::Story s = scene();
    ASSERT_TRUE(StoryOverride::sync(s, 0, story_library(), nullptr, chosen("disc:RUNNER")).ok());
    const Body& runner = *story_library().get("disc:RUNNER");
    const auto& skin = *s.player_model.skin;
    EXPECT_EQ(skin.parts, runner.parts);
    EXPECT_EQ(skin.vram, runner.vram);  // shared, not copied
    ASSERT_EQ(skin.identities.size(), 15u);
    // The identities follow the order of the parts, so index i must name the source of part i.
    for (size_t i = 0; i < 15; ++i) EXPECT_EQ(skin.identities[i], runner.sources()[i].key);
}

TEST(Morvek2StoryModelOverride, TheScenesOwnWeaponDecidesTheKeptSlots) {
    using Hung = std::map<size_t, std::vector<std::pair<size_t, std::string>>>;
    struct Case {
        const char* name;
        const char* weapon;
        // The slot of an attachment that the scene itself gives an actor. Without a value, no
        // attachment is added to the scene.
        std::optional<uint16_t> scene_slot;  // the scene's own attachment on the hero, if any
        size_t owner;
        Hung expected;
    };
    // Parts: slot 0 on 13, slot 1 on 5, slot 2 on 10, slot 3 on 4; slot 4
    // (rig part 20) is skipped.
    const std::vector<Case> cases{
        {"no own weapon", "disc:TWIN", std::nullopt, 0, {{0, {{13, "slot 0"}, {5, "slot 1"}}}}},
        {"slot 3, twin", "disc:TWIN", 3, 0, {{0, {{10, "slot 2"}, {4, "slot 3"}}}}},
        {"slot 3, single", "disc:SINGLE", 3, 0, {{0, {{5, "slot 1"}, {10, "slot 2"}}}}},
        {"slot 3, fixed", "disc:RUNNER", 3, 0, {{0, {{13, "slot 0"}, {5, "slot 1"}}}}},
        {"slot 2, twin", "disc:TWIN", 2, 0, {{0, {{13, "slot 0"}, {5, "slot 1"}}}}},
        {"slot 3 on another actor", "disc:TWIN", 3, 1, {{0, {{13, "slot 0"}, {5, "slot 1"}}}}},
    };
    // A scene attachment in slot 3 on the hero shifts the choice: Twin goes from slots 0 and 1 to
    // 2 and 3, and Single to 1 and 2. Fixed keeps its slots. The same attachment on another actor,
    // or one in slot 2, changes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        story::Story s = scene();
        // This must come before the sync, which reads the scene's attachments to choose the slots.
        // Only this case's copy of the story is changed.
        if (c.scene_slot) s.resources.attachments.push_back({"kiba", c.owner, 0, *c.scene_slot});
        ASSERT_TRUE(StoryOverride::sync(s, 0, story_library(), nullptr, chosen("", c.weapon)).ok());
        EXPECT_EQ(hung(s.player_model), c.expected);
    }
}

TEST(Morvek2StoryModelOverride, AWeaponPastTheStoryModelsPartsIsLeftOff) {
    story::Story s = scene();
    // Vendaryo's model with 5 parts: rig parts 11 (→ 13) and 13 (→ 5) no
    // longer fit; an empty list stays under the entry.
    s.resources.models.at(morvek_test::kStoryVenda).parts.resize(5);
    ASSERT_TRUE(StoryOverride::sync(s, 0, story_library(), nullptr, chosen("", "disc:RUNNER")).ok());
    EXPECT_EQ(hung(s.player_model), (std::map<size_t, std::vector<std::pair<size_t, std::string>>>{{0, {}}}));
    EXPECT_TRUE(s.player_model.validate_state(s).ok());
}

TEST(Morvek2StoryModelOverride, ACustomBodyChangesWithItsPackInstance) {
    story::Story s = scene();
    const auto first = shared(runner_pack());
    ASSERT_TRUE(StoryOverride::sync(s, 0, story_library(), first, chosen("pack:Runner")).value());
    // The same pack object with the same settings counts as unchanged.
    EXPECT_FALSE(StoryOverride::sync(s, 0, story_library(), first, chosen("pack:Runner")).value());
    const auto second = shared(runner_pack());
    // The second pack has the same content, yet it causes a rebuild because sync goes by the
    // instance. This is stricter than same_resources, which would call the two equal.
    EXPECT_TRUE(StoryOverride::sync(s, 0, story_library(), second, chosen("pack:Runner")).value());
    EXPECT_EQ(s.player_model.custom->pack, second);
    // Its capture is its binary form.
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(s.player_model.capture(flat).ok());
    EXPECT_EQ(flat.bytes(), codec::encode(s.player_model));
    // A restored custom body whose pack lost a part fails with its own text.
    Pack broken = runner_pack();
    broken.models.erase("player/Runner/1");
    // The pack is swapped directly in the override, without a sync, because a sync would look the
    // body up again. Validation is thereby tested on state that was not just built.
    s.player_model.custom->pack = shared(std::move(broken));
    EXPECT_EQ(s.player_model.validate_state(s).error(), "Missing saved custom player geometry");
}

TEST(Morvek2StoryModelOverride, ASkinAndItsWeaponsAreCapturedAsTheBinaryFormAndSharedOnce) {
    story::Story s = scene();
    ASSERT_TRUE(StoryOverride::sync(s, 0, story_library(), nullptr, chosen("disc:RUNNER")).value());
    const StoryOverride& o = s.player_model;
    ASSERT_TRUE(o.skin);
    // Two weapon models hang here, from slots 0 and 1. Together with the skin's parts and its
    // image they make the four shared entries expected at the end.
    ASSERT_EQ(o.attachments.at(0).size(), 2u);
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(o.capture(flat).ok());
    EXPECT_EQ(flat.bytes(), codec::encode(o));
    const auto back = codec::decode<StoryOverride>(flat.bytes());
    ASSERT_TRUE(back.ok()) << back.error();
    // Equality has to work on content here, since the decoded parts, image and weapon models are
    // new objects.
    EXPECT_EQ(*back, o);
    // The parts, the image and both weapon models once; an unchanged second
    // frame only refers to them.
    expect_shared_once(o, 4);
}

// ---- The player override's sync -----------------------------------------------

// "disc:RUNNER" (15 parts, nothing else), "disc:KATANA" (15 parts, one
// blade in slot 0 on the right hand), "disc:GHOST" (a main-game row of kind
// 48), "disc:FIGHTER" (a main-game row of kind 5) and "morvek2:quira" (a
// second-game body with a voice).
const Library& player_library() {
    static const Library library = [] {
        Library l;
        add(l, morvek_test::library_body("disc:RUNNER", 15));
        Body katana = morvek_test::library_body("disc:KATANA", 15);
        Equipment blade;
        auto model = std::make_shared<morvek_assets::weapon::ImportedModel>();
        model->name = "blade";
        // One mesh means one scene node for the blade itself, beneath the root node made for the
        // weapon. The test that hangs the blade counts both.
        model->geometry.resize(1);
        blade.entries.push_back({model, 11, 0, {0, 0, 0}, 0});
        katana.equipment = std::make_shared<const Equipment>(std::move(blade));
        add(l, katana);
        // Only the kind is filled in, as that is what decides how a moveset from these bodies is
        // handled: kind 48 is refused when it is chosen by name, and kind 5 asks for a donor
        // session.
        for (const auto& [key, kind] : {std::pair{"disc:GHOST", 48}, std::pair{"disc:FIGHTER", 5}}) {
            Body b = morvek_test::library_body(key, 15);
            b.character = morvek_assets::executable::Character{};
            b.character->kind = int16_t(kind);
            add(l, b);
        }
        Body quira = morvek_test::library_body("morvek2:quira", 15);
        quira.model_path = "morvek2/actors/quira";
        quira.voice = voice_set(morvek_assets::audio::voice::Dialect::Morvek2);
        add(l, quira);
        return l;
    }();
    return library;
}

constexpr int16_t kStandingClip = morvek_test::kWearerStandingClip;
constexpr int16_t kDrawnClip = morvek_test::kWearerDrawnClip;
constexpr int16_t kCrouchedClip = morvek_test::kWearerCrouchedClip;

// The session area (its player ready, the weapon drawn) made wearable.
Session fresh_session(bool idles = true) {
    Session s = morvek_test::native_session(morvek_test::kSessionSequences[0]);
    const auto made = morvek_test::wearable_player(s, idles);
    EXPECT_TRUE(made.ok()) << made.error();
    return s;
}

// The voice comes before the moveset here, whereas chosen has no voice and takes the moveset
// third. To set a moveset alone, two empty strings have to stand between it and the player.
settings::Settings wearing(std::string player, std::string weapon = "", std::string voice = "",
                           std::string moveset = "", bool model_moveset = false) {
    settings::Settings out = chosen(std::move(player), std::move(weapon), std::move(moveset), model_moveset);
    out.voice_model = std::move(voice);
    return out;
}

// Only the world is encoded. Changes to the override or the assets don't show in these bytes, so
// tests that care about those compare them separately.
Bytes world_bytes(const Session& s) { return codec::encode(s.world); }

// Walking and turning in turn.
void run_updates(Session& s, size_t updates) {
    constexpr std::array<uint16_t, 4> kPads = {0x0000, 0x0010, 0x0030, 0x0080};
    for (size_t update = 0; update < updates; ++update) {
        auto sounds = s.step(kPads[(update / 25) % kPads.size()]);
        // ASSERT_TRUE leaves only this function when a step fails. The calling test goes on, with
        // the failure recorded.
        ASSERT_TRUE(sounds.ok()) << update << ": " << sounds.error();
    }
}

TEST(Morvek2ModelOverride, ChoicesThatNeverRebuildThePlayer) {
    const auto pack = shared(runner_pack());
    struct Case {
        const char* name;
        settings::Settings settings;
        std::string error;
        bool changed;
    };
    // "Changed" concerns the stored choice and not the world. A custom body gives true and still
    // leaves the world's bytes alone, while a voice alone gives false although the voice is
    // stored. "pac" has no complete prefix and is looked up as a library key. An empty moveset
    // that is switched on follows the body, which is how "disc:FIGHTER" comes to need a donor.
    const std::vector<Case> cases{
        {"nothing chosen", wearing(""), "", false},
        {"a custom body", wearing("pack:Runner"), "", true},
        {"a voice alone", wearing("", "", "morvek2:quira"), "", false},
        {"a custom body and a voice", wearing("pack:Runner", "", "morvek2:quira"), "", true},
        {"an empty custom name", wearing("pack:"), kMissingBody, false},
        {"a custom body the folder lacks", wearing("pack:Walker"), kMissingBody, false},
        {"an unknown voice", wearing("", "", "disc:NONE"), "Voice unavailable: disc:NONE", false},
        {"an unknown weapon", wearing("", "disc:NONE"), "Weapon equipment unavailable: disc:NONE", false},
        {"an unknown moveset", wearing("", "", "", "disc:NONE", true), "Moveset unavailable: disc:NONE", false},
        {"an unknown body", wearing("disc:NONE"), "Selected model is unavailable", false},
        {"\"pac\" is a body key", wearing("pac"), "Selected model is unavailable", false},
        {"a projectile moveset by name", wearing("disc:RUNNER", "", "", "disc:GHOST", true),
         "This moveset needs projectile or boss-script support that is not connected to native M2 yet. Its "
         "appearance can still be selected.",
         false},
        {"a main-game moveset without a donor", wearing("disc:FIGHTER", "", "", "", true),
         "Connect the M1 disc to use this moveset", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = fresh_session();
        const Bytes before = world_bytes(s);
        // The second argument is the donor session. It is null here, which the case of the
        // main-game moveset needs to reach its error.
        const auto synced = Override::sync_optional(s, nullptr, player_library(), pack, c.settings);
        if (!c.error.empty()) {
            EXPECT_EQ(synced.error(), c.error);
            EXPECT_EQ(s.player_model.selection, models::Selection{});
            EXPECT_FALSE(s.player_model.custom);
        } else {
            ASSERT_TRUE(synced.ok()) << synced.error();
            EXPECT_EQ(*synced, c.changed);
            EXPECT_TRUE(s.player_model.current(c.settings));
            EXPECT_EQ(s.player_model.custom.has_value(), c.settings.player_model.starts_with("pack:"));
            // None of the accepted bodies brings a voice of its own, so whether a voice is present
            // depends on the setting alone.
            EXPECT_EQ(s.player_model.source_voice.has_value(), !c.settings.voice_model.empty());
            // Again: current, nothing to do.
            EXPECT_FALSE(Override::sync_optional(s, nullptr, player_library(), pack, c.settings).value());
        }
        // The missing donor is left out of this comparison. For that case the test claims only
        // that the selection stays empty and no custom body is set.
        if (c.error != "Connect the M1 disc to use this moveset") { EXPECT_EQ(world_bytes(s), before); }
    }
}

TEST(Morvek2ModelOverride, TheGuardWaitsForTheControlStatesThatMayRebuild) {
    using m2state = morvek_core::morvek2::actor::State;
    struct Case {
        const char* name;
        std::function<void(Session&)> edit;
        bool applies;
    };
    // "Standing" leaves the fresh session as it is, which is the Ready state with the weapon
    // drawn. The other rows change one thing each, so a wrong result points to a single condition.
    const std::vector<Case> cases{
        {"standing", [](Session&) {}, true},
        {"ready", [](Session& s) { s.world.player()->state = m2state::Ready; }, true},
        {"dead", [](Session& s) { s.world.player()->health = 0; }, false},
        {"on a wall", [](Session& s) { s.world.player()->state = m2state::Wall; }, false},
        {"jumping", [](Session& s) { s.world.player()->state = m2state::Jumping; }, false},
        {"attacking", [](Session& s) { s.world.player()->state = m2state::Attack; }, false},
        {"hurt", [](Session& s) { s.world.player()->state = m2state::Hurt; }, false},
        {"crouched", [](Session& s) { s.world.player()->state = m2state::Crouched; }, true},
        {"on a ledge", [](Session& s) { s.world.player()->state = m2state::Ledge; }, false},
        {"swimming", [](Session& s) { s.world.player()->state = m2state::Swimming; }, false},
        {"using an item", [](Session& s) { s.world.player()->state = m2state::Item; }, false},
        {"in a scripted transition",
         [](Session& s) { s.world.mission.phase = morvek_core::morvek2::mission::phase::Ending{}; }, false},
        {"an outcome pending",
         [](Session& s) {
             // The phase is still Playing, but an outcome is already set. The guard therefore
             // can't go by the kind of phase alone.
             s.world.mission.phase =
                 morvek_core::morvek2::mission::phase::Playing{morvek_core::morvek2::mission::Outcome::Arrived};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = fresh_session();
        c.edit(s);
        const Bytes before = world_bytes(s);
        const auto synced = Override::sync_optional(s, nullptr, player_library(), nullptr, wearing("disc:RUNNER"));
        // Having to wait is no error. The call succeeds with false, so a caller that tries each
        // frame has nothing to report.
        ASSERT_TRUE(synced.ok()) << synced.error();
        EXPECT_EQ(*synced, c.applies);
        if (!c.applies) {
            EXPECT_EQ(world_bytes(s), before);
            // The choice must not be stored while the guard holds it back. If it were, it would
            // look current and the body would not be put on once the player may be rebuilt.
            EXPECT_FALSE(s.player_model.current(wearing("disc:RUNNER")));
        }
    }
    // Refused while on a wall, applied on the first frame back on foot.
    Session s = fresh_session();
    s.world.player()->state = m2state::Wall;
    // Repeating the call shows that waiting leaves nothing behind that would block or falsely
    // complete the change later.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(Override::sync_optional(s, nullptr, player_library(), nullptr, wearing("disc:RUNNER")).value());
    s.world.player()->state = m2state::Normal;
    EXPECT_TRUE(Override::sync_optional(s, nullptr, player_library(), nullptr, wearing("disc:RUNNER")).value());
    EXPECT_TRUE(s.player_model.current(wearing("disc:RUNNER")));
}

TEST(Morvek2ModelOverride, TheNewMotionStartsOnTheIdleOfTheControlState) {
    using morvek_core::morvek2::actor::kWeaponDrawn;
    using m2state = morvek_core::morvek2::actor::State;
    struct Case {
        const char* name;
        std::function<void(Session&)> edit;
        int16_t action, clip;
        m2state state;
        bool drawn;
    };
    // The action follows the control state and the drawn flag: 0x000 when standing sheathed, 0x100
    // when ready and 0x200 when crouched. State and flag must come out as they went in, so that a
    // new body doesn't sheathe a weapon or make the player stand up.
    const std::vector<Case> cases{
        {"ready, drawn", [](Session&) {}, 0x100, kDrawnClip, m2state::Ready, true},
        {"standing, sheathed",
         [](Session& s) {
             s.world.player()->state = m2state::Normal;
             // The flag is cleared together with the state, because the session starts with the
             // weapon drawn and Normal is meant to be tested sheathed.
             s.world.player()->flags &= ~kWeaponDrawn;
         },
         0x000, kStandingClip, m2state::Normal, false},
        {"crouched, drawn", [](Session& s) { s.world.player()->state = m2state::Crouched; }, 0x200, kCrouchedClip,
         m2state::Crouched, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = fresh_session();
        c.edit(s);
        const auto synced = Override::sync_optional(s, nullptr, player_library(), nullptr, wearing("disc:RUNNER"));
        ASSERT_TRUE(synced.ok()) << synced.error();
        const auto& player = *s.world.player();
        EXPECT_EQ(player.motion.action, c.action);
        EXPECT_EQ(player.motion.clip, c.clip);
        EXPECT_EQ(player.state, c.state);
        EXPECT_EQ((player.flags & kWeaponDrawn) != 0, c.drawn);
        // One rotation for each of the new body's fifteen parts. A pose kept from the area's own
        // player would not have to match the new rig.
        EXPECT_EQ(player.motion.pose.rotations.size(), 15u);
    }
    // A record without the drawn idle cannot take the drawn player; the
    // selection stays, so the next frame tries again.
    Session s = fresh_session(false);
    EXPECT_EQ(Override::sync_optional(s, nullptr, player_library(), nullptr, wearing("disc:RUNNER")).error(),
              "Missing override idle");
    EXPECT_EQ(s.player_model.selection, models::Selection{});
    // The original has already been saved when the missing idle is found. The failure thus comes
    // after a rebuild has begun, and the empty selection is what makes the next sync try again.
    EXPECT_TRUE(s.player_model.original);
}

TEST(Morvek2ModelOverride, ALibraryBodyIsWornAndTheOriginalComesBack) {
    Session s = fresh_session();
    const auto* player = s.world.player();
    const int16_t own_kind = player->kind;
    // The model name, slots and turn rate are copied before the sync, since the sync changes the
    // player and its rig. They are the values that must return at the end.
    const std::string own_model = s.assets.resources.registry.actor(own_kind)->model;
    const auto own_attachments = s.world.instances[s.world.player_id].rig.attachments;
    const int16_t own_turn = player->turn;

    auto synced = Override::sync_optional(s, nullptr, player_library(), nullptr, wearing("disc:RUNNER"));
    ASSERT_TRUE(synced.ok()) << synced.error();
    EXPECT_TRUE(*synced);
    const auto& registry = s.assets.resources.registry;
    ASSERT_NE(registry.actor(-1), nullptr);
    // The worn body is registered as an actor of kind −1, and the player is pointed to it by a
    // definition override. The record of the player's own kind can thus stay in place for the way
    // back.
    EXPECT_EQ(registry.actor(-1)->model, "override-player");
    EXPECT_TRUE(s.assets.rigs.contains("override-player"));
    ASSERT_TRUE(s.assets.model_sources.contains("override-player"));
    EXPECT_EQ(s.assets.model_sources.at("override-player").size(), 15u);
    ASSERT_TRUE(s.world.player()->definition_override);
    EXPECT_EQ(s.world.player()->definition_override->kind, -1);
    ASSERT_TRUE(s.player_model.original);
    EXPECT_EQ(s.player_model.original->actor.model, own_model);
    EXPECT_EQ(s.player_model.selection.body, "disc:RUNNER");
    EXPECT_TRUE(s.player_model.validate_state(s.world, s.assets).ok());
    // The world steps on with the new body.
    run_updates(s, 30);

    // Back to nothing: the saved record, slots and turn rate.
    synced = Override::sync_optional(s, nullptr, player_library(), nullptr, wearing(""));
    ASSERT_TRUE(synced.ok()) << synced.error();
    EXPECT_TRUE(*synced);
    EXPECT_FALSE(s.world.player()->definition_override);
    EXPECT_FALSE(s.assets.rigs.contains("override-player"));
    EXPECT_FALSE(s.assets.model_sources.contains("override-player"));
    EXPECT_EQ(s.world.instances[s.world.player_id].rig.attachments, own_attachments);
    EXPECT_EQ(s.world.player()->turn, own_turn);
    // The saved original is kept after it has been put back. A test that wants to know whether a
    // body is worn has to look at the definition override instead.
    EXPECT_TRUE(s.player_model.original);
}

TEST(Morvek2ModelOverride, SwitchingBackAndForthNeverCompounds) {
    Session s = fresh_session();
    const auto wear = [&](const char* body, const char* weapon) {
        const auto synced = Override::sync_optional(s, nullptr, player_library(), nullptr, wearing(body, weapon));
        ASSERT_TRUE(synced.ok()) << synced.error();
    };
    // A, B, A: the weapon's nodes are made once and stay in the scene.
    wear("disc:RUNNER", "");
    wear("disc:KATANA", "disc:KATANA");
    wear("disc:RUNNER", "");
    // The baseline is taken after one full round, because the first use of the katana adds nodes
    // to the scene. Measured before that, the scene would seem to grow.
    const Bytes first = world_bytes(s);
    const Bytes first_assets = codec::encode(s.assets);
    const size_t nodes = s.world.scene.models.size();
    const uint32_t revision = s.world.model_revision;
    for (uint32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        wear("disc:KATANA", "disc:KATANA");
        wear("disc:RUNNER", "");
        // Only the revision moves on, by one per rebuild.
        EXPECT_EQ(s.world.model_revision, revision + 2 * (round + 1));
        // The revision is put back in a copy, so the bytes can be compared without it while the
        // real session keeps counting.
        Session same = s;
        same.world.model_revision = revision;
        EXPECT_EQ(world_bytes(same), first);
        EXPECT_EQ(codec::encode(s.assets), first_assets);
        EXPECT_EQ(s.world.scene.models.size(), nodes);
    }
}

TEST(Morvek2ModelOverride, AWeaponAloneHangsItsModelsWithoutANewMotion) {
    Session s = fresh_session();
    // The area's own player has no joint 13 to hang the blade on.
    EXPECT_EQ(Override::sync_optional(s, nullptr, player_library(), nullptr, wearing("", "disc:KATANA")).error(),
              "Missing Morvek 2 weapon joint");
    // The refused session is replaced, so nothing from the failed call can influence the rest of
    // the test.
    s = fresh_session();
    ASSERT_TRUE(Override::sync_optional(s, nullptr, player_library(), nullptr, wearing("disc:RUNNER")).ok());
    // After ten updates the motion is no longer at its beginning. If hanging the weapon restarted
    // it, the comparison below would show that.
    run_updates(s, 10);
    // A copy and not a reference, because the sync works on this same player.
    const auto before = *s.world.player();
    const auto synced =
        Override::sync_optional(s, nullptr, player_library(), nullptr, wearing("disc:RUNNER", "disc:KATANA"));
    ASSERT_TRUE(synced.ok()) << synced.error();
    EXPECT_TRUE(*synced);
    const auto& player = *s.world.player();
    EXPECT_EQ(player.motion, before.motion);
    EXPECT_EQ(player.position, before.position);
    EXPECT_EQ(player.velocity, before.velocity);
    ASSERT_EQ(s.player_model.attachments.size(), 1u);
    ASSERT_EQ(s.player_model.attachments[0].size(), 2u);  // the root, then the blade's one part
    const auto& rig = s.world.instances[s.world.player_id].rig;
    EXPECT_EQ(rig.attachments[0], s.player_model.attachments[0][0]);
    // The blade is made for rig part 11, which is joint 13 in the numbering of this game's rig.
    // That is why the area's own player, which lacks that joint, was refused above.
    EXPECT_EQ(s.world.scene.models[s.player_model.attachments[0][0]].parent, rig.joints[13]);
    EXPECT_EQ(s.world.scene.models[s.player_model.attachments[0][1]].parent, s.player_model.attachments[0][0]);
    // The cast makes the comparison unsigned, since 0x8000 would be negative in a signed 16-bit
    // value.
    EXPECT_EQ(uint16_t(s.assets.resources.registry.actor(-1)->weapon()), 0x8000u);
}

TEST(Morvek2ModelOverride, AProjectileMovesetThroughTheBodyBringsOnlyItsLooks) {
    Session s = fresh_session();
    const auto synced =
        Override::sync_optional(s, nullptr, player_library(), nullptr, wearing("disc:GHOST", "", "", "", true));
    ASSERT_TRUE(synced.ok()) << synced.error();
    EXPECT_TRUE(*synced);
    EXPECT_EQ(s.player_model.selection.moveset, "disc:GHOST");
    EXPECT_EQ(s.assets.resources.registry.actor(-1)->model, "override-player");
}

TEST(Morvek2ModelOverride, EveryRebuildRaisesTheModelRevisionSkippingZero) {
    Session s = fresh_session();
    // One more than the largest 32-bit value wraps to 0, and since 0 is skipped the next revision
    // is 1.
    s.world.model_revision = std::numeric_limits<uint32_t>::max();
    const auto wear = [&](const char* body) {
        const auto synced = Override::sync_optional(s, nullptr, player_library(), nullptr, wearing(body));
        ASSERT_TRUE(synced.ok()) << synced.error();
    };
    wear("disc:RUNNER");
    EXPECT_EQ(s.world.model_revision, 1u);
    wear("disc:RUNNER");  // current: no rebuild
    EXPECT_EQ(s.world.model_revision, 1u);
    // Refused before anything changes.
    EXPECT_FALSE(Override::sync_optional(s, nullptr, player_library(), nullptr, wearing("pack:")).ok());
    EXPECT_EQ(s.world.model_revision, 1u);
    // Going back to the player's own model is a rebuild too and counts like any other.
    wear("");
    EXPECT_EQ(s.world.model_revision, 2u);
    // A voice alone never rebuilds.
    ASSERT_TRUE(Override::sync_optional(s, nullptr, player_library(), nullptr, wearing("", "", "morvek2:quira")).ok());
    EXPECT_EQ(s.world.model_revision, 2u);
}

TEST(Morvek2ModelOverride, AMovesetFollowingTheBodyBringsWhatMovesItHas) {
    const auto pack = shared(runner_pack());
    struct Case {
        const char* name;
        const char* body;
        bool worn;  // "override-player" registered
    };
    // Neither brings a moveset: no moves and no error, the moveset key still
    // the body's.
    const std::vector<Case> cases{
        {"a custom body", "pack:Runner", false},
        {"a library body without moves", "disc:RUNNER", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s = fresh_session();
        const auto settings = wearing(c.body, "", "", "", true);
        const auto synced = Override::sync_optional(s, nullptr, player_library(), pack, settings);
        ASSERT_TRUE(synced.ok()) << synced.error();
        EXPECT_TRUE(*synced);
        // The moveset key is recorded even though no moves came with it. Without it the settings
        // would not count as current, and each frame would start another rebuild.
        EXPECT_EQ(s.player_model.selection.moveset, c.body);
        // A custom body stays in the override and registers nothing in the assets, whereas a
        // library body gets its own rig and a definition override on the player.
        EXPECT_EQ(s.assets.rigs.contains("override-player"), c.worn);
        EXPECT_EQ(s.world.player()->definition_override.has_value(), c.worn);
        EXPECT_TRUE(s.player_model.current(settings));
        EXPECT_TRUE(s.player_model.validate_state(s.world, s.assets).ok());
    }
}

// The donor: the first mission at its defaults after one second.
TEST(Morvek2ModelOverride, TheDonorIsTheFirstMissionAfterOneSecond) {
    morvek_test::MissionKit kit;
    // This has to be set before the assets are made from the kit in the next step.
    kit.every_stage = true;
    const auto assets = kit.game_assets();
    ASSERT_TRUE(assets.ok()) << assets.error();
    const auto game = models::donor(*assets);
    ASSERT_TRUE(game.ok()) << game.error();
    // At 30 updates to the second, a donor that has run for one second stands at tick 30.
    EXPECT_EQ((*game)->tick, 30u);
}

TEST(Morvek2ModelOverride, AWornBodySavedRestoredAndSteppedGoesOnAsTheUnbrokenRun) {
    Session original = fresh_session();
    ASSERT_TRUE(
        Override::sync_optional(original, nullptr, player_library(), nullptr, wearing("disc:KATANA", "disc:KATANA"))
            .ok());
    run_updates(original, 20);
    // The save is made in the middle of a run, with a weapon hung and the motion under way, so
    // nodes and registrations that only a sync creates have to be in it as well.
    const Bytes saved = state::serialise(state::snapshot(original));
    auto read = codec::decode<state::State>(saved);
    ASSERT_TRUE(read.ok()) << read.error();
    auto restored = std::move(read).value().restore(nullptr);
    ASSERT_TRUE(restored.ok()) << restored.error();
    Session copy = std::move(restored).value();
    // This comes before either session steps on. It separates an error in saving or restoring from
    // one that appears only during play.
    EXPECT_EQ(state::serialise(state::snapshot(copy)), saved);
    run_updates(original, 300);
    // Both runs start the pad sequence from its beginning, so the two sessions get identical input
    // and any difference must come from what the restore brought back.
    run_updates(copy, 300);
    EXPECT_EQ(world_bytes(copy), world_bytes(original));
    EXPECT_EQ(state::serialise(state::snapshot(copy)), state::serialise(state::snapshot(original)));
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::model_override_test
