/*
 * Keeps the list of decoded materials, prepares their images and holds them in an atlas with one
 * GPU record each. Meshes and models register through `annotate` and `bind_style`, which hand out
 * indices from 1; index 0 is the atlas's blank first record, so entry i always has record i + 1.
 * Changes to video memory, settings or the pack only update entries and set `dirty` or
 * `relayout_needed_`. `flush` then does the GPU work, through `relayout` when the atlas must be
 * rebuilt and `append` otherwise, and clears the marks only after success.
 */
#include "pc/renderer/materials.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "pc/renderer/materials/data.h"

namespace morvek_pc::renderer::materials {

using morvek_assets::fail;
using morvek_assets::texture::kVramHeight;
using morvek_assets::texture::kVramWidth;
using morvek_assets::texture::kVramWords;
namespace rm = render_mesh;

namespace {

// The lowest alpha that counts as opaque; 1 to 191 is semi-transparent and 0 a hole. Coverage,
// refining and the record flags all share this bound.
constexpr uint8_t kOpaqueAlpha = 192;

// A layer's texels with a one-texel border by the border rule.
std::vector<uint8_t> padded(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, bool repeating,
                            uint32_t bytes = 4) {
    const uint32_t pw = width + 2;
    const uint32_t ph = height + 2;
    std::vector<uint8_t> out(size_t(pw) * ph * bytes, 0);
    // An empty or short image yields a zeroed tile of the padded size, so the upload sizes
    // computed by the callers still match.
    if (width == 0 || height == 0 || pixels.size() < size_t(width) * height * bytes) return out;
    for (uint32_t y = 0; y < ph; ++y) {
        const uint32_t sy = border_pixel(y, height, repeating);
        for (uint32_t x = 0; x < pw; ++x) {
            const uint32_t sx = border_pixel(x, width, repeating);
            std::memcpy(out.data() + (size_t(y) * pw + x) * bytes, pixels.data() + (size_t(sy) * width + sx) * bytes,
                        bytes);
        }
    }
    return out;
}

// Page, and x and y inside the page, of a tile's first texel.
struct Place {
    uint32_t page = 0;
    uint32_t x = 0;
    uint32_t y = 0;
};

// The pages lie side by side along x in a rect: with side 1024, x = 1500 is texel 476 of page 1.
// The place is the first texel inside the border, so the writers step back by one.
Place place_of(const atlas::Rect& rect, uint32_t side) {
    const auto x = uint32_t(rect[0]);
    return {x / side, x % side, uint32_t(rect[1])};
}

void write_region(const gpu::Queue& queue, const gpu::Texture& texture, uint32_t layer, uint32_t x, uint32_t y,
                  uint32_t width, uint32_t height, std::span<const uint8_t> bytes, uint32_t texel_bytes) {
    queue.write_texture({texture, 0, {x, y, layer}}, bytes, {0, width * texel_bytes, height}, {width, height, 1});
}

std::vector<uint8_t> coverage_of(const Image& image) {
    std::vector<uint8_t> out(size_t(image.width) * image.height, 0);
    // Texels past the end of a short pixel array keep coverage 0.
    for (size_t i = 0; i < out.size() && i * 4 + 3 < image.pixels.size(); ++i) {
        const uint8_t a = image.pixels[i * 4 + 3];
        out[i] = a == 0 ? 0 : a < kOpaqueAlpha ? 128 : 255;
    }
    return out;
}

// The layer `k` of level `level`: opaque, semi-transparent, relief.
std::span<const uint8_t> layer_of(const Entry& entry, size_t level, uint32_t k) {
    if (k == 0) return entry.mips[level].opaque;
    if (k == 1) return entry.mips[level].translucent;
    // A level without relief gives an empty span, which `padded` turns into zeros.
    if (level < entry.relief.size()) return entry.relief[level].pixels;
    return {};
}

// u or v of a vertex as a texel inside the page: NaN counts as 0 and the
// infinities as the bounds, since a float outside the integer range does
// not convert.
uint16_t texel_coordinate(float value) {
    if (std::isnan(value)) return 0;
    return uint16_t(std::clamp(value, 0.0f, 255.0f));
}

}  // namespace

gpu::BindGroupLayout layout(const gpu::Device& device) {
    using gpu::TextureBindingLayout;
    using gpu::TextureSampleType;
    using gpu::TextureViewDimension;
    constexpr uint32_t kFragment = gpu::ShaderStage::Fragment;
    return device.create_bind_group_layout(
        {"Decoded materials",
         {
             {0, kFragment, TextureBindingLayout(TextureSampleType::Float, TextureViewDimension::D2Array, false, 1)},
             {1, kFragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}},
             // The vertex stage reads a face's own record in the texture form.
             {2, gpu::ShaderStage::Vertex | kFragment, data::binding_type(device)},
             {3, kFragment, TextureBindingLayout(TextureSampleType::UnfilterableFloat, TextureViewDimension::D2Array)},
         }});
}

