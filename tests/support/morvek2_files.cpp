/*
 * Turns plain test descriptions into the byte layouts of game files: volumes, models, motions,
 * collision grids, scripts and the tables that lie inside program modules. A builder either
 * appends values in file order with the push_ helpers, or sizes a buffer first and writes at known
 * offsets with the put_ helpers; several do both, reserving a header and filling in offsets as the
 * data lands. Optional counts, offsets and pointers fall back to the value worked out from the
 * description, and a given one is written in its place without moving any data, which lets a test
 * produce a header that disagrees with its contents. Builders returning Ranges pair a position
 * with the bytes that belong there. Larger formats are made from smaller ones, such as a story
 * script from its animations, and nothing is kept between calls.
 */
#include "tests/support/morvek2_files.h"

#include <algorithm>
#include <span>
#include <type_traits>
#include <variant>

#include "assets/morvek2/equipment.h"
#include "assets/morvek2/volume.h"
#include "tests/support/asset_bytes.h"
#include "tests/support/model_files.h"
#include "tests/support/sound_bank.h"
#include "tests/support/texture_files.h"

namespace morvek_test {

namespace volume = morvek_assets::morvek2::volume;

// The names are dropped once hashed. add_raw takes the pair directly, so a test can give two
// resources equal hashes without finding names that collide.
Morvek2Volume& Morvek2Volume::add(const std::string& folder, const std::string& name, Bytes data) {
    return add_raw(volume::hash(folder), volume::hash(name), std::move(data));
}

Morvek2Volume& Morvek2Volume::add_raw(uint32_t folder_hash, uint32_t name_hash, Bytes data) {
    // Equal hash pairs are not looked for, so duplicates stay. The order of the calls becomes the
    // order of both the directory and the data.
    resources.push_back({{folder_hash, name_hash}, std::move(data)});
    return *this;
}

namespace {

// Rounds up to a multiple of the sector size S: 0 stays 0, 1 becomes S, S stays S and S + 1
// becomes 2 * S.
uint64_t whole_sectors(uint64_t bytes) {
    return (bytes + volume::kSectorSize - 1) / volume::kSectorSize * volume::kSectorSize;
}

}  // namespace

// Works in two passes: the first assigns sectors and finds the file's length, the second writes
// header, data and directory into a zeroed buffer of that length.
Bytes morvek2_volume(const Morvek2Volume& v) {
    const uint64_t directory = volume::directory_offset(v.skipped);
    std::vector<VolumeRecord> records;
    // The file ends with the last resource's bytes, not with its padding.
    uint64_t next = whole_sectors(directory + volume::kEntrySize * v.resources.size());
    // Starting at the aligned end of the directory keeps a volume without resources at whole
    // sectors.
    uint64_t total = next;
    for (const VolumeResource& r : v.resources) {
        // The extra zeros count towards the recorded size but are never copied; they are simply
        // the part of the buffer left as it was made.
        const uint64_t size = r.data.size() + r.zeros;
        records.push_back({uint32_t(next / volume::kSectorSize), uint32_t(size), r.hashes.first, r.hashes.second});
        total = next + size;
        // An empty resource takes up no sector, so the one after it is given the same sector
        // number.
        next += whole_sectors(size);
    }
    // The patch may change, add or drop records, but the data stays where the first pass put it,
    // since the later walk goes by the resources and not by these records.
    if (v.patch) v.patch(records);
    // A patch that adds records can push the directory's end past the data. Without this the
    // directory loop below would write beyond the buffer.
    total = std::max(total, directory + volume::kEntrySize * records.size());

    Bytes out(total, 0);
    // Bytes 4 to 7 of the header are not written and stay zero.
    morvek_assets::store_u32_le(&out[0], v.identity);
    morvek_assets::store_u32_le(&out[8], v.count.value_or(uint32_t(records.size())));
    morvek_assets::store_u32_le(&out[12], v.skipped);
    // Data first: a patched directory that reaches into it is written as patched.
    uint64_t at = whole_sectors(directory + volume::kEntrySize * v.resources.size());
    // This walk has to start and round exactly as the first one did, or the sector numbers in the
    // records would no longer point at the data.
    for (const VolumeResource& r : v.resources) {
        std::copy(r.data.begin(), r.data.end(), out.begin() + int64_t(at));
        at += whole_sectors(r.data.size() + r.zeros);
    }
    for (size_t i = 0; i < records.size(); ++i) {
        uint8_t* record = &out[directory + volume::kEntrySize * i];
        morvek_assets::store_u32_le(record, records[i].sector);
        morvek_assets::store_u32_le(record + 4, records[i].size);
        morvek_assets::store_u32_le(record + 8, records[i].folder_hash);
        morvek_assets::store_u32_le(record + 12, records[i].name_hash);
    }
    return out;
}

// Writes the member count, a 12-byte entry for each member (offset, folder hash, name hash), then
// the members' data back to back without padding.
Bytes cab(const std::vector<CabMember>& members, std::optional<uint32_t> count) {
    Bytes out;
    push_u32(out, count.value_or(uint32_t(members.size())));
    // With two members the first offset is 24, which is byte 28 of the file because the count word
    // is not included.
    uint64_t data = 12 * members.size();  // counted from byte 4
    for (const CabMember& m : members) {
        // A given offset changes this entry alone. The running sum still grows by the real data
        // sizes, so later entries stay right.
        push_u32(out, m.offset.value_or(uint32_t(data)));
        const auto hashes = m.hashes.value_or(std::pair{volume::hash(m.folder), volume::hash(m.name)});
        push_u32(out, hashes.first);
        push_u32(out, hashes.second);
        data += m.data.size();
    }
    for (const CabMember& m : members) out.insert(out.end(), m.data.begin(), m.data.end());
    return out;
}

Bytes msd(const Msd& grid) {
    Bytes out;
    for (const int16_t v : grid.origin) push_i16(out, v);
    for (const int16_t v : grid.counts) push_i16(out, v);
    // Given entries replace the whole grid and need not match the counts, so a file can be too
    // short or too long for its header.
    if (grid.entries) {
        for (const uint32_t word : *grid.entries) push_u32(out, word);
        return out;
    }
    // A negative count is taken as zero before the conversion; as a size_t it would become a huge
    // number and the resize below would ask for that much.
    const size_t cells = size_t(std::max<int16_t>(grid.counts[0], 0)) * size_t(std::max<int16_t>(grid.counts[1], 0)) *
                         size_t(std::max<int16_t>(grid.counts[2], 0));
    const size_t at = out.size();
    out.resize(at + 4 * cells, 0);
    // The second half-word is never read; the kit fills it.
    for (const uint32_t cell : grid.occupied) put_u32(out, at + 4 * cell, 0xABCD0001);
    return out;
}

namespace {

void push_position(Bytes& out, const std::array<int16_t, 3>& position) {
    for (const int16_t v : position) push_i16(out, v);
}

}  // namespace

// The counts come in the order static, dynamic, trigger, bounds, but the records follow as bounds,
// statics, dynamics, triggers. Each of the four record kinds takes 12 bytes, as does the header
// with its filler word.
Bytes osd(const Osd& p) {
    Bytes out;
    push_u16(out, p.static_count.value_or(uint16_t(p.statics.size())));
    push_u16(out, p.dynamic_count.value_or(uint16_t(p.dynamics.size())));
    push_u16(out, p.trigger_count.value_or(uint16_t(p.triggers.size())));
    push_u16(out, p.bounds_count.value_or(uint16_t(p.bounds.size())));
    push_u32(out, 0xEEEEEEEE);
    for (const OsdBounds& b : p.bounds) {
        push_position(out, b.offset);
        push_i16(out, b.height);
        push_i16(out, b.width);
        push_i16(out, b.depth);
    }
    for (const OsdStatic& s : p.statics) {
        push_position(out, s.position);
        // The rotation about y comes before the one about x, one byte each.
        out.push_back(s.y_rotation);
        out.push_back(s.x_rotation);
        push_u16(out, s.flag);
        push_u16(out, s.value);
    }
    for (const OsdDynamic& d : p.dynamics) {
        push_position(out, d.position);
        out.push_back(d.yaw);
        out.push_back(d.unread);
        push_u16(out, d.kind);
        push_u16(out, d.reference);
    }
    for (const OsdTrigger& t : p.triggers) {
        push_position(out, t.position);
        push_i16(out, t.angle);
        push_i16(out, t.kind);
        push_u16(out, t.target);
    }
    return out;
}

Bytes empty_osd(uint16_t count) { return osd({.bounds = std::vector<OsdBounds>(count)}); }

// Has the outer form of a TIM image, but the block where its palette belongs holds the 256
// three-byte entries of the table.
Bytes fog_tim(const std::array<std::array<uint8_t, 3>, 256>& table, size_t trailing) {
    Bytes out;
    push_u32(out, 0x10);  // TIM identifier
    push_u32(out, 9);     // 8-bit with a palette
    // The block length counts its own 12-byte header plus 256 * 3 bytes of table.
    push_u32(out, 12 + 768);
    // Block position x and y, then width and height. A rectangle of 256 by 1 would hold 512 bytes
    // at two bytes a colour, so it is the block length and not the rectangle that covers the
    // table.
    push_u16(out, 0);
    push_u16(out, 480);
    push_u16(out, 256);
    push_u16(out, 1);
    for (const auto& entry : table) out.insert(out.end(), entry.begin(), entry.end());
    // The filler stands where the pixel block of a complete TIM would begin.
    out.insert(out.end(), trailing, 0xEE);
    return out;
}


MdlFace MdlFace::triangle(uint16_t a, uint16_t b, uint16_t c, uint16_t page) {
    MdlFace f;
    f.page = page;
    // References are vertex numbers times 8, so vertex 3 is written as 24. 0xFFFF in the last
    // place leaves the face with three corners. A vertex number must stay below 8192 for the
    // product to fit 16 bits.
    f.references = {uint16_t(a * 8), uint16_t(b * 8), uint16_t(c * 8), 0xFFFF};
    f.uv = {{{0, 0}, {16, 0}, {0, 16}, {0, 0}}};
    f.grey = {128, 128, 128, 0};
    return f;
}

MdlFace MdlFace::quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t page) {
    // Starts as a triangle and then fills in the fourth corner, replacing the 0xFFFF reference,
    // the zero texture coordinate and the zero grey.
    MdlFace f = triangle(a, b, c, page);
    f.references[3] = uint16_t(d * 8);
    f.uv[3] = {16, 16};
    f.grey[3] = 128;
    return f;
}

