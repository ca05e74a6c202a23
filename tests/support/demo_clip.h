// A showcase clip with the members a test sets, the rest at their
// defaults:
//
//     auto clip = morvek_test::demo_clip("harbour", "Harbour", 30);
//
// and a catalog's text written from clips, the way a user writes one:
//
//     std::string text = morvek_test::demo_catalog_text({clip, other});
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec_json.h"
#include "pc/demo/catalog.h"

namespace morvek_test {

inline morvek_pc::demo::catalog::Clip demo_clip(std::string id, std::string title, uint16_t seconds,
                                                morvek_pc::demo::catalog::Feature feature = {}) {
    morvek_pc::demo::catalog::Clip clip;
    clip.id = std::move(id);
    clip.title = std::move(title);
    clip.seconds = seconds;
    clip.feature = feature;
    return clip;
}

// A feature's JSON: its name, or its name over its data.
inline morvek_assets::codec::Json demo_feature_json(const morvek_pc::demo::catalog::Feature& f) {
    using Name = morvek_pc::demo::catalog::Feature::Name;
    using morvek_assets::codec::to_json;
    const std::string name(enum_names(Name{})[size_t(f.name)]);
    morvek_assets::codec::Json data;
    switch (f.name) {
        case Name::Studio: data = to_json(f.studio); break;
        case Name::Remake: data = to_json(f.remake); break;
        case Name::AttackAssist: data = f.assist; break;
        case Name::EnemyBehavior: data = to_json(f.behavior); break;
        default: return name;
    }
    return morvek_assets::codec::Json{{name, data}};
}

// A clip's JSON object: the required keys, and the optional ones the clip
// sets, in the catalog's key order.
inline morvek_assets::codec::Json demo_clip_json(const morvek_pc::demo::catalog::Clip& c) {
    using morvek_assets::codec::to_json;
    morvek_assets::codec::Json j;
    j["id"] = c.id;
    j["title"] = c.title;
    j["description"] = c.description;
    j["seconds"] = c.seconds;
    j["mission"] = c.mission;
    j["character"] = c.character;
    if (c.alternate_outfit) j["alternate_outfit"] = true;
    j["preset"] = c.preset;
    j["feature"] = demo_feature_json(c.feature);
    j["shot"] = to_json(c.shot);
    if (c.artwork) j["artwork"] = *c.artwork;
    if (c.fog) j["fog"] = *c.fog;
    if (c.camera) j["camera"] = to_json(*c.camera);
    if (c.recording) j["recording"] = {{"path", c.recording->path.string()}, {"start_tick", c.recording->start_tick}};
    if (c.hud) j["hud"] = true;
    if (c.sharp_text) j["sharp_text"] = true;
    if (c.weather_warmup) j["weather_warmup"] = c.weather_warmup;
    if (c.frontend) j["frontend"] = to_json(*c.frontend);
    if (c.music) j["music"] = *c.music;
    if (c.randomizer) j["randomizer"] = to_json(*c.randomizer);
    return j;
}

inline std::string demo_catalog_text(const std::vector<morvek_pc::demo::catalog::Clip>& clips) {
    morvek_assets::codec::Json array = morvek_assets::codec::Json::array();
    for (const auto& clip : clips) array.push_back(demo_clip_json(clip));
    return array.dump(2);
}

}  // namespace morvek_test
