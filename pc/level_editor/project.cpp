/*
 * Checks, reads, writes and edits a project document. Decoding caps the byte count, parses through
 * a stored form, moves the fields across and runs the full validation; encoding validates first,
 * then stamps and serialises a copy. Validation has two depths: a structural pass, which the full
 * one starts with, then the rules on actors, scenery and events, stopping at the first failure.
 * Actor indices tie the appearance map, the Defeated triggers and the character lists together, so
 * removing a character renumbers all of them in one call.
 */
#include "pc/level_editor/project.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <type_traits>
#include <utility>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/json_read.h"
#include "core/actor/kinds.h"

namespace morvek_pc::level_editor::project {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::trial::mission::Mission;
using morvek_assets::trial::mission::Objective;

constexpr const char* kTooLarge = "Project file is too large";
// The coordinate, sound and level limits are inclusive, while minutes, stages and tracks use
// exclusive bounds: sound 2047 and pan 127 pass, minute 1440 fails.
constexpr int32_t kCoordinateBound = 320000;
constexpr uint16_t kMaxSound = 2047;
constexpr uint8_t kMaxLevel = 127;  // volume and pan
constexpr uint16_t kMinutesInDay = 1440;

// The form read: the Project's fields with the required members first, so
// that the others may be left out and keep their defaults. Read, each is
// moved into the Project's field of its name; one without a twin here fails
// every read.
struct StoredProject {
    static constexpr std::string_view json_name = "Project";
    // Counts the leading entries of the field list below, `format` to `events`. Moving an entry
    // across that point, or inserting one before it, changes which members a file must have.
    static constexpr size_t json_required = 8;
    std::string format;
    uint32_t version = 0;
    Mission mission;
    int16_t character = 0;
    settings::Graphics graphics;
    Actors actors;
    std::vector<Scenery> scenery;
    std::vector<Event> events;
    provenance::Provenance build;
    limits::Limits limits;
    std::optional<campaign::Campaign> campaign;
    std::vector<building::Stamp> stamps;
    std::vector<building::View> views;
    custom::Assets assets;
    MORVEK_FIELDS(format, version, mission, character, graphics, actors, scenery, events, build, limits, campaign,
                  stamps, views, assets)
};

// Moves each field of `from` into the field of `to` of the same name and
// type; the name of a field of `to` that none fills, if any.
template <class From, class To>
std::optional<std::string_view> move_fields(From& from, To& to) {
    std::optional<std::string_view> unfilled;
    To::fields(to, [&](const char* name, auto& target) {
        bool filled = false;
        From::fields(from, [&](const char* key, auto& source) {
            using Source = std::remove_cvref_t<decltype(source)>;
            // The assignment is compiled only for pairs of the same type, as most other pairs
            // could not be assigned at all. A field with the right name but another type therefore
            // counts as unfilled.
            if constexpr (std::is_same_v<Source, std::remove_cvref_t<decltype(target)>>) {
                if (std::string_view(key) == name) {
                    target = std::move(source);
                    filled = true;
                }
            }
        });
        if (!filled && !unfilled) unfilled = name;
    });
    return unfilled;
}

// Stage numbers, sound banks: 19 for the first game, 24 for the second.
uint64_t stage_bound(Game game) { return 19 + 5 * uint64_t(game); }
// Exclusive like the stage bound: tracks 0 to 18 for the first game, 0 to 7 for the other.
uint64_t track_bound(Game game) { return game == Game::Morvek ? 19 : 8; }

bool within(int32_t v) { return v >= -kCoordinateBound && v <= kCoordinateBound; }

Status scenery_entry(const Scenery& entry) {
    // The stage limit follows the entry's game, so stage 20 passes for the second game and fails
    // for the first. Yaw runs from 0 to 4095 and is refused outside that, not wrapped.
    bool ok = entry.name.size() <= kMaxText && entry.part <= 65535 && entry.stage < stage_bound(entry.game) &&
              entry.yaw >= 0 && entry.yaw < 4096;
    for (const int32_t v : entry.position) ok = ok && within(v);
    if (!ok) return fail("Invalid scenery placement");
    return {};
}

// Orders pointers by the models they point at, so a set sees equal settings in two scenery entries
// as one without copying them. The entries must stay in place and unchanged while the set lives.
struct ByValue {
    bool operator()(const custom::Model* a, const custom::Model* b) const { return *a < *b; }
};

Status trigger(const Trigger& t, uint64_t characters) {
    if (const auto* after = std::get_if<triggers::AfterTicks>(&t)) {
        if (after->ticks > kHour) return fail("Event time exceeds one hour");
    } else if (const auto* enter = std::get_if<triggers::Enter>(&t)) {
        // Two bound tests per axis are enough, because min <= max then keeps both ends inside the
        // range. A region with min equal to max passes.
        for (size_t axis = 0; axis < 3; ++axis)
            if (enter->max[axis] > kCoordinateBound || enter->min[axis] < -kCoordinateBound ||
                enter->min[axis] > enter->max[axis])
                return fail("Invalid event region");
    } else if (const auto* defeated = std::get_if<triggers::Defeated>(&t)) {
        // Character 0 cannot be a Defeated target; with four characters, 1 to 3 are accepted.
        if (defeated->character < 1 || defeated->character >= characters)
            return fail("Event refers to a missing character");
    } else if (const auto* flag = std::get_if<triggers::Flag>(&t)) {
        return flag_name(flag->name);
    }
    return {};
}

// An alternative without a branch here falls through to success, so a new action with limits of
// its own needs one. Custom assets are looked up just for the failure; the asset found is not
// used.
Status action(const Action& a, const custom::Assets& assets) {
    using custom::Kind;
    if (const auto* message = std::get_if<actions::Message>(&a)) {
        if (message->text.size() > kMaxMessage || message->ticks < 1 || message->ticks > kHour)
            return fail("Invalid message or display time");
    } else if (const auto* sound = std::get_if<actions::Sound>(&a)) {
        if (sound->id > kMaxSound || sound->volume > kMaxLevel || sound->pan > kMaxLevel ||
            sound->bank >= stage_bound(sound->game))
            return fail("Invalid sound cue");
    } else if (const auto* music = std::get_if<actions::Music>(&a)) {
        if (music->track >= track_bound(music->game)) return fail("Invalid music cue");
    } else if (const auto* custom_sound = std::get_if<actions::CustomSound>(&a)) {
        MORVEK_TRY(custom::get(assets, custom_sound->asset, Kind::Audio));
        if (custom_sound->volume > kMaxLevel || custom_sound->pan > kMaxLevel)
            return fail("Invalid custom sound volume or pan");
    } else if (const auto* custom_music = std::get_if<actions::CustomMusic>(&a)) {
        MORVEK_TRY(custom::get(assets, custom_music->asset, Kind::Audio));
    } else if (const auto* time = std::get_if<actions::TimeOfDay>(&a)) {
        if (time->minute >= kMinutesInDay) return fail("Time must be within a day");
    } else if (const auto* flag = std::get_if<actions::Flag>(&a)) {
        return flag_name(flag->name);
    }
    return {};
}

using Tracks = std::vector<std::pair<Game, uint64_t>>;

// The music tracks of an enabled event join `tracks`, which stops growing
// once it holds one more than a project may use.
Status event(const Event& e, const Project& project, uint64_t characters, Tracks& tracks) {
    // The cue count is held to the project's own limit before the walk below starts.
    if (e.name.size() > kMaxText || e.cues.size() > project.limits.cues)
        return fail("Event name or cue queue is too large");
    MORVEK_TRY(trigger(e.trigger, characters));
    // Delays add up along the queue: delays of 100 and 50 make the cues due at ticks 100 and 150,
    // and the last total must stay within the hour.
    uint32_t due = 0;
    for (const Cue& cue : e.cues) {
        const uint32_t sum = due + cue.delay;
        // Unsigned addition wraps, so a sum below the previous total means overflow. Without that
        // test, 10 plus a delay of 4294967295 would give 9 and pass.
        if (sum < due || sum > kHour) return fail("Event queue exceeds one hour");
        due = sum;
        MORVEK_TRY(action(cue.action, project.assets));
        // A disabled event's cues are still checked above, but its music does not count towards
        // the track limit.
        if (const auto* music = std::get_if<actions::Music>(&cue.action); music && e.enabled) {
            const std::pair<Game, uint64_t> track{music->game, music->track};
            // `<=` lets the list reach nine entries, enough for the caller to see the excess while
            // the linear search stays short.
            if (tracks.size() <= kMaxMusicTracks && std::find(tracks.begin(), tracks.end(), track) == tracks.end())
                tracks.push_back(track);
        }
    }
    return {};
}

bool authoring_bounds(const Project& p) {
    // The cast turns a negative value into a large one, -1 into 65535, so a single comparison
    // admits just 0 and 1.
    if (uint16_t(p.character) > 1) return false;
    const Mission& m = p.mission;
    if (m.title.size() > kMaxText || m.author.size() > kMaxText || m.password.size() > kMaxText) return false;
    for (const auto& record : m.records)
        if (record.name.size() > kMaxText) return false;
    // Only the number of replacement models is bounded here; whether each index and key is valid
    // is left to the full validation.
    return p.actors.size() <= p.actor_count() && p.stamps.size() <= kMaxStamps && p.views.size() <= kMaxViews;
}

}  // namespace

