// Declaring a record's fields and an enumeration's names: all a record's
// header needs. A record lists its fields once, in declaration order:
//
//     struct Options {
//         uint64_t mission = 1;
//         int16_t character = 0;
//         MORVEK_FIELDS(mission, character)
//     };
//
// or, where a JSON key differs from the member's name, by hand:
//
//     template <class Self, class V> static void fields(Self& s, V&& v) {
//         v("mission", s.mission);
//         v("hero", s.character);
//     }
//
// The binary form (codec.h) and the JSON form (written by codec_json.h, read
// by json_read.h) are derived from that one list; only the .cpp files that
// encode or decode include them.
//
// Extension points for a type T (found by the member names):
//   void codec_write(codec::Writer&) const; Status codec_read(codec::Reader&);
//     replace the derived binary form;
//   Status validate() const;  checked after the derived read, so decoded data
//     that the type's invariants forbid is refused with a message.
//
// A large record (a whole game, a mission's assets, an actor) has its binary
// form compiled once, in one source file, instead of in every file that
// saves or restores it: MORVEK_CODEC_COMPILED(Type) after the record, in its
// namespace, and MORVEK_CODEC_COMPILE(Type) (codec.h) in that namespace in
// one source file. The form itself is unchanged.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "assets/result.h"

namespace morvek_assets::codec {

class Writer;
class Reader;

// ---------------------------------------------------------------------------
// Declaring fields and enumerations

// clang-format off
#define MORVEK_CODEC_EXPAND(...) __VA_ARGS__
#define MORVEK_CODEC_FE_1(m, x) m(x)
#define MORVEK_CODEC_FE_2(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_1(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_3(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_2(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_4(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_3(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_5(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_4(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_6(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_5(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_7(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_6(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_8(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_7(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_9(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_8(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_10(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_9(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_11(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_10(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_12(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_11(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_13(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_12(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_14(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_13(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_15(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_14(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_16(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_15(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_17(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_16(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_18(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_17(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_19(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_18(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_20(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_19(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_21(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_20(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_22(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_21(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_23(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_22(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_24(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_23(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_25(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_24(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_26(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_25(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_27(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_26(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_28(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_27(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_29(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_28(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_30(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_29(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_31(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_30(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_32(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_31(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_33(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_32(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_34(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_33(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_35(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_34(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_36(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_35(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_37(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_36(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_38(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_37(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_39(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_38(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_40(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_39(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_41(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_40(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_42(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_41(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_43(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_42(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_44(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_43(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_45(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_44(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_46(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_45(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_47(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_46(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_48(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_47(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_49(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_48(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_50(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_49(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_51(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_50(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_52(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_51(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_53(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_52(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_54(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_53(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_55(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_54(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_56(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_55(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_57(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_56(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_58(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_57(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_59(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_58(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_60(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_59(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_61(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_60(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_62(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_61(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_63(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_62(m, __VA_ARGS__))
#define MORVEK_CODEC_FE_64(m, x, ...) m(x) MORVEK_CODEC_EXPAND(MORVEK_CODEC_FE_63(m, __VA_ARGS__))
#define MORVEK_CODEC_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38, _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, _49, _50, _51, _52, _53, _54, _55, _56, _57, _58, _59, _60, _61, _62, _63, _64, NAME, ...) NAME
#define MORVEK_CODEC_FOR_EACH(m, ...) MORVEK_CODEC_EXPAND(MORVEK_CODEC_PICK(__VA_ARGS__, MORVEK_CODEC_FE_64, MORVEK_CODEC_FE_63, MORVEK_CODEC_FE_62, MORVEK_CODEC_FE_61, MORVEK_CODEC_FE_60, MORVEK_CODEC_FE_59, MORVEK_CODEC_FE_58, MORVEK_CODEC_FE_57, MORVEK_CODEC_FE_56, MORVEK_CODEC_FE_55, MORVEK_CODEC_FE_54, MORVEK_CODEC_FE_53, MORVEK_CODEC_FE_52, MORVEK_CODEC_FE_51, MORVEK_CODEC_FE_50, MORVEK_CODEC_FE_49, MORVEK_CODEC_FE_48, MORVEK_CODEC_FE_47, MORVEK_CODEC_FE_46, MORVEK_CODEC_FE_45, MORVEK_CODEC_FE_44, MORVEK_CODEC_FE_43, MORVEK_CODEC_FE_42, MORVEK_CODEC_FE_41, MORVEK_CODEC_FE_40, MORVEK_CODEC_FE_39, MORVEK_CODEC_FE_38, MORVEK_CODEC_FE_37, MORVEK_CODEC_FE_36, MORVEK_CODEC_FE_35, MORVEK_CODEC_FE_34, MORVEK_CODEC_FE_33, MORVEK_CODEC_FE_32, MORVEK_CODEC_FE_31, MORVEK_CODEC_FE_30, MORVEK_CODEC_FE_29, MORVEK_CODEC_FE_28, MORVEK_CODEC_FE_27, MORVEK_CODEC_FE_26, MORVEK_CODEC_FE_25, MORVEK_CODEC_FE_24, MORVEK_CODEC_FE_23, MORVEK_CODEC_FE_22, MORVEK_CODEC_FE_21, MORVEK_CODEC_FE_20, MORVEK_CODEC_FE_19, MORVEK_CODEC_FE_18, MORVEK_CODEC_FE_17, MORVEK_CODEC_FE_16, MORVEK_CODEC_FE_15, MORVEK_CODEC_FE_14, MORVEK_CODEC_FE_13, MORVEK_CODEC_FE_12, MORVEK_CODEC_FE_11, MORVEK_CODEC_FE_10, MORVEK_CODEC_FE_9, MORVEK_CODEC_FE_8, MORVEK_CODEC_FE_7, MORVEK_CODEC_FE_6, MORVEK_CODEC_FE_5, MORVEK_CODEC_FE_4, MORVEK_CODEC_FE_3, MORVEK_CODEC_FE_2, MORVEK_CODEC_FE_1)(m, __VA_ARGS__))
// clang-format on
#define MORVEK_CODEC_FIELD(name) v(#name, self.name);
#define MORVEK_CODEC_FIELD_TYPE(name) morvek_field_type_(std::type_identity<decltype(name)>{});

// Declares the record's fields (up to 64; write `fields` by hand beyond that
// or where JSON keys differ from member names). `field_types` names the same
// fields' types in order without an object, so that what depends on the
// types alone (the longest binary form) is known when compiling; it holds
// for the record whose `morvek_fields_owner_` names it, not for one derived
// from it that writes its own `fields`.
#define MORVEK_FIELDS(...)                                        \
    template <class Self, class V>                                \
    static void fields(Self& self, V&& v) {                       \
        MORVEK_CODEC_FOR_EACH(MORVEK_CODEC_FIELD, __VA_ARGS__)      \
    }                                                             \
    template <class MorvekFieldType_>                             \
    static constexpr void field_types(MorvekFieldType_&& morvek_field_type_) { \
        MORVEK_CODEC_FOR_EACH(MORVEK_CODEC_FIELD_TYPE, __VA_ARGS__) \
    }                                                             \
    auto morvek_fields_owner_() const -> std::remove_cvref_t<decltype(*this)>;

// Declares a large record's construction, copy, move and destruction, which
// MORVEK_VALUE_DEFINE(Type) defaults in one source file: every file that
// copies or destroys the record then calls them instead of compiling them
// again for each member inside.
#define MORVEK_VALUE_OUT_OF_LINE(Type)      \
    Type();                                 \
    Type(const Type&);                      \
    Type(Type&&) noexcept;                  \
    Type& operator=(const Type&);           \
    Type& operator=(Type&&) noexcept;       \
    ~Type();
#define MORVEK_VALUE_DEFINE(Type)                               \
    Type::Type() = default;                                     \
    Type::Type(const Type&) = default;                          \
    Type::Type(Type&&) noexcept = default;                      \
    Type& Type::operator=(const Type&) = default;               \
    Type& Type::operator=(Type&&) noexcept = default;           \
    Type::~Type() = default;

// A record without fields (a variant that carries no data).
#define MORVEK_NO_FIELDS()                 \
    template <class Self, class V>         \
    static void fields(Self&, V&&) {}      \
    template <class MorvekFieldType_>      \
    static constexpr void field_types(MorvekFieldType_&&) {} \
    auto morvek_fields_owner_() const -> std::remove_cvref_t<decltype(*this)>;

// Declares the names of an enumeration whose values run 0, 1, ... in order;
// the names are its JSON form. Place beside the enum, in its namespace.
#define MORVEK_ENUM_NAMES(Type, ...)                                                  \
    [[maybe_unused]] constexpr auto enum_names(Type) {                                 \
        return std::to_array<std::string_view>({__VA_ARGS__});                         \
    }

// A tagged-union alternative names itself: static constexpr std::string_view
// variant_name = "Standing";

template <class T>
concept Enumeration = std::is_enum_v<T> && requires(T t) { enum_names(t); };

struct FieldProbe {
    template <class F>
    void operator()(const char*, F&) const {}
};

template <class T>
concept Record = requires(T& t) { T::fields(t, FieldProbe{}); };

// Declares the compiled entry points of a record's binary form; the tag
// names the exact type, so a type derived from the record does not pick
// them up.
#define MORVEK_CODEC_COMPILED(Type)                                                      \
    std::type_identity<Type> codec_compiled_tag(Type*);                                  \
    void codec_compiled_write(::morvek_assets::codec::Writer&, const Type&);             \
    ::morvek_assets::Status codec_compiled_read(::morvek_assets::codec::Reader&, Type&); \
    uint64_t codec_compiled_min_size(const Type*);

template <class T>
concept CompiledBinary = requires(T* p) {
    { codec_compiled_tag(p) } -> std::same_as<std::type_identity<T>>;
};

template <class T>
concept CustomBinary = requires(const T& t, T& m, Writer& w, Reader& r) {
    t.codec_write(w);
    { m.codec_read(r) } -> std::same_as<Status>;
};

template <class T>
concept Validated = requires(const T& t) {
    { t.validate() } -> std::same_as<Status>;
};

}  // namespace morvek_assets::codec