Scroll Scroll::of(const visuals::models::Material& material) {
    if (!material.scroll) return {};
    const auto& s = *material.scroll;
    return {s.speed, s.start, {s.image.width, s.image.height}};
}

// The offset is a fraction of the image, from 0 up to 1, computed from the absolute time, so
// skipped frames do not make it drift.
std::array<float, 2> Scroll::offset(float time) const {
    const double updates = std::round(double(time) * kScrollRate);
    // The negated test sends NaN along with negative times to 0. The upper bound keeps the
    // conversion defined, and t times a 16-bit step then stays far inside 64 bits.
    const uint64_t n = !(updates > 0.0) ? 0 : updates >= 4294967295.0 ? 0xFFFFFFFFu : uint64_t(updates);
    const int64_t t = n < start ? 0 : int64_t(n - start);
    // A wrap of 0 comes only from damaged data; that axis stays put.
    const auto axis = [t](int16_t s, uint16_t size) {
        if (size == 0) return 0.0f;
        int64_t r = (t * s) % size;
        // The remainder takes the sign of the product, so a backward step is brought into range:
        // step -3 after one update with wrap 64 gives -3, then 61, or 0.953.
        if (r < 0) r += size;
        return float(r) / float(size);
    };
    return {axis(step[0], wrap[0]), axis(step[1], wrap[1])};
}

// Enlarges an image with a Catmull-Rom filter that leaves out holes and texels beyond the edge, so
// their colours do not bleed into the outline.
Image refine(const Image& source) {
    const uint32_t larger = std::max({source.width, source.height, 1u});
    // The largest whole factor up to 8 that keeps the longer side within 512: a side of 64 gives
    // 8, 200 gives 2, and anything above 512 stays at 1.
    const uint32_t factor = larger > 512 ? 1 : std::min(8u, 512 / larger);
    Image out;
    out.width = source.width * factor;
    out.height = source.height * factor;
    out.pixels.assign(size_t(out.width) * out.height * 4, 0);
    if (source.pixels.size() < size_t(source.width) * source.height * 4) return out;
    // The four weights add up to 1 for any t from 0 to 1; the outer two are zero or negative.
    const auto weights = [](float t) {
        const float t2 = t * t;
        const float t3 = t2 * t;
        return std::array<float, 4>{-0.5f * t + t2 - 0.5f * t3, 1.0f - 2.5f * t2 + 1.5f * t3,
                                    0.5f * t + 2.0f * t2 - 1.5f * t3, -0.5f * t2 + 0.5f * t3};
    };
    for (uint32_t y = 0; y < out.height; ++y) {
        // Texel centres are mapped onto texel centres. At factor 4, output 0 lies at -0.375, so
        // the floor is -1, t is 0.625 and the four samples are texels -2 to 1.
        const float sy = (float(y) + 0.5f) / float(factor) - 0.5f;
        const float fy = std::floor(sy);
        const auto wy = weights(sy - fy);
        for (uint32_t x = 0; x < out.width; ++x) {
            const float sx = (float(x) + 0.5f) / float(factor) - 0.5f;
            const float fx = std::floor(sx);
            const auto wx = weights(sx - fx);
            float total = 0.0f;
            float semi = 0.0f;
            std::array<float, 3> colour{};
            for (int j = 0; j < 4; ++j) {
                const int64_t ty = int64_t(fy) - 1 + j;
                if (ty < 0 || ty >= int64_t(source.height)) continue;
                for (int i = 0; i < 4; ++i) {
                    const int64_t tx = int64_t(fx) - 1 + i;
                    if (tx < 0 || tx >= int64_t(source.width)) continue;
                    const uint8_t* p = source.pixels.data() + (size_t(ty) * source.width + size_t(tx)) * 4;
                    if (p[3] == 0) continue;
                    const float w = wx[i] * wy[j];
                    total += w;
                    if (p[3] < kOpaqueAlpha) semi += w;
                    for (int c = 0; c < 3; ++c) colour[c] += w * float(p[c]);
                }
            }
            // The total is the share of the filter that fell on visible texels, so less than half
            // makes a hole. At the left edge of an opaque image refined 4 times it is about 0.65,
            // and the texel stays.
            if (total < 0.5f) continue;
            uint8_t* o = out.pixels.data() + (size_t(y) * out.width + x) * 4;
            // Dividing by the total restores full brightness where samples were left out. The
            // clamp is needed because negative weights can overshoot the byte range.
            for (int c = 0; c < 3; ++c) o[c] = uint8_t(std::clamp(std::round(colour[c] / total), 0.0f, 255.0f));
            o[3] = semi > total * 0.5f ? 128 : 255;
        }
    }
    return out;
}