Project Project::create(Mission mission) {
    Project p;
    p.build = provenance::Provenance::create();
    p.mission = std::move(mission);
    return p;
}

uint64_t Project::actor_count() const {
    // The campaign's list leaves out the player, hence the extra one: three campaign actors give
    // indices 0 to 3. Mission placements are indexed directly.
    return campaign ? uint64_t(campaign->actors.size()) + 1 : uint64_t(mission.placements.size());
}

Status Project::validate_structure() const {
    // Older versions from 1 up are accepted as they are; anything newer than this build writes is
    // refused.
    if (format != kFormat || version < 1 || version > kVersion)
        return fail("Unsupported Level Studio project format or version");
    MORVEK_TRY(build.validate());
    MORVEK_TRY(custom::validate(assets));
    MORVEK_TRY(mission.validate());
    if (campaign) MORVEK_TRY(campaign->validate());
    if (!authoring_bounds(*this)) return fail("Project exceeds the supported authoring limits");
    for (const auto& stamp : stamps) MORVEK_TRY(stamp.validate());
    for (const auto& view : views) MORVEK_TRY(view.validate());
    return {};
}

Status Project::validate() const {
    // The shape a draft must keep, then what Save and Playtest ask more.
    MORVEK_TRY(validate_structure());
    MORVEK_TRY(limits.validate(*this));
    const uint64_t characters = actor_count();
    for (const auto& [index, key] : actors) {
        // The index test must come first, since it keeps the placement lookup below in range:
        // without a campaign, the character count is the number of placements.
        if (index >= characters || key.empty() || key.size() > kMaxModelKey)
            return fail("Invalid actor asset reference");
        if (!campaign && morvek_core::actor::objective_kind(mission.placements[index].kind))
            return fail("Objective characters must keep their original appearance");
    }
    // Each distinct model setting counts its triangles once.
    uint64_t triangles = 0;
    std::set<const custom::Model*, ByValue> counted;
    for (const Scenery& entry : scenery) {
        if (entry.custom) {
            MORVEK_TRY(entry.custom->validate(assets));
            // The insertion reports whether the setting is new. Ten identical copies add their
            // triangles once, while the same asset at two scales adds them twice.
            if (counted.insert(&*entry.custom).second) {
                const custom::Asset& model = *MORVEK_TRY(custom::get(assets, entry.custom->asset, custom::Kind::Model));
                triangles += MORVEK_TRY(model.triangles());
            }
            if (triangles > kMaxTriangles)
                return fail(morvek_assets::format(
                    "Placed custom models exceed {} triangles across distinct scale/material variants",
                    morvek_assets::grouped(kMaxTriangles)));
        }
        MORVEK_TRY(scenery_entry(entry));
    }
    // 12, gathering step 13's tracks on the way: one walk over the cues,
    // which at the maxima are far larger than the caches.
    Tracks tracks;
    for (const Event& e : events) MORVEK_TRY(event(e, *this, characters, tracks));
    if (tracks.size() > kMaxMusicTracks)
        return fail(morvek_assets::format("A project supports up to {} distinct music tracks",
                                          morvek_assets::spelled(kMaxMusicTracks)));
    return {};
}

