// `preview-models`: the model map, the selection, the framing and the
// images and index of kit models on Mesa.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "assets/format.h"
#include "core/game/game.h"
#include "pc/capture/models.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/catalog.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_program.h"
#include "tests/support/mission_kit.h"
#include "tests/support/pack_folder.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::capture::models {
namespace {

using nlohmann::json;
using render_mesh::Vertex;

// An id that equals a key picks that model alone, even when longer keys lie below it: actors/0094
// does not bring in actors/0094/0. Otherwise the id must be a whole group name followed by a slash
// in some key, so actors leaves actorsx out and act matches nothing. One bad id refuses the whole
// request.
TEST(PreviewModels, SelectionIsASetOfKeysAndGroups) {
    ModelMap models;
    // actors/0094 is both a model and the start of two other keys, and actorsx shares its letters
    // with a group without being in it.
    for (const char* key : {"actors/0094", "actors/0094/0", "actors/0094/1", "actors/0095", "actorsx", "common/26"})
        models[key] = Model{key, {}};
    using Keys = std::set<std::string>;
    // An empty error marks a row that must succeed; expected is compared in those rows only.
    const struct {
        std::vector<std::string> ids;
        Keys expected;
        std::string error;
    } cases[] = {
        {{"actors/0094"}, {"actors/0094"}, ""},
        {{"actors"}, {"actors/0094", "actors/0094/0", "actors/0094/1", "actors/0095"}, ""},
        {{"actors/0095", "actors/0094", "actors/0095"}, {"actors/0094", "actors/0095"}, ""},
        {{"actors/0094/1", "actors"}, {"actors/0094", "actors/0094/0", "actors/0094/1", "actors/0095"}, ""},
        {{"common"}, {"common/26"}, ""},
        {{"actors/0094", "act"}, {}, "Unknown model or model group act"},
        {{"actors/"}, {}, "Unknown model or model group actors/"},
        {{""}, {}, "Unknown model or model group "},
    };
    for (const auto& c : cases) {
        // The last id names the case, and in the refused rows it is the one the error quotes.
        SCOPED_TRACE(c.ids.back());
        const auto chosen = select(models, c.ids);
        if (c.error.empty()) {
            ASSERT_TRUE(chosen) << chosen.error();
            EXPECT_EQ(*chosen, c.expected);
        } else {
            EXPECT_EQ(chosen.error(), c.error);
        }
    }
}

// Only the position is set; the framing cases vary nothing else.
Vertex at(float x, float y, float z) {
    Vertex v;
    v.position = {x, y, z};
    return v;
}

// The radius is half the diagonal of the box round all vertices, but at least 0.5: a diagonal of
// 0.8 gives 0.4 and is raised to 0.5, while 10 gives 5. The target is the middle of the box and
// each eye stands 2.8 radii from it, so for the diagonal of 10 the target's x is 6 and the eyes
// are 14 away.
TEST(PreviewModels, FramingRadiusAndEyes) {
    const struct {
        float diagonal;
        float radius;
    } cases[] = {{0.8f, 0.5f}, {1.0f, 0.5f}, {10.0f, 5.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diagonal);
        // The box's diagonal along x: one vertex of each source.
        MeshData original, pack;
        // One end of the box comes from the opaque list of one mesh and the other from the
        // translucent list of the other mesh. If either source or either list were passed over,
        // the box would shrink to a point and the target's x would miss the middle. Both sources
        // share one framing, so their images can be compared.
        original.opaque = {at(1.0f, 2.0f, 3.0f)};
        pack.translucent = {{1, {at(1.0f + c.diagonal, 2.0f, 3.0f)}}};
        const auto framing = frame("m", original, pack);
        ASSERT_TRUE(framing) << framing.error();
        EXPECT_FLOAT_EQ(framing->radius, c.radius);
        EXPECT_FLOAT_EQ(framing->target[0], 1.0f + c.diagonal / 2);
        for (const View& view : kViews) {
            // The distance is checked for every view, as the views may differ in direction but not
            // in how large the model appears.
            const auto e = eye(*framing, view);
            const float dx = e[0] - framing->target[0], dy = e[1] - framing->target[1], dz = e[2] - framing->target[2];
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2.8f * c.radius, 1e-4f) << view.name;
        }
    }
    // The side views 6.84° above the horizontal (negative y is up).
    const Framing unit{{0, 0, 0}, 0.5f};
    // With the target at the origin the eye's coordinates are the offset itself. Both signs are
    // turned because the front eye lies towards negative y and negative z; an eye below the model
    // or behind it would give another angle.
    const auto front = eye(unit, kViews[0]);
    EXPECT_NEAR(std::atan2(-front[1], -front[2]) * 180.0 / 3.14159265358979, 6.84, 0.01);
    const float nan = std::nanf("");
    MeshData odd;
    // A NaN must not spread into the box. What remains has no extent, so the radius falls back to
    // its least value, 0.5, instead of becoming NaN.
    odd.opaque = {at(nan, 0, 0), at(0, 0, 0)};
    EXPECT_FLOAT_EQ(frame("m", odd, {})->radius, 0.5f);
    EXPECT_EQ(frame("actors/0094", {}, {}).error(), "Model actors/0094 has no visible faces");
    MeshData empty_entries;
    // A translucent entry whose list holds no vertices counts as nothing to see, so a mesh with
    // entries can still be refused.
    empty_entries.translucent = {{1, {}}};
    EXPECT_FALSE(frame("m", empty_entries, empty_entries));
}