// Maps index i of a bordered row to its source texel. For size 4, indices 0 to 5 give 0, 0, 1, 2,
// 3, 3, or 3, 0, 1, 2, 3, 0 when repeating.
uint32_t border_pixel(uint32_t i, uint32_t size, bool repeating) {
    if (size == 0) return 0;
    if (repeating) return (i + size - 1) % size;
    return i == 0 ? 0 : std::min(i - 1, size - 1);
}

// Chooses the image to show and how it maps, then compares the outcome with the state on entry so
// that a call without effect causes no upload. It can set `dirty` but does not clear it; that is
// left to `flush`.
void Entry::prepare(const Preparation& with) {
    const Image before = prepared;
    const bool was_replaced = replaced, was_authored = authored, was_wrapping = wraps, was_repeating = repeats;
    const uint32_t was_mode = world_mode;
    const auto was_tile = world_tile;
    if (style == 1) {
        // Refining is costly and depends on the source alone, so this style runs only when a
        // caller has set `dirty` beforehand. It does not look at the pack.
        if (!dirty) return;
        prepared = refine(source);
        replaced = true;
    } else {
        // Without the pack the lookup yields the end iterator, and a null image counts as not
        // found, so both fall through to the upscaled source.
        const auto image = with.use_pack ? with.images.find(identity) : with.images.end();
        if (image != with.images.end() && image->second) {
            prepared = *image->second;
            replaced = true;
            authored = true;
            wraps = is_region && region_scroll.has_value();
            world_mode = 0;
            world_tile = {};
            repeats = false;
            if (const auto s = with.surfaces.find(identity); s != with.surfaces.end()) {
                if (s->second.world_tile) {
                    world_mode = 1;
                    world_tile = {s->second.world_tile->first, s->second.world_tile->second};
                }
                if (is_region) repeats = s->second.uv_tile;
            }
        } else {
            // Only regions of video memory are upscaled. Images that come with a model keep their
            // size and count as authored and replaced even at factor 1.
            const uint16_t factor = is_region ? with.upscale : 1;
            prepared = source.upscale(factor);
            authored = !is_region;
            replaced = factor > 1 || !is_region;
            wraps = false;
            repeats = false;
            world_mode = 0;
            world_tile = {};
        }
    }
    // The tile sizes matter only when world mapping was on before and still is.
    const bool mapping_changed =
        (was_mode != 0) != (world_mode != 0) || (was_mode != 0 && world_mode != 0 && was_tile != world_tile);
    if (prepared != before || was_replaced != replaced || was_authored != authored || was_wrapping != wraps ||
        was_repeating != repeats || mapping_changed)
        dirty = true;
}

// Records one span per row, from the first to the last differing word. Differences at words 100
// and 900 give 100 to 900, so words between them count as changed as well.
Changes Changes::between(const Vram& before, const Vram& after) {
    Changes changes;
    const bool whole = before.pixels.size() == kVramWords && after.pixels.size() == kVramWords;
    for (size_t r = 0; r < kVramHeight; ++r) {
        // Images that are not both full size cannot be compared, so every row counts as changed
        // throughout.
        if (!whole) {
            changes.rows[r] = {true, 0, uint16_t(kVramWidth - 1)};
            continue;
        }
        const uint16_t* a = before.pixels.data() + r * kVramWidth;
        const uint16_t* b = after.pixels.data() + r * kVramWidth;
        // Past this test the rows differ somewhere, which is what ends the two searches below.
        if (std::memcmp(a, b, kVramWidth * 2) == 0) continue;
        size_t first = 0;
        while (a[first] == b[first]) ++first;
        size_t last = kVramWidth - 1;
        while (a[last] == b[last]) --last;
        changes.rows[r] = {true, uint16_t(first), uint16_t(last)};
    }
    return changes;
}

bool Changes::affects(const Region& region) const {
    // Whether rows [row, row + count) changed within `columns` words from
    // `column`, both wrapping around the image.
    const auto touched = [this](uint32_t row, uint32_t count, uint32_t column, uint32_t columns) {
        if (count == 0 || columns == 0) return false;
        const uint32_t start = column % kVramWidth;
        // A span that runs off the right side continues at column 0 of the same row: column 1000
        // with 64 columns ends at 1063, so it is tested as 1000 to 1023 and 0 to 39.
        const uint32_t end = start + std::min<uint32_t>(columns, kVramWidth) - 1;  // may pass 1023
        for (uint32_t i = 0; i < std::min<uint32_t>(count, kVramHeight); ++i) {
            const Row& r = rows[(row + i) % kVramHeight];
            if (!r.changed) continue;
            if (r.first <= std::min<uint32_t>(end, kVramWidth - 1) && r.last >= start) return true;
            if (end >= kVramWidth && r.first <= end - kVramWidth) return true;
        }
        return false;
    };
    const uint32_t depth = (region.page >> 7) & 3;
    // The shift turns texels into 16-bit words: four texels to a word at depth 0, two at depth 1
    // and one otherwise.
    const uint32_t shift = depth == 0 ? 2 : depth == 1 ? 1 : 0;
    const uint32_t page_x = (region.page & 15u) * 64;
    const uint32_t page_y = (region.page & 0x10) ? 256 : 0;
    // A zero width would wrap around in the subtraction below. At depth 0, u = 10 and width 20
    // cover words 2 to 7 of the page, six in all.
    if (region.width > 0) {
        const uint32_t first = page_x + (uint32_t(region.u) >> shift);
        const uint32_t last = page_x + ((uint32_t(region.u) + region.width - 1) >> shift);
        if (touched(page_y + region.v, region.height, first, last - first + 1)) return true;
    }
    // This bit is the high bit of the depth, so it is set for depths 2 and 3, whose texels need no
    // palette.
    if (region.page & 0x100) return false;
    const uint32_t palette_row = (region.palette >> 6) & 0x1FF;
    return touched(palette_row, 1, (region.palette & 63u) * 16, depth == 0 ? 16 : 256);
}

