/*
 * Reads a seed document from JSON, checks it, writes it back and derives random streams from it.
 * Document::import applies the size limit, the JSON reader and validate_format; validate repeats
 * that last check and then tests the rules against a Catalog, whose source must match the
 * document's format. Validation stops at the first failure, and later steps rely on earlier ones
 * having passed. Drawing from a pool and validating it share one test, offers, so both agree on
 * which entries are eligible.
 */
#include "pc/randomizer/config.h"

#include <algorithm>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/json_read.h"
#include "assets/sha256.h"
#include "assets/utf8.h"

namespace morvek_pc::randomizer::config {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

constexpr size_t kSeedBytes = 128;
constexpr uint64_t kGrapplingHook = 0;
constexpr std::string_view kSecondGamePrefix = "m2-";

// Something left once trimmed, at most 128 bytes, no control character.
bool printable_seed(std::string_view seed) {
    if (seed.size() > kSeedBytes || morvek_assets::utf8::trim(seed).empty()) return false;
    // The loop below decodes code points, so the text has to be valid UTF-8 first.
    if (!morvek_assets::utf8::valid(seed)) return false;
    for (size_t at = 0; at < seed.size();) {
        const char32_t c = morvek_assets::utf8::next_code_point(seed, at);
        // Control characters are refused by code point, not by byte: U+00C0 passes although its
        // second UTF-8 byte is 0x80.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    }
    return true;
}

bool has_stage(const Catalog& catalog, uint64_t mission) {
    return std::ranges::any_of(catalog.stages, [&](const Stage& s) { return s.first == mission; });
}

// Group admitted, key not blocked, the role's flag set.
bool offers(const Pool& pool, const Entry& e, bool enemy) {
    return pool.groups.contains(e.group) && !pool.blocked.contains(e.key) && (enemy ? e.enemy : e.player);
}

}  // namespace

morvek_assets::script::Language game_language(Language language) {
    switch (language) {
        case Language::English: return morvek_assets::script::Language::English;
        case Language::French: return morvek_assets::script::Language::French;
        case Language::Italian: return morvek_assets::script::Language::Italian;
        case Language::Japanese: break;
    }
    return morvek_assets::script::Language::Japanese;
}

Status Range::validate(std::string_view name, uint16_t lowest, uint16_t highest) const {
    // Both ends are inclusive: with limits 0 and 20, {3, 6} and {0, 20} pass, while {6, 3} and {3,
    // 21} fail.
    if (min <= max && lowest <= min && max <= highest) return {};
    return fail(morvek_assets::format("{}: use an ordered range within {}\u2013{}", name, lowest, highest));
}

Pool Pool::all() { return Pool{{Group::Players, Group::Guards, Group::Bosses, Group::Civilians, Group::Animals}, {}}; }

// The pointers refer into the caller's entries, so that vector must outlive the result and not be
// changed meanwhile. The result is empty when nothing qualifies.
std::vector<const Entry*> Pool::choices_for(const std::vector<Entry>& entries, bool enemy) const {
    std::vector<const Entry*> out;
    for (const Entry& e : entries)
        if (offers(*this, e, enemy)) out.push_back(&e);
    return out;
}

Document Document::for_source(Source source) {
    Document out;
    out.format = std::string(source.format());
    if (source.is_morvek2()) out.rules.language = Language::Japanese;
    return out;
}

Result<Source> Document::source() const {
    if (const std::optional<Source> s = Source::of_format(format)) return *s;
    return fail("Unknown randomizer game format");
}

Status Document::validate_format() const {
    if (!Source::of_format(format) || version != 1)
        return fail("Unsupported randomizer format/version; use a version 1 seed document");
    if (!printable_seed(seed)) return fail("Seed must contain 1\u2013128 bytes of printable text");
    return {};
}

Status Document::validate(const Catalog& catalog) const {
    MORVEK_TRY(validate_format());
    // validate_format has already refused a format without a source, so the optional holds a value
    // here.
    const Source own = *Source::of_format(format);
    const Rules& r = rules;
    if (own != catalog.source) return fail("This seed is for the other game. Open its randomizer to use it.");
    // Layouts 0 to 3 and difficulties 0 to 2 are accepted, as is no difficulty at all. The bounds
    // on character also keep its later cast to uint16_t from changing the value.
    if (!has_stage(catalog, r.mission) || r.layout >= 4 || r.character < 0 || r.character >= own.heroes() ||
        (r.difficulty && *r.difficulty > 2))
        return fail("Invalid mission, layout, protagonist or difficulty");
    if (!std::ranges::all_of(r.blocked_stages, [&](uint64_t s) { return has_stage(catalog, s); }) ||
        !std::ranges::all_of(r.blocked_items, [&](uint64_t i) { return own.has_item(i); }))
        return fail("The blacklist contains an unknown stage or item");
    const bool all_blocked =
        std::ranges::all_of(catalog.stages, [&](const Stage& s) { return r.blocked_stages.contains(s.first); });
    // The document's mission may be blocked when stages are random or a tour, as long as some
    // other stage is left.
    if (all_blocked || (r.stages == Stages::Chosen && r.blocked_stages.contains(r.mission)))
        return fail("Allow at least one stage, including the chosen stage");
    // The window runs this each frame: keys are looked up sorted.
    std::vector<std::string_view> keys;
    keys.reserve(catalog.entries.size());
    for (const Entry& e : catalog.entries) keys.push_back(e.key);
    std::ranges::sort(keys);
    const auto known = [&](const std::string& key) { return std::ranges::binary_search(keys, std::string_view(key)); };
    // One row per pool. Blocked keys are checked for both, but the need for at least one eligible
    // entry applies only where checked is set: player bodies drawn from models, or enemies not
    // kept original.
    struct Checked {
        std::string_view name;
        const Pool& pool;
        bool checked;
        bool enemy;
    };
    for (const Checked& c : {Checked{"player", r.player_pool, r.player == Player::Models, false},
                             Checked{"enemy", r.enemy_pool, r.enemies != Enemies::Original, true}}) {
        if (!std::ranges::all_of(c.pool.blocked, known))
            return fail(morvek_assets::format("The {} blacklist contains an unknown model ID", c.name));
        if (c.checked &&
            std::ranges::none_of(catalog.entries, [&](const Entry& e) { return offers(c.pool, e, c.enemy); }))
            return fail(morvek_assets::format("Allow at least one {} model", c.name));
    }
    // The two protagonist modes look only at blocked keys; the pool's groups play no part in them.
    if (r.player == Player::Chosen && r.player_pool.blocked.contains(own.hero_model(uint16_t(r.character))))
        return fail("Allow the chosen protagonist in the player pool");
    if (r.player == Player::Protagonists) {
        bool any = false;
        for (uint16_t hero = 0; hero < own.heroes(); ++hero)
            any = any || !r.player_pool.blocked.contains(own.hero_model(hero));
        if (!any) return fail("Allow at least one protagonist in the player pool");
    }
    if (r.health) MORVEK_TRY(r.health->validate("Player HP", 1, 999));
    MORVEK_TRY(r.enemy_health.validate("Enemy HP percentage", 1, 400));
    MORVEK_TRY(r.sight.validate("Detection percentage", 0, 400));
    MORVEK_TRY(r.item_types.validate("Item types", 0, 20));
    MORVEK_TRY(r.item_count.validate("Item quantity", 1, 99));
    if (r.equipment) {
        uint64_t allowed = 0;
        // Counts the distinct items a loadout can draw. A guaranteed grappling hook is left out,
        // so with item_types {3, 6} three other allowed items are needed. Only the minimum is
        // compared; a maximum above the count is accepted.
        for (const auto& [item, name] : own.items())
            if (!r.blocked_items.contains(item) && !(item == kGrapplingHook && r.keep_grapple)) ++allowed;
        if (allowed < r.item_types.min) return fail("Not enough allowed items for the minimum loadout size");
    }
    if (r.keep_grapple && r.blocked_items.contains(kGrapplingHook))
        return fail("Allow the grappling hook or turn off Guaranteed grapple");
    if (r.pickups) {
        const auto items = own.items();
        if (!std::ranges::any_of(items, [&](const auto& it) {
                return own.consumable(it.first) && !r.blocked_items.contains(it.first);
            }))
            return fail("Allow at least one consumable for randomized pickups");
    }
    return {};
}

morvek_assets::Error oversized_document() {
    // The shift turns bytes into KiB: 65536 >> 10 is 64.
    return fail(morvek_assets::format("Seed document exceeds {} KiB", kImportLimit >> 10));
}

Result<Document> Document::import(std::string_view text) {
    // The size is tested before any parsing; a text of exactly kImportLimit bytes is still read.
    // Checks that need a catalog are left to validate.
    if (text.size() > kImportLimit) return oversized_document();
    Result<Document> read = morvek_assets::codec::read_json<Document>(text);
    if (!read.ok()) return fail("Invalid seed document: " + read.error());
    MORVEK_TRY(read->validate_format());
    return read;
}

std::string Document::pretty() const { return morvek_assets::codec::pretty(morvek_assets::codec::to_json(*this)); }

std::string Document::compact() const { return morvek_assets::codec::compact(morvek_assets::codec::to_json(*this)); }

std::string Document::fingerprint() const {
    // Hashing the compact text written from the fields, not the text imported, makes spacing
    // irrelevant; the sets are ordered, so the order in which blocked entries were listed does not
    // matter either. Six digest bytes give the 12 digits.
    const morvek_assets::sha256::Digest digest = morvek_assets::sha256::digest(compact());
    return morvek_assets::sha256::hex(std::span<const uint8_t>(digest.data(), 6));
}

random::Random Document::random(uint32_t a, std::string_view label, uint32_t b) const {
    // Rules do not enter the stream: it is asked for by seed, a, label and b alone, so changing a
    // label changes the arguments its draws come from. Any format but the second game's passes the
    // label through as it is.
    if (format != Source::morvek2().format()) return random::Random::create(seed, a, label, b);
    std::string prefixed(kSecondGamePrefix);
    prefixed += label;
    return random::Random::create(seed, a, prefixed, b);
}

}  // namespace morvek_pc::randomizer::config
