// Plants the main executable's rule tables into an ExeBuilder at the
// addresses of the supported build, each with its end marker. What a table
// points at (names, registries, cast lists, command records, death event
// lists) is placed in a scratch area above the tables.
//
//     ExeBuilder exe;
//     TablePlanter(exe).characters({{.kind = 3, .name = "NINJA"}}).commands({{1, {0x40}}});
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/camera/tables.h"
#include "assets/executable_tables.h"
#include "assets/hud/hud.h"
#include "tests/support/exe_builder.h"

namespace morvek_test {

// One row of the shop table as stored.
struct ShopRow {
    int32_t value = 0;
    uint32_t item = 0;
    uint8_t limit = 0;
};

// An actor of the story table as stored: the mission key is mission + 1, the
// position in thousands of world units.
struct StoryRecord {
    int16_t key = 0;
    int16_t kind = 0;
    std::array<int16_t, 3> position{};
    int16_t yaw = 0;
    int16_t program = 0;
};

// A row of a hinged-object table as stored; 0xFFFFFFFF names no model.
struct HingedRow {
    uint32_t first = 0xFFFFFFFF;
    uint32_t second = 0xFFFFFFFF;
    uint16_t value = 0;
};

struct SpriteRow {
    uint32_t sprite = 0;
    int32_t value = 0;
};

class TablePlanter {
public:
    static constexpr uint32_t kScratch = 0x800A0000;

    explicit TablePlanter(ExeBuilder& exe, uint32_t scratch = kScratch) : exe_(exe), next_(scratch) {}

    // Copies bytes into the scratch area (4-aligned) and returns their address.
    uint32_t place(std::span<const uint8_t> bytes);
    uint32_t place_text(std::string_view text);
    uint32_t place_i16s(std::span<const int16_t> values);

    // A registry of the rows and the -1 after them, at an address or in the
    // scratch area.
    TablePlanter& motion_registry(uint32_t address,
                                  const std::vector<morvek_assets::executable::MotionRegistration>& rows);
    uint32_t place_motion_registry(const std::vector<morvek_assets::executable::MotionRegistration>& rows);
    // The rows, each with its registry and name in the scratch area, and a
    // kind -1 record.
    TablePlanter& characters(const std::vector<morvek_assets::executable::Character>& rows,
                             uint32_t address = morvek_assets::executable::kCharacterTableAddress);
    // A sound stage's cast and its -1, with the stage's pointer.
    TablePlanter& appearance(size_t sound_stage, const std::vector<int16_t>& kinds);
    // The records and a key -1 record.
    TablePlanter& story_actors(const std::vector<StoryRecord>& records);
    // Each list as given (its closing kind-4 event included) with the six
    // pointers at `address`.
    TablePlanter& death_events(const morvek_assets::executable::DeathEvents& lists,
                               uint32_t address = morvek_assets::executable::kDeathEventsAddress);
    TablePlanter& body_tables(const morvek_assets::executable::BodyTables& tables);
    // Each command's record (id, masks, -1) and the pointer table ending in 0.
    TablePlanter& commands(const std::vector<morvek_assets::executable::Command>& commands);
    // Every block of the camera tables; `pad` fills the 2 unused bytes after
    // each offset vector.
    TablePlanter& camera(const morvek_assets::camera::CameraTables& tables, uint16_t pad = 0);
    TablePlanter& life_styles(const morvek_assets::hud::LifeStyles& styles);
    TablePlanter& map_placement(size_t stage, const morvek_assets::hud::MapPlacement& placement);
    TablePlanter& shop(const std::vector<ShopRow>& rows);
    // The three tables of stage props: 11 and 3 hinged rows and 2 sprite rows
    // (missing rows are zero).
    TablePlanter& hinged(const std::vector<HingedRow>& rows);
    TablePlanter& hinged_alternate(const std::vector<HingedRow>& rows);
    TablePlanter& sprites(const std::vector<SpriteRow>& rows);
    // The file name (under IMAGE/) of a scrolling image, 0 to 6.
    TablePlanter& scrolling_image(size_t index, std::string_view name);

    ExeBuilder& exe() { return exe_; }

private:
    ExeBuilder& exe_;
    uint32_t next_;
};

// A valid shop table: item n + 1 in row n, value 100 × (n + 1), limit n.
std::vector<ShopRow> shop_rows();

}  // namespace morvek_test