// Starts with an atlas of side 1 holding only the blank record, so there is something to bind at
// once. No bordered image fits it, hence the first flush with a dirty entry rebuilds it.
Materials Materials::create(const gpu::Device& device, const gpu::Queue& queue, const Vram& vram) {
    Materials m;
    m.layout_ = materials::layout(device);
    m.atlas_ = atlas::Atlas::create(device, queue, 1, m.layers_per_page_, {data::Material{}}, {});
    m.bind_group_ = m.atlas_.bindings(device, m.layout_);
    m.vram_ = vram;
    return m;
}

void Materials::mark_all_dirty() {
    for (auto& entry : entries_) entry.dirty = true;
}

void Materials::prepare_all() {
    const auto with = preparation();
    for (auto& entry : entries_) entry.prepare(with);
}

// The number of layers per page decides the atlas's shape, so changing it, like switching the
// pack, calls for a relayout. A new upscale alone marks just the entries whose prepared image
// comes out different.
void Materials::configure(const settings::Graphics& graphics) {
    const uint32_t layers = graphics.surface_detail != 0 ? 3 : 2;
    const bool pack_changed = graphics.asset_pack != use_pack_;
    if (layers != layers_per_page_ || pack_changed) {
        layers_per_page_ = layers;
        relayout_needed_ = true;
        mark_all_dirty();
    }
    if (pack_changed || graphics.upscale != upscale_) {
        use_pack_ = graphics.asset_pack;
        upscale_ = graphics.upscale;
        prepare_all();
    }
}

// Invalidates every index handed out before, so meshes must be annotated and models bound again.
// The settings and the pack stay, and the old atlas remains bound until the next flush rebuilds
// it.
void Materials::reset(const Vram& vram) {
    vram_ = vram;
    entries_.clear();
    by_region_.clear();
    by_identity_.clear();
    annotated_.clear();
    watched_.clear();
    region_emissions_.clear();
    identity_emissions_.clear();
    shadow_change_pending_ = true;
    relayout_needed_ = true;
}

// Returns the index from 1. The scroll is part of the key because the offset is stored per entry:
// two materials that share an image but move differently need separate entries.
uint32_t Materials::bind_style(const visuals::models::Material& material, uint8_t style) {
    if (material.region) return register_variant(*material.region, style);
    const Scroll scroll = Scroll::of(material);
    IdentityKey key{material.identity, scroll, style};
    auto found = by_identity_.find(key);
    if (found == by_identity_.end()) {
        Entry entry;
        entry.identity = material.identity;
        entry.style = style;
        entries_.push_back(std::move(entry));
        found = by_identity_.emplace(std::move(key), uint32_t(entries_.size())).first;
    }
    Entry& entry = entries_[found->second - 1];
    // An entry found again still takes the given image, and `prepare` decides whether that changes
    // what is shown.
    entry.source = material.image ? *material.image : Image{};
    entry.scroll = scroll;
    entry.prepare(preparation());
    return found->second;
}

// Takes the position in the list from 0, unlike the material indices, which start at 1. Once set,
// `flush` no longer derives this entry's offset from the time.
void Materials::set_scrolling(size_t index, std::array<float, 2> offset) {
    if (index >= entries_.size()) return;
    entries_[index].scrolling = true;
    entries_[index].offset = offset;
}

// Each pair of region and style gets one entry, so the same texels can exist both plain and
// refined.
uint32_t Materials::register_variant(const Region& region, uint8_t style) {
    const auto key = std::make_pair(region, style);
    if (const auto found = by_region_.find(key); found != by_region_.end()) return found->second;
    Entry entry;
    entry.is_region = true;
    entry.region = region;
    entry.style = style;
    entry.source = {region.width, region.height, region.pixels(vram_)};
    // If decoding gives a different number of texels than the region's size, the entry gets an
    // empty source, and `update` then passes over it because the sizes do not match.
    if (entry.source.pixels.size() != size_t(region.width) * region.height * 4) entry.source = {};
    // The identity is taken from the texels at registration and does not follow later changes, so
    // the entry keeps its pack image while its region is rewritten.
    entry.identity = visuals::catalog::image_id({region.width, region.height}, region.original_pixels(vram_));
    entry.region_scroll = region.scroll_offset(vram_);
    entry.prepare(preparation());
    entries_.push_back(std::move(entry));
    const auto index = uint32_t(entries_.size());
    by_region_.emplace(key, index);
    return index;
}

