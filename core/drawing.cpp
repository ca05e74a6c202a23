/*
 * Adds up the packet bytes of one update's effects and models, then takes the periodic sample. A
 * shadow is looked up first in the caller's ShadowMemo by its raw inputs, then in the thread's
 * ShadowCounts by its composed matrix, and is counted anew only when both miss. Model counts
 * depend on counted(), so begin_counts() has to run first; the flat per-item byte costs are added
 * regardless. finish() comes last, because it reads the total and may clear it.
 */
#include "core/drawing.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "assets/wrap.h"
#include "core/projection.h"

namespace morvek_core::drawing {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using math::Matrix;

std::string_view debug_text(Step step) {
    const auto names = enum_names(Step{});
    const auto i = static_cast<size_t>(step);
    return i < names.size() ? names[i] : "?";
}

namespace {

// Null when the mission has no model of that number or its list is empty. effects() fails on this
// for the shadow but merely leaves out a hook.
const morvek_assets::model::Geometry* first_geometry(const MissionAssets& assets, uint32_t number) {
    const auto& models = assets.numbered_models();
    const auto it = models.find(number);
    return it == models.end() || it->second.empty() ? nullptr : &it->second.front();
}

// The shadow model's counts on the plain library path, remembered by the
// whole frame each is drawn with (camera and shadow together): a standing
// cast's shadows keep their frames while the camera rests. A model is known
// by its address while the table holding it lives, so the memo holds that
// table and forgets every count when it changes. One per thread; it changes
// no result, and a failed count is not kept.
class ShadowCounts {
public:
    // Each frame has exactly one possible place, so a miss overwrites whatever was there. Holding
    // `table_` keeps the old table's addresses from being reused, which makes comparing `geometry`
    // by pointer sound. When the count fails, MORVEK_TRY returns before the entry is touched.
    template <class Table>
    morvek_assets::Result<uint32_t> count(const std::shared_ptr<Table>& table, const morvek_assets::model::Geometry& g,
                           const Matrix& m) {
        if (table.get() != table_.get()) {
            table_ = table;
            entries_.fill(Entry{});
        }
        Entry& e = entries_[place(g, m)];
        if (e.geometry == &g && e.frame == m) return e.count;
        const uint32_t n = MORVEK_TRY(packets::sdk_plain(g, m));
        e = {&g, m, n};
        return n;
    }

private:
    struct Entry {
        const morvek_assets::model::Geometry* geometry = nullptr;  // none: never set
        Matrix frame;
        uint32_t count = 0;
    };
    static constexpr size_t kPlaceBits = 8;
    // Takes the top 8 bits of a multiplicative hash, giving 0 to 255. Only four rotation elements
    // enter it, so different frames can share a place; the full matrix comparison in count()
    // decides a hit.
    static size_t place(const morvek_assets::model::Geometry& g, const Matrix& m) {
        const auto& r = m.rotation;
        const auto& t = m.translation;
        uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(&g));
        for (const uint64_t word :
             {uint64_t(uint16_t(r[0][0])) | uint64_t(uint16_t(r[1][1])) << 16 | uint64_t(uint16_t(r[2][2])) << 32 |
                  uint64_t(uint16_t(r[0][2])) << 48,
              uint64_t(uint32_t(t.x)) | uint64_t(uint32_t(t.y)) << 32, uint64_t(uint32_t(t.z))})
            h = (h ^ word) * 0x9E3779B97F4A7C15u;
        return size_t(h >> (64 - kPlaceBits));
    }
    std::shared_ptr<const void> table_;
    std::array<Entry, size_t{1} << kPlaceBits> entries_{};
};

ShadowCounts& shadow_counts() {
    thread_local ShadowCounts memo;
    return memo;
}

}  // namespace

// Has to run before bytes(): entries hold the model as a bare pointer, which identifies it only
// while these tables are held.
void ShadowMemo::use(const std::shared_ptr<const void>& models, const std::shared_ptr<const void>& math) {
    if (models == models_ && math == math_) return;
    models_ = models;
    math_ = math;
    entries_.clear();
}

