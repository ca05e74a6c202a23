/*
 * Turns the JSON text of a catalog into a list of clips, or into an error for the first thing that
 * does not fit. parse reads the whole document through ClipRead and Feature::json_pull, which
 * settle its shape, and then runs check on the clips in order with one shared set of IDs. Rules
 * that tie several fields together sit in check, because they can be judged only once a clip is
 * complete. A failure at either step discards the whole list.
 */
#include "pc/demo/catalog.h"

#include <cmath>
#include <set>
#include <string_view>

#include "assets/format.h"
#include "assets/json_pull.h"
#include "assets/json_read.h"
#include "assets/utf8.h"

namespace morvek_pc::demo::catalog {

using morvek_assets::fail;
using morvek_assets::Status;
using morvek_assets::codec::JsonPull;

// Reads a feature from a bare string or from an object whose key is the variant and whose value is
// its data; the peeked character decides which. pick has to run before the data is read, since the
// name it sets selects the member to fill.
Status Feature::json_pull(JsonPull& in) {
    static constexpr auto names = enum_names(Name{});
    const auto pick = [&](std::string_view text) -> Status {
        for (size_t i = 0; i < names.size(); ++i) {
            // A match first resets the whole feature, so data from an earlier read cannot linger.
            // The index is then cast to the enumerator, which is right only while the names follow
            // the enumerators from zero without gaps.
            if (names[i] == text) {
                *this = Feature{};
                name = static_cast<Name>(i);
                return {};
            }
        }
        return in.error(morvek_assets::format("unknown variant `{}`, {}", text,
                                              morvek_assets::codec::expected_one_of(names)));
    };
    // Has to agree with the switch below: a variant that reads data there but is missing here
    // would be accepted as a bare string, with its data left at the default.
    const auto carries_data = [](Name n) {
        return n == Name::Studio || n == Name::Remake || n == Name::AttackAssist || n == Name::EnemyBehavior;
    };
    const auto p = in.peek();
    if (p == '"') {
        MORVEK_TRY(pick(MORVEK_TRY(in.string())));
        if (carries_data(name)) return in.error("invalid type: unit variant, expected newtype variant");
        return {};
    }
    if (p != '{') return in.invalid_type("enum Feature");
    MORVEK_TRY(in.enter());
    in.bump();
    bool first = true;
    const auto key = MORVEK_TRY(in.next_key(first));
    if (!key) return in.error("invalid type: map, expected enum Feature");
    MORVEK_TRY(pick(std::string(*key)));
    MORVEK_TRY(in.colon());
    switch (name) {
        case Name::Studio: MORVEK_TRY(morvek_assets::codec::read_json(in, studio)); break;
        case Name::Remake: MORVEK_TRY(morvek_assets::codec::read_json(in, remake)); break;
        case Name::AttackAssist: MORVEK_TRY(morvek_assets::codec::read_json(in, assist)); break;
        case Name::EnemyBehavior: MORVEK_TRY(morvek_assets::codec::read_json(in, behavior)); break;
        // A variant without data may also be written as a key, but then its value has to be null.
        default: MORVEK_TRY(in.null()); break;
    }
    in.leave();
    return in.end_variant();
}

namespace {

// A clip as a catalog gives it: every key but `alternate_outfit` up to
// `shot` is required, so the required keys are visited first.
struct ClipRead {
    static constexpr std::string_view json_name = "Clip";
    // Counts the leading v calls in fields, from id to shot. Adding a required key means placing
    // it among them and raising this number.
    static constexpr size_t json_required = 9;
    static constexpr bool json_deny_unknown = true;

    Clip clip;

