/*
 * Adds a character to a mission by building the new clip list, import record and body map as
 * copies, then swapping them in. Each failure returns before the first member is written, and
 * other records sharing the old parts keep them.
 */
#include "assets/stage/imports.h"

#include <bitset>
#include <utility>

#include "assets/shared.h"
#include "assets/stage/mission_assets.h"

namespace morvek_assets::stage {

bool imports::Model::operator==(const Model& other) const {
    return kind == other.kind && name == other.name && same_content(vram, other.vram) && motions == other.motions;
}

Result<imports::Actor> MissionAssets::import_actor(executable::Character definition, Parts parts,
                                                   std::span<const motion::Clip> clips,
                                                   std::shared_ptr<const texture::Vram> vram) {
    // The smallest free model number.
    const CharacterModels& bodies = character_models();
    // Gaps are reused: with 256 and 258 taken, the new body gets 257.
    int16_t number = imports::kFirstImportedModel;
    while (bodies.contains(number)) {
        if (number == imports::kLastImportedModel) return fail("Too many imported actor models");
        ++number;
    }

    // Clips renumbered on a working list; the mission changes only once
    // every step has succeeded.
    std::bitset<65536> used;
    // Reinterprets the id as unsigned so that negative numbers can index the bitset: −32768
    // becomes 32768 and −2 becomes 65534.
    const auto slot = [](int16_t id) { return size_t(uint16_t(id)); };
    // The parameter hides the method of the same name, hence the explicit this.
    for (const auto& clip : this->clips()) used.set(slot(clip.id));
    auto working = std::make_shared<Clips>(this->clips());
    working->reserve(working->size() + clips.size());
    std::map<int16_t, int16_t> renumbered;  // source number → new number
    int32_t m = imports::kFirstImportedClip;
    for (const auto& clip : clips) {
        while (m <= imports::kLastImportedClip && used.test(slot(int16_t(m)))) ++m;
        if (m > imports::kLastImportedClip) return fail("Too many imported motions");
        used.set(slot(int16_t(m)));
        // If two given clips share a source number, both are added under new numbers, but
        // registrations follow the later one.
        renumbered.insert_or_assign(clip.id, int16_t(m));
        working->push_back(clip);
        working->back().id = int16_t(m);
    }

    // Registrations follow their clips; those naming no given clip go.
    std::erase_if(definition.motions, [&](const executable::MotionRegistration& r) {
        return !renumbered.contains(r.clip);
    });
    // The erase above must come first: at() throws for a clip that has no new number.
    for (auto& registration : definition.motions) registration.clip = renumbered.at(registration.clip);

    // 4, 5. The model record and the body under the new number.
    imports::Model record{definition.kind, std::nullopt, std::move(vram), {}};
    // Stored the other way round from the working map: source clip 5 renumbered to −32768 is kept
    // as −32768 → 5.
    for (const auto& [source, mission] : renumbered) record.motions.insert_or_assign(mission, source);
    auto imported = std::make_shared<ImportedModels>(imported_model_records());
    imported->insert_or_assign(number, std::move(record));
    auto models_copy = std::make_shared<CharacterModels>(bodies);
    models_copy->insert_or_assign(number, std::move(parts));

    // Commit.
    motions = std::move(working);
    imported_models = std::move(imported);
    models = std::move(models_copy);
    characters.edit().push_back(std::move(definition));
    // The size is read after the append, so size minus 1 is the new definition's index.
    return imports::Actor{characters.size() - 1, number};
}

}  // namespace morvek_assets::stage
