// Terrain stamps (rectangles of tile-mission cells copied, turned and
// pasted, and carried through the clipboard as text) and saved camera views.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/trial/mission.h"

namespace morvek_assets::trial {
struct Theme;
}

namespace morvek_pc::level_editor::building {

inline constexpr int16_t kMapSide = 32;
inline constexpr size_t kMaxName = 512;
// Far more than a 32 × 32 stamp's text (about 30 KiB): a paste of anything
// larger is not a stamp and is not parsed.
inline constexpr size_t kMaxClipboard = 131072;
// The first line of a stamp's clipboard text, its line feed included.
inline constexpr std::string_view kClipboardLine = "morvek-stamp-v1\n";
// Studio coordinates lie within this many world units of the origin.
inline constexpr float kCoordinateBound = 320000.0f;
inline constexpr float kMaxPitch = 1.56f;
inline constexpr float kMinFov = 10.0f, kMaxFov = 120.0f;
// What a turn of a stamp holding tile 63 tells the author.
inline constexpr std::string_view kUnturnedTile = "Tile 63 cannot turn: its cells keep their rotation";

// A cell of the map: x the column, y the row (the mission's z).
struct Corner {
    int16_t x = 0;
    int16_t y = 0;
};

// The smaller x, the smaller y, the larger x and the larger y.
std::array<int16_t, 4> bounds(Corner a, Corner b);

struct Stamp {
    static constexpr std::string_view json_name = "Stamp";
    // Checked where a stamp is used, with its own message.
    static constexpr bool json_validate = false;
    std::string name;
    uint64_t theme = 0;  // the theme the cells come from
    int16_t width = 0;
    int16_t height = 0;
    // Row by row: column c of row r at r × width + c.
    std::vector<morvek_assets::trial::mission::Cell> cells;
    MORVEK_FIELDS(name, theme, width, height, cells)
    bool operator==(const Stamp&) const = default;

    morvek_assets::Status validate() const;
    // The rectangle between two corners, both included; only cells.
    static morvek_assets::Result<Stamp> copy(const morvek_assets::trial::mission::Mission& mission, Corner a,
                                             Corner b);
    // The stamp's first cell at (x, y), painted cell by cell under the
    // editing rules; the mission changes completely or not at all.
    morvek_assets::Status paste(morvek_assets::trial::mission::Mission& mission,
                                const morvek_assets::trial::Theme& theme, int16_t x, int16_t y) const;
    // A quarter turn clockwise, every tile turned with it; a stamp whose
    // cells do not match its sides is refused and left as it is. Tile 63
    // has no fourth facing (its byte there is the empty marker), so its
    // cells keep their rotation on every turn and four turns always give
    // the stamp back; true when the stamp holds such a cell.
    morvek_assets::Result<bool> rotate();
    morvek_assets::Result<std::string> clipboard_text() const;
    static morvek_assets::Result<Stamp> from_clipboard(std::string_view text);
};

struct View {
    static constexpr std::string_view json_name = "View";
    static constexpr bool json_validate = false;
    std::string name;
    std::array<float, 3> position{};  // world units
    float yaw = 0;                    // radians
    float pitch = 0;                  // radians
    float fov = 60;                   // degrees
    MORVEK_FIELDS(name, position, yaw, pitch, fov)
    bool operator==(const View&) const = default;

    morvek_assets::Status validate() const;
};

}  // namespace morvek_pc::level_editor::building
