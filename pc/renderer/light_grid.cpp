/*
 * Turns the frame's light list into per-cell lists of light ordinals and sends the changed part to
 * the GPU. `update` filters and sorts the lights; when the sorted spheres or the limit differ from
 * the last call, `build` chooses the grid and `assign` inserts each sphere into the cells it
 * reaches. The result is then compared row by row with `uploaded`, the CPU copy of the texture, so
 * that copy has to change together with each texture write. Ordinals lead back to the caller's
 * list through `order`.
 */
#include "pc/renderer/light_grid.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstring>
#include <limits>

#include "pc/render_mesh/saturate.h"

namespace morvek_pc::renderer::light_grid {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A zero, negative or NaN radius fails the comparison, as does a light with no positive colour
// channel.
bool eligible(const lighting::Light& light) {
    return light.radius > 0 && (light.color[0] > 0 || light.color[1] > 0 || light.color[2] > 0);
}

// The cell count along an axis, at least 1.
uint32_t count(double span, double size) { return std::max(saturate<uint32_t>(std::ceil(span / size)), 1u); }

// Cell i of an axis holding coordinate v, within the axis's n cells.
uint32_t cell(double v, double origin, double size, uint32_t n) {
    // The bound puts a coordinate on the far face into the last cell: with origin 0, size 4096 and
    // n = 2, v = 8192 gives floor 2, taken down to 1.
    return std::min(saturate<uint32_t>(std::floor((v - origin) / size)), n - 1);
}

// Expects a limit from 1 to `kSlots` and keys filled with infinity. Each cell's keys stay in
// ascending order with empty slots last, and slots past the limit stay 0.
void assign(Cells& cells) {
    const size_t limit = cells.limit;
    const auto& [nx, ny, nz] = cells.dims;
    const float s = cells.cell_size;
    const auto& o = cells.origin;
    for (size_t k = 0; k < cells.lights.size(); ++k) {
        const auto& sphere = cells.lights[k];
        const float r = sphere[3];
        const float r2 = r * r;
        std::array<uint32_t, 3> first{}, last{};
        for (size_t a = 0; a < 3; ++a) {
            const uint32_t n = cells.dims[a];
            first[a] = cell(double(sphere[a] - r), o[a], s, n);
            last[a] = cell(double(sphere[a] + r), o[a], s, n);
        }
        for (uint32_t z = first[2]; z <= last[2]; ++z) {
            for (uint32_t y = first[1]; y <= last[1]; ++y) {
                for (uint32_t x = first[0]; x <= last[0]; ++x) {
                    const std::array<uint32_t, 3> i{x, y, z};
                    float d2 = 0;
                    float key = 0;
                    for (size_t a = 0; a < 3; ++a) {
                        // Clamping the centre to the cell's box gives the box's nearest point, so
                        // d is 0 on an axis where the centre lies within the cell. For a cell from
                        // 0 to 4096, a centre at 5000 gives d = -904.
                        const float low = o[a] + float(i[a]) * s;
                        const float high = o[a] + float(i[a] + 1) * s;
                        const float d = std::clamp(sphere[a], low, high) - sphere[a];
                        d2 += d * d;
                        const float c = o[a] + (float(i[a]) + 0.5f) * s - sphere[a];
                        key += c * c;
                    }
                    // A sphere that merely touches the cell is left out. A radius so small that
                    // its square is 0 also stops here, before the division by r2.
                    if (!(d2 < r2)) continue;
                    // The rank is the squared distance to the cell's centre measured in radii:
                    // 2048 units away with radius 4096 gives 0.25. At equal distance the larger
                    // light comes first.
                    key /= r2;
                    const size_t index = (size_t(z) * ny + y) * nx + x;
                    auto& keys = cells.keys[index];
                    auto& slots = cells.slots[index];
                    // With a full list, a light no nearer than the last one is dropped. Passing
                    // this test also guarantees that the search below stops within the limit.
                    if (!(key < keys[limit - 1])) continue;
                    // Equal keys are passed over, so the earlier ordinal stays ahead. With limit 2
                    // and keys 0.2 and 0.5, a key of 0.3 takes p = 1 and pushes 0.5 out.
                    size_t p = 0;
                    while (!(keys[p] > key)) ++p;
                    for (size_t q = limit - 1; q > p; --q) {
                        keys[q] = keys[q - 1];
                        slots[q] = slots[q - 1];
                    }
                    keys[p] = key;
                    slots[p] = uint32_t(k + 1);
                }
            }
        }
    }
}

// Needs at least one light, or the bounds would stay infinite.
void build(Cells& cells) {
    std::array<float, 3> lo{kInfinity, kInfinity, kInfinity}, hi{-kInfinity, -kInfinity, -kInfinity};
    for (const auto& sphere : cells.lights)
        for (size_t a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], sphere[a] - sphere[3]);
            hi[a] = std::max(hi[a], sphere[a] + sphere[3]);
        }
    float s = kBaseCell;
    std::array<float, 3> o{};
    std::array<uint32_t, 3> n{};
    for (;;) {
        for (size_t a = 0; a < 3; ++a) {
            // Snapping the origin to a multiple of the cell size keeps the grid in place while
            // lights move a little. With s = 4096, lo = -100 and hi = 5000, the origin is -4096
            // and the span of 9096 takes 3 cells.
            o[a] = std::floor(lo[a] / s) * s;
            n[a] = count(double(hi[a]) - double(o[a]), s);
        }
        if (uint64_t(n[0]) * n[1] * n[2] <= kMaxCells) break;
        s *= 2.0f;
    }
    cells.origin = o;
    cells.cell_size = s;
    cells.dims = n;
    const size_t total = size_t(n[0]) * n[1] * n[2];
    cells.slots.assign(total, Record{});
    std::array<float, kSlots> empty{};
    empty.fill(kInfinity);
    cells.keys.assign(total, empty);
    assign(cells);
}

}  // namespace