void Project::mark_saved() {
    version = kVersion;
    build.last_saved_with = provenance::Build::current();
}

Result<morvek_assets::Bytes> Project::encode() const {
    // The project is checked as it stands, before the copy is stamped. One loaded at version 2 is
    // written as version 4 while the caller's object keeps 2.
    MORVEK_TRY(validate());
    Project saved = *this;
    saved.mark_saved();
    const std::string text = morvek_assets::codec::pretty(morvek_assets::codec::to_json(saved));
    if (text.size() > kMaxFile) return fail(kTooLarge);
    return morvek_assets::Bytes(text.begin(), text.end());
}

Result<Project> Project::decode(morvek_assets::ByteSpan bytes) {
    // Tested before parsing, so an oversized file is never parsed.
    if (bytes.size() > kMaxFile) return fail(kTooLarge);
    auto read = morvek_assets::codec::read_json<Project>(bytes);
    if (!read.ok()) return fail("Read project: " + read.error());
    Project project = std::move(read).value();
    // The stored version is kept on reading; only `mark_saved` raises it.
    MORVEK_TRY(project.validate());
    project.graphics.validate();
    return project;
}

Status Project::json_pull(morvek_assets::codec::JsonPull& in) {
    // Parsing into a separate object leaves this project untouched when the read fails. On success
    // every field is replaced, so members left out of the file go back to their defaults.
    StoredProject s;
    MORVEK_TRY(morvek_assets::codec::read_json(in, s));
    if (const auto unfilled = move_fields(s, *this))
        return fail(morvek_assets::format("Project field `{}` is never read", *unfilled));
    return {};
}

