/*
 * Composes one picture of the selection screen: background, hero triangles with the name panel
 * slotted in by depth, then sprites, mission titles, description, button bar and fade. draw()
 * submits these in painting order, so moving a call changes what covers what. build() runs draw()
 * on a fresh canvas and splits the result into a frame and text labels. Drawing holds the last
 * such pair with the artwork, and rebuilds it when the step counter or the confirm button differs
 * from the one recorded.
 */
#include "pc/morvek2/native/presentation/selection/drawing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <span>
#include <string>
#include <utility>

#include "pc/morvek2/native/presentation/artwork.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::presentation::selection {

namespace {

using frontend::raster::Blend;
using frontend::raster::Canvas;
using frontend::raster::Vertex;
using morvek_assets::Result;
using morvek_assets::frontend::Image;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;
using native::selection::Selection;
namespace core = morvek_core::morvek2::selection;

// Light levels: the panel and the title under the cursor get 128, the other titles 32, a quarter
// of it.
constexpr float kNeutral = 128;
constexpr float kDimmed = 32;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The carousel's camera: the heroes stand 5,000 ahead, tilted by 50.
constexpr int16_t kTilt = 50;
constexpr Vector3<int32_t> kStand{1200, 500, 5000};
// Perspective scale. At depth 5000 the stand's x of 1200 lands 1200 * 300 / 5000 = 72 pixels right
// of the canvas centre, and its y of 500 lands 30 pixels below it.
constexpr float kProjection = 300;
constexpr float kCentreX = float(kCanvasWidth) / 2;
constexpr float kCentreY = float(kCanvasHeight) / 2;

// Indices into resources.sheets. kSpinner is compared with a sprite record's sheet; the others are
// drawn directly by draw() and panel().
constexpr size_t kBackground = 0;
constexpr size_t kNamePanel = 1;
constexpr size_t kFrame = 5;
constexpr size_t kSpinner = 6;
constexpr std::array<float, 2> kFramePosition{0, 65};
// Turn per step of the frame counter: 90 degrees take 5.625 steps, and the angle repeats exactly
// after 45 steps, two full turns.
constexpr float kSpinDegrees = 16;

// The panel's quad: centred on x 242, from y 37 to 151.
constexpr int32_t kPanelX = 242;
constexpr int32_t kPanelTop = 37;
constexpr int32_t kPanelBottom = 151;
constexpr int32_t kPanelSkew = 5;
constexpr int32_t kPanelHalfWidth = 60;

// The mission list: titles of 104 × 12 from a sheet of 20 rows per column.
constexpr uint32_t kTitleWidth = 104;
constexpr uint32_t kTitleHeight = 12;
constexpr uint32_t kTitlesPerColumn = 20;
constexpr float kListX = -73;
constexpr float kListY = -65;
constexpr float kRowStep = 25;

constexpr float kTextX = -128;
constexpr std::array<float, 3> kTextY{40, 56, 72};
constexpr float kTextSize = 15;
constexpr float kTextWidth = 256;

constexpr uint32_t kIconRows = 5;
constexpr uint32_t kLabelRows = 12;
constexpr float kBarGap = 8;

// Slots of the sprite table with a rule of their own.
constexpr size_t kRowSprites = 4;    // 0 to 3: the list rows
constexpr size_t kAboveSprite = 4;   // missions above the list
constexpr size_t kBelowSprite = 5;   // a mission below it
constexpr size_t kHeroSprite = 8;    // its row is the hero
constexpr size_t kFirstRank = 9;     // 9 to 16: the best rank's marks
constexpr size_t kLastRank = 16;
constexpr uint8_t kBestRank = 6;
constexpr uint8_t kShown = 0x01;

// Indexed by hero in the order of resources.rigs. Drawing::create builds the model keys from these
// names, so a changed spelling would no longer match the keys of a pack.
constexpr std::array<const char*, native::selection::kHeroes> kHeroIds = {"vendaryo", "quira", "brenomar"};

// The total order of f32 values as a signed integer key.
int32_t depth_key(float depth) {
    const auto bits = std::bit_cast<int32_t>(depth);
    // Non-negative floats already sort like their bits. For negative ones flipping the lower 31
    // bits reverses the order: -1 becomes 0xC07FFFFF and -2 becomes 0xBFFFFFFF, which is smaller
    // as a signed number. Unlike a plain float comparison, this stays a valid sort order even with
    // a NaN.
    return bits < 0 ? int32_t(bits ^ 0x7FFFFFFF) : bits;
}

// The sprite keeps a pointer to the image, so the image must outlive its use.
frontend::raster::Sprite whole(const Image& image, std::array<float, 2> position) {
    return {.width = uint32_t(image.width), .height = uint32_t(image.height), .position = position, .image = &image};
}

// One row of a strip of `rows` equal rows.
frontend::raster::Sprite row_of(const Image& image, uint32_t rows, uint32_t row, std::array<float, 2> position) {
    // `rows` must not be zero and `row` must lie below it. The division drops the remainder: an
    // image 64 high in 12 rows gives rows of 5 and leaves the last 4 lines unused.
    const uint32_t height = uint32_t(image.height) / rows;
    return {.source_y = row * height,
            .width = uint32_t(image.width),
            .height = height,
            .position = position,
            .image = &image};
}

Blend face_blend(const morvek_assets::model::Face& face) {
    if (!face.translucent) return Blend::Opaque;
    if (!face.texture) return Blend::Average;
    // Bits 5 and 6 of the page word hold a mode from 0 to 3, moved up by one because Opaque comes
    // first. A page of 0x40 gives mode 2 and so Blend(3). The order of Blend's enumerators matters
    // here.
    return Blend(1 + ((face.texture->page >> 5) & 3));
}

// The projected faces of hero `hero` at its carousel angle.
morvek_assets::Status project(const Selection& s, size_t hero, std::vector<Triangle>& out) {
    const auto& parts = s.resources.rigs[hero].parts;
    const morvek_core::motion::Pose rest_pose = MORVEK_TRY(morvek_core::motion::Pose::create(parts));
    // Where each joint sits before motion, with the model at the origin. It is needed below to
    // restate a vertex relative to a joint other than its own part.
    const std::vector<Matrix> rest = rest_pose.matrices(s.math, Matrix::identity());
    Matrix transform;
    transform.rotation = s.math.rotate_yxz({kTilt, s.state.angles[hero], 0});
    transform.translation = kStand;
    const std::vector<Matrix> moved = s.motions[hero].pose.matrices(s.math, transform);
    // The smallest of the three sizes, so that both `p` and a joint below `count` can index either
    // matrix list.
    const size_t count = std::min({parts.size(), rest.size(), moved.size()});
    for (size_t p = 0; p < count; ++p) {
        for (const auto& geometry : parts[p].geometry) {
            for (const auto& face : geometry.faces) {
                const size_t corners = face.corners.size();
                // Loading refused the faces the drawing cannot read.
                if (corners < 3) continue;
                std::array<Vertex, 4> vertices{};
                float depth_sum = 0;
                // There is no clipping at the camera: one corner nearer than depth 1 drops the
                // whole face. This also keeps the division by z below away from zero and negative
                // depths.
                bool kept = true;
                for (size_t i = 0; i < corners && kept; ++i) {
                    const auto& corner = face.corners[i];
                    const uint16_t index = corner.vertex;
                    // A vertex can follow another joint than the part that owns it, which bends
                    // the skin between two parts. Without a tag, or with one out of range, it
                    // follows its own part.
                    size_t joint = index < geometry.vertex_tags.size() ? geometry.vertex_tags[index] : p;
                    if (joint >= count) joint = p;
                    const auto& v = geometry.vertices[index];
                    // Moves the vertex from the part's rest origin to the joint's. With the part
                    // at x 100, the joint at 140 and a vertex x of 10, the offset is 10 + 100 -
                    // 140 = -30. When the joint is the part itself, the two translations cancel
                    // out.
                    const Vector3<int32_t> offset{
                        v[0] + rest[p].translation.x - rest[joint].translation.x,
                        v[1] + rest[p].translation.y - rest[joint].translation.y,
                        v[2] + rest[p].translation.z - rest[joint].translation.z};
                    const Vector3<int32_t> turned = moved[joint].apply_large(offset);
                    // The sum of two 32-bit values can exceed 32 bits, hence the wider type.
                    const int64_t x = int64_t(turned.x) + moved[joint].translation.x;
                    const int64_t y = int64_t(turned.y) + moved[joint].translation.y;
                    const int64_t z = int64_t(turned.z) + moved[joint].translation.z;
                    if (z < 1) {
                        kept = false;
                        break;
                    }
                    depth_sum += float(z);
                    // `vertices` has room for four corners; a further one still counts in the
                    // depth sum and the nearness test.
                    if (i >= 4) continue;
                    Vertex& vertex = vertices[i];
                    vertex.position = {float(x) * kProjection / float(z) + kCentreX,
                                       float(y) * kProjection / float(z) + kCentreY};
                    vertex.uv = {float(corner.uv[0]), float(corner.uv[1])};
                    vertex.light = {float(corner.colour[0]), float(corner.colour[1]), float(corner.colour[2])};
                }
                if (!kept) continue;
                const auto& a = vertices[0].position;
                const auto& b = vertices[1].position;
                const auto& c = vertices[2].position;
                // Twice the signed area of the first three corners. With y pointing down, a
                // positive value means they run clockwise: (0, 0), (10, 0), (0, 10) gives 100. The
                // negated test below also drops faces of zero area or with a NaN, unless they are
                // double-sided.
                const float cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
                if (!(cross > 0) && !face.double_sided) continue;
                // The mean over the corners stands for the whole face. Both halves of a quad share
                // it, so the stable sort keeps them next to each other.
                const float depth = depth_sum / float(corners);
                const Blend blend = face_blend(face);
                out.push_back({depth, hero, {vertices[0], vertices[1], vertices[2]}, face.texture, blend});
                // Quad corners run in a zigzag, so the second half is 1, 3, 2: it shares the edge
                // from 1 to 2 and keeps the winding of the first half.
                if (corners == 4) out.push_back({depth, hero, {vertices[1], vertices[3], vertices[2]}, face.texture, blend});
            }
        }
    }
    return {};
}

// Whether the sprite-table slot is drawn with the list at `top`.
bool slot_shown(const Selection& s, size_t slot) {
    // The mission in the top list row. Slots tied to a row look up their mission relative to it,
    // so scrolling changes what a slot stands for and not where it is.
    const size_t top = s.state.first;
    if (slot < kRowSprites) return s.open(top + slot);
    if (slot == kAboveSprite) return top > 0;
    if (slot == kBelowSprite) return s.open(top + kRowSprites);
    if (slot >= kFirstRank && slot <= kLastRank) {
        // Two slots share each row: (slot - 1) % 4 sends 9 and 13 to row 0, and 12 and 16 to row
        // 3. With the list at mission 2, slot 14 stands for mission 2 + 1 = 3.
        const size_t mission = top + (slot - 1) % kRowSprites;
        return s.open(mission) && s.state.progress.records[s.state.hero][mission].rank == kBestRank;
    }
    return true;
}

void table_sprites(const Selection& s, Canvas& canvas) {
    const auto& table = s.resources.sprites;
    std::vector<size_t> visible;
    for (size_t slot = 0; slot < table.size(); ++slot)
        if ((table[slot].flags & kShown) != 0) visible.push_back(slot);
    std::stable_sort(visible.begin(), visible.end(), [&](size_t a, size_t b) {
        // A larger aux is drawn earlier and ends up further back. At equal aux the higher slot
        // goes first, so the lower one covers it: slots 3 and 5 with aux 10 and slot 7 with aux 20
        // are drawn as 7, 5, 3.
        if (table[a].aux != table[b].aux) return table[a].aux > table[b].aux;
        return a > b;
    });
    for (const size_t slot : visible) {
        if (!slot_shown(s, slot)) continue;
        const auto& record = table[slot];
        const Image& image = s.resources.sheets[record.sheet];
        const std::array<float, 2> at{float(record.x), float(record.y)};
        frontend::raster::Sprite sprite = whole(image, at);
        if (record.animated()) {
            // The loader refuses a strip of no rows.
            const uint32_t rows = std::max<uint32_t>(record.period, 1);
            // The period is the number of rows in the strip. The hero's sprite picks its row by
            // the chosen hero, the others by the step stored in their record.
            const uint32_t row = slot == kHeroSprite ? uint32_t(s.state.hero) : record.step;
            sprite = row_of(image, rows, row, at);
        }
        // The angle comes from the frame counter alone, so redrawing the same step gives the same
        // picture.
        if (record.sheet == kSpinner)
            sprite.angle = float(double(s.state.frames) * kSpinDegrees * std::numbers::pi / 180.0);
        canvas.sprite(sprite);
    }
}

void mission_titles(const Selection& s, Canvas& canvas) {
    for (size_t k = 0; k < core::kRows; ++k) {
        const size_t mission = s.state.first + k;
        // A mission that is not open leaves its row empty; the rows after it keep their places.
        if (!s.open(mission)) continue;
        // The slot is dereferenced directly, so an open mission must have a title here.
        const uint32_t title = *s.resources.rules.slots[s.state.hero][mission];
        // The sheet is filled column by column. Title 47 is in column 47 / 20 = 2 at row 7, so its
        // source starts at x 208, y 84.
        frontend::raster::Sprite sprite{.source_x = title / kTitlesPerColumn * kTitleWidth,
                                        .source_y = title % kTitlesPerColumn * kTitleHeight,
                                        .width = kTitleWidth,
                                        .height = kTitleHeight,
                                        .position = {kListX, kListY + kRowStep * float(k)},
                                        .image = &s.resources.dai};
        const float light = mission == s.state.cursor ? kNeutral : kDimmed;
        sprite.light = {light, light, light};
        // Adding to the picture lets black pixels of the sheet leave the background unchanged, and
        // makes the dimmed titles a fainter glow.
        sprite.blend = Blend::Add;
        canvas.sprite(sprite);
    }
}

void description(const Selection& s, Canvas& canvas) {
    // The texts are stored hero by hero with kSlots entries each; an index past the end draws no
    // description.
    const size_t entry = s.state.hero * core::kSlots + s.state.cursor;
    if (entry >= s.resources.rules.texts.size()) return;
    const auto& lines = s.resources.rules.texts[entry];
    for (size_t line = 0; line < lines.size(); ++line) {
        fonts::Text text;
        text.text = lines[line];
        text.x = kTextX;
        // kTextY has three entries, so a description may have at most three lines, each 16 below
        // the last.
        text.y = kTextY[line];
        text.color = {0xFF, 0xFF, 0xFF, 0xFF};
        text.size = kTextSize;
        text.max_width = kTextWidth;
        // Labels are gathered beside the drawn picture; build() hands them on as texts of their
        // own.
        canvas.labels.push_back(std::move(text));
    }
}

void button_bar(const Selection& s, Canvas& canvas, bool circle_confirm) {
    const Image& icons = s.resources.button;
    const Image& labels = s.resources.select;
    const float y = float(s.resources.layout_value);
    const float wa = float(icons.width);
    const float wb = float(labels.width);
    // Icon, label, gap, icon, label, placed by their centres around x 0. With icons 16 wide and
    // labels 40 the total is 64: the first pair spans -64 to -8 and the second 0 to 56.
    const float total = wa + wb + kBarGap;
    // Rows 1 and 2 of the icons trade places with the confirm button, while the labels stay where
    // they are.
    canvas.sprite(row_of(icons, kIconRows, circle_confirm ? 1 : 2, {wa / 2 - total, y}));
    canvas.sprite(row_of(labels, kLabelRows, 0, {wa - total + wb / 2, y}));
    canvas.sprite(row_of(icons, kIconRows, circle_confirm ? 2 : 1, {wa / 2, y}));
    canvas.sprite(row_of(labels, kLabelRows, 2, {wa + wb / 2, y}));
}

}  // namespace