// File order is the 16-byte header, one 16-byte record per joint, the vertices of all joints in
// joint order, then the faces.
Bytes mdl(const Mdl& m) {
    size_t vertices = 0;
    for (const MdlJoint& j : m.joints) vertices += j.vertices.size();
    // Header and joint records are reserved in full first, so vertices can be appended behind them
    // while their offsets are written back into the records.
    Bytes out(16 + 16 * m.joints.size(), 0);
    put_u8(out, 3, m.byte3);
    put_u16(out, 4, m.relocation);
    put_u16(out, 6, m.joint_count.value_or(uint16_t(m.joints.size())));
    put_u16(out, 8, m.vertex_count.value_or(uint16_t(vertices)));
    // The face count is taken from the list, with no override, unlike the joint and vertex counts.
    put_u16(out, 10, uint16_t(m.faces.size()));
    for (size_t i = 0; i < m.joints.size(); ++i) {
        const MdlJoint& j = m.joints[i];
        const size_t at = 16 + 16 * i;
        for (size_t a = 0; a < 3; ++a) put_i16(out, at + 2 * a, j.offset[a]);
        put_i16(out, at + 6, j.parent);
        put_u32(out, at + 8, j.vertex_count.value_or(uint32_t(j.vertices.size())));
        // Must be read before this joint's vertices are appended, as the buffer's end is where
        // they will start. With two joints the first offset is 16 + 2 * 16 = 48. A joint without
        // vertices shares its offset with the next one.
        put_u32(out, at + 12, j.vertex_offset.value_or(uint32_t(out.size())));
        for (const MdlVertex& v : j.vertices) {
            for (int16_t c : v.position) push_i16(out, c);
            push_u16(out, v.identity);
        }
    }
    // The faces begin where the last vertex ended, so this can be filled in only after the joint
    // loop.
    put_u32(out, 12, m.face_offset.value_or(uint32_t(out.size())));
    for (const MdlFace& f : m.faces) {
        push_u16(out, f.palette);
        push_u16(out, f.page);
        for (const auto& uv : f.uv) out.insert(out.end(), uv.begin(), uv.end());
        // Each grey becomes a 16-bit word: the value in the low byte and zero in the high one.
        for (uint8_t g : f.grey) {
            out.push_back(g);
            out.push_back(0);
        }
        for (uint16_t r : f.references) push_u16(out, r);
    }
    return out;
}

// Two keys, at time 0 and at time frames. The first value gains exactly one a frame, which makes
// samples in between easy to predict: ramp(10, 5) goes from (5, 6, 7) to (15, 0, -5).
MotTrack ramp(int16_t frames, int16_t from) {
    return {{{from, int16_t(from + 1), int16_t(from + 2)}, 0}, {{int16_t(from + frames), 0, int16_t(-from)}, frames}};
}

namespace {

// A key is three 16-bit values and a 16-bit time, 8 bytes in all.
size_t track_bytes(const MotTrack& track) { return 8 * track.size(); }

// Must agree byte for byte with what mot writes for a clip, because the offset table is computed
// from these sizes before any clip is written.
size_t clip_bytes(const MotClip& c) {
    size_t total = 16 + 4 * c.joints.size() + track_bytes(c.root);
    for (const MotTrack& j : c.joints) total += track_bytes(j);
    return total;
}

// A given slot list sets the table's length on its own, so it may be longer or shorter than the
// list of clips, or name a clip twice.
size_t table_slots(const Mot& file) { return file.slots ? file.slots->size() : file.clips.size(); }

void push_track(Bytes& out, const MotTrack& track) {
    for (const auto& key : track) {
        for (int16_t v : key.value) push_i16(out, v);
        push_i16(out, key.time);
    }
}

// Each clip's offset, and the file's end last.
std::vector<uint32_t> clip_offsets(const Mot& file) {
    // The first clip starts behind the slot table and the tail words, or at records_at if that is
    // further on. Two slots and one tail word give 12 when records_at is smaller.
    std::vector<uint32_t> at{uint32_t(std::max<size_t>(4 * (table_slots(file) + file.tail.size()), file.records_at))};
    for (const MotClip& c : file.clips) at.push_back(uint32_t(at.back() + clip_bytes(c)));
    return at;
}

}  // namespace

// An index equal to the number of clips gives the end of the file; a larger one is out of range.
uint32_t mot_clip_offset(const Mot& file, size_t index) { return clip_offsets(file)[index]; }

