// Writes STAGE.CON records of the object kinds: 0 terrain file, 1 ignored,
// 2 object (named, or a clone of an earlier record), 3 enemy, 4 pickup; and
// the type-11 prop records of stage_contents.h in between.
//
//     Bytes con = StageObjects().terrain("CAVE").object("GATE", {0, 0, 900}, 1024).clone(1, {500, 0, 0})
//                     .enemy(12, {0, 0, 3000}, 2048).props({{.kind = 3}}).bytes();
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/stage_contents.h"

namespace morvek_test {

struct StageObject {
    uint16_t kind = 2;
    int16_t argument = 0;  // object: the record a clone copies; enemy, pickup: their kind
    std::string name;      // bytes as stored, up to 12 (12 leave no zero)
    std::array<int32_t, 3> position{};
    int32_t facing = 0;
};

// One 32-byte record.
inline Bytes stage_object(const StageObject& o) {
    Bytes out(32, 0);
    put_u16(out, 0, o.kind);
    put_i16(out, 2, o.argument);
    for (size_t i = 0; i < o.name.size() && i < 12; ++i) out[4 + i] = uint8_t(o.name[i]);
    for (size_t i = 0; i < 3; ++i) put_u32(out, 16 + 4 * i, static_cast<uint32_t>(o.position[i]));
    put_u32(out, 28, static_cast<uint32_t>(o.facing));
    return out;
}

class StageObjects {
public:
    StageObjects& add(const StageObject& o) {
        const Bytes record = stage_object(o);
        bytes_.insert(bytes_.end(), record.begin(), record.end());
        return *this;
    }
    StageObjects& terrain(const std::string& name) { return add(record(0, 0, name, {}, 0)); }
    StageObjects& skipped(uint16_t kind = 1) { return add(record(kind, 0, "", {}, 0)); }
    StageObjects& object(const std::string& name, std::array<int32_t, 3> position = {}, int32_t facing = 0) {
        return add(record(2, 0, name, position, facing));
    }
    StageObjects& clone(int16_t of, std::array<int32_t, 3> position = {}, int32_t facing = 0) {
        return add(record(2, of, "", position, facing));
    }
    StageObjects& enemy(int16_t kind, std::array<int32_t, 3> position = {}, uint16_t facing = 0) {
        return add(record(3, kind, "", position, facing));
    }
    StageObjects& pickup(int16_t kind, std::array<int32_t, 3> position = {}) {
        return add(record(4, kind, "", position, 0));
    }
    // Prop records (type 11 by default).
    StageObjects& props(const std::vector<ConRecord>& records) {
        const Bytes written = stage_contents(records);
        bytes_.insert(bytes_.end(), written.begin(), written.end());
        return *this;
    }

    // Records so far (each takes a record number).
    size_t count() const { return bytes_.size() / 32; }
    const Bytes& bytes() const { return bytes_; }

private:
    static StageObject record(uint16_t kind, int16_t argument, const std::string& name,
                              std::array<int32_t, 3> position, int32_t facing) {
        StageObject o;
        o.kind = kind;
        o.argument = argument;
        o.name = name;
        o.position = position;
        o.facing = facing;
        return o;
    }

    Bytes bytes_;
};

}  // namespace morvek_test