// Works on triangles, three vertices at a time, and ignores an incomplete last one. Flags, page,
// palette and any earlier material are read from the first vertex alone.
void Materials::annotate(std::span<rm::Vertex> vertices) {
    constexpr uint32_t kTested = rm::TEXTURED | rm::SCREEN | rm::DEBUG | rm::ALPHA | rm::WATER;
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const rm::Vertex& first = vertices[i];
        const uint32_t f = first.flags;
        // A face casts a shadow here only if it is textured and has none of the other tested
        // flags.
        const bool casts = (f & kTested) == rm::TEXTURED;
        if (first.material != 0) {
            // Indices come from meshes built elsewhere; one past the list is ignored.
            if (casts && first.material <= entries_.size()) entries_[first.material - 1].casts_shadows = true;
            continue;
        }
        const bool stain = (f & rm::STAIN) && !(f & rm::SOFT);
        // Stains keep material 0 unless they carry `BLOOD_HD` without `FOLIAGE`; those get a
        // refined entry of their own.
        const bool retail_stain = stain && !((f & rm::BLOOD_HD) && !(f & rm::FOLIAGE));
        if ((f & rm::TEXTURED) && !(f & rm::DEBUG) && !retail_stain) {
            std::array<uint16_t, 4> box{255, 255, 0, 0};
            for (size_t k = 0; k < 3; ++k) {
                const uint16_t u = texel_coordinate(vertices[i + k].uv[0]);
                const uint16_t v = texel_coordinate(vertices[i + k].uv[1]);
                // The box spans the face's texels: corners (10, 20), (40, 20) and (10, 60) give
                // 10, 20, 40, 60.
                box = {std::min(box[0], u), std::min(box[1], v), std::max(box[2], u), std::max(box[3], v)};
            }
            const bool hd = (f & rm::BLOOD_HD) && (f & rm::STAIN) && !(f & rm::SOFT) && !(f & rm::FOLIAGE);
            // Faces with equal keys skip the region search. The result stays cached until `reset`,
            // even if video memory changes in between.
            const AnnotateKey key{first.page, first.palette, box, hd};
            auto found = annotated_.find(key);
            if (found == annotated_.end()) {
                const Region region = Region::find(vram_, uint16_t(first.page), uint16_t(first.palette), box);
                found = annotated_.emplace(key, register_variant(region, hd ? 1 : 0)).first;
            }
            if (casts) entries_[found->second - 1].casts_shadows = true;
            for (size_t k = 0; k < 3; ++k) vertices[i + k].material = found->second;
        } else if (retail_stain && casts) {
            // Such a face has no entry that `update` could check, so its whole page is watched
            // instead. The mask keeps just the page bits that `Changes::affects` reads, so pages
            // differing in other bits share one region.
            watched_.insert(Region{uint16_t(first.page & 0x19F), uint16_t(first.palette), 0, 0, 256, 256});
        }
    }
}

void Materials::set_emissions(std::map<Region, Emission> emissions) {
    region_emissions_ = std::move(emissions);
    // Emissions are stored in the records, but changing them makes no entry dirty, and `append`
    // would skip those records. A relayout rebuilds them all.
    relayout_needed_ = true;
}

void Materials::set_external_emissions(std::map<std::string, Emission> emissions) {
    identity_emissions_ = std::move(emissions);
    relayout_needed_ = true;
}

void Materials::set_pack(const PackImages& images, const PackSurfaces& surfaces) {
    pack_images_ = images;
    pack_surfaces_ = surfaces;
    relayout_needed_ = true;
    // Marking comes first because `prepare` compares only the image and its mapping. A new height
    // image or strength would otherwise go unnoticed.
    mark_all_dirty();
    prepare_all();
}

// Takes over a new state of video memory. It must see each state in turn, since the changes are
// measured against the one kept from the last call.
void Materials::update(const Vram& vram) {
    const Changes changes = Changes::between(vram_, vram);
    for (const auto& region : watched_)
        if (changes.affects(region)) shadow_change_pending_ = true;
    const auto with = preparation();
    for (auto& entry : entries_) {
        if (!entry.is_region) continue;
        // The scroll offset is read from video memory too and can change while the region's texels
        // do not, so this comes before the test. `append` then sees the moved source rect.
        entry.region_scroll = entry.region.scroll_offset(vram);
        if (!changes.affects(entry.region)) continue;
        auto pixels = entry.region.pixels(vram);
        if (pixels.size() != entry.source.pixels.size() || pixels == entry.source.pixels) continue;
        // A replaced entry may look the same despite new texels. Its shadow counts as changed only
        // if `prepare` makes it dirty, which `append` reports.
        if (entry.casts_shadows && !entry.replaced) shadow_change_pending_ = true;
        entry.source.pixels = std::move(pixels);
        // `prepare` returns at once for this style unless the entry is dirty.
        if (entry.style == 1) entry.dirty = true;
        entry.prepare(with);
    }
    vram_ = vram;
}