Result<std::vector<Triangle>> triangles(const Selection& s) {
    std::vector<Triangle> out;
    // A hero that is both chosen and shown is projected once. Two different heroes share one list,
    // so the sort lets them overlap correctly by depth.
    for (size_t hero = 0; hero < native::selection::kHeroes; ++hero)
        if (hero == s.state.hero || hero == s.state.shown) MORVEK_TRY(project(s, hero, out));
    // Farther triangles are painted first and covered by nearer ones. Stability keeps equal depths
    // in model order, so they do not swap between builds.
    std::stable_sort(out.begin(), out.end(),
                     [](const Triangle& a, const Triangle& b) { return depth_key(a.depth) > depth_key(b.depth); });
    return out;
}

void panel(const Selection& s, Canvas& canvas) {
    const Image& image = s.resources.sheets[kNamePanel];
    // The casts keep the low 16 bits of the turn counter, so a counter that has grown past one
    // turn wraps instead of leaving the angle's range.
    const auto [sine, cosine] = s.math.pair(int16_t(uint16_t(uint32_t(s.state.turn))));
    // Sine and cosine are fixed point with 4096 as one. Facing the viewer gives a half width of 60
    // and no skew, so x runs from 182 to 302; a quarter turn narrows the panel to a line. A
    // negative cosine mirrors it. The shift rounds down: a sine of 2048 gives 2, one of -2048
    // gives -3.
    const int32_t skew = (sine * kPanelSkew) >> 12;
    const int32_t half = (cosine * kPanelHalfWidth) >> 12;
    const float w = float(image.width);
    const float h = float(image.height);
    const auto corner = [&](int32_t x, int32_t y, float u, float v) {
        return Vertex{.position = {float(x), float(y)}, .uv = {u, v}, .light = {kNeutral, kNeutral, kNeutral}};
    };
    // The skew imitates perspective by stretching one side and shrinking the other. At a skew of 5
    // the left edge runs from y 32 to 156 and the right one from 42 to 146.
    const Vertex top_left = corner(kPanelX - half, kPanelTop - skew, 0, 0);
    const Vertex top_right = corner(kPanelX + half, kPanelTop + skew, w, 0);
    const Vertex bottom_left = corner(kPanelX - half, kPanelBottom + skew, 0, h);
    const Vertex bottom_right = corner(kPanelX + half, kPanelBottom - skew, w, h);
    const std::array<Vertex, 6> quad{top_left, top_right, bottom_left, top_right, bottom_right, bottom_left};
    canvas.image_triangles(image, quad, quad.size(), Blend::Opaque);
}

