// Writers of the model formats: unrelocated TMDs in every polygon layout,
// MAD part archives and ARC offset tables.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/model/model.h"
#include "tests/support/asset_bytes.h"

namespace morvek_test {

// Each face is written in the packet layout its mode and flag bytes select;
// flat faces store corner 0's colour and normal for all corners, textured lit
// faces store no colour. Corner counts follow mode bit 3.
Bytes tmd(const std::vector<morvek_assets::model::Geometry>& objects);

// Byte offsets inside a TMD written by tmd(): the object table entry of an
// object, and the start of its first packet.
inline size_t tmd_object_entry(size_t object) { return 12 + 28 * object; }
size_t tmd_first_packet(const Bytes& tmd, size_t object);

struct MadPart {
    int16_t parent = -1;
    int16_t number = 0;
    morvek_assets::model::Short3 offset{};
    Bytes tmd;
};

// The part table followed by each part's TMD.
Bytes mad(const std::vector<MadPart>& parts, uint32_t signature = morvek_assets::model::kMadSignature);

// The entry table followed by the entries back to back.
Bytes arc(const std::vector<Bytes>& entries);

// A geometry of one object with `faces` lit gouraud textured triangles over
// a strip of vertices, for sizing tests and benchmarks.
morvek_assets::model::Geometry strip_geometry(size_t faces);

// A polygon face of packet kind `kind` ((mode >> 2) & 7: bit 0 textured, bit 1
// four corners, bit 2 gouraud) over the given vertex numbers; unlit unless
// asked, as the packet counters model only unlit faces.
morvek_assets::model::Face polygon_face(uint8_t kind, const std::vector<uint16_t>& vertices, bool lit = false);

// A square 2 × half wide in the z = 0 plane, corners in strip order (the
// diagonal from the first to the last), facing a camera that looks along +z.
std::vector<morvek_assets::model::Short3> square_vertices(int16_t half);

// The four sides and the top of a box between two corners (y grows
// downward, so `low`'s y is its top), each a quad in strip order as seen
// from outside: facing -z, +z, -x, +x, then the top.
std::array<std::array<morvek_assets::model::Short3, 4>, 5> box_sides(morvek_assets::model::Short3 low,
                                                                     morvek_assets::model::Short3 high);

// Every face's semi-transparent mark, part by part in face order.
std::vector<bool> translucent_marks(const std::vector<morvek_assets::model::Part>& parts);

}  // namespace morvek_test