// Gives the origin and size by which texture coordinates are mapped onto the image. Images of
// models use fractions of the whole image; regions use texels within their page, except with world
// mapping, where only the scroll remains.
std::array<float, 4> Entry::source_rect() const {
    if (!is_region) return {-offset[0], -offset[1], 1.0f, 1.0f};
    const std::array<float, 2> size{float(region.width), float(region.height)};
    std::array<float, 4> source{float(region.u), float(region.v), size[0], size[1]};
    const std::array<float, 2> shift =
        region_scroll ? std::array<float, 2>{float((*region_scroll)[0]), float((*region_scroll)[1])}
                      : std::array<float, 2>{};
    if (world_mode != 0) {
        for (int a = 0; a < 2; ++a) source[a] = size[a] == 0.0f ? 0.0f : -shift[a] / size[a];
    } else if (wraps || repeats) {
        for (int a = 0; a < 2; ++a) {
            // Wrapping maps onto the range between the outer texel centres, one texel less than
            // the size. With u = 32, width 64 and shift 16 the origin is 32.5 - 15.75 = 16.75 and
            // the size 63.
            const float inner = std::max(1.0f, size[a] - 1.0f);
            source[a] += 0.5f - (size[a] == 0.0f ? 0.0f : shift[a] * inner / size[a]);
            source[2 + a] = inner;
        }
    }
    return source;
}

// True when the material shows its region's own texels and nothing more: no replacement, world
// mapping, emission or relief layer. An index past the list is not plain.
bool Materials::plain(uint32_t index) const {
    if (index == 0) return true;
    if (index > entries_.size() || layers_per_page_ == 3) return false;
    const Entry& e = entries_[index - 1];
    if (e.replaced || e.authored || e.world_mode != 0 || !e.is_region) return false;
    return !region_emissions_.contains(e.region);
}

bool Materials::replaced(uint32_t index) const {
    return index != 0 && index <= entries_.size() && entries_[index - 1].replaced;
}

// Builds the record from the prepared image and the mip levels, so `flush` has to refresh the
// levels first.
data::Material Materials::material(const Entry& entry, std::span<const atlas::Rect> rects) const {
    data::Material m;
    const auto& image = entry.prepared;
    const bool world = entry.world_mode != 0;
    m.source = entry.source_rect();

    // An image without texels leaves `all_opaque` true and the other three false.
    bool opaque = false, translucent = false, all_opaque = true, hole = false;
    for (size_t i = 3; i < image.pixels.size(); i += 4) {
        const uint8_t a = image.pixels[i];
        opaque |= a >= kOpaqueAlpha;
        translucent |= a >= 1 && a < kOpaqueAlpha;
        all_opaque &= a >= kOpaqueAlpha;
        hole |= a == 0;
    }
    uint32_t flags = 0;
    // The bits are independent. An unreplaced region with both opaque and semi-transparent texels
    // and no holes, in a two-layer atlas, gets 2 + 4 = 6 if nothing else applies.
    if (entry.replaced) flags |= 1;
    if (opaque) flags |= 2;
    if (translucent) flags |= 4;
    if (layers_per_page_ == 3) flags |= 8;
    if (entry.repeating()) flags |= 16;
    if (world) flags |= 32;
    if (entry.authored) flags |= 64;
    if (all_opaque) flags |= 128;
    if (!entry.is_region) flags |= 256;
    m.info = {uint32_t(entry.mips.size()), image.width, image.height, flags};

    if (entry.is_region) {
        if (const auto e = region_emissions_.find(entry.region); e != region_emissions_.end()) m.emission = e->second;
    } else if (const auto e = identity_emissions_.find(entry.identity); e != identity_emissions_.end()) {
        m.emission = e->second;
    }

    const auto surface = use_pack_ ? pack_surfaces_.find(entry.identity) : pack_surfaces_.end();
    const bool has_surface = surface != pack_surfaces_.end();
    // Relief needs at least 4 texels each way and no holes; otherwise its strength stays at the
    // default. Without a surface from the pack the strength is 1.
    if (image.width >= 4 && image.height >= 4 && !hole) m.relief[0] = has_surface ? surface->second.strength : 1.0f;
    if (has_surface && surface->second.uv_tile) m.relief[1] = 1.0f;
    if (world) {
        m.relief[2] = entry.world_tile[0];
        m.relief[3] = entry.world_tile[1];
    }
    for (size_t i = 0; i < rects.size() && i < kMaxMips; ++i) m.mips[i] = rects[i];
    return m;
}

