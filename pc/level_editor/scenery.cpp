// The project's scenery built into a mission: each disc or custom model
// becomes a model part at the end of the mission's object parts, with its
// name and a placement, and the material the game view draws it with.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/stage/mission_assets.h"
#include "pc/level_editor/editor.h"
#include "pc/visuals/models/models.h"

namespace morvek_pc::level_editor {

using morvek_assets::fail;
using morvek_assets::Result;

Result<std::vector<visuals::models::Scenery>> Editor::add_scenery(morvek_assets::stage::MissionAssets& mission,
                                                                   const morvek_assets::game::GameAssets& disc) {
    std::vector<visuals::models::Scenery> materials;
    if (project.scenery.empty()) return materials;
    // Built apart and put in at the end: a failure leaves the mission as it was.
    auto parts = std::make_shared<morvek_assets::stage::Parts>(*mission.objects);
    std::vector<std::string> names = mission.object_names;
    std::vector<morvek_assets::stage::Placement> placements = mission.placements;
    std::map<custom::Model, uint32_t> custom_parts;
    std::shared_ptr<const morvek_assets::texture::Vram> custom_image;
    for (size_t i = 0; i < project.scenery.size(); ++i) {
        const project::Scenery& entry = project.scenery[i];
        uint32_t part = 0;
        if (entry.custom) {
            // 2. Equal settings share one part.
            if (const auto built = custom_parts.find(*entry.custom); built != custom_parts.end()) {
                part = built->second;
            } else {
                const std::string key = morvek_assets::format("studio/custom/{}", i);
                custom::Model::Built model = MORVEK_TRY(entry.custom->build(project.assets, key));
                if (!custom_image) custom_image = std::make_shared<const morvek_assets::texture::Vram>(mission.vram);
                part = uint32_t(parts->size());
                parts->push_back(std::move(model.part));
                names.push_back(entry.name);
                materials.push_back({key, entry.name, custom_image, std::move(model.pack), part});
                custom_parts.emplace(*entry.custom, part);
            }
        } else {
            // 1.
            const assets::Source* source = scenery_sources.find(entry.game, entry.stage);
            if (!source) {
                MORVEK_TRY(scenery_sources.load(disc, entry.game, entry.stage));
                source = scenery_sources.find(entry.game, entry.stage);
                if (!source) return fail("Scenery asset no longer exists");
            }
            const assets::Parts& library = source->part_list();
            if (entry.part >= library.size()) return fail("Scenery asset no longer exists");
            if (library[entry.part].geometry.empty()) return fail("This scenery asset has no geometry");
            part = uint32_t(parts->size());
            parts->push_back(library[entry.part]);
            names.push_back(entry.name);
            materials.push_back({morvek_assets::format("{}/{}", source->prefix, entry.part), entry.name, source->vram,
                                 nullptr, part});
        }
        // 3. Every placement is drawn.
        placements.push_back({part, false, entry.position, int32_t(entry.yaw)});
    }
    mission.objects = std::move(parts);
    mission.object_names = std::move(names);
    mission.placements = std::move(placements);
    return materials;
}

}  // namespace morvek_pc::level_editor