morvek_assets::Status draw(const Selection& s, Canvas& canvas, bool circle_confirm) {
    const auto& sheets = s.resources.sheets;
    canvas.sprite(whole(sheets[kBackground], {0, 0}));
    // 2 to 4.
    const std::vector<Triangle> sorted = MORVEK_TRY(triangles(s));
    bool panel_drawn = false;
    for (const Triangle& t : sorted) {
        // The list runs from far to near, so the panel goes in before the first triangle at or
        // nearer than its depth: one at 5100 lies behind it, one at 5040 or 4900 in front.
        if (!panel_drawn && !(t.depth > kPanelDepth)) {
            panel(s, canvas);
            panel_drawn = true;
        }
        const uint64_t texture = t.texture ? frontend::raster::texture_word(t.texture->page, t.texture->clut) : 0;
        canvas.model_triangle(s.resources.rigs[t.hero].vram, texture, t.vertices, t.blend);
    }
    // Reached when there are no triangles or when they are all behind the panel.
    if (!panel_drawn) panel(s, canvas);
    // 5 to 9.
    canvas.sprite(whole(sheets[kFrame], kFramePosition));
    table_sprites(s, canvas);
    mission_titles(s, canvas);
    description(s, canvas);
    button_bar(s, canvas, circle_confirm);
    // The sign of the fade is dropped and its size halved, rounding up: 0 stays 0, 1 and -1 give
    // 1, 255 gives 128. It comes last to act on everything drawn before it.
    canvas.fade((std::abs(int32_t(s.state.fade)) + 1) / 2);
    return {};
}