// The disc mesh: opaque faces in one list, each semi-transparent face a
// list of its own with 1 + its page's rate, or 1 untextured; faces after
// the first non-drawable one are not drawn.
TEST(PreviewModels, DiscMeshSplitsSemiTransparentFaces) {
    morvek_assets::model::Geometry g = morvek_test::kit_geometry(5);
    ASSERT_GE(g.faces.size(), 2u);
    std::vector<morvek_assets::model::Face> faces = g.faces;
    // Both searches are dereferenced at once, so the kit geometry must hold at least one opaque
    // and one translucent face. The results are copies that can be changed freely.
    auto opaque = *std::find_if(faces.begin(), faces.end(), [](const auto& f) { return !f.translucent; });
    auto blended = *std::find_if(faces.begin(), faces.end(), [](const auto& f) { return f.translucent; });
    auto textured = blended;
    // The rate is the two bits above the lowest five of the page word. Rate 3 therefore gives the
    // key 1 + 3 = 4 expected below.
    textured.texture = morvek_assets::model::Texture{uint16_t(3 << 5 | 0x100), 0};
    auto plain = blended;
    plain.texture.reset();
    // Clearing the flags is what makes this face non-drawable.
    auto undrawn = opaque;
    undrawn.flags = 0;
    // The second opaque face stands behind the undrawn one on purpose: if drawing went on past it,
    // the opaque list would hold six vertices and not three.
    g.faces = {opaque, textured, plain, undrawn, opaque};
    const std::vector<morvek_assets::model::Geometry> list = {g};
    const Model model{"m", {{list, morvek_core::math::Matrix::identity()}}};
    const MeshData mesh = model.mesh(nullptr);
    EXPECT_EQ(mesh.opaque.size(), 3u);
    ASSERT_EQ(mesh.translucent.size(), 2u);
    // The entries keep the order of the faces, the textured one first, and are not sorted by key:
    // 4 comes before 1.
    EXPECT_EQ(mesh.translucent[0].first, 4);
    EXPECT_EQ(mesh.translucent[1].first, 1);
    EXPECT_EQ(mesh.translucent[0].second.size(), 3u);
    for (const auto& v : mesh.translucent[0].second) EXPECT_TRUE(v.flags & render_mesh::TRANSLUCENT);
}