// Only the full-size level has coverage, one byte a texel, at the same place as in the colour
// pages.
void Materials::write_coverage(const gpu::Queue& queue, const Entry& entry, const atlas::Rect& rect) const {
    const auto& image = entry.prepared;
    const auto cover = padded(coverage_of(image), image.width, image.height, entry.repeating(), 1);
    const Place at = place_of(rect, atlas_.side());
    write_region(queue, atlas_.coverage(), at.page, at.x - 1, at.y - 1, image.width + 2, image.height + 2, cover, 1);
}

void Materials::write_levels(const gpu::Queue& queue, const Entry& entry, std::span<const atlas::Rect> rects) const {
    const uint32_t layers = atlas_.layers();
    for (size_t level = 0; level < entry.mips.size() && level < rects.size(); ++level) {
        const auto [w, h] = entry.mips[level].size;
        const Place at = place_of(rects[level], atlas_.side());
        for (uint32_t k = 0; k < layers; ++k) {
            const auto bytes = padded(layer_of(entry, level, k), w, h, entry.repeating());
            // The layers of a page lie next to each other in the array: with 3 layers, the relief
            // (k = 2) of page 2 is array layer 8.
            write_region(queue, atlas_.colour(), at.page * layers + k, at.x - 1, at.y - 1, w + 2, h + 2, bytes, 4);
        }
    }
}

// Rebuilds the atlas from all entries. A failed layout returns before any member has changed, so
// the old atlas stays usable and the request stands for the next flush. Returns true because every
// tile may have moved.
Result<bool> Materials::relayout(const gpu::Device& device, const gpu::Queue& queue) {
    std::vector<atlas::Tile> tiles;
    for (uint32_t i = 0; i < entries_.size(); ++i)
        for (uint32_t level = 0; level < entries_[i].mips.size(); ++level)
            tiles.push_back({i, level, entries_[i].mips[level].size[0], entries_[i].mips[level].size[1]});
    atlas::order(tiles);
    auto laid = atlas::lay_out(device, layers_per_page_, tiles);
    if (!laid) return std::move(laid).take_error();
    const uint32_t side = laid->side;

    std::vector<std::vector<atlas::Rect>> rects(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) rects[i].resize(entries_[i].mips.size());
    // `atlas::order` has rearranged the tiles and the rects follow that order, so each is filed
    // back under its entry and level.
    for (size_t t = 0; t < tiles.size(); ++t) rects[tiles[t].material][tiles[t].level] = laid->rects[t];
    std::vector<data::Material> records(1);
    for (size_t i = 0; i < entries_.size(); ++i) records.push_back(material(entries_[i], rects[i]));

    auto fresh = atlas::Atlas::create(device, queue, side, layers_per_page_, std::move(records), laid->packing);
    const uint32_t layers = layers_per_page_;
    for (uint32_t page = 0; page < fresh.pages(); ++page) {
        for (uint32_t k = 0; k < layers; ++k) {
            // Each layer is assembled in memory and sent in one write, rather than one write for
            // each tile.
            std::vector<uint8_t> buffer(size_t(side) * side * 4, 0);
            for (size_t t = 0; t < tiles.size(); ++t) {
                const Place at = place_of(laid->rects[t], side);
                if (at.page != page) continue;
                const Entry& entry = entries_[tiles[t].material];
                const auto [w, h] = entry.mips[tiles[t].level].size;
                const auto bytes = padded(layer_of(entry, tiles[t].level, k), w, h, entry.repeating());
                for (uint32_t row = 0; row < h + 2; ++row)
                    std::memcpy(buffer.data() + (size_t(at.y - 1 + row) * side + at.x - 1) * 4,
                                bytes.data() + size_t(row) * (w + 2) * 4, size_t(w + 2) * 4);
            }
            write_region(queue, fresh.colour(), page * layers + k, 0, 0, side, side, buffer, 4);
        }
    }
    // `write_coverage` writes into `atlas_`, so the new atlas must be in place before it runs, and
    // the bindings are made from it afterwards.
    atlas_ = std::move(fresh);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!rects[i].empty()) write_coverage(queue, entries_[i], rects[i][0]);
    bind_group_ = atlas_.bindings(device, layout_);
    relayout_needed_ = false;
    return true;
}