Bytes mot(const Mot& file) {
    const std::vector<uint32_t> offsets = clip_offsets(file);
    Bytes out;
    out.reserve(offsets.back());
    // A slot value indexes the offsets and not the clips, so a value equal to the number of clips
    // writes a pointer to the file's end.
    for (size_t slot = 0; slot < table_slots(file); ++slot)
        push_u32(out, offsets[file.slots ? (*file.slots)[slot] : slot]);
    for (uint32_t value : file.tail) push_u32(out, value);
    // Pads up to the first clip. This never cuts anything off, since that offset is at least the
    // size of the table and the tail.
    out.resize(offsets[0], 0);
    for (const MotClip& c : file.clips) {
        const size_t at = out.size();
        push_i16(out, c.id);
        push_u16(out, c.frames);
        push_u16(out, c.joint_count.value_or(uint16_t(c.joints.size())));
        push_i16(out, c.blend);
        push_i16(out, c.value_8);
        push_i16(out, c.value_10);
        // Makes room for the root offset at byte 12 and for the joint table from byte 16, both of
        // which are filled in as the tracks are appended.
        out.resize(at + 16 + 4 * c.joints.size(), 0);
        // Track offsets count from the start of the file and not from the clip, here and in the
        // joint table.
        put_u32(out, at + 12, c.root_offset.value_or(uint32_t(out.size())));
        push_track(out, c.root);
        for (size_t j = 0; j < c.joints.size(); ++j) {
            put_u32(out, at + 16 + 4 * j, uint32_t(out.size()));
            push_track(out, c.joints[j]);
        }
    }
    return out;
}

// Each record is 16 bytes: the motion, seven single bytes, three bytes of filler and the mask. The
// trailing filler lets the data run on past the last record.
Bytes attack_table(const std::vector<AttackRecord>& records, size_t trailing) {
    Bytes out;
    for (const AttackRecord& r : records) {
        push_i16(out, r.motion);
        for (uint8_t b : {r.power, r.steering, r.combo, r.start, r.end, r.trail_start, r.trail_end}) out.push_back(b);
        out.insert(out.end(), 3, 0xEE);
        push_u32(out, r.mask);
    }
    out.insert(out.end(), trailing, 0xEE);
    return out;
}

// Rows of 36 bytes come first and the model names behind them. The names are referred to by
// absolute address, with at being the address of the first row.
Bytes weapon_registry(const std::vector<WeaponRow>& rows, uint32_t at, bool terminated) {
    constexpr size_t kRecord = 36;
    // The end row has to be counted here, because the names start after it. With at = 0x1000, one
    // row and an end row, the first name lies at 0x1000 + 72 = 0x1048.
    const size_t records = rows.size() + (terminated ? 1 : 0);
    Bytes out;
    Bytes names;
    for (const WeaponRow& row : rows) {
        // A raw row is copied as it is but was counted as a full record above, so it must be 36
        // bytes long for the name addresses of the other rows to hold.
        if (row.raw) {
            out.insert(out.end(), row.raw->begin(), row.raw->end());
            continue;
        }
        // A row without a model gets a null address. A given address replaces the computed one,
        // but the name is still stored and still moves the names after it.
        uint32_t name = 0;
        if (row.model) {
            name = at + uint32_t(kRecord * records + names.size());
            names.insert(names.end(), row.model->begin(), row.model->end());
            names.push_back(0);
        }
        push_i16(out, row.id);
        out.insert(out.end(), 2, 0xEE);
        push_u32(out, row.name_address.value_or(name));
        for (int16_t v : row.vector_a) push_i16(out, v);
        push_u16(out, row.joint);
        for (int16_t v : row.vector_b) push_i16(out, v);
        push_u16(out, row.kind);
        for (int16_t v : row.centre) push_i16(out, v);
        push_i16(out, row.radius);
        out.insert(out.end(), 4, 0xEE);
    }
    if (terminated) {
        // The end row is marked by its id alone; the rest of it is filler.
        push_i16(out, -1);
        out.insert(out.end(), kRecord - 2, 0xEE);
    }
    out.insert(out.end(), names.begin(), names.end());
    return out;
}

Bytes texture_archive(const std::vector<Bytes>& tims, std::optional<uint16_t> count) {
    Bytes out = arc(tims);
    // The archive's leading half-word is its count. Overwriting it in place leaves the entries as
    // they were, so the count can claim more or fewer textures than there are.
    if (count) morvek_assets::store_u16_le(out.data(), *count);
    return out;
}

std::vector<Bytes> small_tims(size_t count) {
    std::vector<Bytes> out;
    out.reserve(count);
    // Images are one pixel each, laid out 1024 to a row so that none overlap: image 1025 sits at
    // (1, 1) with fill 0x501. The numbered fill tells them apart.
    for (size_t i = 0; i < count; ++i)
        out.push_back(tim(2, {{.x = uint16_t(i % 1024), .y = uint16_t(i / 1024), .width = 1, .height = 1,
                               .fill = uint16_t(0x100 + i)}}));
    return out;
}

// The lists follow the 16-byte header and all the 16-byte cell records, at 16 bytes a surface.
// With two cells, the first holding three surfaces, list 1 starts at 16 + 32 + 48 = 96.
uint32_t mcd_list_offset(const Mcd& file, size_t index) {
    size_t at = 16 + 16 * file.cells.size();
    for (size_t i = 0; i < index; ++i) at += 16 * file.cells[i].surfaces.size();
    return uint32_t(at);
}

Bytes mcd(const Mcd& file) {
    Bytes out(16, 0);
    // The lead bytes go in first, so the magic byte and the fields below win wherever they
    // overlap. The lead may be no longer than the 16-byte header.
    std::copy(file.lead.begin(), file.lead.end(), out.begin());
    out[3] = file.magic;
    put_i16(out, 4, file.x);
    put_i16(out, 6, file.z);
    put_i16(out, 8, file.columns);
    put_i16(out, 10, file.rows);
    put_i16(out, 12, file.cell_size);
    put_u16(out, 14, file.count.value_or(uint16_t(file.cells.size())));
    for (size_t i = 0; i < file.cells.size(); ++i) {
        const McdCell& c = file.cells[i];
        push_i16(out, c.low);
        push_i16(out, c.high);
        push_u16(out, c.count.value_or(uint16_t(c.surfaces.size())));
        for (uint16_t start : c.bands) push_u16(out, start);
        // A cell without surfaces gets the offset at which the next cell's list begins.
        push_u32(out, c.offset.value_or(mcd_list_offset(file, i)));
    }
    for (const McdCell& c : file.cells) {
        // Lists are written in cell order without gaps, which is what mcd_list_offset assumes; it
        // also counts 16 bytes for a node, so Node::kSize has to be 16.
        for (const auto& node : c.surfaces) {
            const size_t at = out.size();
            out.resize(at + morvek_assets::terrain::Node::kSize);
            node.store(out.data() + at);
        }
    }
    return out;
}