std::optional<uint32_t> ShadowMemo::bytes(size_t k, const effects::Shadow& s, const void* model,
                                          const Matrix& camera) const {
    if (k >= entries_.size()) return std::nullopt;
    const Entry& e = entries_[k];
    if (!e.set || e.model != model || e.position != s.position || e.params != s.params || e.size != s.size ||
        !(e.camera == camera))
        return std::nullopt;
    return e.bytes;
}

void ShadowMemo::keep(size_t k, const effects::Shadow& s, const void* model, const Matrix& camera, uint32_t bytes) {
    if (k >= kShadows) return;
    // Filling a gap leaves unset entries: keeping shadow 3 in an empty memo creates 0 to 2 with
    // `set` false, and bytes() treats those as unknown.
    if (entries_.size() <= k) entries_.resize(k + 1);
    entries_[k] = {true, model, camera, s.position, s.params, s.size, bytes};
}

Status Drawing::effects(const effects::Effects& output, const MissionAssets& assets, const math::Math& math,
                        const Matrix& camera, ShadowMemo* memo) {
    const auto* shadow = first_geometry(assets, kShadowModel);
    if (!shadow) return fail("Missing shadow geometry");
    if (memo) memo->use(assets.item_models, math.shared_tables());

    // Most shadows lie unturned: their rotation is found once.
    std::optional<math::Rotation> unturned;
    for (size_t k = 0; counted() && k < output.shadows.size(); ++k) {
        const auto& s = output.shadows[k];
        if (memo)
            if (const auto known = memo->bytes(k, s, shadow, camera)) {
                bytes += *known;
                continue;
            }
        const bool zero = s.params[0] == 0 && s.params[1] == 0 && s.params[2] == 0;
        if (zero && !unturned) unturned = math.rotate_yxz({0, 0, 0});
        math::Rotation r = zero ? *unturned : math.rotate_yxz({s.params[0], s.params[1], s.params[2]});
        // Scales by size in 4096ths: an element of 4096 with size 2048 becomes 2048. `r` is a
        // copy, so `unturned` stays unscaled for the next shadow.
        for (auto& row : r)
            for (auto& e : row) e = w::to_i16(w::mul32(e, s.size) >> 12);
        Matrix local;
        local.rotation = r;
        local.translation = s.position;
        const Matrix m = Matrix::compose(camera, local);
        uint32_t drawn = 0;
        // From depth 20000 on a shadow adds nothing, and that zero is remembered too.
        if (projection::geometry(m, {0, 0, 0}).point.sz < 20000)
            drawn = MORVEK_TRY(shadow_counts().count(assets.item_models, *shadow, m));
        bytes += drawn;
        if (memo) memo->keep(k, s, shadow, camera, drawn);
    }

    for (const auto& wire : output.wires) {
        // Segments cost 20 bytes each, so five add 100, even in an update that leaves the models
        // uncounted.
        bytes += uint32_t(wire.segments.size()) * 20u;
        if (!wire.drawn_hook) continue;
        const auto& [hook, flag] = *wire.drawn_hook;
        far = flag;
        if (const auto* g = first_geometry(assets, kHookModel)) MORVEK_TRY(tmd(*g, Matrix::compose(camera, hook), flag));
    }

    for (const auto& d : output.drawings) bytes += d.bytes();
    bytes += 32u * uint32_t(output.fades.size()) + 24u * uint32_t(output.texture_moves.size());
    return {};
}

Status Drawing::tmd(const packets::Geometry& g, const Matrix& m, bool far_rule) {
    if (counted()) bytes += MORVEK_TRY(packets::draw_tmd(g, m, far_rule));
    return {};
}

void Drawing::finish(int32_t counter) {
    // The sample is taken before `bytes` can be cleared. A total of 70000 is stored as 65536;
    // between samples the earlier value stays.
    if (samples(counter)) sampled = std::min(bytes, kSampleLimit);
    // The cheap counts were added all the same: none is a total.
    if (!counted()) bytes = 0;
}

}  // namespace morvek_core::drawing
