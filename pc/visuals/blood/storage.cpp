/*
 * Stores landed blood marks up to a limit on their number and a budget of vertices. World-space
 * marks are packed into pages of shared arrays, while a mark touching a model part is kept whole
 * in a second queue. One id counter serves both, so trimming finds the oldest mark by comparing
 * the two fronts. The running totals have to follow each insertion and removal, and page arrays
 * that someone else holds are copied before they are changed in place. The validation checks these
 * rules on a store as a whole.
 */
#include "pc/visuals/blood/storage.h"

#include <algorithm>
#include <utility>

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "core/effects/effects.h"
#include "pc/visuals/blood/wounds.h"

namespace morvek_pc::visuals::blood::storage {

using render_mesh::Vertex;
using surfaces::projected::SourceRange;

namespace {
constexpr size_t kPageReserve = 16'384;  // vertices: 1 MiB
}  // namespace

// Marks on models have their own size limit; insert refuses anything larger than the limit for its
// kind.
size_t bound(const Kind& kind) { return std::holds_alternative<kind::Model>(kind) ? kModelBound : kBound; }

size_t Mark::len() const {
    size_t n = 0;
    for (const Patch& patch : patches) n += patch.vertices.size();
    return n;
}

// The element count, then the elements in order; codec_read relies on this layout.
template <class T>
void Queue<T>::codec_write(morvek_assets::codec::Writer& w) const {
    w.varint(this->size());
    for (const T& element : *this) morvek_assets::codec::write(w, element);
}

template <class T>
morvek_assets::Status Queue<T>::codec_read(morvek_assets::codec::Reader& r) {
    const uint64_t n = MORVEK_TRY(r.varint(64));
    // Every element takes at least a byte.
    if (n > r.remaining()) return morvek_assets::codec::ended_early();
    // Read into a separate queue, so an element that fails to decode leaves the current contents
    // as they were.
    Queue<T> out;
    for (uint64_t i = 0; i < n; ++i) MORVEK_TRY(morvek_assets::codec::read(r, out.emplace_back()));
    *this = std::move(out);
    return {};
}

// The template bodies live in this source file, so a queue of a new element type needs its own
// line here to link.
template struct Queue<Entry>;
template struct Queue<Page>;
template struct Queue<Attached>;
template struct Queue<morvek_core::effects::Billboard>;
template struct Queue<wounds::Wound>;

// Compares the arrays' contents, so a page equals its copy after unique(). Both pointers must be
// set.
bool Page::operator==(const Page& other) const {
    return entries == other.entries && *vertices == *other.vertices && *sources == *other.sources;
}

// Copy on write: an array with another holder is replaced by a private copy. Call it before taking
// references into the arrays, since earlier ones still point at the shared data.
void Page::unique() {
    if (vertices.use_count() > 1) vertices = std::make_shared<std::vector<Vertex>>(*vertices);
    if (sources.use_count() > 1) sources = std::make_shared<std::vector<SourceRange>>(*sources);
}

// An empty or oversized mark is dropped before it uses up an id or touches the totals.
void Marks::insert(Mark mark, size_t limit) {
    // Counted before the mark is moved from.
    const size_t n = mark.len();
    if (n == 0 || n > bound(mark.kind)) return;
    const uint64_t id = next;
    next += 1;
    vertices += n;
    count += 1;
    // One patch on a part is enough to send the whole mark to the attached queue, along with any
    // world-space patches it has.
    const bool on_part = std::any_of(mark.patches.begin(), mark.patches.end(),
                                     [](const Patch& patch) { return patch.part.has_value(); });
    if (on_part) {
        attached.push_back({id, std::make_shared<const Mark>(std::move(mark))});
    } else {
        if (pages.empty() || pages.back().entries.size() >= kPageEntries) {
            // Room for a page of marks like this first one, so the array is
            // not regrown (and its fresh memory touched again) as it fills.
            pages.emplace_back().vertices->reserve(std::min(n * kPageEntries, kPageReserve));
        }
        Page& page = pages.back();
        page.entries.push_back({id, n, mark.kind});
        // The last page may be shared with a capture, so its arrays are made private before they
        // grow.
        page.unique();
        for (Patch& patch : mark.patches) {
            // Source ranges count from the start of their own patch. When the page already holds
            // 300 vertices, a range of 0 to 6 is stored as 300 to 306.
            const auto base = uint32_t(page.vertices->size());
            for (const SourceRange& s : patch.sources)
                page.sources->push_back({{s.range.start + base, s.range.end + base}, s.source});
            page.vertices->insert(page.vertices->end(), patch.vertices.begin(), patch.vertices.end());
        }
    }
    // Runs after the insertion, so a limit of zero removes the new mark as well.
    trim(limit);
}

// Drops the oldest marks, one at a time, until both the number and the vertex budget fit.
void Marks::trim(size_t limit) {
    while (count > limit || vertices > kBudget) {
        const bool has_page = !pages.empty() && !pages.front().entries.empty();
        const bool has_attached = !attached.empty();
        // A validated store always has a candidate here.
        if (!has_page && !has_attached) return;
        // Ids rise within each queue, so the smaller front id is the oldest mark of all: page 7
        // goes before attached 9.
        const bool page_first =
            has_page && (!has_attached || pages.front().entries.front().id < attached.front().id);
        size_t n = 0;
        if (page_first) {
            Page& page = pages.front();
            n = page.entries.front().vertices;
            page.entries.pop_front();
            // Removing the last entry discards the page with its arrays, which saves the copy and
            // the shifting below.
            if (page.entries.empty()) {
                pages.pop_front();
            } else {
                page.unique();
                auto& v = *page.vertices;
                v.erase(v.begin(), v.begin() + ptrdiff_t(std::min(n, v.size())));
                auto& s = *page.sources;
                // After n vertices leave the front, ranges that end within them go and the rest
                // move down. For n = 300, a range of 0 to 300 disappears, 300 to 306 becomes 0 to
                // 6, and one that straddles the cut is clipped to start at 0.
                std::erase_if(s, [&](const SourceRange& r) { return r.range.end <= n; });
                for (SourceRange& r : s) {
                    r.range.start = r.range.start > n ? uint32_t(r.range.start - n) : 0;
                    r.range.end = uint32_t(r.range.end - n);
                }
            }
        } else {
            n = attached.front().mark->len();
            attached.pop_front();
        }
        count -= 1;
        vertices -= n;
    }
}

// Filters by kind in both queues. A page whose entries all stay is moved over with its arrays
// still shared; a mixed one is rebuilt in new arrays, so other holders of the old ones see no
// change.
void Marks::retain_kind(const std::function<bool(const Kind&)>& keep) {
    Queue<Attached> kept;
    for (Attached& a : attached) {
        if (keep(a.mark->kind)) {
            kept.push_back(std::move(a));
        } else {
            count -= 1;
            vertices -= a.mark->len();
        }
    }
    attached = std::move(kept);
    Queue<Page> pages_kept;
    for (Page& page : pages) {
        if (std::all_of(page.entries.begin(), page.entries.end(), [&](const Entry& e) { return keep(e.kind); })) {
            pages_kept.push_back(std::move(page));
            continue;
        }
        const std::vector<Vertex>& old_vertices = *page.vertices;
        const std::vector<SourceRange>& old_sources = *page.sources;
        Page rebuilt;
        size_t offset = 0;
        // Works as a single forward walk because the ranges are sorted by start, which validate
        // demands.
        size_t range = 0;  // the first old range not yet consumed
        for (const Entry& e : page.entries) {
            const size_t n = e.vertices;
            if (keep(e.kind)) {
                // Signed, because kept entries move down. If 100 vertices were dropped before this
                // entry, the shift is -100 and a range of 100 to 106 becomes 0 to 6.
                const auto shift = int64_t(rebuilt.vertices->size()) - int64_t(offset);
                for (; range < old_sources.size() && old_sources[range].range.start < offset + n; ++range) {
                    const SourceRange& s = old_sources[range];
                    rebuilt.sources->push_back(
                        {{uint32_t(int64_t(s.range.start) + shift), uint32_t(int64_t(s.range.end) + shift)},
                         s.source});
                }
                rebuilt.vertices->insert(rebuilt.vertices->end(), old_vertices.begin() + ptrdiff_t(offset),
                                         old_vertices.begin() + ptrdiff_t(offset + n));
                rebuilt.entries.push_back(e);
            } else {
                while (range < old_sources.size() && old_sources[range].range.start < offset + n) ++range;
                count -= 1;
                vertices -= n;
            }
            offset += n;
        }
        // An empty page must not stay: trim looks for the oldest entry in the front page, and
        // validate refuses such a page.
        if (!rebuilt.entries.empty()) pages_kept.push_back(std::move(rebuilt));
    }
    pages = std::move(pages_kept);
}

// The arrays and attached marks go through shared_arc as shared pointers, the rest by value. The
// two counts come before their elements, and the totals and next id last.
morvek_assets::Status Marks::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.value(uint64_t(pages.size())));
    for (const Page& page : pages) {
        MORVEK_TRY(capture.value(page.entries));
        MORVEK_TRY(capture.shared_arc(page.vertices));
        MORVEK_TRY(capture.shared_arc(page.sources));
    }
    MORVEK_TRY(capture.value(uint64_t(attached.size())));
    for (const Attached& a : attached) {
        MORVEK_TRY(capture.value(a.id));
        MORVEK_TRY(capture.shared_arc(a.mark));
    }
    MORVEK_TRY(capture.value(uint64_t(vertices)));
    MORVEK_TRY(capture.value(uint64_t(count)));
    return capture.value(next);
}