Bytes layout_file(const LayoutFile& file) {
    // The size is 16 bytes of start position and facing, 40 slots of 24 bytes and 20 routes of 132
    // bytes: 16 + 960 + 2640 = 3616.
    Bytes out(3616, 0);
    for (size_t i = 0; i < 3; ++i) put_u32(out, 4 * i, uint32_t(file.start[i]));
    put_u32(out, 12, file.facing);
    // Kind -1 marks a slot as empty. All 40 get it first, and the listed slots then overwrite
    // theirs.
    for (size_t slot = 0; slot < 40; ++slot) put_i16(out, 16 + 24 * slot, -1);
    for (const LayoutSlot& s : file.slots) {
        // The slot's own number gives its place, not its position in the list, so of two entries
        // with one number the later wins. The number must be below 40.
        const size_t at = 16 + 24 * s.slot;
        put_i16(out, at, s.kind);
        put_u16(out, at + 2, s.route);
        put_u16(out, at + 4, s.program);
        put_i16(out, at + 6, s.value_6);
        for (size_t i = 0; i < 3; ++i) put_u32(out, at + 8 + 4 * i, uint32_t(s.position[i]));
        std::fill(out.begin() + at + 20, out.begin() + at + 24, 0xEE);  // never read
    }
    for (const LayoutRoute& r : file.routes) {
        // Routes start behind the slots, at 16 + 24 * 40 = 976.
        const size_t at = 976 + 132 * size_t(r.route);
        put_u16(out, at, 0xEEEE);  // never read
        put_i16(out, at + 2, r.count.value_or(int16_t(r.waypoints.size())));
        // A route has room for eight waypoints, 4 + 8 * 16 = 132 bytes; a ninth would run into the
        // next route.
        for (size_t i = 0; i < r.waypoints.size(); ++i) {
            const LayoutWaypoint& w = r.waypoints[i];
            const size_t p = at + 4 + 16 * i;
            put_u32(out, p, uint32_t(w.x));
            put_u32(out, p + 4, uint32_t(w.code));
            put_u32(out, p + 8, uint32_t(w.z));
            put_u32(out, p + 12, uint32_t(w.wait));
        }
    }
    // Applied last, so a given size cuts the finished file short or pads it with zeros.
    if (file.size) out.resize(*file.size, 0);
    return out;
}

namespace {

namespace edition = morvek_assets::morvek2::edition;

// Writes in place and does not grow the buffer: the caller provides 8 bytes for each entry and 8
// more when the end entry is wanted.
void put_motion_list(Bytes& out, size_t at, const std::vector<std::pair<int16_t, int16_t>>& list, bool end) {
    for (const auto& [motion, clip] : list) {
        put_i16(out, at, motion);
        put_i16(out, at + 2, clip);
        put_u32(out, at + 4, 0xEEEEEEEE);  // never read
        at += 8;
    }
    if (end) {
        put_i16(out, at, -1);
        put_i16(out, at + 2, 0);
        put_u32(out, at + 4, 0);
    }
}

}  // namespace

// Finds where appended names and lists may begin: past the actor table with its end entry, past at
// least 24 maps of casts and not below 0x9000, rounded up to 16. An end of 0x9001 gives 0x9010.
uint32_t game_module_data_start(const GameModule& m) {
    const edition::Addresses a = edition::addresses(m.edition);
    const size_t actors_end = a.registry_offsets[0] + 24 * (m.actors.size() + 1);
    const size_t casts_end = a.registry_offsets[2] + 96 * std::max<size_t>(m.casts.size(), 24);
    return uint32_t((std::max({actors_end, casts_end, size_t(0x9000)}) + 15) / 16 * 16);
}

// Tables go to the fixed offsets of the edition, while names and lists are appended behind them
// and reached through pointers. The order of the writes matters, because some of the tables
// overlap and the later write wins.
Bytes game_module(const GameModule& m) {
    const edition::Addresses a = edition::addresses(m.edition);
    Bytes out(game_module_data_start(m), 0);
    // Returns an offset rather than a pointer into the buffer, as the next append may move the
    // storage.
    const auto append = [&](size_t bytes) {
        const size_t at = out.size();
        out.resize(at + bytes, 0);
        return at;
    };
    // Pointers in the module are load addresses, so the module's base is added to the offset in
    // the file.
    const auto pointer = [&](size_t offset) { return uint32_t(a.module_base + offset); };

    // The shared list and the timing.
    put_motion_list(out, a.registry_offsets[1], m.shared_motions, m.shared_end);
    // The timing table occupies the 96 bytes right before the actor table, which is 24 entries of
    // four bytes, or 23 and the end marker. The actors are written later and would overwrite
    // anything longer.
    size_t at = a.registry_offsets[0] - 96;
    for (const auto& [motion, frame] : m.timing) {
        put_i16(out, at, motion);
        put_i16(out, at + 2, frame);
        at += 4;
    }
    if (m.timing_end) put_i16(out, at, -1);

    // The map casts (every group empty by default), then the actor table,
    // which wins where a long one runs into them.
    for (size_t map = 0; map < 24; ++map) {
        for (size_t g = 0; g < 3; ++g) {
            const size_t group = a.registry_offsets[2] + 96 * map + 32 * g;
            // Maps beyond the given casts get empty groups: sixteen times -1.
            const std::vector<int16_t> kinds = map < m.casts.size() ? m.casts[map][g] : std::vector<int16_t>{};
            // Writes sixteen kinds whatever the list's length, filling up with -1 and dropping any
            // past the sixteenth.
            for (size_t k = 0; k < 16; ++k) put_i16(out, group + 2 * k, k < kinds.size() ? kinds[k] : int16_t(-1));
        }
    }
    for (size_t i = 0; i < m.actors.size(); ++i) {
        const ModuleActor& actor = m.actors[i];
        const size_t entry = a.registry_offsets[0] + 24 * i;
        uint32_t name = actor.name_pointer.value_or(0);
        // A given pointer goes in as it is and no name is stored, so the actor's name is then not
        // in the file.
        if (!actor.name_pointer) {
            // Reserves at least 32 bytes, and one more than the name when that is longer, so a
            // zero byte always follows it.
            const size_t n = append(std::max<size_t>(32, actor.name.size() + 1));
            std::copy(actor.name.begin(), actor.name.end(), out.begin() + n);
            name = pointer(n);
        }
        uint32_t list = actor.motions_pointer.value_or(0);
        if (!actor.motions_pointer) {
            const size_t n = append(8 * (actor.motions.size() + 1));
            put_motion_list(out, n, actor.motions, true);
            list = pointer(n);
        }
        put_i16(out, entry, actor.kind);
        put_i16(out, entry + 2, actor.words[0]);
        put_u32(out, entry + 4, name);
        put_u32(out, entry + 8, list);
        // Word 0 sits next to the kind, while words 1 to 4 come after the two pointers, at bytes
        // 12 to 18 of the entry.
        for (size_t w = 1; w < 5; ++w) put_i16(out, entry + 10 + 2 * w, actor.words[w]);
        put_u32(out, entry + 20, 0xEEEEEEEE);  // never read
    }
    // Room for this entry was counted in game_module_data_start, so it cannot land on the first
    // appended name.
    if (m.actors_end) put_i16(out, a.registry_offsets[0] + 24 * m.actors.size(), -1);

    // The stealth lists and their pointers.
    for (size_t l = 0; l < 21; ++l) {
        uint32_t list = 0;
        if (m.stealth_pointers) {
            list = (*m.stealth_pointers)[l];
        } else {
            // An empty list without an end marker appends nothing, so its pointer equals that of
            // whatever is appended next.
            const size_t n = append(4 * (m.stealth[l].size() + (m.stealth_end[l] ? 1 : 0)));
            for (size_t e = 0; e < m.stealth[l].size(); ++e) {
                put_u16(out, n + 4 * e, m.stealth[l][e].frame);
                put_u8(out, n + 4 * e + 2, m.stealth[l][e].type);
                put_u8(out, n + 4 * e + 3, m.stealth[l][e].parameter);
            }
            if (m.stealth_end[l]) put_u16(out, n + 4 * m.stealth[l].size(), 0xFFFF);
            list = pointer(n);
        }
        put_u32(out, a.stealth_events + 4 * l, list);
    }

    // Raw bytes come after all the tables and replace what lies there; a block past the end grows
    // the file, with zeros in the gap.
    for (const auto& [offset, bytes] : m.raw) {
        if (out.size() < offset + bytes.size()) out.resize(offset + bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), out.begin() + offset);
    }
    // Follows the raw blocks, so a given size can also cut them off.
    if (m.size) out.resize(*m.size, 0);
    return out;
}