Result<Built> build(const Selection& s, const frontend::draw::SharedReplacements& artwork, bool circle_confirm) {
    Canvas canvas = Canvas::create(kCanvasWidth);
    // With a frame attached the canvas records the draws. The frame is moved out at the end, after
    // which the canvas is no longer used.
    canvas.frame = frontend::draw::Frame::create({kCanvasWidth, kCanvasHeight}, artwork);
    MORVEK_TRY(draw(s, canvas, circle_confirm));
    Built built;
    built.texts = std::move(canvas.labels);
    built.frame = std::make_shared<const frontend::draw::Frame>(std::move(*canvas.frame));
    return built;
}

Result<Drawing> Drawing::create(const Selection& s, const settings::Graphics& graphics) {
    const auto& r = s.resources;
    frontend::draw::Replacements replacements =
        MORVEK_TRY(artwork::load(std::span<const Image>(r.sheets), r.dai, r.button, r.select, graphics));
    if (graphics.asset_pack) {
        for (size_t hero = 0; hero < native::selection::kHeroes; ++hero) {
            const auto& rig = r.rigs[hero];
            std::vector<visuals::catalog::ModelSource> sources;
            for (size_t part = 0; part < rig.parts.size(); ++part) {
                visuals::catalog::ModelSource source;
                // One key for each part, for example morvek2/actors/quira/0.
                source.key = std::string("morvek2/actors/") + kHeroIds[hero] + "/" + std::to_string(part);
                source.label = source.key;
                source.geometry = rig.parts[part].geometry;
                sources.push_back(std::move(source));
            }
            visuals::pack::Pack pack = MORVEK_TRY(
                visuals::pack::Pack::model_selection(visuals::pack::Selection::from_models(rig.vram, sources), sources));
            // An entry already stored under the same key is replaced, so the pack wins over the
            // artwork loaded above.
            for (auto& [key, image] : pack.textures) replacements.insert_or_assign(key, std::move(image));
        }
    }
    Drawing drawing;
    drawing.artwork = std::make_shared<const frontend::draw::Replacements>(std::move(replacements));
    // Built as if Circle confirms; the step and button recorded below let the first update()
    // notice a difference.
    Built built = MORVEK_TRY(build(s, drawing.artwork, true));
    drawing.texts = std::move(built.texts);
    drawing.frame = std::move(built.frame);
    drawing.steps = s.state.frames;
    drawing.circle_confirm = true;
    return drawing;
}

morvek_assets::Status Drawing::update(const Selection& s, bool confirm) {
    if (s.state.frames == steps && confirm == circle_confirm) return {};
    // Built into a local, so a failure returns before a member changes. The recorded step and
    // button then still differ, and the next call tries again.
    Built built = MORVEK_TRY(build(s, artwork, confirm));
    texts = std::move(built.texts);
    frame = std::move(built.frame);
    steps = s.state.frames;
    circle_confirm = confirm;
    return {};
}

}  // namespace morvek_pc::morvek2::native::presentation::selection
