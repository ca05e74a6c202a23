// The review scene's pure parts: the back-to-front order of blended
// batches and the images' index document.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "core/game/game.h"
#include "pc/capture/review.h"
#include "pc/visuals/catalog.h"
#include "pc/settings/settings.h"
#include "pc/settings/store.h"
#include "pc/storage/storage.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/gpu_device.h"
#include "tests/support/mission_kit.h"
#include "tests/support/pack_folder.h"
#include "tests/support/png_reader.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::capture::review {
namespace {

using nlohmann::json;
using render_mesh::Vertex;

// A batch whose vertices lie at the given view-space depths (the identity
// view: z is the depth), each tagged by `mark` in its colour.
BlendBatch at(uint8_t blend, std::vector<float> depths, float mark) {
    // An empty depth list gives a batch without vertices. Depths go into z alone, so under the
    // identity view {-20, -40} has the mean -30.
    std::vector<Vertex> vertices;
    for (const float z : depths) {
        Vertex v;
        v.position = {0, 0, z};
        v.color = {mark, 0, 0};
        vertices.push_back(v);
    }
    return {blend, vertices};
}

// Reads the batch order back from a result: the red of a batch's first vertex, which at() set to
// its mark. A batch with an empty range has no vertex to read and shows as -1.
std::vector<float> marks(const render_effects::Geometry& g) {
    std::vector<float> out;
    // The range check also guards the index: an empty batch that sorts last starts at
    // vertices.size(), one past the end.
    for (const auto& b : g.batches) out.push_back(b.range.start < b.range.end ? g.vertices[b.range.start].color[0] : -1);
    return out;
}

// Batches sort by ascending mean view-space z. The eye looks along negative z, so the most
// negative mean is the farthest: in "farther first" the means -10, -500 and -30 give the marks 2,
// 3, 1. The NaN and signed-zero cases pin a total order, which a plain < does not give, as NaN
// compares false with everything and the two zeros compare equal.
TEST(ReviewEffects, BackToFrontStable) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::vector<BlendBatch> batches;
        std::vector<float> order;  // the marks, sorted
    } cases[] = {
        // Means -2 and -2: equal keys keep their input order.
        {"equal means", {at(1, {-1, -3}, 1), at(2, {-2}, 2)}, {1, 2}},
        {"farther first", {at(1, {-10}, 1), at(2, {-500}, 2), at(3, {-20, -40}, 3)}, {2, 3, 1}},
        {"NaN after +inf", {at(1, {nan}, 1), at(2, {inf}, 2), at(3, {-inf}, 3)}, {3, 2, 1}},
        // An empty batch's mean is -0.0 / 1; a vertex at z 0 gives +0.0.
        {"-0.0 before +0.0", {at(1, {0.0f}, 1), {2, {}}}, {-1, 1}},
        {"an empty batch", {at(4, {5}, 1), {3, {}}, at(2, {-5}, 2)}, {2, -1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = effects(c.batches, glm::mat4(1.0f));
        EXPECT_EQ(marks(g), c.order);
        // One contiguous range per batch, in order, with its blend.
        uint32_t next = 0;
        // A gap or an overlap shows as a start that differs from the previous end; an empty batch
        // leaves `next` where it was.
        for (const auto& b : g.batches) {
            EXPECT_EQ(b.range.start, next);
            next = b.range.end;
        }
        EXPECT_EQ(next, g.vertices.size());
        ASSERT_EQ(g.batches.size(), c.batches.size());
    }
    // The last case again, for its exact ranges: the batch at -5 takes vertex 0, so the empty one
    // after it is {1, 1} and keeps its blend 3.
    const auto empty = effects({at(4, {5}, 1), {3, {}}, at(2, {-5}, 2)}, glm::mat4(1.0f));
    EXPECT_EQ(empty.batches[1], (render_effects::Batch{{1, 1}, 3}));
    EXPECT_EQ(empty.batches[0].blend, 2);

    // Through a camera: the batch farther from the eye comes first.
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, -1, 0));
    std::vector<BlendBatch> along;
    // The eye looks along +x, so view z is -x and the means are -100, -900 and -300. World z is 0
    // for all three, so a sort that ignored the view would leave the input order.
    for (const float x : {100.0f, 900.0f, 300.0f}) {
        Vertex v;
        v.position = {x, 0, 0};
        v.color = {x, 0, 0};
        along.push_back({1, {v}});
    }
    EXPECT_EQ(marks(effects(along, view)), (std::vector<float>{900, 300, 100}));
}