Bytes command_table(const std::vector<CommandRecord>& records, bool terminated) {
    Bytes out;
    for (const CommandRecord& r : records) {
        if (r.raw) {
            out.insert(out.end(), r.raw->begin(), r.raw->end());
            continue;
        }
        push_i16(out, r.code);
        // A record has seven mask words after its code. Missing ones are zero and any past the
        // seventh are dropped.
        for (size_t w = 0; w < 7; ++w) push_u16(out, w < r.masks.size() ? r.masks[w] : 0);
    }
    if (terminated) {
        push_i16(out, -1);
        // The end row is recognised by its code of -1; its masks hold filler instead of zeros.
        for (size_t w = 0; w < 7; ++w) push_u16(out, 0x7F7F);
    }
    return out;
}

std::pair<uint32_t, Bytes> loot_records(const std::vector<LootRecord>& records, bool terminated) {
    Bytes out;
    for (const LootRecord& r : records) {
        push_u16(out, r.code);
        out.insert(out.end(), r.amounts.begin(), r.amounts.end());
    }
    // The end record is the code 0xFFFF and six filler bytes, 8 bytes in all.
    if (terminated) {
        push_u16(out, 0xFFFF);
        out.insert(out.end(), 6, 0x7F);
    }
    return {31516, out};
}

CombatBlocks combat_blocks(const morvek_assets::morvek2::combat::Rules& r) {
    CombatBlocks out{Bytes(40, 0x7F), Bytes(6, 0x7F), Bytes(22, 0x7F)};
    for (size_t i = 0; i < 4; ++i) put_u32(out.chances, 4 * i, uint32_t(r.chances[i]));
    for (size_t i = 0; i < 6; ++i) put_i16(out.chances, 16 + 2 * i, r.approach[i]);
    for (size_t i = 0; i < 6; ++i) put_i16(out.chances, 26 + 2 * i, r.reach[i]);
    for (size_t i = 0; i < 3; ++i) {
        put_i16(out.odds, 2 * i, r.item_odds[i]);
        put_i16(out.alert, 2 * i, r.alert_raise[i]);
        // The reset values start at byte 16, so bytes 6 to 15 of the block keep the filler.
        put_i16(out.alert, 16 + 2 * i, r.alert_reset[i]);
    }
    return out;
}

// Builds a module whose actor table grows into the map casts, with all actors sharing one motion
// list.
GameModule crowded_module(edition::Edition e, size_t actors, size_t registrations) {
    const edition::Addresses a = edition::addresses(e);
    GameModule m{.edition = e};
    // An actor entry is twelve words and a cast group sixteen, so in the
    // overlap a group starts at an entry's word 0 (the kind, then value_2),
    // 4 (the list pointer's low half) or 8 (value_16): -1 in value_2, in
    // value_16 and in the pointer's low half ends every group early. The
    // pointer then names offset 0x...FFFF - base, where one shared list lies.
    const uint32_t list_pointer = (a.module_base | 0xFFFF);
    // The list's file offset follows from taking the base off again, so the pointer that
    // game_module writes and the raw block below meet at the same place.
    const uint32_t list_offset = list_pointer - a.module_base;
    std::vector<std::pair<int16_t, int16_t>> motions;
    for (size_t r = 0; r < registrations; ++r) motions.push_back({int16_t(r), int16_t(r + 1)});
    Bytes list(8 * (registrations + 1), 0);
    // The list is built at offset 0 of its own buffer, with one spare entry for the end, and is
    // put in place as a raw block. Since the actors carry a pointer, game_module appends no lists
    // of its own for them.
    put_motion_list(list, 0, motions, true);
    m.raw.push_back({list_offset, list});
    for (size_t i = 0; i < actors; ++i) {
        m.actors.push_back({.kind = int16_t(i),
                            .name = "actor_" + std::to_string(i),
                            .words = {-1, int16_t(i), 14, -1, 18},
                            .motions = motions,
                            .motions_pointer = list_pointer});
    }
    return m;
}

namespace {

// Packs two decimal digits into one byte, tens in the high half: 59 becomes 0x59. The value must
// be below 100.
uint8_t bcd_byte(uint32_t value) { return uint8_t((value / 10) << 4 | value % 10); }

// Seconds come first, then minutes: 75 seconds gives 0x15, 0x01. Times up to 99:59, or 5999
// seconds, can be written.
std::array<uint8_t, 2> bcd_time(uint32_t seconds) { return {bcd_byte(seconds % 60), bcd_byte(seconds / 60)}; }

}  // namespace

Bytes cue_table(const std::vector<CueRecord>& records, bool end_marker) {
    Bytes out;
    for (const CueRecord& r : records) {
        // Raw bytes bypass the conversion, so a test can write digits that bcd_time would not
        // produce.
        const auto start = r.raw_start.value_or(bcd_time(r.start));
        const auto end = r.raw_end.value_or(bcd_time(r.end));
        const uint8_t record[8] = {uint8_t(r.number), uint8_t(r.number >> 8), r.flag, r.channel,
                                   start[0],          start[1],               end[0], end[1]};
        out.insert(out.end(), std::begin(record), std::end(record));
    }
    // The end marker is one whole record of zeros.
    if (end_marker) out.resize(out.size() + 8, 0);
    return out;
}

// The ambient calls sound under the voices and the fight: a tone past a
// program's first plays at this share of its volume.
constexpr uint8_t kLaterToneShare = 3;

// Makes a bank whose volumes and samples depend on the tag and the program number, so sounds from
// different banks can be told apart. The tag's remainders keep the bank volume within 100 to 126
// and the pan within 0 to 127.
Bytes program_bank(uint8_t tag, size_t programs, size_t frames, size_t effect_frames, bool full) {
    vab::Bank bank;
    bank.volume = uint8_t(100 + tag % 27);
    bank.pan = uint8_t(tag % 128);
    const int32_t gain = full ? kFullBankGain : 1;
    // Effect frames add one more program after the regular ones; zero leaves it out.
    for (size_t p = 0; p < programs + (effect_frames ? 1 : 0); ++p) {
        const uint8_t tone = full ? uint8_t(127) : uint8_t(tag + p);
        // A full bank plays every sound number of its programs: a number is
        // a program's tone (16 to a program), and the ambient calls and the
        // rarer cues are tones past the first.
        const size_t tones = full ? morvek_assets::audio::bank::kTonesPerProgram : 1;
        // All tones of a program play the same sample. Sample numbers count from 1, so program p
        // uses p + 1, which is the sample appended at the end of this pass.
        std::vector<vab::Tone> list(tones, {.volume = uint8_t(tone / kLaterToneShare), .sample = int16_t(p + 1)});
        // The list was filled with the reduced volume, so the first tone is restored here. In a
        // full bank that gives 127 for the first tone and 127 / 3 = 42 for the others.
        list.front().volume = tone;
        bank.programs[int(p)] = {.tone_count = uint8_t(tones), .volume = uint8_t(120 - p % 64), .tones = std::move(list)};
        // The effect program is the last one, so the changed frame count needs no resetting.
        if (p == programs) frames = effect_frames;
        std::vector<int16_t> pcm(frames);
        // A repeating ramp between -2048 and 2047 before the gain. With tag 1, program 0 and gain
        // 1 the first sample is 131 - 2048 = -1917. The gain may be at most 16 for the result to
        // stay within 16 bits.
        for (size_t i = 0; i < frames; ++i)
            pcm[i] = int16_t(gain * (int32_t((tag * 131 + p * 977 + i * 61) % 4096) - 2048));
        bank.samples.push_back(vab::encode(pcm));
    }
    return vab::build(bank);
}