// Posed actors under their four digits, missing definitions and initial
// motions, and the catalog's models after them.
TEST(PreviewModels, TheModelMap) {
    // A copy, because the end of this test removes definitions and motions, and the shared kit
    // must stay whole for other tests.
    morvek_core::game::Game game = morvek_test::MissionKit::shared();
    const auto models = collect(game);
    ASSERT_TRUE(models) << models.error();
    ASSERT_FALSE(game.assets.character_models().empty());
    for (const auto& [model_number, parts] : game.assets.character_models()) {
        const int16_t number = model_number;
        // The signed number is turned into uint16_t first, so a negative one is written as its
        // four hex digits, -1 as ffff, and not with a minus sign.
        const std::string key = morvek_assets::format("actors/{:04x}", uint16_t(number));
        ASSERT_TRUE(models->contains(key)) << key;
        const Model& model = models->at(key);
        EXPECT_EQ(model.parts.size(), parts.size());
        // The result is used unchecked below: collect has succeeded by now, and it refuses a model
        // without a definition, as the end of this test shows.
        const auto definition = std::find_if(game.assets.characters.begin(), game.assets.characters.end(),
                                             [&](const auto& c) { return c.kind == number; });
        EXPECT_EQ(model.name, definition->name);
    }
    for (const auto& source : visuals::catalog::models(game.assets)) {
        ASSERT_TRUE(models->contains(source.key)) << source.key;
        EXPECT_EQ(models->at(source.key).name, source.label);
    }

    const int16_t first = game.assets.character_models().begin()->first;
    auto& characters = game.assets.characters.edit();
    const auto definition =
        std::find_if(characters.begin(), characters.end(), [&](const auto& c) { return c.kind == first; });
    {
        morvek_core::game::Game without = game;
        // The position is passed on as an index, since definition points into the other game's
        // list and cannot be used with this one.
        without.assets.characters.edit().erase(without.assets.characters.begin() + (definition - characters.begin()));
        EXPECT_EQ(collect(without).error(), "Missing actor definition");
    }
    // The erasure above touched its own copy only, so the definition is still here and the refusal
    // concerns the motion alone.
    definition->motions.clear();
    game.assets.registrations.clear();
    EXPECT_EQ(collect(game).error(), morvek_assets::format("Actor {:04x} has no initial motion", uint16_t(first)));
}

// GoogleTest wants one fixture class for a whole suite, so the tests that need a GL device cannot
// share the name PreviewModels with the plain ones above.
class GlPreviewModels : public morvek_test::GlTest {};

// Rows lie one after another, four bytes a pixel: in a picture 100 wide, x 2 and y 1 start at byte
// (100 + 2) * 4 = 408. Nothing checks the range, so x and y must lie inside the picture.
std::array<uint8_t, 4> pixel(const morvek_test::Picture& p, uint32_t x, uint32_t y) {
    const size_t at = (size_t(y) * p.width + x) * 4;
    return {p.rgba[at], p.rgba[at + 1], p.rgba[at + 2], p.rgba[at + 3]};
}

// Alpha is left out of the comparison; only an exact match of the three colours counts.
size_t count_colour(const morvek_test::Picture& p, std::array<uint8_t, 3> rgb) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < p.rgba.size(); i += 4)
        n += p.rgba[i] == rgb[0] && p.rgba[i + 1] == rgb[1] && p.rgba[i + 2] == rgb[2];
    return n;
}