Grid Grid::create(const gpu::Device& device) {
    gpu::TextureDescriptor d;
    d.label = "World light cells";
    d.size = {kTextureWidth, kTextureHeight, 1};
    d.format = gpu::TextureFormat::Rgba32Uint;
    d.usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;
    Grid grid;
    grid.texture = device.create_texture(d);
    grid.view = grid.texture.create_view();
    return grid;
}

bool Grid::update(const gpu::Queue& queue, std::span<const lighting::Light> lights, uint16_t requested_limit) {
    // 1.-3.
    order.clear();
    // `order` is refilled even when the call then returns early, because unchanged spheres may
    // have moved to other places in the caller's list.
    for (size_t i = 0; i < lights.size(); ++i)
        if (eligible(lights[i])) order.push_back(uint32_t(i));
    const auto sphere = [&](uint32_t i) {
        const auto& l = lights[i];
        return std::array<float, 4>{l.position[0], l.position[1], l.position[2], l.radius};
    };
    // `std::strong_order` ranks all floats, NaN and signed zeros included, so the sort has a valid
    // ordering for any input. Reordering lights with distinct spheres therefore gives the same
    // ordinals.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const auto sa = sphere(a), sb = sphere(b);
        for (size_t c = 0; c < 4; ++c) {
            const auto o = std::strong_order(sa[c], sb[c]);
            if (o != 0) return o < 0;
        }
        return false;
    });
    const size_t limit = std::min<size_t>(requested_limit, kSlots);
    const bool same = order.size() == cells.lights.size() && limit == cells.limit &&
                      std::equal(order.begin(), order.end(), cells.lights.begin(),
                                 [&](uint32_t i, const std::array<float, 4>& stored) { return sphere(i) == stored; });
    if (same) return false;
    // 5.-10.
    cells.lights.clear();
    for (const uint32_t i : order) cells.lights.push_back(sphere(i));
    cells.limit = limit;
    cells.slots.clear();
    cells.dims = {0, 0, 0};
    if (limit != 0 && !cells.lights.empty()) build(cells);
    // With no lights or a limit of 0 the texture keeps its old contents, and the zero dims tell
    // that no cell is in use.
    if (cells.slots.empty()) return false;
    // Whole rows are needed for the comparison and the upload: 65 cells become 128, the added ones
    // empty.
    cells.slots.resize((cells.slots.size() + kRowCells - 1) / kRowCells * kRowCells, Record{});
    const size_t rows = cells.slots.size() / kRowCells;
    const size_t uploaded_rows = uploaded.size() / kRowCells;
    const auto changed = [&](size_t r) {
        return r >= uploaded_rows || std::memcmp(&cells.slots[r * kRowCells], &uploaded[r * kRowCells], kRowBytes) != 0;
    };
    size_t f = 0;
    while (f < rows && !changed(f)) ++f;
    if (f == rows) return false;
    // Row f is known to have changed, so the backward search ends there at the latest. Unchanged
    // rows between f and l are written too, which keeps the upload a single rectangle.
    size_t l = rows - 1;
    while (!changed(l)) --l;
    if (uploaded.size() < cells.slots.size()) uploaded.resize(cells.slots.size(), Record{});
    std::copy(cells.slots.begin() + ptrdiff_t(f * kRowCells), cells.slots.begin() + ptrdiff_t((l + 1) * kRowCells),
              uploaded.begin() + ptrdiff_t(f * kRowCells));
    const auto* bytes = reinterpret_cast<const uint8_t*>(&cells.slots[f * kRowCells]);
    queue.write_texture(gpu::TexelCopyTexture{texture, 0, {0, uint32_t(f), 0}},
                        std::span<const uint8_t>(bytes, (l - f + 1) * kRowBytes),
                        gpu::TexelCopyBufferLayout{0, kRowBytes, std::nullopt},
                        {kTextureWidth, uint32_t(l - f + 1), 1});
    return true;
}

}  // namespace morvek_pc::renderer::light_grid