namespace {

void put_i16s(Bytes& out, size_t at, std::span<const int16_t> values) {
    for (size_t i = 0; i < values.size(); ++i) put_u16(out, at + 2 * i, uint16_t(values[i]));
}

}  // namespace

Ranges effect_rules(const morvek_assets::morvek2::effects::Rules& rules, uint8_t unread) {
    namespace effects = morvek_assets::morvek2::effects;
    // Triples lie four bytes apart with room for five. The fourth byte of each keeps the caller's
    // unread value, which lets a test vary it and expect the same rules back.
    Bytes spread(16 * effects::kSpreadRows), shifts(4 * effects::kSpreadRows), triples(20, unread);
    for (size_t r = 0; r < effects::kSpreadRows; ++r) {
        for (size_t c = 0; c < 4; ++c) put_u32(spread, 16 * r + 4 * c, uint32_t(rules.spread[r][c]));
        put_u32(shifts, 4 * r, rules.spread_shift[r]);
    }
    for (size_t t = 0; t < rules.byte_triples.size(); ++t)
        for (size_t b = 0; b < 3; ++b) triples[4 * t + b] = rules.byte_triples[t][b];
    return {{effects::kSpreadAddress, spread},
            {effects::kSpreadShiftAddress, shifts},
            {effects::kTripleAddress, triples},
            {effects::kBurnPartAddress, Bytes(rules.burn_parts.begin(), rules.burn_parts.end())},
            {effects::kHealPartAddress, Bytes(rules.heal_parts.begin(), rules.heal_parts.end())}};
}

// Flattens a typed sequence into its numeric record. The kind gives the code, and for gameplay the
// objective inside it does. A missing next or failure is written as 0.
SequenceRecord sequence_record(const morvek_assets::morvek2::campaign::Sequence& sequence) {
    namespace campaign = morvek_assets::morvek2::campaign;
    SequenceRecord out{.value = sequence.value,
                       .next = uint16_t(sequence.next.value_or(0)),
                       .failure = uint16_t(sequence.failure.value_or(0))};
    // Also clears the fourth word, so anything meant for that word has to be written after this
    // call.
    const auto words3 = [&](const std::array<int16_t, 3>& w) { out.words = {w[0], w[1], w[2], 0}; };
    std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, campaign::kind::Introduction>) out.code = 0x00;
            if constexpr (std::is_same_v<K, campaign::kind::Story>) out.code = 0x10;
            if constexpr (std::is_same_v<K, campaign::kind::Movie>) out.code = 0x20;
            if constexpr (std::is_same_v<K, campaign::kind::Results>) out.code = 0x40;
            if constexpr (std::is_same_v<K, campaign::kind::Gameplay>) {
                std::visit(
                    [&](const auto& objective) {
                        using O = std::decay_t<decltype(objective)>;
                        if constexpr (std::is_same_v<O, campaign::Reach>) {
                            out.code = objective.unseen ? 0x32 : 0x31;
                            words3(objective.region.center);
                            // The radius goes into the word that words3 has just set to zero, so
                            // these two lines cannot be swapped.
                            out.words[3] = objective.region.radius;
                        } else if constexpr (std::is_same_v<O, campaign::Weaken>) {
                            out.code = 0x33;
                            words3(objective.targets);
                        } else if constexpr (std::is_same_v<O, campaign::Defeat>) {
                            out.code = 0x34;
                            words3(objective.targets);
                        } else if constexpr (std::is_same_v<O, campaign::EliminateUnseen>) {
                            out.code = 0x35;
                            out.words[0] = objective.count;
                        } else {
                            // Taken by any objective type not named above, so a newly added one
                            // would be written as 0x36 without a compile error.
                            out.code = 0x36;
                        }
                    },
                    kind.objective);
            }
        },
        sequence.kind);
    return out;
}

Ranges sequence_table(const CampaignTables& tables) {
    namespace campaign = morvek_assets::morvek2::campaign;
    Bytes records(campaign::kSequences * campaign::kSequenceRecordSize);
    // The table always has its full length: records not given stay zero, and sequences past the
    // last place are dropped.
    for (size_t i = 0; i < tables.sequences.size() && i < campaign::kSequences; ++i) {
        const SequenceRecord& r = tables.sequences[i];
        const size_t at = campaign::kSequenceRecordSize * i;
        put_u16(records, at, r.code);
        put_u16(records, at + 2, r.value);
        put_u16(records, at + 4, r.next);
        put_u16(records, at + 6, r.failure);
        put_i16s(records, at + 8, r.words);
    }
    Bytes starts(2 * tables.starts.size()), rewards;
    for (size_t i = 0; i < tables.starts.size(); ++i) put_u16(starts, 2 * i, tables.starts[i]);
    for (const auto& pair : tables.rewards) rewards.insert(rewards.end(), pair.begin(), pair.end());
    return {{morvek_assets::morvek2::edition::kJapanAddresses.sequence_table, records},
            {campaign::kStartsAddress, starts},
            {campaign::kRewardsAddress, rewards}};
}

Ranges lesson_records(const LessonTables& tables) {
    Bytes lessons(16 * tables.lessons.size());
    for (size_t k = 0; k < tables.lessons.size(); ++k) {
        const LessonRecord& r = tables.lessons[k];
        const size_t at = 16 * k;
        put_i16s(lessons, at, r.position);
        put_u16(lessons, at + 6, uint16_t(r.radius));
        lessons[at + 8] = 0xEE;
        lessons[at + 9] = 0xEE;
        lessons[at + 10] = r.cue;
        lessons[at + 11] = r.repeats;
        put_u16(lessons, at + 12, r.code);
        put_u16(lessons, at + 14, uint16_t(r.parameter));
    }
    // Four 16-bit starts, four bytes of filler, then four bounds of 8 bytes from byte 12.
    Bytes courses(12 + 32, 0xEE);
    for (size_t c = 0; c < 4; ++c) {
        put_u16(courses, 2 * c, tables.starts[c]);
        put_i16s(courses, 12 + 8 * c, tables.bounds[c]);
    }
    // The two ranges are 0x1B0 = 432 bytes apart, so 27 lessons of 16 bytes fit before the
    // courses.
    return {{0x8758, lessons}, {0x8908, courses}};
}

// ---------------------------------------------------------------------------
// Story scripts

