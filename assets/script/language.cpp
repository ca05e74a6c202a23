/*
 * Turns raw script text into UTF-8, letting a byte-order mark override the encoding that the
 * language implies.
 */
#include "assets/script/language.h"

#include "assets/encoding.h"
#include "assets/shift_jis.h"
#include "assets/utf8.h"

namespace morvek_assets::script {

std::string decode(Language language, ByteSpan text) {
    if (const auto marked = encoding::byte_order_mark(text)) {
        const ByteSpan rest = marked->text;
        switch (marked->mark) {
            case encoding::Mark::Utf8:
                return utf8::lossy(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
            case encoding::Mark::Utf16Le: return encoding::utf16_le(rest);
            case encoding::Mark::Utf16Be: return encoding::utf16_be(rest);
        }
    }
    // Each mark listed above returns from the switch, so the language decides for unmarked text.
    return language == Language::Japanese ? shift_jis::decode(text) : encoding::windows_1252(text);
}

}  // namespace morvek_assets::script
