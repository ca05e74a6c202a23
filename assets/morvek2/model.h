// MDL models of the second game: a joint hierarchy of at most 64 joints whose
// vertices each belong to one joint, and a table of textured triangles and
// quads. They become the main game's model parts, so one renderer and one
// model set serve both games.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "assets/bytes.h"
#include "assets/model/model.h"
#include "assets/result.h"
#include "assets/texture/vram.h"

namespace morvek_assets::morvek2 {

// The joint each of the main game's 15 body parts starts at, for model parts
// and converted motions alike.
inline constexpr std::array<uint16_t, 15> kCharacterRoots = {0, 1, 2, 3, 4, 9, 10, 6, 7, 8, 12, 13, 14, 5, 11};

}  // namespace morvek_assets::morvek2

namespace morvek_assets::morvek2::model {

using Short3 = morvek_assets::model::Short3;

inline constexpr uint16_t kMaxJoints = 64;
inline constexpr uint64_t kHeaderSize = 16;
inline constexpr uint64_t kJointSize = 16;
inline constexpr uint64_t kVertexSize = 8;
inline constexpr uint64_t kFaceSize = 28;
inline constexpr uint16_t kTriangleReference = 0xFFFF;
// A part geometry's corners index vertices in 16 bits.
inline constexpr size_t kMaxPartVertices = 65536;

// The parsed model, as parse returns it (the other operations rely on its
// checks): joints in file order, vertices by identity, faces in file order
// with their 3 or 4 corners still naming vertex identities.
struct Mesh {
    std::vector<int16_t> parents;  // -1 for a root joint
    std::vector<Short3> offsets;   // rest offset from the parent joint
    std::vector<Short3> positions;  // relative to the owning joint
    std::vector<uint16_t> owners;   // the owning joint of each vertex
    std::vector<morvek_assets::model::Face> faces;

    bool operator==(const Mesh&) const = default;
};

Result<Mesh> parse(ByteSpan mdl);

// Part i rooted at joint roots[i]; a root past the joint count gives an
// empty part hanging from joint 0's part. Each face goes to the part most of
// its corners belong to (ties: the highest part number), its vertices copied
// relative to that part's root joint.
Result<std::vector<morvek_assets::model::Part>> parts(Mesh mesh, std::span<const uint16_t> roots);
// One part per joint, numbered as the joints.
Result<std::vector<morvek_assets::model::Part>> rig(ByteSpan mdl);
// The main game's 15 body parts from kCharacterRoots.
Result<std::vector<morvek_assets::model::Part>> character(ByteSpan mdl);

// The geometry of a one-joint model: vertices by identity with the joint's
// offset added. Scenery loses every semi-transparent mark; the background
// keeps it on triangles.
Result<morvek_assets::model::Geometry> scenery_mesh(Mesh mesh, bool background);
Result<morvek_assets::model::Geometry> scenery(ByteSpan mdl);
Result<morvek_assets::model::Geometry> background(ByteSpan mdl);
// The first three faces touching the ground (y = 0) of a scenery model, their
// raised corners' v moved down 17 rows of the texture, and y −2,000 raised
// to −1,000: what the game draws where a destructible object stood.
Result<morvek_assets::model::Geometry> stump(ByteSpan mdl);

// The colour a texel shows, as textured drawing fetches it.
class Texels {
public:
    virtual ~Texels() = default;
    virtual uint16_t colour(uint16_t page, uint16_t clut, uint8_t u, uint8_t v) const = 0;
};

using PartRef = std::reference_wrapper<morvek_assets::model::Part>;

// Keeps a face's semi-transparent mark only where a texel of its texture box
// carries bit 15, as the console blends. One decision per (page, palette,
// box) serves every part of the call, so callers pass all the parts of one
// load together.
void resolve_transparency(std::span<const PartRef> parts, const Texels& texels);
void resolve_transparency(std::span<const PartRef> parts, const morvek_assets::texture::Vram& vram);
// Every part of a list.
void resolve_transparency(std::vector<morvek_assets::model::Part>& parts, const morvek_assets::texture::Vram& vram);

}  // namespace morvek_assets::morvek2::model
