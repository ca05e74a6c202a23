// The store of resting blood marks: stains, contact marks, runoff trails,
// death pools, retail ground spots and wounds stamped on bodies. World-space
// marks share large vertex arrays ("pages", up to 128 marks each) that the
// renderer draws as projected decals; marks on a moving model part are kept
// whole. The oldest marks go first when the count limit or the vertex budget
// is passed.
//
// Page arrays are shared with the renderer's decals and with rewind frames:
// every change to a page goes through copy-on-write, so a changed page
// always has a new array identity, which is the renderer's only cue to
// rebuild its decal and the recorder's to write it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/blood/patch.h"
#include "pc/visuals/surfaces/projected.h"

namespace morvek_assets::checkpoint {
class Capture;
}

namespace morvek_pc::visuals::blood::storage {

namespace kind {

// Projected contact and retail spots, stains and runoff trails.
struct Ground {
    static constexpr std::string_view variant_name = "Ground";
    MORVEK_NO_FIELDS()
    bool operator==(const Ground&) const = default;
};

// Wounds stamped on animated bodies.
struct Model {
    static constexpr std::string_view variant_name = "Model";
    MORVEK_NO_FIELDS()
    bool operator==(const Model&) const = default;
};

// A death pool; `player` when the body is the player's.
struct Death {
    static constexpr std::string_view variant_name = "Death";
    bool player = false;
    MORVEK_FIELDS(player)
    bool operator==(const Death&) const = default;
};

}  // namespace kind

using Kind = std::variant<kind::Ground, kind::Model, kind::Death>;

// A mark of more vertices than its kind's bound is dropped on insertion.
inline constexpr size_t kModelBound = 65'536;
inline constexpr size_t kBound = 3'072;
inline constexpr size_t kPageEntries = 128;
// 256 MiB of 64-byte vertices, whatever the count limit.
inline constexpr size_t kBudget = 4'194'304;

size_t bound(const Kind& kind);

struct Mark {
    std::vector<Patch> patches;
    Kind kind;

    MORVEK_FIELDS(patches, kind)
    bool operator==(const Mark&) const = default;

    // The vertices of all its patches.
    size_t len() const;
};

// A double-ended queue whose binary form is a list's: a count and the
// elements.
template <class T>
struct Queue : std::deque<T> {
    using std::deque<T>::deque;
    void codec_write(morvek_assets::codec::Writer& w) const;
    morvek_assets::Status codec_read(morvek_assets::codec::Reader& r);
};

// One mark of a page: its vertex run follows those of the entries before.
struct Entry {
    uint64_t id = 0;
    size_t vertices = 0;
    Kind kind;

    MORVEK_FIELDS(id, vertices, kind)
    bool operator==(const Entry&) const = default;
};

using Vertices = std::shared_ptr<std::vector<render_mesh::Vertex>>;
using Sources = std::shared_ptr<std::vector<surfaces::projected::SourceRange>>;

struct Page {
    Queue<Entry> entries;
    // Both always set; changed only through `unique`.
    Vertices vertices = std::make_shared<std::vector<render_mesh::Vertex>>();
    Sources sources = std::make_shared<std::vector<surfaces::projected::SourceRange>>();

    MORVEK_FIELDS(entries, vertices, sources)
    // By content, not by identity.
    bool operator==(const Page& other) const;

    // Copies either array that anything else (a decal, a rewind frame)
    // still holds, so that a holder sees the change as a new identity; an
    // array held by the page alone changes in place.
    void unique();
};

// A mark with a patch on a model part, kept whole.
struct Attached {
    uint64_t id = 0;
    std::shared_ptr<const Mark> mark;

    MORVEK_FIELDS(id, mark)
    bool operator==(const Attached& other) const { return id == other.id && *mark == *other.mark; }
};

struct Marks {
    Queue<Page> pages;         // oldest at the front
    Queue<Attached> attached;  // oldest at the front
    size_t vertices = 0;       // of every page entry and attached mark
    size_t count = 0;          // page entries and attached marks
    uint64_t next = 0;         // the next mark's id; never reused

    MORVEK_FIELDS(pages, attached, vertices, count, next)
    bool operator==(const Marks&) const = default;

    // Stores the mark (nothing for one without vertices or beyond its
    // kind's bound, which uses no id), then trims to `limit`.
    void insert(Mark mark, size_t limit);
    // Evicts the oldest marks until at most `limit` remain within the
    // vertex budget.
    void trim(size_t limit);
    // Removes every mark whose kind fails `keep`; a page whose entries all
    // pass keeps its arrays.
    void retain_kind(const std::function<bool(const Kind&)>& keep);
    // Removes every attached mark that fails `keep`, the rest in order.
    void retain_attached(const std::function<bool(const Mark&)>& keep);
    // Into a rewind frame: page arrays and attached marks shared by
    // identity, so what did not change is referred to, not written again.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;

    // Read from save states and rewind frames: pages of 1 to 128 entries
    // whose arrays match them, ids increasing below `next`, and the totals
    // matching, else "Invalid cosmetic blood marks". Trim relies on them.
    morvek_assets::Status validate() const;
};

}  // namespace morvek_pc::visuals::blood::storage
