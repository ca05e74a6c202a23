// Metal weapons: which identities are metal, which triangles look like
// metal and how they are sampled, and the meshes of imported weapons.
#include "pc/visuals/weapons.h"

#include <gtest/gtest.h>

#include "assets/weapon/weapons.h"
#include "pc/settings/presets.h"
#include "pc/visuals/models/weapon_meshes.h"
#include "tests/support/model_files.h"
#include "tests/support/texture_files.h"

namespace {

namespace weapons = morvek_pc::visuals::weapons;
namespace models = morvek_pc::visuals::models;
namespace render_mesh = morvek_pc::render_mesh;
using morvek_pc::visuals::pixels::Image;
using render_mesh::Vertex;

// The digits after "weapons/" are expected to be read as hex ("00ff" is metal), with 1 to 3
// excluded and one "/grip" ending allowed. A second "/grip", or no number at all, makes the key
// fail. Under "morvek2/weapons/" the prefix alone decides, so even an empty name counts as metal.
TEST(MetalWeapons, Keys) {
    const struct {
        const char* key;
        bool metal;
    } cases[] = {
        {"weapons/0001", false},
        {"weapons/0002", false},
        {"weapons/0003", false},
        {"weapons/0003/grip", false},
        {"weapons/0004", true},
        {"weapons/0004/grip", true},
        {"weapons/00ff", true},
        {"weapons/7fff", true},
        {"weapons/8000", false},  // past a signed 16-bit number
        {"weapons/-1", true},
        {"weapons/zz", false},
        {"weapons/", false},
        {"weapons/grip", false},
        {"weapons/0004/grip/grip", false},
        {"morvek2/weapons/sword", true},
        {"morvek2/weapons/", true},
        {"actors/0004/0", false},
        {"common/4", false},
    };
    for (const auto& c : cases) EXPECT_EQ(weapons::metal_weapon(c.key), c.metal) << c.key;
}

// Without the TEXTURED flag the vertex has no texture to sample, so its colour alone stands for
// the surface. The remaining fields keep their defaults.
Vertex coloured(std::array<float, 3> color, uint32_t flags = 0, uint32_t material = 0) {
    Vertex v;
    v.color = color;
    v.flags = flags;
    v.material = material;
    return v;
}

// Bright with nearly equal channels, the look that should pass as metal.
constexpr std::array<float, 3> kGrey{0.8f, 0.8f, 0.75f};
constexpr std::array<float, 3> kRed{1.0f, 0.0f, 0.0f};
// About a quarter of kGrey with the same balance of channels, so a triangle in it can fail for its
// darkness but not for its hue.
constexpr std::array<float, 3> kDark{0.2f, 0.2f, 0.19f};

// The verdict is per triangle: two grey corners of three are enough, one is not, and all three
// vertices get the same flag. Translucency is taken from the first corner alone. In the last case
// the translucent second corner still has to count as grey, since the first corner by itself would
// be outvoted.
TEST(MetalWeapons, MarkingBySamples) {
    const morvek_assets::texture::Vram vram;
    const struct {
        const char* name;
        std::vector<Vertex> triangle;
        bool metal;
    } cases[] = {
        {"two grey, one red", {coloured(kGrey), coloured(kRed), coloured(kGrey)}, true},
        {"one grey, two red", {coloured(kGrey), coloured(kRed), coloured(kRed)}, false},
        {"all dark", {coloured(kDark), coloured(kDark), coloured(kDark)}, false},
        {"blended", {coloured(kGrey, render_mesh::TRANSLUCENT), coloured(kGrey), coloured(kGrey)}, false},
        {"blended later corner only", {coloured(kGrey), coloured(kGrey, render_mesh::TRANSLUCENT), coloured(kRed)},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // mark_metal writes flags into the vector it is given, so it works on a copy of the const
        // case.
        auto vertices = c.triangle;
        vertices.push_back(coloured(kGrey));  // a trailing vertex is no triangle
        weapons::mark_metal(vertices, vram, {});
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(bool(vertices[i].flags & render_mesh::WEAPON_METAL), c.metal);
        // The fourth vertex is grey on purpose: its colour cannot be what keeps it unmarked, only
        // its place outside a full group of three.
        EXPECT_FALSE(vertices[3].flags & render_mesh::WEAPON_METAL);
    }
}

// The image pointer is never null here. Image{} gives a pointer to an empty image, which is a
// different case from a material without an image.
models::Material material(Image image, std::optional<morvek_pc::visuals::catalog::Region> region = std::nullopt) {
    return {"m", std::make_shared<const Image>(std::move(image)), std::nullopt, region};
}

// A vertex's material number counts from 1: number 1 is materials[0], and 0 means no material. The
// cases go through the possible sources of a sample in turn: a material's image, white, and the
// texture memory.
TEST(MetalWeapons, SamplesFromTheImageTheTextureMemoryOrWhite) {
    // A 2 x 1 image: grey on the left, red on the right, over a 4 x 2 region.
    const Image halves{2, 1, {200, 200, 190, 255, 255, 0, 0, 255}};
    // The region covers u 8 to 12 and v 8 to 10, and the two image columns stretch over its width.
    // For u = 9, (9 - 8) / 4 * 2 = 0.5 falls in the grey column 0; for u = 11 the result is 1.5,
    // the red column 1.
    const morvek_pc::visuals::catalog::Region region{0x101, 0, 8, 8, 4, 2};
    // The last image claims 2 x 2 pixels, which take 16 bytes at four per pixel, but holds 4.
    // Those bytes are nearly black, so a metal verdict cannot come from reading them.
    const std::vector<models::Material> materials{material(halves, region), material(Image{}),
                                                  material(Image{2, 2, {1, 2, 3, 4}})};
    // The vertex colour is white, which is bright and grey itself, so a verdict of not metal has
    // to come from the sampled texture.
    auto at = [](float u, uint32_t material) {
        Vertex v = coloured({1, 1, 1}, render_mesh::TEXTURED, material);
        v.uv = {u, 8};
        return v;
    };
    const morvek_assets::texture::Vram vram;
    const struct {
        const char* name;
        std::vector<Vertex> triangle;
        bool metal;
    } cases[] = {
        {"left of the region", {at(8, 1), at(9, 1), at(7, 1)}, true},
        {"right of the region", {at(11, 1), at(10.5f, 1), at(30, 1)}, false},
        // An empty image, or one whose bytes fall short, samples white.
        {"empty image", {at(0, 2), at(0, 2), at(0, 2)}, true},
        {"short image", {at(0, 3), at(0, 3), at(0, 3)}, true},
        // A material past the list: the texture memory, all zero here.
        {"material past the list", {at(0, 9), at(0, 9), at(0, 9)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto vertices = c.triangle;
        weapons::mark_metal(vertices, vram, materials);
        for (const auto& v : vertices) EXPECT_EQ(bool(v.flags & render_mesh::WEAPON_METAL), c.metal);
    }

    // Textured vertices without a material read their texel: grey at
    // column 64, red at 65 of a 15-bit page 1.
    const auto texels = morvek_test::vram_with({{.x = 64, .y = 0, .width = 2, .height = 1,
                                                 .words = {uint16_t(24 | 24 << 5 | 23 << 10), 31}}});
    // Page 0x101 is 1 | 2 << 7, so u = 0 reads column 64 and u = 1 column 65. The first word holds
    // 24, 24 and 23 of 31 in its five-bit channels, the second only a full red.
    auto texel = [](float u) {
        Vertex v = coloured({1, 1, 1}, render_mesh::TEXTURED);
        v.page = 0x101;
        v.uv = {u, 0};
        return v;
    };
    // Metal needs two grey samples here, so u = 0.4 must still read the grey texel at column 64.
    std::vector<Vertex> grey{texel(0), texel(0.4f), texel(1)};
    weapons::mark_metal(grey, texels, {});
    EXPECT_TRUE(grey[0].flags & render_mesh::WEAPON_METAL);
    // The same two texels with the majority reversed: two red corners outvote the grey one.
    std::vector<Vertex> red{texel(1), texel(1), texel(0)};
    weapons::mark_metal(red, texels, {});
    EXPECT_FALSE(red[0].flags & render_mesh::WEAPON_METAL);
}

// The weapon is one textured triangle. Its mesh must carry its own images and coordinates, so that
// drawing it does not depend on what the texture memory holds at the time.
TEST(ImportedWeapons, GetAMeshFreeOfTheTextureMemory) {
    morvek_assets::weapon::ImportedModel weapon;
    weapon.key = "morvek2/weapons/blade";
    weapon.name = "Blade";
    // The filled patch begins at column 64, where page 1 starts, and is 16 texels square, so the
    // face's coordinates from 0 to 15 stay inside it.
    weapon.vram = std::make_shared<const morvek_assets::texture::Vram>(
        morvek_test::vram_with({{.x = 64, .y = 0, .width = 16, .height = 16, .fill = 0x1234}}));
    morvek_assets::model::Geometry g;
    g.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
    auto face = morvek_test::polygon_face(1, {0, 1, 2});
    face.texture = morvek_assets::model::Texture{uint16_t(1 | 2 << 7), 0};
    face.corners[0].uv = {0, 0};
    face.corners[1].uv = {15, 0};
    face.corners[2].uv = {0, 15};
    g.faces.push_back(face);
    weapon.geometry = {g};

    // Smoothing and detail are set by hand below, so the mesh does not depend on what preset 0
    // holds for them.
    auto graphics = morvek_pc::settings::presets::preset(0);
    graphics.smooth_models = false;
    graphics.model_detail = 0;
    // The same guarantees have to hold with the asset pack on and off.
    for (const bool pack : {false, true}) {
        SCOPED_TRACE(pack);
        graphics.asset_pack = pack;
        const auto meshes = models::weapon_meshes(weapon, weapon.geometry, graphics);
        ASSERT_TRUE(meshes.ok()) << meshes.error();
        ASSERT_EQ(meshes->meshes.size(), 1u);
        const auto& mesh = meshes->meshes.begin()->second;
        // Meshes are stored under the identity of the geometry, so a caller holding the same
        // geometry can find its mesh again.
        EXPECT_EQ(meshes->meshes.begin()->first, models::identity(weapon.geometry));
        ASSERT_FALSE(meshes->materials.empty());
        // A region would tie the material to an area of a texture page, as in the sampling test
        // above.
        for (const auto& m : meshes->materials) EXPECT_FALSE(m.region);
        for (const auto& v : mesh.vertices) {
            // The face's own coordinates run up to 15. Any that reached the mesh unconverted would
            // break this range of half a unit around zero.
            EXPECT_GE(v.uv[0], -0.5f);
            EXPECT_LE(v.uv[0], 0.5f);
        }
    }
    // The source texture memory is still required for building the mesh. Without it the call has
    // to return an error, not an untextured mesh.
    weapon.vram = nullptr;
    EXPECT_FALSE(models::weapon_meshes(weapon, weapon.geometry, graphics).ok());
}

}  // namespace
