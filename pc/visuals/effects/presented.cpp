/*
 * Builds the list of surfaces for one frame out of the game's state. surfaces() fills a Context
 * and runs the steps in a fixed sequence on one shared list: scenery, actors, shadows, effects,
 * HUD, then tints and letterbox bars. The sequence matters, because the stage step flags the whole
 * list as it stands, the hero's matrices must be ready before the actors are walked, and the HUD
 * range is found by the list's size before it. A camera given by the caller switches from
 * screen-space effects to world-space forms. build_presented() turns the result into geometry.
 */
#include "pc/visuals/effects/presented.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assets/wrap.h"
#include "core/drawing.h"
#include "core/game/game.h"
#include "pc/render_effects/bandage.h"
#include "pc/render_effects/combat/painter.h"
#include "pc/render_effects/dravel_state.h"
#include "pc/render_effects/graphic.h"
#include "pc/render_effects/marker.h"
#include "pc/render_effects/trial.h"
#include "pc/visuals/appearance/presentation.h"
#include "pc/visuals/appearance/visit.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/effects/mesh_surfaces.h"
#include "pc/visuals/effects/presented_steps.h"
#include "pc/visuals/effects/world.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/mesh/visitors.h"
#include "pc/visuals/models/models.h"

namespace morvek_pc::render_effects {

namespace fx = morvek_core::effects;
namespace rm = render_mesh;
namespace hud = morvek_core::hud;
namespace trail_ns = morvek_core::actor::trail;
using morvek_core::game::Game;
using morvek_core::math::Matrix;
using visuals::interpolation::Frame;
using BloodStyle = settings::blood::Style;

namespace presented {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr fx::Colour kRope{0x50, 0x48, 0x38};
constexpr size_t kTrailSprite = 10;
constexpr size_t kGlyphSprite = 51;
constexpr uint32_t kPoolModel = 31;

QuadTexture texture_of(const morvek_assets::texture::Image& e) {
    return QuadTexture{e.width, e.height, e.page, e.clut, e.uv[0], e.uv[1]};
}

Vec3 grey(float level) { return {level, level, level}; }

// The divisor says which byte value counts as full strength: over 128 a colour of 255 comes out
// near 2 and brightens a texture, over 255 it ends at 1.
Vec3 colour_over(const fx::Colour& c, float q) { return {float(c[0]) / q, float(c[1]) / q, float(c[2]) / q}; }

// The camera-space point of a world point.
Vec3 camera_space(const Matrix& view, const morvek_core::math::Vector3<int32_t>& p) {
    // Summed in double, because a 32-bit coordinate times a rotation entry can need more digits
    // than a float holds.
    const auto row = [&](size_t r) {
        const auto& m = view.rotation[r];
        return (double(m[0]) * p.x + double(m[1]) * p.y + double(m[2]) * p.z) / 4096.0;
    };
    return {float(row(0) + view.translation.x), float(row(1) + view.translation.y),
            float(row(2) + view.translation.z)};
}

// Corners (x0, y0), (x1, y0), (x0, y1), (x1, y1) rotated by a retail angle
// and moved to `at`, all at depth z.
std::array<Vec3, 4> placed(float x0, float y0, float x1, float y1, int32_t angle, float ax, float ay, float z) {
    // Angles count 4096 to the degree, not to the full turn: 368640 is 90 degrees and takes the
    // corner (1, 0) to (0, 1).
    const float a = float(angle) / 4096.0f * kDegreesToRadians;
    const float c = std::cos(a), s = std::sin(a);
    const std::array<std::array<float, 2>, 4> local{{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}};
    std::array<Vec3, 4> out;
    for (size_t i = 0; i < 4; ++i) {
        const auto [x, y] = local[i];
        out[i] = {ax + x * c - y * s, ay + x * s + y * c, z};
    }
    return out;
}

Surface surface_of(const std::array<rm::Vertex, 6>& vertices, float depth, uint8_t blend) {
    Surface s;
    s.vertices.assign(vertices.begin(), vertices.end());
    s.depth = depth;
    s.blend = blend;
    return s;
}

// The flags are or-ed in, so marks set by an earlier step survive.
void add_flags(std::span<Surface> surfaces, uint32_t flags) {
    for (Surface& s : surfaces)
        for (rm::Vertex& v : s.vertices) v.flags |= flags;
}

// The pointer borrows from the asset map and is null when the mission has no model of that number,
// so callers test it before drawing.
const std::vector<morvek_assets::model::Geometry>* numbered(const Game& game, uint32_t number) {
    const auto& models = game.assets.numbered_models();
    const auto it = models.find(number);
    return it == models.end() ? nullptr : &it->second;
}

// Everything one frame draws, shared by the steps.
struct Context {
    // The references and pointers borrow from the arguments and locals of surfaces(), so a context
    // must not outlive that call. `models` and `presented` may be null.
    const Game& game;
    bool hud;
    bool override_view;
    bool blob_shadows;
    const visuals::models::Models* models;
    const Frame* presented;
    const style::Style& style;
    Matrix view;
    std::vector<Surface>& out;
    // The hero drawn through the player's body: its identity and the
    // substitute's matrix per body-part node.
    std::optional<size_t> hero;
    std::map<size_t, Matrix> hero_matrices;

