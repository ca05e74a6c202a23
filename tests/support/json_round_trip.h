// A value read back, through the one JSON reader, from the compact text it
// writes:
//
//     EXPECT_EQ(morvek_test::json_round_trip(clip).value(), clip);
#pragma once

#include "assets/codec_json.h"
#include "assets/json_read.h"

namespace morvek_test {

template <class T>
morvek_assets::Result<T> json_round_trip(const T& value) {
    namespace codec = morvek_assets::codec;
    return codec::read_json<T>(codec::compact(codec::to_json(value)));
}

}  // namespace morvek_test