// Places entries added since the last flush in the free space and rewrites the dirty ones where
// they lie. This relies on unchanged image sizes, which `flush` ensures by asking for a relayout
// otherwise. The result tells whether a shadow caster changed.
Result<bool> Materials::append(const gpu::Device& device, const gpu::Queue& queue) {
    auto& records = atlas_.records();
    // The blank record does not count as an entry. With 6 records and 7 entries, known is 5, and
    // entries 5 and 6 get records 6 and 7.
    const size_t known = records.size() - 1;
    // A copy, so that a failed reservation can undo the placements made below.
    const auto packing = atlas_.packing();
    std::vector<atlas::Tile> tiles;
    for (uint32_t i = uint32_t(known); i < entries_.size(); ++i) {
        records.push_back({});
        for (uint32_t level = 0; level < entries_[i].mips.size(); ++level)
            tiles.push_back({i, level, entries_[i].mips[level].size[0], entries_[i].mips[level].size[1]});
    }
    atlas::order(tiles);
    for (const auto& tile : tiles)
        records[tile.material + 1].mips[tile.level] = atlas_.packing().place(atlas_.side(), tile.width, tile.height);
    auto grown = atlas_.reserve(device, queue, layers_per_page_);
    if (!grown) {
        // Nothing was placed: the next flush appends the same entries again.
        records.resize(known + 1);
        atlas_.packing() = packing;
        return std::move(grown).take_error();
    }
    if (*grown) bind_group_ = atlas_.bindings(device, layout_);

    bool shadows = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        data::Material& record = records[i + 1];
        if (entry.dirty) {
            const std::span<const atlas::Rect> rects(record.mips.data(), entry.mips.size());
            // The rects view this record's own mips. `material` copies them into a new record
            // before the assignment, so the view holds the same places afterwards and can still
            // guide the writes.
            record = material(entry, rects);
            atlas_.table().write(queue, uint32_t(i + 1), {&record, 1});
            if (!rects.empty()) {
                write_coverage(queue, entry, rects[0]);
                write_levels(queue, entry, rects);
            }
            shadows |= entry.casts_shadows;
        } else {
            // Scrolling alone changes just the source rect, so only the record is written and no
            // texels.
            const auto source = entry.source_rect();
            if (source != record.source) {
                record.source = source;
                atlas_.table().write(queue, uint32_t(i + 1), {&record, 1});
                shadows |= entry.casts_shadows;
            }
        }
    }
    return shadows;
}

// Brings the GPU up to date and returns true when shadows drawn from these materials are out of
// date. On failure the dirty marks and pending shadow change remain, so the next call tries again.
Result<bool> Materials::flush(const gpu::Device& device, const gpu::Queue& queue, float time) {
    // Equality already fails, because the blank record takes one place in the table.
    if (entries_.size() >= data::Data::limit(device)) return fail(kTableError);
    const auto pack_in_use = [this](const std::string& identity) -> const Image* {
        if (!use_pack_) return nullptr;
        const auto found = pack_images_.find(identity);
        return found != pack_images_.end() && found->second ? found->second.get() : nullptr;
    };
    for (auto& entry : entries_) {
        // Must precede `append`, which finds moved materials by comparing their source rects.
        if (!entry.is_region && !entry.scrolling) entry.offset = entry.scroll.offset(time);
        if (!entry.dirty) continue;
        const auto& image = entry.prepared;
        const std::array<uint32_t, 2> size{image.width, image.height};
        // An image of a new size no longer fits its old place, and one larger than the page with
        // its border fits nowhere in this atlas. Either way the tiles must be laid out anew.
        if ((!entry.mips.empty() && entry.mips[0].size != size) || uint64_t(image.width) + 2 > atlas_.side() ||
            uint64_t(image.height) + 2 > atlas_.side())
            relayout_needed_ = true;
        auto mips = image.mips();
        if (mips.size() > kMaxMips) return fail(kMipError);
        entry.mips = std::move(mips);
        entry.relief.clear();
        if (layers_per_page_ == 3) {
            std::vector<std::array<uint32_t, 2>> sizes;
            for (const auto& level : entry.mips) sizes.push_back(level.size);
            const Image* from = pack_in_use(entry.identity);
            // The pack's height images shape nothing while packs are off.
            const auto surface = use_pack_ ? pack_surfaces_.find(entry.identity) : pack_surfaces_.end();
            // Heights come from the pack's image when it is in use, else from the original texels
            // rather than the upscaled ones. The sizes of the prepared levels are passed so that
            // the relief lines up with the colours.
            entry.relief = visuals::relief::mips(from ? *from : entry.source,
                                                 surface != pack_surfaces_.end() ? &surface->second : nullptr, sizes);
            if (entry.relief.empty()) {
                for (const auto& [w, h] : sizes) {
                    // Without any relief the layer is filled with 128 in each colour channel and
                    // full alpha, one image for each level.
                    Image flat{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 128)};
                    for (size_t i = 3; i < flat.pixels.size(); i += 4) flat.pixels[i] = 255;
                    entry.relief.push_back(std::move(flat));
                }
            }
        }
    }
    auto result = relayout_needed_ ? relayout(device, queue) : append(device, queue);
    if (!result) return result;
    // The pending flag carries changes noted by `update` or `reset` that the upload itself may not
    // reveal, such as those in watched regions.
    const bool changed = *result || shadow_change_pending_;
    for (auto& entry : entries_) entry.dirty = false;
    shadow_change_pending_ = false;
    return changed;
}

}  // namespace morvek_pc::renderer::materials