// One posed actor: twelve images, six entries with one target and six
// eyes; black without a backdrop by default, grey on request; the pack's
// flat green replacement shows in the pack images only.
TEST_F(GlPreviewModels, TwelveImagesAModelAndTheirIndex) {
    const morvek_test::TempDir dir;
    const auto& game = morvek_test::MissionKit::shared();
    const int16_t number = game.assets.character_models().begin()->first;
    const std::string key = morvek_assets::format("actors/{:04x}", uint16_t(number));
    // The key with its slash replaced, since the stem begins file names in a single flat folder.
    const std::string stem = morvek_assets::format("actors_{:04x}", uint16_t(number));
    // Every texture of the model replaced with flat green.
    std::set<std::string> textures;
    // The ids are worked out from the disc's own pixels, as the pack's manifest is keyed by them.
    // Faces without a region are passed over, and the set keeps a texture shared by several faces
    // once.
    for (const auto& part : game.assets.character_models().begin()->second)
        for (const auto& geometry : part.geometry)
            for (const auto& face : geometry.faces)
                if (const auto region = visuals::catalog::face_region(game.assets.vram, face))
                    textures.insert(visuals::catalog::image_id({region->width, region->height},
                                                               region->original_pixels(game.assets.vram)));
    // Without a texture to replace, the pack would change nothing and the search for green below
    // would prove nothing.
    ASSERT_FALSE(textures.empty());
    morvek_test::PackFolder pack(dir / "pack");
    pack.png("green.png", morvek_test::solid(4, 4, {0, 255, 0, 255}));
    json replaced = json::object();
    for (const auto& id : textures) replaced[id] = "green.png";
    pack.manifest["textures"] = replaced;
    pack.write();
    // Set before the first render and kept to the end of the test, so the pack folder must be
    // written by now.
    const morvek_test::ScopedEnv env(
        {{"MORVEK_SETTINGS", std::nullopt}, {"MORVEK_ASSET_PACK", (dir / "pack").string()}});

    // Each backdrop has a folder of its own, as a render refuses one that already holds files.
    for (const bool grey : {false, true}) {
        SCOPED_TRACE(grey);
        const auto out = dir / (grey ? "grey" : "black");
        testing::internal::CaptureStderr();
        // The key is given twice; the six entries below show that the model is drawn once.
        const auto drawn = render(game, out, std::vector<std::string>{key, key}, grey);
        // The capture is ended before the first assertion, which could otherwise leave the test
        // with stderr still redirected.
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(drawn) << drawn.error();
        EXPECT_NE(err.find("Saved " + (out / (stem + "-front-original.png")).string() + "\nSaved " +
                           (out / (stem + "-front-pack.png")).string() + "\n"),
                  std::string::npos);

        const json views = json::parse(morvek_test::read_text(out / "views.json"));
        ASSERT_EQ(views.size(), 6u);
        // The index and 6 views times 2 sources make 13 names. The folder must hold exactly these,
        // so a leftover file fails the test as much as a missing one.
        std::set<std::string> files = {"views.json"}, eyes;
        for (size_t v = 0; v < 6; ++v) {
            const json& entry = views[v];
            EXPECT_EQ(entry["view"], std::string(kViews[v].name));
            EXPECT_EQ(entry["model"], key);
            EXPECT_EQ(entry["stem"], stem);
            EXPECT_EQ(entry["background"], grey ? "grey" : "black");
            EXPECT_EQ(entry["pose"], "idle after 30 motion updates; no gameplay simulation");
            EXPECT_EQ(entry["target"], views[0]["target"]);
            // The set turns into a sorted array without repeats, and the index must list the ids
            // in the same way.
            EXPECT_EQ(entry["textures"], json(textures));
            // The eyes are compared as text; six different strings mean that no two views share a
            // position.
            eyes.insert(entry["eye"].dump());
            for (const char* source : {"original", "pack"})
                files.insert(stem + "-" + std::string(kViews[v].name) + "-" + source + ".png");
        }
        EXPECT_EQ(eyes.size(), 6u);
        std::set<std::string> written;
        for (const auto& e : std::filesystem::directory_iterator(out)) written.insert(e.path().filename().string());
        EXPECT_EQ(written, files);

        const auto original = morvek_test::read_png(out / (stem + "-front-original.png"));
        const auto packed = morvek_test::read_png(out / (stem + "-front-pack.png"));
        ASSERT_TRUE(original && packed);
        // A point near the corner stands for the backdrop, both here and in the coverage count, so
        // the model must not reach it.
        const auto corner = pixel(*original, 2, 2);
        if (grey) {
            EXPECT_NEAR(corner[0], 102, 1);
        } else {
            EXPECT_EQ(corner, (std::array<uint8_t, 4>{0, 0, 0, 255}));
        }
        // The model fills a good part of the frame.
        size_t covered = 0;
        // One pixel in sixteen is looked at, so 2000 hits stand for about 32,000 pixels that
        // differ from the backdrop.
        for (uint32_t y = 0; y < original->height; y += 4)
            for (uint32_t x = 0; x < original->width; x += 4) covered += pixel(*original, x, y) != corner;
        EXPECT_GT(covered, 2000u);
        // No pure green without the pack: this is what makes the green in the other image proof of
        // the replacement.
        EXPECT_EQ(count_colour(*original, {0, 255, 0}), 0u);
        EXPECT_GT(count_colour(*packed, {0, 255, 0}), 0u);
        for (const char* source : {"original", "pack"})
            std::filesystem::copy_file(out / (stem + "-front-" + source + ".png"),
                                       morvek_test::output_dir() /
                                           ("tools-preview-models-" + std::string(grey ? "grey-" : "black-") +
                                            source + ".png"),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // The loop has filled this folder, so the refusal comes from its earlier images.
    EXPECT_EQ(render(game, dir / "black", std::vector<std::string>{key}, false).error(),
              "Preview output must be an empty directory");
    EXPECT_EQ(render(game, dir / "none", std::vector<std::string>{"nothing"}, false).error(),
              "Unknown model or model group nothing");
    // A wrong selection is found before the output folder is made.
    EXPECT_FALSE(std::filesystem::exists(dir / "none"));
}

// The sub-command of the built program on the kit disc: each refusal with
// its text, and a run that writes the images and their index.
TEST_F(GlPreviewModels, TheBuiltProgram) {
    const morvek_test::TempDir dir;
    const morvek_test::KitProgram kit(dir.path());
    const auto run = [&](const std::vector<std::string>& args) { return kit.run(args); };
    const std::string cue = kit.cue();
    const std::string out = (dir / "out").string();
    // Each row holds a name, the arguments and the expected text. The byte FF never occurs in
    // UTF-8. In the last row actors is a good group, yet the unknown one beside it refuses the
    // whole list.
    const morvek_test::Refusal refusals[] = {
        {"too few words", {"preview-models", cue, out}, "Usage: morvek-pc"},
        {"not UTF-8", {"preview-models", cue, out, "actors,\xFF"}, "Model identities must be UTF-8\n"},
        {"an outfit", {"preview-models", cue, out, "actors", "--outfit", "cape"},
         "--outfit requires normal, armour or alternate\n"},
        {"a background", {"preview-models", cue, out, "actors", "--background", "white"},
         "--background requires black or grey\n"},
        {"no background", {"preview-models", cue, out, "actors", "--background"},
         "--background requires black or grey\n"},
        {"an unknown group", {"preview-models", cue, out, "actors,weapon"}, "Unknown model or model group weapon\n"},
    };
    // The successful run below writes to the same folder and needs it empty, so no refusal may
    // leave anything there.
    morvek_test::expect_refusals(kit, refusals, out);
    const auto r = run({"preview-models", cue, out, "actors/0000", "--mission", "3", "--background", "grey"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json views = json::parse(morvek_test::read_text(dir / "out" / "views.json"));
    ASSERT_EQ(views.size(), 6u);
    EXPECT_EQ(views[0]["model"], "actors/0000");
    EXPECT_EQ(views[0]["background"], "grey");
    // One model, six views and two sources make twelve pictures.
    EXPECT_EQ(morvek_test::pictures_in(dir / "out"), 12u);
}

}  // namespace
}  // namespace morvek_pc::capture::models
