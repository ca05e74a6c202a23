/*
 * Keeps the list of named save slots in an index file and maps a slot id to its progress file.
 * load reads the index, path looks an id up in it, and store writes a changed index back. Both
 * load and store apply the valid check, which in turn uses name, so the rules are the same in both
 * directions.
 */
#include "pc/campaign_saves.h"

#include <set>

#include "assets/ascii.h"
#include "assets/format.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/utf8.h"
#include "pc/storage.h"

namespace morvek_pc::campaign_saves {

namespace fs = std::filesystem;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::utf8::next_code_point;
using morvek_assets::utf8::trim;
namespace codec = morvek_assets::codec;

namespace {

// A catalog of a few dozen named slots takes a few KiB.
constexpr uint64_t kMaxIndexFile = 1 << 20;

// Requires version 1, the active slot and slot 0 both listed, unique ids below next, and names
// that pass Catalog::name.
bool valid(const Index& index) {
    if (index.version != 1 || index.slots.empty()) return false;
    bool active = false;
    bool zero = false;
    for (const Slot& slot : index.slots) {
        active = active || slot.id == index.active;
        zero = zero || slot.id == 0;
    }
    if (!active || !zero) return false;
    std::set<uint64_t> seen;
    for (const Slot& slot : index.slots) {
        if (slot.id >= index.next) return false;
        if (!Catalog::name(index.slots, slot.name, slot.id).ok()) return false;
        // name leaves out slots that share the given id, so two entries with one id could pass it
        // even with equal names; the set catches them.
        if (!seen.insert(slot.id).second) return false;
    }
    return true;
}

}  // namespace

Result<Catalog> Catalog::load(fs::path base) {
    Catalog catalog;
    // Built before base is moved from. The suffix joins the file name itself: "x.sav" gives
    // "x.sav.campaigns".
    catalog.dir = fs::path(base.native() + ".campaigns");
    catalog.base = std::move(base);
    const fs::path file = catalog.dir / "index.json";
    const std::string prefix = file.string() + ": ";
    const auto bytes = MORVEK_TRY_CONTEXT(prefix, storage::read_if_exists(file, kMaxIndexFile));
    if (!bytes) return catalog;
    catalog.index = MORVEK_TRY_CONTEXT(prefix, codec::read_json<Index>(*bytes));
    if (!valid(catalog.index)) return fail(prefix + "Invalid campaign catalog");
    return catalog;
}

Result<fs::path> Catalog::path(uint64_t id) const {
    for (const Slot& slot : index.slots) {
        if (slot.id != id) continue;
        if (id == 0) return base;
        return dir / format("{}.sav", id);
    }
    return fail("Campaign no longer exists");
}

Status Catalog::store(const Index& updated) {
    const fs::path file = dir / "index.json";
    if (!valid(updated)) return fail(file.string() + ": Invalid campaign catalog");
    const std::string text = codec::to_json_text(updated) + "\n";
    // Has to come before the assignment below: a failed write returns here, with index still as it
    // was.
    MORVEK_TRY(storage::atomic_write(
        file, morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
    index = updated;
    return {};
}

Result<std::string> Catalog::name(const std::vector<Slot>& slots, std::string_view candidate,
                                  std::optional<uint64_t> except) {
    const std::string_view trimmed = trim(candidate);
    size_t count = 0;
    bool visible = true;
    // next_code_point moves at forward, so the limit of 64 is in code points, not bytes; a
    // two-byte letter counts once.
    for (size_t at = 0; at < trimmed.size();) {
        const char32_t c = next_code_point(trimmed, at);
        ++count;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) visible = false;
    }
    if (count < 1 || count > 64 || !visible) return fail("Use a name of 1–64 visible characters");
    for (const Slot& slot : slots) {
        if (except && slot.id == *except) continue;
        if (morvek_assets::ascii::iequal(slot.name, trimmed)) return fail("A campaign already has that name");
    }
    return std::string(trimmed);
}

}  // namespace morvek_pc::campaign_saves

namespace morvek_pc::campaign_saves {

Result<std::filesystem::path> state_directory(bool) { return storage::UserFile::path(storage::UserFile::States); }

}  // namespace morvek_pc::campaign_saves