Bytes story_animation(const StoryAnimation& a) {
    Bytes block(28, 0xEE);
    for (size_t axis = 0; axis < 3; ++axis) put_u32(block, 4 + 4 * axis, uint32_t(a.origin[axis]));
    put_i16(block, 16, a.model);
    put_u16(block, 18, a.duration);
    put_u16(block, 20, a.joint_count.value_or(uint16_t(a.joints.size())));
    put_i16(block, 22, a.clothing_owner);
    // The root track takes entry 0 of the offset table, so joint j is entry j + 1.
    const size_t tracks = a.joints.size() + 1;
    // The table has to be complete before the first key is appended behind it. With two joints it
    // takes 12 bytes and the first key lies at byte 40.
    block.resize(28 + 4 * tracks);
    const auto write = [&](size_t entry, const std::vector<StoryKey>& keys) {
        // Track offsets count from the start of this block, so a block can be placed anywhere in a
        // script unchanged.
        put_u32(block, 28 + 4 * entry, uint32_t(block.size()));
        for (const StoryKey& key : keys) {
            push_i16(block, key.x);
            push_i16(block, key.y);
            push_i16(block, key.z);
            push_u16(block, key.word);
        }
    };
    write(0, a.root);
    for (size_t j = 0; j < a.joints.size(); ++j) write(j + 1, a.joints[j]);
    // Written last, when the block has its final length.
    put_u32(block, 0, a.size.value_or(uint32_t(block.size())));
    return block;
}

// Reserves the 0x54-byte header and the animation table as filler, appends the sections while
// noting where each starts, and fills in the offsets at the end.
Bytes story_script(const StoryScript& s) {
    const uint32_t count = s.count.value_or(uint32_t(s.animations.size()));
    Bytes file(0x54 + 4 * s.animations.size(), 0xEE);
    put_u32(file, 0x00, count);
    put_u32(file, 0x08, s.duration);
    put_u32(file, 0x0C, s.area);
    std::copy(s.cue.begin(), s.cue.end(), file.begin() + 0x10);
    for (size_t slot = 0; slot < s.pictures.size(); ++slot) put_i16(file, 0x30 + 2 * slot, s.pictures[slot]);

    std::vector<uint32_t> table;
    for (const StoryAnimation& animation : s.animations) {
        table.push_back(uint32_t(file.size()));
        const Bytes block = story_animation(animation);
        file.insert(file.end(), block.begin(), block.end());
    }
    // A section's start is noted before anything is appended to it, so an empty one shares its
    // offset with the section after it.
    const uint32_t portraits = uint32_t(file.size());
    for (int16_t model : s.portraits) push_i16(file, model);
    if (s.portraits_end) push_i16(file, -1);
    const uint32_t weapons = uint32_t(file.size());
    for (const auto& [owner, weapon] : s.weapons) {
        push_i16(file, owner);
        push_i16(file, weapon);
    }
    // Ends the list with -1 in both half-words, owner and weapon.
    if (s.weapons_end) push_u32(file, 0xFFFFFFFF);
    const uint32_t expressions = uint32_t(file.size());
    const auto expression = [&](const StoryExpression& e) {
        push_i16(file, e.time);
        push_i16(file, e.model);
        file.insert(file.end(), {e.eyes, e.mouth, 0xEE, 0xEE});
    };
    for (const StoryExpression& e : s.expressions) expression(e);
    // The end record is an ordinary one with a time of 30000, and the command list below ends in
    // the same way.
    if (s.expressions_end) expression({.time = 30000, .model = -1, .eyes = 0xEE, .mouth = 0xEE});
    const uint32_t commands = uint32_t(file.size());
    const auto command = [&](const StoryCommand& c) {
        push_i16(file, c.time);
        push_u16(file, c.opcode);
        for (uint32_t operand : {c.a, c.b, c.c, c.d}) push_u32(file, operand);
        push_i16(file, c.e);
        push_u16(file, c.f);
        push_i16(file, c.g);
        push_u16(file, c.h);
    };
    for (const StoryCommand& c : s.commands) command(c);
    if (s.commands_end) command({.time = 30000});
    const uint32_t text = uint32_t(file.size());
    file.insert(file.end(), s.text.begin(), s.text.end());

    put_u32(file, 0x3C, s.text_offset.value_or(text));
    put_u32(file, 0x40, s.portraits_offset.value_or(portraits));
    put_u32(file, 0x48, s.weapons_offset.value_or(weapons));
    put_u32(file, 0x4C, s.expressions_offset.value_or(expressions));
    put_u32(file, 0x50, s.commands_offset.value_or(commands));
    const std::vector<uint32_t>& entries = s.table ? *s.table : table;
    // Room was reserved for one entry per animation, so a longer given table is cut there; entries
    // missing from a shorter one keep the filler.
    for (size_t i = 0; i < entries.size() && i < s.animations.size(); ++i) put_u32(file, 0x54 + 4 * i, entries[i]);
    // Runs on the finished file, so it can change any byte, the offsets included.
    if (s.patch) s.patch(file);
    return file;
}

// ---------------------------------------------------------------------------
// Story resources

Bytes event_module(const EventModule& m) {
    // The filler covers everything at a fixed offset, and the names are appended from
    // kEventNamesAt on.
    Bytes module(kEventNamesAt, 0xEE);
    std::copy(m.stream_path.begin(), m.stream_path.end(), module.begin() + 0x094C);
    module[0x094C + m.stream_path.size()] = 0;
    for (size_t area = 0; area < m.area_values.size(); ++area) put_i16(module, 0x68E4 + 2 * area, m.area_values[area]);
    put_u16(module, 0x6920, m.face_origin[0]);
    put_u16(module, 0x6922, m.face_origin[1]);
    // Clears the name pointers from 0 to 293, which would otherwise hold filler instead of null
    // for numbers without a name.
    for (uint32_t number = 0; number <= 293; ++number) {
        // The two formulas form one unbroken run: 0x699C + 4 * 106 is 0x6B44.
        const uint32_t at = number <= 105 ? 0x699C + 4 * number : 0x6B44 + 4 * (number - 106);
        put_u32(module, at, 0);
    }
    for (size_t record = 0; record < 142; ++record) {
        // Records without a given scene are written as a pair of -1.
        const std::array<int16_t, 2> r = record < m.scenes.size() ? m.scenes[record] : std::array<int16_t, 2>{-1, -1};
        put_i16(module, 0x6F98 + 4 * record, r[0]);
        put_i16(module, 0x6F98 + 4 * record + 2, r[1]);
    }
    for (const auto& [number, name] : m.names) {
        const uint32_t at = number <= 105 ? 0x699C + 4 * uint32_t(number) : 0x6B44 + 4 * uint32_t(number - 106);
        // The story module loads where the Japanese data module does.
        put_u32(module, at, morvek_assets::morvek2::edition::kJapanAddresses.module_base + uint32_t(module.size()));
        module.insert(module.end(), name.begin(), name.end());
        module.push_back(0);
    }
    // Single words go in last and so replace anything written before, name pointers included.
    for (const auto& [at, word] : m.words) put_u32(module, at, word);
    return module;
}

Bytes story_texture_groups(const StoryTextureGroups& a) {
    const uint32_t n = uint32_t(a.groups.size());
    Bytes out;
    push_u32(out, a.count.value_or(n));
    for (const StoryTextureGroup& group : a.groups) push_u32(out, group.kind);
    push_u32(out, a.repeated.value_or(n));
    Bytes bodies;
    std::vector<uint32_t> starts;
    for (const StoryTextureGroup& group : a.groups) {
        // Starts count from the second count word, not from the file's beginning. With two groups
        // the first is 4 + 4 * 2 = 12, and as that word lies at byte 12, the body begins at byte
        // 24.
        starts.push_back(uint32_t(4 + 4 * n + bodies.size()));
        const Bytes body = texture_archive(group.textures);
        bodies.insert(bodies.end(), body.begin(), body.end());
    }
    // Given starts are written in full, even when there are more or fewer than groups. The bodies
    // then follow directly behind them.
    const std::vector<uint32_t>& written = a.starts ? *a.starts : starts;
    for (uint32_t start : written) push_u32(out, start);
    out.insert(out.end(), bodies.begin(), bodies.end());
    return out;
}

