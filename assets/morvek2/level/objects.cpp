/*
 * Decodes a placement file into four tables and checks the references between them. The header
 * gives the counts as statics, dynamics, triggers, bounds, but the records follow with bounds
 * first. One length check covers all the records, after which a single cursor walks them, so the
 * loops must stay in file order.
 */
#include "assets/morvek2/level/objects.h"

namespace morvek_assets::morvek2::level::objects {

namespace {

Error missing_object() { return fail("Morvek 2 placement references a missing object"); }
Error invalid_reference() { return fail("Invalid Morvek 2 interactive object reference"); }

// Kinds whose reference word holds a model in its low byte and a trigger in
// its high byte.
bool has_trigger(uint16_t kind) { return kind <= 3 || kind == 5; }

// Reads six bytes without a bounds check; the caller must have sliced the record. A stored -32,768
// becomes -327,680, hence the 32-bit result.
Position position_at(const uint8_t* record) {
    return {load_i16_le(record) * kPositionScale, load_i16_le(record + 2) * kPositionScale,
            load_i16_le(record + 4) * kPositionScale};
}

// A byte of 64 becomes 1,024, a quarter turn; the largest, 255, gives 4,080 and still fits.
int16_t angle_at(const uint8_t* byte) { return int16_t(*byte * kAngleScale); }

}  // namespace

std::string_view placement_file(Variant variant) {
    switch (variant) {
        case Variant::Base: return "map.osd";
        case Variant::Alternate: return "map2.osd";
        case Variant::Extra: return "map_e.osd";
        case Variant::ExtraAlternate: return "map_e2.osd";
    }
    // Reached for a value outside the enumerators, which falls back to the base set's name.
    return "map.osd";
}

std::string_view object_archive(Variant variant) {
    switch (variant) {
        case Variant::Base: return "mapOBJ.arc";
        case Variant::Alternate: return "mapOBJ2.arc";
        case Variant::Extra: return "mapOBJe.arc";
        case Variant::ExtraAlternate: return "mapOBJe2.arc";
    }
    return "mapOBJ.arc";
}

// The size of bounds stands in for the number of models, since parse insists on one record per
// model. Code sources carry no index and pass unchecked.
Status Objects::validate() const {
    for (const Static& s : statics)
        if (const Model* model = std::get_if<Model>(&s.source); model && model->index >= bounds.size())
            return missing_object();
    for (const Dynamic& d : dynamics) {
        if (d.model && *d.model >= bounds.size()) return invalid_reference();
        if (d.trigger && *d.trigger >= triggers.size()) return invalid_reference();
    }
    return {};
}

Result<Objects> Objects::parse(ByteSpan osd, Variant variant, size_t models) {
    const uint16_t s = MORVEK_TRY(u16_le(osd, 0));
    const uint16_t d = MORVEK_TRY(u16_le(osd, 2));
    const uint16_t t = MORVEK_TRY(u16_le(osd, 4));
    const uint16_t b = MORVEK_TRY(u16_le(osd, 6));
    if (b != models) return fail("Morvek 2 object table mismatch");
    // Summed in 64 bits so that neither the four counts nor the byte length can overflow.
    const uint64_t records = uint64_t(b) + s + d + t;
    const ByteSpan bytes = MORVEK_TRY(slice(osd, kHeaderSize, records * kRecordSize));
    const uint8_t* record = bytes.data();

    Objects objects;
    objects.variant = variant;
    objects.bounds.reserve(b);
    for (uint16_t i = 0; i < b; ++i, record += kRecordSize)
        objects.bounds.push_back({{load_i16_le(record), load_i16_le(record + 2), load_i16_le(record + 4)},
                                  load_i16_le(record + 6),
                                  load_i16_le(record + 8),
                                  load_i16_le(record + 10)});
    objects.statics.reserve(s);
    for (uint16_t i = 0; i < s; ++i, record += kRecordSize) {
        // The x angle comes from byte 7 and the y angle from byte 6, the reverse of their order in
        // the record.
        Static placement{position_at(record), {angle_at(record + 7), angle_at(record + 6), 0}, Model{}};
        const uint16_t value = load_u16_le(record + 10);
        // A nonzero word at 8 makes the value a model index, which is range-checked; zero makes it
        // a code, kept as it is.
        if (load_u16_le(record + 8) != 0) {
            if (value >= models) return missing_object();
            placement.source = Model{value};
        } else {
            placement.source = Code{value};
        }
        objects.statics.push_back(placement);
    }
    objects.dynamics.reserve(d);
    for (uint16_t i = 0; i < d; ++i, record += kRecordSize) {
        Dynamic placement{position_at(record), angle_at(record + 6), load_u16_le(record + 8), {}, {}};
        const uint16_t reference = load_u16_le(record + 10);
        // A reference of 0x0203 means model 3 and trigger 2 for these kinds, but model 515 and no
        // trigger for the rest.
        if (has_trigger(placement.kind)) {
            const uint32_t model = reference & 0xFF;
            const uint32_t trigger = reference >> 8;
            // Compared with the header's count t, because the trigger records are not read until
            // the next loop.
            if (model >= models || trigger >= t) return invalid_reference();
            placement.model = model;
            placement.trigger = trigger;
        } else {
            if (reference >= models) return invalid_reference();
            placement.model = reference;
        }
        objects.dynamics.push_back(placement);
    }
    objects.triggers.reserve(t);
    for (uint16_t i = 0; i < t; ++i, record += kRecordSize)
        objects.triggers.push_back(
            {position_at(record), load_i16_le(record + 6), load_i16_le(record + 8), load_u16_le(record + 10)});
    return objects;
}

size_t Objects::static_model_count() const {
    size_t count = 0;
    for (const Static& s : statics) count += std::holds_alternative<Model>(s.source) ? 1 : 0;
    return count;
}

// With 10 statics, 7 of them models, 4 dynamics and 2 triggers this gives 16 - 7 = 9. It cannot go
// below zero, as the models counted are among the statics.
size_t Objects::unrendered_count() const {
    return statics.size() + dynamics.size() + triggers.size() - static_model_count();
}

}  // namespace morvek_assets::morvek2::level::objects