    template <class Self, class V>
    static void fields(Self& s, V&& v) {
        auto& c = s.clip;
        v("id", c.id);
        v("title", c.title);
        v("description", c.description);
        v("seconds", c.seconds);
        v("mission", c.mission);
        v("character", c.character);
        v("preset", c.preset);
        v("feature", c.feature);
        v("shot", c.shot);
        v("alternate_outfit", c.alternate_outfit);
        v("artwork", c.artwork);
        v("fog", c.fog);
        v("camera", c.camera);
        v("recording", c.recording);
        v("hud", c.hud);
        v("sharp_text", c.sharp_text);
        v("weather_warmup", c.weather_warmup);
        v("frontend", c.frontend);
        v("music", c.music);
        v("randomizer", c.randomizer);
    }
};

// Takes 1 to 64 bytes. The ranges are compared directly, so no locale plays a part, and an
// accented letter fails because its UTF-8 bytes lie outside them.
bool identifier(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (const char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

bool blank(std::string_view text) { return morvek_assets::utf8::trim(text).empty(); }

// The staging of a randomizer clip, as far as it can be judged without the
// disc.
bool staging_in_bounds(const randomized::Scene& scene) {
    if (scene.inputs.size() > 3600) return false;
    uint32_t frames = 0;
    for (const auto& [count, buttons] : scene.inputs) {
        (void)buttons;
        // An input held for no frames is refused, so each entry that passes lasts at least one.
        if (count == 0) return false;
        frames += count;
    }
    if (frames > 3600) return false;
    // Tabs run from 0 to 6; a repeated tab is accepted.
    if (scene.menu_tabs.size() > 7) return false;
    for (const uint32_t tab : scene.menu_tabs)
        if (tab > 6) return false;
    if (scene.item && *scene.item > 19) return false;
    if (scene.spawn)
        for (const int32_t c : *scene.spawn)
            if (c < -320000 || c > 320000) return false;
    // An absent distance passes, as do 800 and 30000 themselves; NaN and infinities fail.
    if (scene.distance && !(std::isfinite(*scene.distance) && *scene.distance >= 800 && *scene.distance <= 30000))
        return false;
    return true;
}

// Returns the first broken rule. The ID is tested first because later messages quote it, and
// inserting it is what reveals a duplicate, so the caller must pass the same set for the whole
// catalog. A malformed ID is never inserted.
Status check(const Clip& clip, std::set<std::string>& ids) {
    using morvek_assets::format;
    const std::string& id = clip.id;
    if (!identifier(id) || !ids.insert(id).second)
        return fail(format("Demo clip ID must be unique, lowercase letters/digits/hyphens: {}", id));
    // The limits themselves pass, so a clip may last 2 or 120 seconds. The alternate outfit is
    // accepted for character 1 alone.
    if (clip.seconds < 2 || clip.seconds > 120 || clip.mission > 10 || (clip.character != 0 && clip.character != 1) ||
        (clip.alternate_outfit && clip.character != 1) || clip.preset > 12 || clip.weather_warmup > 60 ||
        (clip.music && *clip.music > 18) || blank(clip.title) || blank(clip.description))
        return fail(format("Invalid duration, scene, preset or caption for demo '{}'", id));
    const Feature::Name feature = clip.feature.name;
    // Comparing the two tests refuses either one without the other.
    if ((feature == Feature::Name::Cinematics) != (clip.shot == Shot::Cinematic))
        return fail(format("Demo '{}' must pair the cinematics feature and cinematic shot", id));
    if (feature == Feature::Name::Studio &&
        (clip.shot != Shot::Wide || clip.recording || clip.frontend || clip.randomizer || clip.camera))
        return fail(format("Studio demo '{}' supplies its own scene and camera", id));
    if (clip.camera)
        if (Status s = clip.camera->validate(); !s.ok()) return fail(format("Demo '{}': {}", id, s.error()));
    // From here on, the presence of the randomizer scene alone tells whether this is a randomizer
    // clip, which the branch below relies on.
    if ((feature == Feature::Name::Randomizer) != clip.randomizer.has_value())
        return fail(format("Demo '{}' needs a randomizer scene with its feature", id));
    if (clip.randomizer) {
        MORVEK_TRY(clip.randomizer->run.document.validate_format());
        if (!staging_in_bounds(*clip.randomizer)) return fail("Invalid randomizer demo staging");
        // A scene that engages must use the guard shot, the one for which camera() keeps the yaw
        // still.
        if (clip.recording || clip.frontend || (clip.randomizer->engage && clip.shot != Shot::Guard))
            return fail(format("Invalid randomizer shot in '{}'", id));
    } else {
        // Together with the next test, this makes a recording and the gameplay shot require each
        // other outside randomizer clips.
        if (clip.recording && (feature != Feature::Name::Artwork || clip.shot != Shot::Gameplay))
            return fail(format("Demo '{}' recordings require the artwork feature and gameplay shot", id));
        if (clip.shot == Shot::Gameplay && !clip.recording)
            return fail(format("Demo '{}' gameplay shot needs a recording", id));
    }
    if (clip.frontend) {
        MORVEK_TRY(clip.frontend->validate());
        // Stricter than the general limits: mission 0 passes those but not this.
        if ((feature != Feature::Name::Artwork && feature != Feature::Name::ShopLighting) || clip.camera ||
            clip.shot != Shot::Wide || clip.mission < 1 || clip.mission > 10)
            return fail(format("Demo '{}' frontend needs artwork/shop-lighting, wide, mission 1–10 and no camera", id));
    }
    return {};
}

}  // namespace

morvek_assets::Result<std::vector<Clip>> parse(std::span<const uint8_t> bytes) {
    auto read = morvek_assets::codec::read_json<std::vector<ClipRead>>(bytes);
    if (!read.ok()) {
        // The front-end scene checks its language as it is read; that
        // message stands alone, as it does after the other checks.
        static constexpr std::string_view kLanguage = "Frontend demo language must be en, ja, fr or it";
        // Matches by prefix and returns the constant, which drops whatever the reader's message
        // holds after it.
        if (read.error().starts_with(kLanguage)) return fail(std::string(kLanguage));
        return fail(morvek_assets::format("Demo catalog: {}", read.error()));
    }
    std::vector<Clip> clips;
    clips.reserve(read->size());
    // Moves each clip out of its reading wrapper; the wrappers are not used again.
    for (ClipRead& r : *read) clips.push_back(std::move(r.clip));
    if (clips.empty() || clips.size() > 128) return fail("Demo catalog needs 1–128 clips");
    // Lives for one call, so IDs are unique within a catalog while two catalogs may share one.
    std::set<std::string> ids;
    for (const Clip& clip : clips) MORVEK_TRY(check(clip, ids));
    return clips;
}

}  // namespace morvek_pc::demo::catalog
