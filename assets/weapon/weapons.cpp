/*
 * Builds a mission's weapon data from tables in the executable and compares and captures the
 * result. load and load_trial only choose a folder and a set of addresses; load_tables then reads
 * the models, hitboxes, attacks and arrow windows in turn and derives the grips from the finished
 * model map. Three of the tables have no stored length: they run to a record holding −1, which
 * must be among the first 256. The geometry is held through pointers to const, so copies of a
 * Weapons value can share it.
 */
#include "assets/weapon/weapons.h"

#include <algorithm>

#include "assets/checkpoint.h"
#include "assets/executable.h"
#include "assets/shared.h"

namespace morvek_assets::weapon {

namespace {

// The grip models, in the order their grips are gathered.
constexpr std::array<int16_t, 2> kGripModels = {19, 4};

// |c| of a 16-bit coordinate taken as unsigned, so −32768 gives 32768.
uint32_t magnitude(int16_t c) { return c < 0 ? uint32_t(-int32_t(c)) : uint32_t(c); }

}  // namespace

bool ImportedModel::operator==(const ImportedModel& other) const {
    return key == other.key && name == other.name && geometry == other.geometry && same_content(vram, other.vram);
}

bool Weapons::operator==(const Weapons& other) const {
    const auto same_imports = [&] {
        // Equal pointers, two nulls included, settle the comparison without visiting any model.
        if (imported_models == other.imported_models) return true;
        // The size check must come before std::equal, which gets no end for the second map and
        // would run past a shorter one.
        if (!imported_models || !other.imported_models || imported_models->size() != other.imported_models->size())
            return false;
        return std::equal(imported_models->begin(), imported_models->end(), other.imported_models->begin(),
                          [](const auto& a, const auto& b) { return a.first == b.first && same_content(a.second, b.second); });
    };
    return same_content(models, other.models) && same_content(grips, other.grips) && names == other.names &&
           hitboxes == other.hitboxes && attacks == other.attacks && arrow_frames == other.arrow_frames &&
           imported_attacks == other.imported_attacks && transitions == other.transitions && same_imports();
}

// Works on copies, so the given models stay whole. A listed model that the map lacks is skipped,
// and the result may be empty.
GeometryMap grips(const GeometryMap& models) {
    std::vector<std::pair<int16_t, std::vector<model::Geometry>>> found;
    for (const int16_t number : kGripModels) {
        const auto it = models.find(number);
        if (it == models.end()) continue;
        // The extent spans all objects of the model, so they share one axis and one limit. It is
        // the largest distance from the origin on each axis, not the width of the model.
        std::array<uint32_t, 3> extent{};
        for (const auto& object : it->second)
            for (const auto& v : object.vertices)
                for (size_t a = 0; a < 3; ++a) extent[a] = std::max(extent[a], magnitude(v[a]));
        size_t axis = 0;
        for (size_t a = 1; a < 3; ++a)
            if (extent[a] >= extent[axis]) axis = a;  // a tie goes to the later axis
        // With extents 10, 40 and 40 the axis is 2 and half is 20, so a face with a corner at 21
        // or −21 on that axis is dropped.
        const uint32_t half = extent[axis] / 2;

        std::vector<model::Geometry> copy = it->second;
        for (auto& object : copy) {
            // A face stays only if all its corners are within the limit. Vertices are not removed,
            // so the corner indices of the remaining faces keep their meaning.
            std::erase_if(object.faces, [&](const model::Face& face) {
                return !std::all_of(face.corners.begin(), face.corners.end(), [&](const model::Corner& corner) {
                    // The index is checked first because the next line reads the vertex; a face
                    // pointing outside the list is dropped.
                    return corner.vertex < object.vertices.size() &&
                           magnitude(object.vertices[corner.vertex][axis]) <= half;
                });
            });
        }
        found.emplace_back(number, std::move(copy));
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    GeometryMap out;
    for (auto& [number, objects] : found) out.emplace(number, std::move(objects));
    return out;
}

Result<Weapons> Weapons::load(const AssetReader& assets, const executable::Executable& exe) {
    return load_tables(assets, exe, kMainFolder, kMainTables);
}

Result<Weapons> Weapons::load_trial(const AssetReader& assets, const executable::Executable& exe) {
    return load_tables(assets, exe, kTrialFolder, kTrialTables);
}

Result<Weapons> Weapons::load_tables(const AssetReader& assets, const executable::Executable& exe,
                                     std::string_view folder, const TableAddresses& at) {
    Weapons out;

    GeometryMap models;
    for (uint32_t i = 0;; ++i) {
        const ByteSpan record = MORVEK_TRY(exe.bytes(at.models + 12 * i, 12));
        const int16_t number = MORVEK_TRY(i16_le(record, 4));
        // The number is tested before the name pointer is followed, so the pointer field of the
        // terminating record is never used.
        if (number == -1) break;
        const std::string stem = MORVEK_TRY(exe.string(MORVEK_TRY(u32_le(record, 0))));
        // If a number occurs twice, the later record replaces both the name and the model.
        out.names[number] = stem;
        const Bytes file = MORVEK_TRY(assets.asset(std::string(folder) + "/" + stem + ".TMD"));
        models[number] = MORVEK_TRY(model::tmd_model(file));
        // Reached with i at 255 only when the 256th record was still a model, which bounds the
        // loop on a table without an end.
        if (i == 255) return fail("Unterminated weapon model table");
    }

    for (uint32_t o = 0;;) {
        const ByteSpan record = MORVEK_TRY(exe.bytes(at.hitboxes + o, 24));
        const int16_t model = MORVEK_TRY(i16_le(record, 22));
        // The terminating record is not stored, unlike that of the attack table.
        if (model == -1) break;
        Hitbox hitbox;
        hitbox.model = model;
        hitbox.offset = MORVEK_TRY(short3(record, 0));
        hitbox.radius = MORVEK_TRY(i16_le(record, 6));
        hitbox.trail_from = MORVEK_TRY(short3(record, 8));
        hitbox.trail_to = MORVEK_TRY(short3(record, 16));
        out.hitboxes.push_back(hitbox);
        o += 24;
        if (o == 6144) return fail("Unterminated weapon hitbox table");
    }

    for (uint32_t o = 0;; o += 16) {
        if (o == 4096) return fail("Unterminated attack table");
        const ByteSpan record = MORVEK_TRY(exe.bytes(at.attacks + o, 16));
        Attack attack;
        // The record was requested as 16 bytes, which the eight two-byte loads fill exactly, the
        // last at offset 14.
        attack.clip = load_i16_le(record.data());
        attack.power = load_i16_le(record.data() + 2);
        attack.start = load_i16_le(record.data() + 4);
        attack.end = load_i16_le(record.data() + 6);
        attack.combo = load_i16_le(record.data() + 8);
        attack.steering = load_i16_le(record.data() + 10);
        attack.trail_start = load_i16_le(record.data() + 12);
        attack.trail_end = load_i16_le(record.data() + 14);
        out.attacks.push_back(attack);
        // Tested after the push, so that the terminating row stays in the list as its last
        // element.
        if (attack.clip == -1) break;
    }

    // The grips must be made before the next line moves the map away. The qualifier is needed
    // because plain grips names the data member here.
    out.grips = std::make_shared<const GeometryMap>(weapon::grips(models));
    out.models = std::make_shared<const GeometryMap>(std::move(models));
    out.imported_models = std::make_shared<const ImportedModels>();

    for (uint32_t k = 0; k < 2; ++k) {
        const ByteSpan window = MORVEK_TRY(exe.bytes(at.arrow_frames + 4 * k, 4));
        out.arrow_frames[k] = {load_i16_le(window.data()), load_i16_le(window.data() + 2)};
    }
    return out;
}

// The parts are written in the order of the field list in Weapons.
Status Weapons::capture(checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.shared_arc(models));
    MORVEK_TRY(capture.shared_arc(grips));
    MORVEK_TRY(capture.value(names));
    MORVEK_TRY(capture.value(hitboxes));
    MORVEK_TRY(capture.value(attacks));
    MORVEK_TRY(capture.value(arrow_frames));
    MORVEK_TRY(capture.value(imported_attacks));
    MORVEK_TRY(capture.value(transitions));
    MORVEK_TRY(capture.shared_arc(imported_models));
    return {};
}

}  // namespace morvek_assets::weapon
