// A value carried inside a binary record as compact JSON text: the text's
// length as a varint, then its UTF-8 bytes. Only sources that write or read
// such a field include this (it brings the JSON forms with it).
#pragma once

#include <string>
#include <string_view>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/result.h"

namespace morvek_pc::savestate::json {

// The length-prefixed bytes, checked to be UTF-8; borrowed from the reader's
// input.
morvek_assets::Result<std::string_view> read_text(morvek_assets::codec::Reader& r);
// The refusal of text that is not the value's JSON; the parser's own
// message is not kept.
morvek_assets::Error invalid_json();

template <class T>
void serialize(morvek_assets::codec::Writer& w, const T& value) {
    morvek_assets::codec::write(w, morvek_assets::codec::compact(morvek_assets::codec::to_json(value)));
}

// A value written by reference in the form above; it has no reading side
// (the value's owner reads the text back with `deserialize`).
template <class T>
struct Borrowed {
    const T& value;

    void write(morvek_assets::codec::Writer& w) const { serialize(w, value); }
};

// `parse` turns the text into the value (a Result); its error becomes the
// one refusal above.
template <class T, class Parse>
morvek_assets::Result<T> deserialize(morvek_assets::codec::Reader& r, Parse&& parse) {
    const std::string_view text = MORVEK_TRY(read_text(r));
    morvek_assets::Result<T> value = parse(text);
    if (!value) return invalid_json();
    return value;
}

template <class T>
morvek_assets::Result<T> deserialize(morvek_assets::codec::Reader& r) {
    return deserialize<T>(r, [](std::string_view text) { return morvek_assets::codec::read_json<T>(text); });
}

}  // namespace morvek_pc::savestate::json