morvek_assets::Status Marks::validate() const {
    const auto invalid = [] { return morvek_assets::fail("Invalid cosmetic blood marks"); };
    // Ids rise through the pages and through the attached queue, each below
    // `next`; one counter gives both, so no id is in both.
    std::vector<uint64_t> page_ids;
    size_t total = 0;
    for (const Page& page : pages) {
        if (page.entries.empty() || page.entries.size() > kPageEntries || !page.vertices || !page.sources)
            return invalid();
        size_t run = 0;
        for (const Entry& e : page.entries) {
            if ((!page_ids.empty() && e.id <= page_ids.back()) || e.id >= next) return invalid();
            page_ids.push_back(e.id);
            run += e.vertices;
        }
        // Entries hold lengths, not offsets, so their sum has to match the array or later marks
        // would be cut at the wrong vertices.
        if (run != page.vertices->size()) return invalid();
        uint32_t start = 0;
        for (const SourceRange& s : *page.sources) {
            // Starts may repeat but not go back, and no range may reach past the page's vertices.
            // Overlapping ranges are allowed.
            if (s.range.start < start || s.range.start > s.range.end || s.range.end > run) return invalid();
            start = s.range.start;
        }
        total += run;
    }
    std::optional<uint64_t> last;
    // Walks the page ids alongside the attached ids. Both rise, so one pass finds an id present in
    // both.
    size_t at = 0;
    for (const Attached& a : attached) {
        if (!a.mark || (last && a.id <= *last) || a.id >= next) return invalid();
        last = a.id;
        while (at < page_ids.size() && page_ids[at] < a.id) ++at;
        if (at < page_ids.size() && page_ids[at] == a.id) return invalid();
        total += a.mark->len();
    }
    // The stored totals must equal the recount, since trim decides by them when to stop.
    if (count != page_ids.size() + attached.size() || vertices != total) return invalid();
    return {};
}

// Judges attached marks by their whole content and leaves the pages alone.
void Marks::retain_attached(const std::function<bool(const Mark&)>& keep) {
    Queue<Attached> kept;
    for (Attached& a : attached) {
        if (keep(*a.mark)) {
            kept.push_back(std::move(a));
            continue;
        }
        count -= 1;
        vertices -= a.mark->len();
    }
    attached = std::move(kept);
}

}  // namespace morvek_pc::visuals::blood::storage
