// Tables of JSON texts for a record read through the pull reader:
//
//     expect_json_reads<Settings>({{"{}", Settings{}}, {"[true]", on}});
//     expect_json_refused<Settings>({{"3", "invalid type: integer `3`, expected struct Settings at line 1 column 1"}});
//     expect_bytes_read_as_text<Settings>(R"({"volume": 30})");
//
// Each value read is also written and read back, so the reader and the
// writer agree on every case.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "assets/codec_json.h"
#include "assets/json_read.h"

namespace morvek_test {

template <class T>
struct JsonRead {
    const char* text;
    T value;
};

struct JsonRefusal {
    const char* text;
    const char* message;
};

template <class T>
void expect_json_reads(std::initializer_list<JsonRead<T>> cases) {
    namespace codec = morvek_assets::codec;
    for (const JsonRead<T>& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = codec::read_json<T>(std::string_view(c.text));
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, c.value);
        const auto back = codec::read_json<T>(std::string_view(codec::to_json_text(*read)));
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, c.value);
    }
}

template <class T>
void expect_json_refused(std::initializer_list<JsonRefusal> cases) {
    for (const JsonRefusal& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(morvek_assets::codec::read_json<T>(std::string_view(c.text)).error(), c.message);
    }
}

// The text read from bytes gives the value it gives read as text.
template <class T>
void expect_bytes_read_as_text(std::string_view text) {
    namespace codec = morvek_assets::codec;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const auto from_bytes = codec::read_json<T>(bytes);
    ASSERT_TRUE(from_bytes.ok()) << from_bytes.error();
    const auto from_text = codec::read_json<T>(text);
    ASSERT_TRUE(from_text.ok()) << from_text.error();
    EXPECT_EQ(*from_bytes, *from_text);
}

}  // namespace morvek_test