    const rm::ModelSet* model_set() const { return models; }
    // The detailed rope drawn by the model set's own builder replaces the
    // retail rope lines.
    bool hides_ropes() const { return models && models->grapple; }
};

// Model faces of one part, bent by the part's secondary motion when the
// model set gives one, their depths then taken again.
void emit_part(Context& c, const visuals::interpolation::Part& key, rm::Geometries geometries, const Matrix& matrix) {
    // Remembers where this part's surfaces begin; the list already holds those of earlier parts,
    // which must not be bent again.
    const size_t first = c.out.size();
    mesh_surfaces(c.out, geometries, matrix, c.view, true, true, c.model_set());
    if (!c.models) return;
    const auto deformation = c.models->deformation(key, matrix);
    if (!deformation) return;
    const auto& r = c.view.rotation[2];
    const float m0 = float(r[0]), m1 = float(r[1]), m2 = float(r[2]), tz = float(c.view.translation.z);
    for (size_t i = first; i < c.out.size(); ++i) {
        Surface& s = c.out[i];
        // The depth from mesh_surfaces belongs to the unbent shape. Each vertex is moved first and
        // then measured, so the surface is ordered by where it ends up.
        float sum = 0.0f;
        for (rm::Vertex& v : s.vertices) {
            deformation->vertex(v);
            sum += v.position[0] * m0 / 4096.0f + v.position[1] * m1 / 4096.0f + v.position[2] * m2 / 4096.0f + tz;
        }
        if (!s.vertices.empty()) s.depth = sum / float(s.vertices.size());
    }
}

void stage(Context& c) {
    rm::visit_stage(c.game, c.game.math, [&](rm::Geometries geometries, const Matrix& matrix) {
        mesh_surfaces(c.out, geometries, matrix, c.view, true, true, c.model_set());
    });
    // Flags the whole list rather than a range, which is right only while the stage is the first
    // step; anything added before it would become scenery too.
    add_flags(c.out, rm::SCENERY);
}

void hero_presentation(Context& c) {
    if (!c.models || !c.models->player) return;
    const auto* hero = c.game.roster.get(c.game.player);
    if (!hero) return;  // a restored state may name an empty slot
    namespace app = visuals::appearance;
    const auto& appearance = *c.models->player;
    const bool show = c.override_view;
    const auto& bodies = c.game.assets.character_models();
    const auto body = bodies.find(hero->drawn_mesh_kind);
    // A mesh kind without a model in the assets counts as a different shape and so takes the
    // transforms path.
    const bool same = body != bodies.end() && same_shape(body->second, appearance.parts);

    app::PartOffsets offsets;
    std::optional<std::vector<Matrix>> transforms;
    if (same)
        offsets = app::offsets(appearance, c.game, show, c.presented);
    else
        transforms = app::transforms(appearance, c.game, show, c.presented);
    const app::RenderedActor drawn = app::rendered_actor(c.game, *hero, show);
    const auto& substitute = *drawn;
    std::vector<Matrix> matrices = transforms ? *transforms : app::rendered_matrices(substitute, show, c.presented);
    if (!transforms && !offsets.empty()) {
        // Matrices and nodes pair up by index, and the shorter list sets the bound.
        const size_t n = std::min(matrices.size(), substitute.models.size());
        for (size_t i = 0; i < n; ++i) {
            const auto found = offsets.find(substitute.models[i]);
            if (found == offsets.end()) continue;
            auto& t = matrices[i].translation;
            t.x = morvek_assets::wrap::add32(t.x, rounded_offset(found->second[0]));
            t.y = morvek_assets::wrap::add32(t.y, rounded_offset(found->second[1]));
            t.z = morvek_assets::wrap::add32(t.z, rounded_offset(found->second[2]));
        }
    }
    // A skinned body follows the hero's drawn matrices, a severed part
    // where it would hang if still attached.
    if (appearance.meshes.pose)
        appearance.meshes.pose->set(matrices, app::attached_severed_pose(c.game, *hero, appearance.parts, matrices));
    // Without offsets or transforms the walk's own (interpolated) matrices
    // are the substitute's.
    if (!transforms && offsets.empty()) return;
    // From here on characters() swaps the matrices of this owner, looked up by node. A node
    // missing from the map keeps the matrix the walk gives it.
    c.hero = substitute.id;
    for (size_t i = 0; i < std::min(matrices.size(), substitute.models.size()); ++i)
        c.hero_matrices[substitute.models[i]] = matrices[i];
}

// Every drawn actor's parts, then the equipment attachments the walk hands
// over after them, each through the part emitter once.
void characters(Context& c) {
    namespace part = visuals::interpolation::part;
    visuals::appearance::visit_parts(
        c.game, c.override_view, c.model_set(), c.presented,
        [&](const visuals::interpolation::Part& key, rm::Geometries geometries, const Matrix& matrix) {
            // A key of another kind gives null here and falls through to the walk's own matrix, as
            // does another actor's part.
            const auto* body = std::get_if<part::Actor>(&key);
            if (body && c.hero && body->owner == *c.hero) {
                const auto found = c.hero_matrices.find(body->node);
                if (found != c.hero_matrices.end()) return emit_part(c, key, geometries, found->second);
            }
            emit_part(c, key, geometries, matrix);
        });
}

// Draws one numbered model per entry, for blob shadows and corpse pools alike. `pool` applies the
// style's size percentage, adds the stain flags and withholds the model set, so a pool is built
// from the model's own faces.
void placements(Context& c, const std::vector<fx::Shadow>& list, uint32_t number, bool pool) {
    const auto* model = numbered(c.game, number);
    if (!model) return;  // a restored state may name a mission without it
    const bool hd = c.style.blood.death == BloodStyle::OriginalHd;
    for (const fx::Shadow& s : list) {
        int32_t size = s.size;
        if (pool) {
            // death_size is a percentage: a size of 4096 at 150 becomes 6144. The product is
            // formed in 64 bits and clamped before the division, so the result tops out at
            // 21474836.
            const int64_t scaled = std::clamp<int64_t>(int64_t(size) * c.style.blood.death_size,
                                                       std::numeric_limits<int32_t>::min(),
                                                       std::numeric_limits<int32_t>::max());
            size = int32_t(scaled / 100);
        }
        Matrix local;
        local.rotation = c.game.math.rotate_yxz({s.params[0], s.params[1], s.params[2]});
        // Scales the rotation with 4096 as one, so a size of 2048 halves it. Only the low 16 bits
        // of a result are kept: an entry past the signed range wraps instead of stopping at the
        // limit.
        for (auto& row : local.rotation)
            for (auto& e : row) e = int16_t(uint16_t(uint32_t(int64_t(e) * size >> 12)));
        local.translation = s.position;
        const size_t first = c.out.size();
        mesh_surfaces(c.out, *model, local, c.view, false, false, pool ? nullptr : c.model_set());
        if (pool)
            add_flags(std::span(c.out).subspan(first), rm::STAIN | (hd ? rm::BLOOD_HD : 0u));
    }
}

void shadows_and_pools(Context& c) {
    const auto death = c.style.blood.death;
    if (c.blob_shadows) placements(c, c.game.effects.shadows, morvek_core::drawing::kShadowModel, false);
    // The game's pools belong to the two original death styles. Even then they give way when a
    // blood amount is set together with retain_original.
    const bool original = death == BloodStyle::Original || death == BloodStyle::OriginalHd;
    if (original && (c.style.blood.amount == 0 || !c.style.blood.retain_original))
        placements(c, c.game.effects.corpse_shadows, kPoolModel, true);
}

// Without a caller's camera the hook uses the stored drawn_hook, whose second value is the fog
// switch; with one it uses wire.hook and no fog. The rope is drawn here only on the screen path,
// since world_forms() draws it for a given camera.
void ropes(Context& c) {
    const auto* hook = numbered(c.game, morvek_core::drawing::kHookModel);
    for (const auto& wire : c.game.effects.wires) {
        if (hook) {
            if (!c.override_view && wire.drawn_hook)
                mesh_surfaces(c.out, *hook, wire.drawn_hook->first, c.view, false, wire.drawn_hook->second,
                              c.model_set());
            else if (c.override_view && wire.hook)
                mesh_surfaces(c.out, *hook, *wire.hook, c.view, false, false, c.model_set());
        }
        if (c.override_view || c.hides_ropes()) continue;
        for (const auto& [ends, depth] : wire.segments)
            line(c.out, ends[0][0], ends[0][1], ends[1][0], ends[1][1], depth, kRope, 0);
    }
}

void world_forms(Context& c) {
    world::sprites(c.out, c.game, c.view, c.style, c.presented);
    if (!c.style.lightning)
        for (const auto& bolt : c.game.effects.bolts) {
            if (bolt.points.empty()) continue;
            // Joins a point to the next and the last one to bolt.to, so three points give three
            // lines. The empty test above skips bolts that have only an end.
            for (size_t i = 0; i < bolt.points.size(); ++i) {
                const auto& to = i + 1 < bolt.points.size() ? bolt.points[i + 1] : bolt.to;
                world::line(c.out, world::point(bolt.points[i]), world::point(to), bolt.colour, 2, c.view);
            }
        }
    if (c.hides_ropes()) return;
    // Starts at the second point, so a wire with no points or a single one gives no line.
    for (const auto& wire : c.game.effects.wires)
        for (size_t i = 1; i < wire.points.size(); ++i)
            world::line(c.out, world::point(wire.points[i - 1]), world::point(wire.points[i]), kRope, 0, c.view);
}

void billboards(Context& c) {
    // billboard_kind() splits the work: what it accepts is drawn here, and retail_sprites()
    // refuses the same graphics, so they are not drawn twice on the screen path.
    for (const fx::Billboard& b : c.game.effects.billboards)
        if (billboard_kind(b.graphic))
            if (auto s = billboard_quad(b, c.game.assets.images, c.view, c.style)) c.out.push_back(std::move(*s));
}

void screen_lines(Context& c) {
    // The same switch skips the bolts in world_forms(), so both views leave the lines out
    // together.
    if (c.style.lightning) return;
    for (const fx::Line& l : c.game.effects.lines)
        line(c.out, l.ends[0][0], l.ends[0][1], l.ends[1][0], l.ends[1][1], l.depth, l.colour, 2);
}

void hinged_and_props(Context& c) {
    namespace part = visuals::interpolation::part;
    rm::visit_hinged_parts(c.game, [&](const visuals::interpolation::Part& key, rm::Geometries geometries,
                                       const Matrix& live) {
        Matrix matrix = live;
        if (const auto* leaf = std::get_if<part::Hinged>(&key)) {
            // This return only leaves the callback: the leaf is skipped and the walk goes on. With
            // doors on but no presented frame, the leaf keeps its live matrix.
            if (!c.style.doors) return;
            if (c.presented) matrix = c.presented->hinged(leaf->model, live);
        } else {
            matrix = Frame::transform(c.presented, key, live);
        }
        mesh_surfaces(c.out, geometries, matrix, c.view, false, true, c.model_set());
    });
    const auto& models = *c.game.assets.weapons.models;
    // A prop whose number has no weapon model is passed over.
    for (const auto& [number, matrix] : dravel_state::props(c.game))
        if (const auto model = models.find(number); model != models.end())
            mesh_surfaces(c.out, model->second, matrix, c.view, false, true, c.model_set());
}

void retail_sprites(Context& c) {
    const auto draw = [&](const fx::Drawing& d) {
        if (billboard_kind(d.graphic) || c.style.replaces(d.graphic, d.colour)) return;
        if (auto s = drawing_quad(d, c.game.assets.images, c.style)) c.out.push_back(std::move(*s));
    };
    // The game's drawings without the presented death's slot, then the
    // presentation's own.
    for (const fx::Drawing* d : visuals::death::blood::drawings(c.game.effects, c.presented)) draw(*d);
    for (const auto& d : dravel_state::second_drawings(c.game)) draw(d);
    for (const auto& d : dravel_state::third_drawings(c.game)) draw(d);
}

void trails(Context& c) {
    // A null pointer makes trail() use the history's screen points; a view makes it place the
    // world points instead.
    const Matrix* world_view = c.override_view ? &c.view : nullptr;
    for (const size_t index : c.game.roster.live) {
        const auto* actor = c.game.roster.get(index);
        if (!actor) continue;
        for (const auto& t : actor->trails)
            if (t) trail(c.out, *t, c.game.assets.images, world_view);
    }
    for (const auto& t : dravel_state::free_trails(c.game)) trail(c.out, t, c.game.assets.images, world_view);
}

void fades_and_line_quads(Context& c) {
    const auto fade = dravel_state::screen_fade(c.game);
    // The line quads below are tied to the fade: without one, they are not drawn either.
    if (!fade) return;
    c.out.push_back(full_frame(grey(float(*fade) / 255.0f), 0.000002f, 2.0f, 3));
    for (const auto& q : dravel_state::line_quads(c.game)) {
        const float x0 = q.from[0], y0 = q.from[1], x1 = q.to[0], y1 = q.to[1];
        const float dx = x1 - x0, dy = y1 - y0;
        // A line becomes a quad one unit wide, by adding half a unit along its normal on one side
        // and taking it off on the other: (0, 0) to (10, 0) covers y from -0.5 to 0.5. Holding the
        // length at 1 or more keeps a line with coinciding ends from dividing by zero.
        const float length = std::max(std::hypot(dx, dy), 1.0f);
        const float nx = -dy / length * 0.5f, ny = dx / length * 0.5f;
        const Vec3 k = colour_over(q.color, 255.0f);
        c.out.push_back(surface_of(quad({Vec3{x0 + nx, y0 + ny, 0}, Vec3{x1 + nx, y1 + ny, 0},
                                         Vec3{x0 - nx, y0 - ny, 0}, Vec3{x1 - nx, y1 - ny, 0}},
                                        {k, k, k, k}, std::nullopt, 0),
                                   0.0f, 0));
    }
}

// A cell of the tile mission's timer digits: the sheet holds eleven cells
// stacked.
bool timer_cell(const hud::Sprite& s, const std::optional<morvek_assets::texture::Image>& sheet) {
    // A sheet of ten rows or fewer would give a cell height of zero, and the remainder below would
    // divide by it.
    if (!sheet || sheet->height <= 10) return false;
    const uint16_t cell = uint16_t(sheet->height / 11);
    const auto& i = s.image;
    if (i.width != sheet->width || i.height != cell || i.page != sheet->page || i.clut != sheet->clut ||
        i.uv[0] != sheet->uv[0])
        return false;
    // Taken modulo 256, so a sheet that runs past the end of the byte range still works: with the
    // sheet at 200 and cells 12 high, a stored 4 gives 60, which is cell 5.
    const unsigned below = uint8_t(i.uv[1] - sheet->uv[1]);
    return below % cell == 0 && below / cell <= 10;
}

// A glyph of the game font, laid out from sprite 51's cell.
bool glyph_cell(const hud::Sprite& s, const Sprites sprites) {
    if (sprites.size() <= kGlyphSprite) return false;
    const auto& g = sprites[kGlyphSprite];
    const auto& i = s.image;
    // Glyphs are 4 wide and ten of them pass, at 0, 4 and so on up to 36. A sprite left of the
    // first cell wraps to a large value and fails the test below 40.
    const unsigned across = uint8_t(i.uv[0] - g.uv[0]);
    return i.page == g.page && i.clut == g.clut && i.uv[1] == g.uv[1] && i.width == 4 && i.height == g.height &&
           s.rotation == 0 && across < 40 && across % 4 == 0;
}

void hud_sprites(Context& c) {
    const auto candles = dravel_state::candle_table(c.game);
    const bool hidden = dravel_state::candles_hidden(c.game);
    const auto sheet = dravel_state::timer_sheet(c.game);
    const auto draw = [&](const hud::Sprite& s) {
        const auto candle = std::find(candles.begin(), candles.end(), s.image);
        if (candle != candles.end()) {
            if (hidden) return;
            // The place in the candle table, not the sprite, picks the replacement picture. A
            // rotated candle, or one outside a trial, goes on to the ordinary path.
            if (c.style.asset_pack && c.game.trial && s.rotation == 0) {
                c.out.push_back(trial::candle(s, size_t(candle - candles.begin())));
                return;
            }
        }
        c.out.push_back(hud_sprite(s));
    };

    // The first and third lists are drawn whatever the `hud` switch says; only the second depends
    // on it.
    for (const auto& s : dravel_state::first_hud_sprites(c.game)) draw(s);
    if (c.hud) {
        const auto second = dravel_state::second_hud_sprites(c.game);
        // Walked from the end, so the surfaces enter the list in the reverse of the stored order.
        for (auto it = second.rbegin(); it != second.rend(); ++it) {
            const bool timer = timer_cell(*it, sheet);
            if (timer && !c.style.show_trial_timer) continue;
            if (c.style.sharp_text && (timer || glyph_cell(*it, c.game.assets.images))) continue;
            draw(*it);
        }
    }
    // The caption's glyphs lead the third list, the tanka pictures follow;
    // when the program sets the caption in its own font or in another
    // language, the game's glyphs give way and the pictures stay.
    const auto third = dravel_state::third_hud_sprites(c.game);
    size_t skipped = 0;
    const auto language = dravel_state::caption_language(c.game);
    const bool other_language = c.style.subtitle_language && *c.style.subtitle_language != language;
    // Bounded by the list's size, so a glyph count beyond it skips the whole list instead of
    // running past its end. With 12 glyphs in a list of 15, the last 3 are drawn.
    if (c.style.sharp_text || other_language)
        skipped = std::min<size_t>(dravel_state::caption_glyphs(c.game).total(), third.size());
    for (size_t i = skipped; i < third.size(); ++i) draw(third[i]);
}

void tints(Context& c) {
    for (const auto& [depth, colour] : dravel_state::tints(c.game)) {
        // The stored depth counts in steps of four, as a trail's does: 100 is ordered at 400.
        Surface s = full_frame(colour_over(colour, 255.0f), 0.0f, float(depth) * 4.0f, 2);
        c.out.push_back(std::move(s));
    }
}

void letterbox(Context& c) {
    if (!dravel_state::letterbox(c.game)) return;
    const Vec3 k = grey(1.0f / 255.0f);
    // Two bars of 30 units each, at the top and the bottom of a frame that is 240 high and centred
    // on zero.
    for (const auto& [top, bottom] : {std::pair{-120.0f, -90.0f}, std::pair{90.0f, 120.0f}}) {
        Surface s = surface_of(quad({Vec3{-160, top, 0}, Vec3{160, top, 0}, Vec3{-160, bottom, 0},
                                     Vec3{160, bottom, 0}},
                                    {k, k, k, k}, std::nullopt, 0),
                               1.0f, 0);
        // Flagged here because this step runs after the HUD range has been marked and would
        // otherwise miss UI.
        for (rm::Vertex& v : s.vertices) v.flags |= rm::SCREEN_WIDE | rm::UI;
        c.out.push_back(std::move(s));
    }
}

}  // namespace

// Compares parent links by position in the list, not by part number: parts 1 and 2 match parts 7
// and 9 if the second hangs from the first in both. A negative parent and a parent number absent
// from the list both read as having none.
bool same_shape(std::span<const morvek_assets::model::Part> model, std::span<const morvek_assets::model::Part> body) {
    if (model.size() != body.size()) return false;
    const auto parent = [](std::span<const morvek_assets::model::Part> parts, size_t i) -> std::optional<size_t> {
        if (parts[i].parent < 0) return std::nullopt;
        for (size_t k = 0; k < parts.size(); ++k)
            if (parts[k].number == parts[i].parent) return k;
        return std::nullopt;
    };
    for (size_t i = 0; i < model.size(); ++i)
        if (parent(model, i) != parent(body, i)) return false;
    return true;
}

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN becomes 0 and values out of
// range, infinities included, stop at the nearest limit, because the final cast is undefined for
// them. The limits are compared in double, since a float can't hold 2147483647 exactly.
int32_t rounded_offset(float value) {
    if (std::isnan(value)) return 0;
    const double r = std::round(double(value));
    if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

// The caller's camera wins, then the presented frame's view; the game's own view is the last
// resort.
Matrix view(const Game& game, const std::optional<Matrix>& camera, const Frame* presented) {
    if (camera) return *camera;
    if (presented) return presented->view;
    return game.view;
}

bool billboard_kind(const fx::Graphic& graphic) {
    if (graphic::variant(graphic) != graphic::kPlain || graphic::plain_mode(graphic) != 0) return false;
    // Dereferenced without a test of its own, relying on the checks above having settled that the
    // graphic is a plain one.
    const uint8_t sprite = *graphic::byte_of(graphic);
    return sprite == 15 || (sprite >= 20 && sprite <= 39);
}

// With a material, the quad is a textured sprite around the screen position and a colour of 128 is
// full strength. Without one it is an untextured quad that starts at the position, takes the scale
// as its width and height, and has 255 as full strength. A sprite number outside the table gives
// no surface.
std::optional<Surface> drawing_quad(const fx::Drawing& d, Sprites sprites, const style::Style& style) {
    const auto m = world::material(d.graphic);
    std::optional<QuadTexture> texture;
    uint8_t blend = 0;
    float q = 255.0f;
    float x0 = 0, y0 = 0, x1 = float(d.scale[0]), y1 = float(d.scale[1]);
    if (m) {
        if (m->sprite >= sprites.size()) return std::nullopt;
        const auto& e = sprites[m->sprite];
        texture = texture_of(e);
        blend = m->blend;
        q = 128.0f;
        const int w = e.width, h = e.height;
        // Only the low half of each scale word counts, as a signed value.
        const float sx = float(int16_t(uint16_t(uint32_t(d.scale[0])))) / 4096.0f;
        const float sy = float(int16_t(uint16_t(uint32_t(d.scale[1])))) / 4096.0f;
        // Subtracting the shifted half keeps odd sizes whole: a width of 5 spans -2 to 3.
        x0 = float(-(w >> 1)) * sx;
        x1 = float(w - (w >> 1)) * sx;
        // A bottom-anchored sprite reaches from -h to 0 and so stands on its position; others are
        // centred on it.
        y0 = float(m->bottom_anchored ? -h : -(h >> 1)) * sy;
        y1 = float(m->bottom_anchored ? 0 : h - (h >> 1)) * sy;
    }
    const float s = float(d.depth) * 16.0f;
    const auto corners = placed(x0, y0, x1, y1, d.rotation, d.screen[0], d.screen[1], perspective_depth(s));
    const Vec3 k = colour_over(d.colour, q);
    Surface out = surface_of(quad(corners, {k, k, k, k}, texture, blend), s, blend);
    const uint32_t mark = marker(d.graphic, d.colour);
    for (rm::Vertex& v : out.vertices) v.flags |= mark;
    // The style gets the finished vertices, marks included, and the blend it returns replaces the
    // material's for the surface.
    out.blend = style.present(d.graphic, d.colour, out.vertices, blend);
    return out;
}

std::optional<Surface> billboard_quad(const fx::Billboard& b, Sprites sprites, const Matrix& view,
                                      const style::Style& style) {
    const Vec3 p = camera_space(view, b.position);
    const float d = p[2];
    // Written as a negated range so that a NaN depth is refused as well. The lower bound also
    // keeps both divisors below positive: e is at least 16.
    if (!(d >= 96.0f && d < 20016.0f)) return std::nullopt;
    const auto m = world::material(b.graphic);
    if (!m || m->sprite >= sprites.size()) return std::nullopt;
    const auto& entry = sprites[m->sprite];
    const int w = entry.width, h = entry.height;
    const float e = d - 80.0f, k = 300.0f / d;
    // Size is divided by e, which lies 80 units nearer than d, while the position is divided by d
    // itself. At depth 380, e is 300 and a scale of 1024 draws one screen unit per sprite pixel.
    const float sx = float(b.scale[0]) / 1024.0f * 300.0f / e, sy = float(b.scale[1]) / 1024.0f * 300.0f / e;
    const auto corners = placed(float(-(w >> 1)) * sx, float(-(h >> 1)) * sy, float(w - (w >> 1)) * sx,
                                float(h - (h >> 1)) * sy, b.rotation, p[0] * k, p[1] * k, perspective_depth(e));
    const Vec3 c = colour_over(b.colour, 128.0f);
    Surface out = surface_of(quad(corners, {c, c, c, c}, texture_of(entry), m->blend), e, m->blend);
    (void)style;
    return out;
}

void trail(std::vector<Surface>& surfaces, const trail_ns::Trail& t, Sprites sprites, const Matrix* world_view) {
    // A stored count past the history's length reads as the whole history.
    const size_t n = std::min(t.count, trail_ns::kEntries);
    if (n < 2 || sprites.size() <= kTrailSprite) return;
    const QuadTexture texture = texture_of(sprites[kTrailSprite]);
    // Brightness falls off along the history in whole steps: four entries give 127, 95, 63 and 31,
    // each then taken over 128. Neighbouring quads share the level at their common edge, so the
    // ribbon fades without seams.
    const auto level = [&](size_t i) { return float(i == 0 ? 127 : (n - i) * 127 / n) / 128.0f; };
    for (size_t i = 1; i < n; ++i) {
        const Vec3 head = grey(level(i - 1)), tail = grey(level(i));
        if (!world_view) {
            const float s = float(t.depth) * 4.0f, z = perspective_depth(s);
            const auto at = [&](const trail_ns::ScreenPoint& q) { return Vec3{float(q[0]), float(q[1]), z}; };
            surfaces.push_back(surface_of(quad({at(t.screen[i - 1][0]), at(t.screen[i - 1][1]), at(t.screen[i][0]),
                                                at(t.screen[i][1])},
                                               {head, head, tail, tail}, texture, 2),
                                          s, 2));
            continue;
        }
        // Each segment is ordered by the first point of its leading edge, where the screen path
        // uses one depth for the whole trail. Only that point is tested against the near limit; a
        // segment that fails is left out and the rest go on.
        const float d = world::depth(*world_view, t.world[i - 1][0]);
        if (!(d >= world::kNearest)) continue;
        Surface s = surface_of(quad({world::point(t.world[i - 1][0]), world::point(t.world[i - 1][1]),
                                     world::point(t.world[i][0]), world::point(t.world[i][1])},
                                    {head, head, tail, tail}, texture, 2),
                               d, 2);
        // These positions are world points, so the SCREEN mark must come off. The ribbon is flat
        // and may be seen from behind, hence both sides.
        for (rm::Vertex& v : s.vertices) v.flags = (v.flags & ~rm::SCREEN) | rm::DOUBLE_SIDED | rm::UNLIT;
        surfaces.push_back(std::move(s));
    }
}

// The pivot is given in image pixels and lands on the sprite's position, staying fixed under
// rotation: an image 16 wide with pivot 8 spans -8 to 8 at a scale of 4096.
Surface hud_sprite(const hud::Sprite& s) {
    const float sx = float(s.scale[0]) / 4096.0f, sy = float(s.scale[1]) / 4096.0f;
    const float px = float(s.pivot[0]), py = float(s.pivot[1]);
    const auto corners = placed(-px * sx, -py * sy, (float(s.image.width) - px) * sx,
                                (float(s.image.height) - py) * sy, s.rotation, s.position[0], s.position[1],
                                float(s.depth) * 0.000001f);
    const Vec3 k = colour_over(s.color, 128.0f);
    return surface_of(quad(corners, {k, k, k, k}, texture_of(s.image), s.blend), float(s.depth), s.blend);
}

Surface full_frame(const Vec3& colour, float z, float depth, uint8_t blend) {
    Surface s = surface_of(quad({Vec3{-160, -120, z}, Vec3{160, -120, z}, Vec3{-160, 120, z}, Vec3{160, 120, z}},
                                {colour, colour, colour, colour}, std::nullopt, blend),
                           depth, blend);
    // This mark also makes the layout pass in surfaces() leave the layer alone, so a fade still
    // covers the frame when the HUD is moved.
    for (rm::Vertex& v : s.vertices) v.flags |= rm::SCREEN_WIDE;
    return s;
}

std::vector<Surface> surfaces(const Game& game, bool hud, const std::optional<Matrix>& camera, bool blob_shadows,
                              const visuals::models::Models* models, const Frame* frame, const style::Style& style) {
    std::vector<Surface> out;
    // The initialisers must follow the member order of Context. The two hero members start empty
    // and are filled by hero_presentation().
    Context c{game, hud, camera.has_value(), blob_shadows, models, frame, style, view(game, camera, frame), out, {}, {}};
    const bool screen = !c.override_view;
    stage(c);
    hero_presentation(c);
    characters(c);
    shadows_and_pools(c);
    ropes(c);
    if (!screen) world_forms(c);
    if (screen) billboards(c);
    if (screen) screen_lines(c);
    hinged_and_props(c);
    if (screen) retail_sprites(c);
    trails(c);
    // The merged blood lists only for the modern blood the combat effects draw.
    const bool modern = style.blood.hit == settings::blood::Style::Modern;
    combat::draw(out, game, c.view, style,
                 modern ? visuals::death::blood::shown(game.effects, frame) : combat::ShownBlood{});
    // What is appended from here to the add_flags call counts as HUD. A step moved into this
    // stretch would be flagged UI and shifted by the layout; the tints and bars come later and are
    // not.
    const size_t mark = out.size();
    if (hud) bandage::draw(out, game);
    if (screen) fades_and_line_quads(c);
    hud_sprites(c);
    add_flags(std::span(out).subspan(mark), rm::UI);
    // The HUD's own plane at its whole step; full-frame layers stay full.
    if (style.hud_layout != HudLayout{})
        for (Surface& s : std::span(out).subspan(mark))
            for (rm::Vertex& v : s.vertices) {
                // Only ordinary screen vertices are moved; world-space ones and full-frame layers
                // keep their positions.
                if (!(v.flags & rm::SCREEN) || (v.flags & rm::SCREEN_WIDE)) continue;
                const auto [x, y] = style.hud_layout.place({v.position[0], v.position[1]}, {});
                v.position[0] = x;
                v.position[1] = y;
            }
    tints(c);
    if (screen) letterbox(c);
    return out;
}

}  // namespace presented

Geometry build_presented(Geometry out, const Game& game, bool hud, const std::optional<Matrix>& camera,
                         bool blob_shadows, const visuals::models::Models* models, const Frame* frame,
                         const style::Style& style) {
    // Only the vertices of the passed geometry are used, and they are moved out of it.
    return surface_geometry_into(presented::surfaces(game, hud, camera, blob_shadows, models, frame, style),
                                 std::move(out.vertices));
}

Geometry build(const Game& game) {
    // The plain form: HUD and blob shadows on, the game's own view, no model set, no presented
    // frame and the default style.
    return build_presented({}, game, true, std::nullopt, true, nullptr, nullptr, style::Style{});
}

}  // namespace morvek_pc::render_effects