Status Project::remove_actor(uint64_t index) {
    // The player, and in a tile mission the objective's characters.
    const uint64_t protected_count =
        campaign ? 1 : mission.objective == Objective::ProtectPrincess ? 3 : 2;
    // Every refusal comes before the first change, so a failed removal leaves the project as it
    // was. The trigger search below counts disabled events too.
    if (index < protected_count || index >= actor_count()) return fail("Keep the player and objective characters");
    for (const Event& e : events)
        if (const auto* defeated = std::get_if<triggers::Defeated>(&e.trigger); defeated && defeated->character == index)
            return fail("Remove this character's event triggers before deleting it");
    // Campaign actors start at index 1, so character 3 is list element 2.
    if (campaign)
        campaign->actors.erase(campaign->actors.begin() + ptrdiff_t(index - 1));
    else
        mission.placements.erase(mission.placements.begin() + ptrdiff_t(index));
    // Map keys cannot be changed in place, so the entries move into a new map and the removed
    // character's is dropped: removing 3 from keys 2, 3 and 5 leaves 2 and 4.
    Actors renumbered;
    for (auto& [key, model] : actors) {
        if (key < index)
            renumbered.emplace(key, std::move(model));
        else if (key > index)
            renumbered.emplace(key - 1, std::move(model));
    }
    actors = std::move(renumbered);
    // No trigger can still name the removed index here, so only later ones shift: 5 becomes 4 when
    // 3 goes.
    for (Event& e : events)
        if (auto* defeated = std::get_if<triggers::Defeated>(&e.trigger); defeated && defeated->character > index)
            --defeated->character;
    return {};
}

}  // namespace morvek_pc::level_editor::project
