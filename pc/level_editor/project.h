// The Level Studio project document: a tile mission, or a retail campaign
// map, with what the retail format cannot hold (provenance, limits, the
// hero, graphics, replacement models, scenery, events, stamps, views and
// custom assets), kept as a pretty .morvek file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/json_pull.h"
#include "assets/result.h"
#include "assets/trial/mission.h"
#include "core/clock.h"
#include "pc/level_editor/building.h"
#include "pc/level_editor/campaign.h"
#include "pc/level_editor/custom.h"
#include "pc/level_editor/events.h"
#include "pc/level_editor/limits.h"
#include "pc/level_editor/provenance.h"
#include "pc/level_editor/scenery.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::level_editor::project {

inline constexpr std::string_view kFormat = "morvek-level-studio";
inline constexpr uint32_t kVersion = 4;
inline constexpr uint64_t kMaxFile = 100663296;  // 96 MiB, read or written
inline constexpr size_t kMaxText = 512;
inline constexpr size_t kMaxStamps = 32, kMaxViews = 16;
inline constexpr size_t kMaxModelKey = 256;
inline constexpr uint64_t kMaxTriangles = 500000;
inline constexpr uint32_t kHour = 3600 * morvek_core::clock::kUpdatesPerSecond;  // ticks
inline constexpr size_t kMaxMessage = 4096;
inline constexpr size_t kMaxMusicTracks = 8;

// Replacement character models by character index: in a tile-mission
// project the mission's placement, in a campaign project 0 the player and
// i the campaign's actor i - 1.
using Actors = std::map<uint64_t, std::string>;

struct Project {
    static constexpr std::string_view json_name = "Project";
    std::string format = std::string(kFormat);
    uint32_t version = kVersion;
    provenance::Provenance build;
    morvek_assets::trial::mission::Mission mission;
    limits::Limits limits;
    std::optional<campaign::Campaign> campaign;  // present: a campaign project
    int16_t character = 0;                       // the hero played, 0 or 1
    settings::Graphics graphics;
    Actors actors;
    std::vector<Scenery> scenery;
    std::vector<Event> events;
    std::vector<building::Stamp> stamps;
    std::vector<building::View> views;
    custom::Assets assets;
    MORVEK_FIELDS(format, version, build, mission, limits, campaign, character, graphics, actors, scenery, events,
                  stamps, views, assets)
    bool operator==(const Project&) const = default;

    // Around the mission, at the current build and the default budget.
    static Project create(morvek_assets::trial::mission::Mission mission);
    // The whole project's checks, in order; the first failure.
    morvek_assets::Status validate() const;
    // The checks of its shape alone (format, build, assets, map, campaign
    // part, bounds, stamps, views), without the budget, the characters' and
    // the events' rules that an edit in progress may break: what a draft
    // must pass to be opened at all.
    morvek_assets::Status validate_structure() const;
    // The file's bytes, validated first, at version 4 and saved by this
    // build; the project itself is not changed.
    morvek_assets::Result<morvek_assets::Bytes> encode() const;
    static morvek_assets::Result<Project> decode(morvek_assets::ByteSpan bytes);
    // At version 4, last saved by this build.
    void mark_saved();
    uint64_t actor_count() const;
    // Removes a character that neither the objective nor an event's
    // Defeated trigger needs, renumbering the later ones.
    morvek_assets::Status remove_actor(uint64_t index);

    // Reads the stored form: the required members first, the others taking
    // their defaults when left out.
    morvek_assets::Status json_pull(morvek_assets::codec::JsonPull& in);
};

}  // namespace morvek_pc::level_editor::project