TEST(ReviewViews, DocumentFormat) {
    // Floats are widened to double, so 0.1f shows its real value 0.10000000149011612. NaN and
    // infinity end up as null, since JSON has no such numbers.
    const json entries = json::array({
        json{{"view", "front"},
             {"distance", number(2800.0f)},
             {"fov", number(0.1f)},
             {"eye", json::array({number(std::nanf("")), number(-1.5f), number(INFINITY)})},
             {"count", 3},
             {"Upper", true}},
        json{{"view", "back"}},
    });
    // The exact bytes matter: keys in byte order, which puts "Upper" before the lower-case names,
    // two spaces a level and no final newline.
    const std::string text = views_text(entries);
    EXPECT_EQ(text,
              "[\n"
              "  {\n"
              "    \"Upper\": true,\n"
              "    \"count\": 3,\n"
              "    \"distance\": 2800.0,\n"
              "    \"eye\": [\n"
              "      null,\n"
              "      -1.5,\n"
              "      null\n"
              "    ],\n"
              "    \"fov\": 0.10000000149011612,\n"
              "    \"view\": \"front\"\n"
              "  },\n"
              "  {\n"
              "    \"view\": \"back\"\n"
              "  }\n"
              "]");
    EXPECT_EQ(views_text(json::array()), "[]");
    EXPECT_EQ(image_name("0123456789abcdef0123456789abcdef", "front", kSources[0]),
              "0123456789abcdef0123456789abcdef-front-original.png");
    EXPECT_EQ(image_name("actors_0094", "left", kSources[1]), "actors_0094-left-pack.png");

    // Written into the folder and read back as the same array by python3.
    morvek_test::TempDir dir;
    // write_views() takes the folder and picks the name views.json itself; the file must hold the
    // text of views_text() unchanged.
    ASSERT_TRUE(write_views(dir.path(), entries).ok());
    EXPECT_EQ(morvek_test::read_text(dir / "views.json"), text);
    // A regular file stands where the folder should be, so the write cannot succeed and has to
    // report that in its status.
    ASSERT_TRUE(morvek_test::write_text(dir / "file", ""));
    EXPECT_FALSE(write_views(dir / "file", entries).ok());
    // The skip returns from the test here, so the checks above have run even where python3 is
    // absent.
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    const auto run = morvek_test::run(
        {"python3", "-c",
         "import json,sys; d=json.load(open(sys.argv[1])); print(d[0]['distance'], d[0]['fov'], d[0]['eye'])",
         (dir / "views.json").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Python prints the shortest digits that give back the same double, so both numbers must
    // survive exactly; 2800.0 would print as 2800 had it been written as an integer.
    EXPECT_EQ(run.out, "2800.0 0.10000000149011612 [None, -1.5, None]\n");
}

// ---------------------------------------------------------------------------
// The review renderer on Mesa

class GlReview : public morvek_test::GlTest {};

// Four bytes a pixel, row by row, with no bounds check: x and y must lie inside the picture. In a
// picture 1280 wide, (640, 360) starts at byte (360 * 1280 + 640) * 4 = 1845760.
std::array<uint8_t, 4> pixel(const morvek_test::Picture& p, uint32_t x, uint32_t y) {
    const size_t at = (size_t(y) * p.width + x) * 4;
    return {p.rgba[at], p.rgba[at + 1], p.rgba[at + 2], p.rgba[at + 3]};
}

// The grey backdrop fills every pixel that no geometry covers and lies
// behind a screen quad at depth 0.1; each image says where it was saved,
// the disc's before the pack's.
TEST_F(GlReview, BackdropBehindAScreenQuad) {
    // Cleared before create(), which takes its settings and pack from the environment; values left
    // in the caller's shell could change the colours checked below.
    const morvek_test::ScopedEnv env({{"MORVEK_SETTINGS", std::nullopt}, {"MORVEK_ASSET_PACK", std::nullopt}});
    const morvek_test::TempDir dir;
    auto review = Review::create(morvek_test::MissionKit::shared());
    ASSERT_TRUE(review) << review.error();
    EXPECT_TRUE(review->lights.empty());
    // 0.4 of 255 is 102, the grey the pixel loop looks for.
    renderer::Mesh backdrop = review->backdrop(0.4f);
    const render_effects::Vec3 white = {1.0f, 1.0f, 1.0f};
    // The corners go row by row, not round the rim: two at y -40, then two at y 40.
    const auto front = render_effects::quad({{{-40, -40, 0.1f}, {40, -40, 0.1f}, {-40, 40, 0.1f}, {40, 40, 0.1f}}},
                                            {white, white, white, white}, std::nullopt, 0);
    renderer::Mesh quad = review->renderer.upload(front);
    renderer::Mesh* meshes[] = {&backdrop, &quad};
    testing::internal::CaptureStderr();
    std::vector<std::filesystem::path> paths;
    for (const std::string_view source : kSources) {
        paths.push_back(dir / image_name("backdrop", "front", source));
        const auto drawn = review->capture(glm::mat4(1.0f), meshes, nullptr, source == "pack", paths.back());
        ASSERT_TRUE(drawn) << drawn.error();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Saved " + paths[0].string() + "\nSaved " + paths[1].string() + "\n");
    const auto png = morvek_test::read_png(paths[0]);
    ASSERT_TRUE(png);
    // The loop below has the centre (640, 360) and the scale written in, so another image size
    // must stop the test here.
    ASSERT_EQ(png->width, 1280u);
    ASSERT_EQ(png->height, 720u);
    std::filesystem::copy_file(paths[0], morvek_test::output_dir() / "tools-review-backdrop.png",
                               std::filesystem::copy_options::overwrite_existing);
    // The quad spans 40 of the 120 units from the centre to the top.
    size_t grey = 0;
    size_t other = 0;
    for (uint32_t y = 0; y < png->height; ++y) {
        for (uint32_t x = 0; x < png->width; ++x) {
            const auto p = pixel(*png, x, y);
            // Three pixels a unit on both axes.
            const float dx = std::abs(float(x) + 0.5f - 640.0f);
            const float dy = std::abs(float(y) + 0.5f - 360.0f);
            // The quad's edge is 120 pixels from the centre. Between 118 and 122 a pixel is not
            // judged, so rounding at the rim cannot fail the test.
            const bool inside = dx < 118.0f && dy < 118.0f;
            const bool outside = dx > 122.0f || dy > 122.0f;
            const bool is_grey = std::abs(int(p[0]) - 102) <= 1 && p[0] == p[1] && p[1] == p[2];
            if (outside) {
                grey += is_grey;
                if (!is_grey) ADD_FAILURE() << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
            }
            if (inside) other += !is_grey;
            // Leaves at the first bad pixel; a wrong backdrop would otherwise log hundreds of
            // thousands of failures.
            if (grey + other > 0 && ::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GT(grey, 500'000u);
    // Pixel centres lie on halves, so 118 columns fit on either side of the centre and 236 * 236
    // is the whole inside area: not one pixel there may show the backdrop.
    EXPECT_GT(other, 236u * 236u - 1);
    const auto centre = pixel(*png, 640, 360);
    EXPECT_GT(int(centre[0]), 150) << int(centre[0]);
    // Without a pack the two sources draw alike.
    EXPECT_EQ(morvek_test::read_png(paths[1])->rgba, png->rgba);
}

// Two screen quads on two of the kit's textures, the left one's replaced by
// the pack with flat green: the pack image differs from the disc's exactly
// inside the left quad.
TEST_F(GlReview, ThePackImageDiffersWhereTheReplacedTextureShows) {
    const auto& game = morvek_test::MissionKit::shared();
    // Keyed by id, so regions that share an id count once and the first one stays. Two entries are
    // then two different ids, and replacing one leaves the other alone.
    std::map<std::string, visuals::catalog::Region> textures;
    for (const auto& [region, id] : visuals::catalog::regions(game.assets))
        if (region.width >= 4 && region.height >= 4) textures.emplace(id, region);
    // Both iterators below are dereferenced, so two entries must exist.
    ASSERT_GE(textures.size(), 2u);
    const auto replaced = textures.begin();
    const auto kept = std::next(replaced);

    const morvek_test::TempDir dir;
    // The manifest maps a texture's id to its image file. The folder has to be complete before
    // create(), which loads the pack.
    morvek_test::PackFolder folder(dir / "pack");
    folder.png("green.png", morvek_test::solid(8, 8, {0, 255, 0, 255}));
    folder.manifest["textures"] = {{replaced->first, "green.png"}};
    folder.write();
    const morvek_test::ScopedEnv env(
        {{"MORVEK_SETTINGS", std::nullopt}, {"MORVEK_ASSET_PACK", (dir / "pack").string()}});
    auto review = Review::create(game);
    ASSERT_TRUE(review) << review.error();
    ASSERT_TRUE(review->pack.textures.contains(replaced->first));

    const render_effects::Vec3 white = {1.0f, 1.0f, 1.0f};
    const auto textured = [&](const visuals::catalog::Region& r, float x0, float x1) {
        const render_effects::QuadTexture texture{r.width, r.height, r.page, r.palette, uint8_t(r.u), uint8_t(r.v)};
        return render_effects::quad({{{x0, -60, 0.1f}, {x1, -60, 0.1f}, {x0, 60, 0.1f}, {x1, 60, 0.1f}}},
                                    {white, white, white, white}, texture, 0);
    };
    std::vector<render_mesh::Vertex> vertices;
    // Both quads share one mesh, so the replacement has to work by texture and not by mesh.
    for (const auto& v : textured(replaced->second, -200, -20)) vertices.push_back(v);
    for (const auto& v : textured(kept->second, 20, 200)) vertices.push_back(v);
    renderer::Mesh backdrop = review->backdrop(0.4f);
    renderer::Mesh quads = review->renderer.upload(vertices);
    renderer::Mesh* meshes[] = {&backdrop, &quads};
    testing::internal::CaptureStderr();
    std::vector<std::filesystem::path> paths;
    for (const std::string_view source : kSources) {
        paths.push_back(dir / image_name("quads", "front", source));
        // The meshes and the view are the same both times; only the flag differs, so a changed
        // pixel comes from the pack.
        const auto drawn = review->capture(glm::mat4(1.0f), meshes, nullptr, source == "pack", paths.back());
        ASSERT_TRUE(drawn) << drawn.error();
    }
    testing::internal::GetCapturedStderr();
    for (size_t i = 0; i < 2; ++i)
        std::filesystem::copy_file(paths[i], morvek_test::output_dir() / ("tools-review-pack-" + std::string(kSources[i]) + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
    const auto original = morvek_test::read_png(paths[0]);
    const auto packed = morvek_test::read_png(paths[1]);
    ASSERT_TRUE(original && packed);
    size_t inside = 0, changed_inside = 0, green = 0;
    for (uint32_t y = 0; y < original->height; ++y) {
        for (uint32_t x = 0; x < original->width; ++x) {
            const auto a = pixel(*original, x, y);
            const auto b = pixel(*packed, x, y);
            // Three pixels a unit; the left quad spans x 40..580, y 180..540.
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // The quad's x -200 to -20 becomes 640 - 600 = 40 to 640 - 60 = 580. `in` stays two
            // pixels within the rim and `near_edge` reaches three beyond it; what lies between is
            // not judged. The kept quad, at x 700 to 1240, counts as outside and must not change.
            const bool in = px > 42 && px < 578 && py > 182 && py < 538;
            const bool near_edge = px > 37 && px < 583 && py > 177 && py < 543;
            if (in) {
                ++inside;
                changed_inside += a != b;
                green += b[0] < 16 && b[1] > 100 && b[2] < 16;
            } else if (!near_edge && a != b) {
                ADD_FAILURE() << x << "," << y << " changed outside the replaced texture";
                return;
            }
        }
    }
    // `in` covers 536 * 356 = 190816 pixels; this bound keeps the two equalities below from
    // holding on an empty count.
    EXPECT_GT(inside, 500u * 300u);
    EXPECT_EQ(changed_inside, inside);
    EXPECT_EQ(green, inside);
}

// The settings of MORVEK_SETTINGS alone: a missing named file is the
// defaults, an invalid one the store's text; without the variable the
// user's own file is never read.
TEST_F(GlReview, SettingsRule) {
    const morvek_test::TempDir dir;
    const auto& game = morvek_test::MissionKit::shared();
    ASSERT_TRUE(morvek_test::write_text(dir / "bad.json", "{ not json"));
    std::filesystem::create_directories(dir / "config" / std::string(storage::kProjectFolder));
    // A broken file at the user's own place under XDG_CONFIG_HOME: reading it would make create()
    // fail as bad.json does below, so success shows it was left alone.
    ASSERT_TRUE(morvek_test::write_text(dir / "config" / std::string(storage::kProjectFolder) / "settings.json", "{ not json"));
    {
        const morvek_test::ScopedEnv env(
            {{"MORVEK_SETTINGS", std::nullopt}, {"XDG_CONFIG_HOME", (dir / "config").string()}});
        const auto review = Review::create(game);
        ASSERT_TRUE(review) << review.error();
        EXPECT_EQ(review->graphics, settings::Settings{}.graphics);
    }
    {
        // The store's own answer for a file that is not there yet.
        const morvek_test::ScopedEnv env({{"MORVEK_SETTINGS", (dir / "missing.json").string()}});
        const auto review = Review::create(game);
        ASSERT_TRUE(review) << review.error();
        // Compared with the store's answer for the same path, so the test follows the store if the
        // defaults change.
        EXPECT_EQ(review->graphics, settings::store::Store(dir / "missing.json").load()->graphics);
    }
    {
        const morvek_test::ScopedEnv env({{"MORVEK_SETTINGS", (dir / "bad.json").string()}});
        const auto review = Review::create(game);
        ASSERT_FALSE(review);
        EXPECT_TRUE(review.error().starts_with((dir / "bad.json").string() + ": ")) << review.error();
    }
    {
        settings::Settings chosen;
        // Flipping the value makes the file differ from the defaults whatever they are, so a
        // create() that ignored it would fail the comparison.
        chosen.graphics.fog = !chosen.graphics.fog;
        ASSERT_TRUE(settings::store::Store(dir / "chosen.json").write(chosen));
        const morvek_test::ScopedEnv env({{"MORVEK_SETTINGS", (dir / "chosen.json").string()}});
        const auto review = Review::create(game);
        ASSERT_TRUE(review) << review.error();
        EXPECT_EQ(review->graphics, chosen.graphics);
    }
}

}  // namespace
}  // namespace morvek_pc::capture::review