Bytes face_tim(const FacePatch& p) {
    const TimBlock pixels{.x = p.x, .y = p.y, .width = p.width, .height = p.height, .fill = p.fill};
    // Without a palette the patch is a TIM of direct 16-bit colours; with one it is a 4-bit image
    // that has a 16-colour palette block at (0, 500) ahead of the pixels.
    if (!p.palette) return tim(2, {pixels});
    return tim(8, {{.x = 0, .y = 500, .width = 16, .height = 1, .fill = 0x7000}, pixels});
}

Bytes face_archive(const std::vector<FacePatch>& patches) {
    std::vector<Bytes> tims;
    tims.reserve(patches.size());
    for (const FacePatch& p : patches) tims.push_back(face_tim(p));
    return arc(tims);
}

// --- The selection screen's tables of MENU.EXE.

Bytes menu_sprites(const std::vector<morvek_assets::morvek2::selection::Sprite>& sprites, bool terminated) {
    Bytes out(10 * sprites.size());
    for (size_t i = 0; i < sprites.size(); ++i) {
        const auto& s = sprites[i];
        const size_t at = 10 * i;
        out[at] = s.flags;
        out[at + 1] = s.sheet;
        put_u16(out, at + 2, uint16_t(s.x));
        put_u16(out, at + 4, uint16_t(s.y));
        put_u16(out, at + 6, uint16_t(s.aux));
        out[at + 8] = s.period;
        out[at + 9] = s.step;
    }
    // The end record has the full 10 bytes but is marked by its flags byte of 0xFF alone.
    if (terminated) out.insert(out.end(), {0xFF, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
    return out;
}

Ranges menu_rules(const MenuRules& rules) {
    namespace selection = morvek_assets::morvek2::selection;
    Bytes rows;
    for (const auto& row : rules.rows) rows.insert(rows.end(), row.begin(), row.end());
    Bytes pointers(4 * selection::kTextLines * selection::kSlots), texts;
    for (const auto& [key, text] : rules.texts) {
        // The pointer table is indexed by slot and then by line, and each pointer is the text's
        // address, found from the bytes stored so far. Every text is followed by a zero.
        put_u32(pointers, 4 * (selection::kTextLines * key.first + key.second),
                rules.texts_at + uint32_t(texts.size()));
        texts.insert(texts.end(), text.begin(), text.end());
        texts.push_back(0);
    }
    // Given pointers are written after those of the texts, so they win when both name the same
    // line.
    for (const auto& [key, pointer] : rules.pointers)
        put_u32(pointers, 4 * (selection::kTextLines * key.first + key.second), pointer);
    // Up to the last pointer given: the title layout lies over the last
    // slots' pointers, which only a rule naming them writes.
    size_t used = 0;
    for (const auto& [key, text] : rules.texts) used = std::max(used, selection::kTextLines * key.first + key.second + 1);
    for (const auto& [key, pointer] : rules.pointers)
        used = std::max(used, selection::kTextLines * key.first + key.second + 1);
    // A filled slot's pointers are read even where no text is given.
    for (size_t h = 0; h < rules.rows.size(); ++h)
        for (size_t slot = 0; slot < selection::kSlotsPerHero && slot < rules.rows[h].size(); ++slot)
            if (rules.rows[h][slot] != selection::kEmptySlot)
                used = std::max(used, selection::kTextLines * (h * selection::kSlotsPerHero + slot + 1));
    // Cuts the table behind the last line in use. With no texts, no pointers and no filled slots
    // it becomes empty.
    pointers.resize(4 * used);
    return {{selection::kSlotsAddress, rows},
            {selection::kTextPointers, pointers},
            {selection::kFirstSequence, word_bytes({rules.first_sequence.begin(), rules.first_sequence.end()})},
            {selection::kSecondSequence, word_bytes({rules.second_sequence.begin(), rules.second_sequence.end()})},
            {rules.texts_at, texts}};
}

// --- The equipment screen's tables of the game module, and picture
// archives.

std::array<EquipmentCell, 19> equipment_cells() {
    std::array<EquipmentCell, 19> out;
    // The cells form a chain: the first two neighbours are the previous and next cell, with -1 at
    // the ends, and the last one mirrors the list. Cell 3 is at (30, -15) with neighbours 2, 4, -1
    // and 15, item 4 and picture 3.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = {.x = int16_t(10 * i),
                  .y = int16_t(-5 * int(i)),
                  .neighbours = {int16_t(i == 0 ? -1 : int(i) - 1), int16_t(i + 1 == out.size() ? -1 : int(i) + 1), -1,
                                 int16_t(18 - i)},
                  .item = uint16_t(i + 1),
                  .picture = uint16_t(i)};
    return out;
}

Ranges equipment_tables(const EquipmentTables& tables) {
    namespace equipment = morvek_assets::morvek2::equipment;
    const uint32_t base = morvek_assets::morvek2::edition::kJapanAddresses.module_base;
    Bytes cells(16 * tables.cells.size());
    for (size_t i = 0; i < tables.cells.size(); ++i) {
        const EquipmentCell& c = tables.cells[i];
        put_u16(cells, 16 * i, uint16_t(c.x));
        put_u16(cells, 16 * i + 2, uint16_t(c.y));
        for (size_t d = 0; d < 4; ++d) put_u16(cells, 16 * i + 4 + 2 * d, uint16_t(c.neighbours[d]));
        put_u16(cells, 16 * i + 12, c.item);
        put_u16(cells, 16 * i + 14, c.picture);
    }
    Bytes pointers(4 * tables.texts.size()), texts;
    for (size_t i = 0; i < tables.texts.size(); ++i) {
        // A given pointer replaces the computed one, but the text is still stored, so the
        // addresses of the later texts do not change. Computed pointers include the module's base,
        // while the ranges returned below are offsets without it.
        const auto raw = tables.pointers.find(i);
        put_u32(pointers, 4 * i,
                raw != tables.pointers.end() ? raw->second : base + tables.texts_at + uint32_t(texts.size()));
        texts.insert(texts.end(), tables.texts[i].begin(), tables.texts[i].end());
        texts.push_back(0);
    }
    return {{equipment::kCellsOffset, cells},
            {equipment::kTextPointers, pointers},
            {equipment::kFirstSequence, word_bytes({tables.first_sequence.begin(), tables.first_sequence.end()})},
            {equipment::kSecondSequence, word_bytes({tables.second_sequence.begin(), tables.second_sequence.end()})},
            {tables.texts_at, texts}};
}

Bytes picture_archive(size_t count, const std::map<size_t, std::optional<Bytes>>& entries) {
    std::vector<Bytes> pictures;
    for (size_t i = 0; i < count; ++i) {
        // Three cases: an index not in the map gets a plain 4 by 2 picture with a fill of its own,
        // one mapped to bytes gets those, and one mapped to nothing gets four filler bytes that
        // are no picture.
        const auto given = entries.find(i);
        if (given == entries.end())
            pictures.push_back(tim(2, {{.width = 4, .height = 2, .fill = uint16_t(0x100 * i)}}));
        else
            pictures.push_back(given->second.value_or(Bytes{0xEE, 0xEE, 0xEE, 0xEE}));
    }
    return arc(pictures);
}

}  // namespace morvek_test
